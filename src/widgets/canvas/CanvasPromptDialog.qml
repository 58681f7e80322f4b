import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A one-line question of the whiteboard, on the board's paper.
DialogFrame {
    id: view
    required property CanvasPromptDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    readonly property color ink: dialog.inkColor
    objectName: t.name + "Dialog"
    controller: dialog
    maxContentWidth: t.width
    radius: 14
    alwaysFrosted: true
    surfaceColor: dialog.paperColor
    shadowInk: ink
    titleGap: 16
    actionsGap: 8
    // After the menu that asked for the dialog has closed and handed the keys back.
    Component.onCompleted: Qt.callLater(function() { if (view.dialog.open) field.forceActiveFocus() })

    title: Row {
        spacing: 8
        MaterialIcon {
            visible: view.t.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: view.t.icon
            size: 18
            color: view.theme.alpha(view.ink, 0.7)
        }
        Label {
            text: view.t.title
            color: view.ink
            font.pixelSize: view.t.icon !== "" ? 16 : 18
            font.weight: Font.DemiBold
        }
    }

    TextField {
        id: field
        objectName: view.t.name + "Field"
        width: parent.width
        color: view.ink
        placeholderText: view.t.hint
        placeholderTextColor: view.theme.alpha(view.ink, 0.4)
        inputMethodHints: Qt.ImhNoAutoUppercase
        focus: true
        background: Rectangle {
            radius: 8
            color: view.dialog.paperColor
            border.color: parent.activeFocus ? view.theme.alpha(view.ink, 0.4) : view.theme.alpha(view.ink, 0.15)
            border.width: 1
        }
        onAccepted: view.dialog.submit(text)
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            accent: view.theme.alpha(view.ink, 0.6)
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "okButton"
            theme: view.theme
            kind: "text"
            accent: view.ink
            text: view.t.ok
            onClicked: view.dialog.submit(field.text)
        }
    }
}
