import QtQuick
import Tessik

// The quit confirmation over the whole page. The barrier does not close it;
// on a narrow window it is a plain dialog, otherwise a frosted panel.
Item {
    id: overlay
    objectName: "quitDialog"
    required property NotesApp app
    required property QuitDialogController controller
    readonly property bool narrow: width < 600
    visible: controller.open
    z: 900

    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: 0.32
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }
    }

    // Made only while it shows: nothing of it is seen before the first quit,
    // and each of its texts would load a font face at the start.
    Loader {
        anchors.centerIn: parent
        active: overlay.controller.open
        sourceComponent: Item {
            id: frame
            width: Math.min(400, overlay.width - 80)
            height: body.implicitHeight

            Rectangle {
                visible: overlay.narrow
                anchors.fill: parent
                radius: 28
                color: overlay.app.colors.surface
            }
            FrostedPanel {
                visible: !overlay.narrow
                anchors.fill: parent
                style: FrostStyles.dialog
                surface: overlay.app.colors.surface
                onSurface: overlay.app.colors.onSurface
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
                    text: overlay.controller.title
                    wrapMode: Text.Wrap
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                    font.family: overlay.app.fontFamily
                    color: overlay.app.colors.onSurface
                }
                Text {
                    objectName: "quitMessage"
                    width: parent.width - 48
                    text: overlay.controller.message
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    font.family: overlay.app.fontFamily
                    color: overlay.app.colors.onSurfaceVariant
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
                            text: overlay.controller.cancelText
                            accent: overlay.app.colors.primary
                            fontFamily: overlay.app.fontFamily
                            neutral: overlay.app.colors.onSurface
                            onClicked: overlay.controller.answer(false)
                        }
                        ShellButton {
                            objectName: "quitConfirm"
                            filled: true
                            text: overlay.controller.quitText
                            accent: overlay.app.colors.primary
                            accentInk: overlay.app.colors.onPrimary
                            fontFamily: overlay.app.fontFamily
                            neutral: overlay.app.colors.onSurface
                            onClicked: overlay.controller.answer(true)
                        }
                    }
                }
            }
        }
    }
    // Escape is a "Cancel".
    Keys.onEscapePressed: controller.answer(false)
    onVisibleChanged: if (visible) forceActiveFocus()
}
