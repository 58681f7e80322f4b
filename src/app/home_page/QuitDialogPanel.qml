import QtQuick
import Tessik

// The quit dialog's panel, made from its file when the dialog first opens.
Item {
    id: frame
    // The dialog's overlay (QuitDialog.qml): its app, controller and width.
    required property Item dialog
    width: Math.min(400, dialog.width - 80)
    height: body.implicitHeight

    Rectangle {
        visible: dialog.narrow
        anchors.fill: parent
        radius: 28
        color: dialog.app.colors.surface
    }
    FrostedPanel {
        visible: !dialog.narrow
        anchors.fill: parent
        style: FrostStyles.dialog
        surface: dialog.app.colors.surface
        onSurface: dialog.app.colors.onSurface
        radius: 16
    }

    Column {
        id: body
        width: parent.width
        padding: 24
        spacing: 16
        Text {
            objectName: "quitTitle"
            width: parent.width - 48
            text: dialog.controller.title
            wrapMode: Text.Wrap
            font.pixelSize: 20
            font.weight: Font.DemiBold
            font.family: dialog.app.fontFamily
            color: dialog.app.colors.onSurface
        }
        Text {
            objectName: "quitMessage"
            width: parent.width - 48
            text: dialog.controller.message
            wrapMode: Text.Wrap
            font.pixelSize: 14
            font.family: dialog.app.fontFamily
            color: dialog.app.colors.onSurfaceVariant
        }
        Item {
            width: parent.width - 48
            height: buttons.height
            Row {
                id: buttons
                anchors.right: parent.right
                spacing: 8
                ShellButton {
                    objectName: "quitCancel"
                    text: dialog.controller.cancelText
                    accent: dialog.app.colors.primary
                    fontFamily: dialog.app.fontFamily
                    neutral: dialog.app.colors.onSurface
                    onClicked: dialog.controller.answer(false)
                }
                ShellButton {
                    objectName: "quitConfirm"
                    filled: true
                    text: dialog.controller.quitText
                    accent: dialog.app.colors.primary
                    accentInk: dialog.app.colors.onPrimary
                    fontFamily: dialog.app.fontFamily
                    neutral: dialog.app.colors.onSurface
                    onClicked: dialog.controller.answer(true)
                }
            }
        }
    }
}
