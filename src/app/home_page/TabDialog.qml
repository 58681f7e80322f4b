import QtQuick
import Tessik

// The questions of the tab operations ("Unsaved Changes", "Close Other
// Tabs"): a frosted panel on wide windows, a plain dialog below 600 pixels.
Item {
    id: overlay
    objectName: "tabDialog"
    property NotesApp app
    property TabDialogController controller
    readonly property bool narrow: width < 600
    visible: controller !== null && controller.open
    // Made by a Loader as a question opens: it takes the keyboard, so Escape
    // answers as the barrier does, and gives it back when it goes.
    property Item keyboardBefore: null
    Keys.onEscapePressed: controller.dismiss()
    Component.onCompleted: {
        keyboardBefore = Window.activeFocusItem
        forceActiveFocus()
    }
    Component.onDestruction: if (keyboardBefore) keyboardBefore.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: "#000000"
        opacity: 0.32
        MouseArea { anchors.fill: parent; onClicked: overlay.controller.dismiss() }
    }
    Item {
        anchors.centerIn: parent
        width: Math.min(400, overlay.width - 80)
        height: body.implicitHeight
        Rectangle { visible: overlay.narrow; anchors.fill: parent; radius: 28; color: overlay.app ? overlay.app.colors.surface : "white" }
        FrostedPanel {
            visible: !overlay.narrow
            anchors.fill: parent
            style: FrostStyles.dialog
            surface: overlay.app ? overlay.app.colors.surface : "white"
            onSurface: overlay.app ? overlay.app.colors.onSurface : "black"
            radius: 16
        }
        Column {
            id: body
            width: parent.width
            padding: 24
            spacing: 16
            Text {
                objectName: "tabDialogTitle"
                width: parent.width - 48
                text: overlay.controller ? overlay.controller.title : ""
                font.pixelSize: 20
                font.weight: Font.DemiBold
                font.family: overlay.app ? overlay.app.fontFamily : Qt.application.font.family
                color: overlay.app ? overlay.app.colors.onSurface : "black"
            }
            Text {
                objectName: "tabDialogText"
                width: parent.width - 48
                wrapMode: Text.Wrap
                text: overlay.controller ? overlay.controller.text : ""
                font.pixelSize: 14
                font.family: overlay.app ? overlay.app.fontFamily : Qt.application.font.family
                color: overlay.app ? overlay.app.colors.onSurfaceVariant : "gray"
            }
            Item {
                width: parent.width - 48
                height: row.height
                Row {
                    id: row
                    anchors.right: parent.right
                    spacing: 8
                    Repeater {
                        model: overlay.controller ? overlay.controller.buttons : []
                        ShellButton {
                            objectName: "tabDialog_" + modelData.answer
                            filled: index === (overlay.controller.buttons.length - 1)
                            text: modelData.label
                            accent: overlay.app ? overlay.app.colors.primary : "#5B7553"
                            accentInk: overlay.app ? overlay.app.colors.onPrimary : "white"
                            fontFamily: overlay.app ? overlay.app.fontFamily : Qt.application.font.family
                            neutral: overlay.app ? overlay.app.colors.onSurface : "black"
                            onClicked: overlay.controller.answer(modelData.answer)
                        }
                    }
                }
            }
        }
    }
}
