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
        // By name, not by a script reading Qt's enumerations (MainWindow.qml).
        MouseArea { anchors.fill: parent; acceptedButtons: "AllButtons"; onWheel: (w) => w.accepted = true }
    }

    // Made only while it shows, from its own file: nothing of it is seen
    // before the first quit, and each of its texts would load a font face at
    // the start.
    Loader {
        anchors.centerIn: parent
        active: overlay.controller.open
        onActiveChanged: showPanel()
        Component.onCompleted: showPanel()
        function showPanel() {
            if (!active)
                source = ""
            else if (source.toString() === "")
                setSource(Qt.resolvedUrl("QuitDialogPanel.qml"), { dialog: overlay })
        }
    }
    // Escape is a "Cancel"; Return presses the filled button, "Quit", as a
    // dialog's default button answers it.
    Keys.onEscapePressed: controller.answer(false)
    Keys.onReturnPressed: controller.answer(true)
    Keys.onEnterPressed: controller.answer(true)
    // The keyboard goes back where it was: the dialog may sit outside the
    // page's focus scope, which a click would not give it back to.
    property Item focusBefore: null
    onVisibleChanged: {
        if (visible) {
            focusBefore = Window.activeFocusItem
            forceActiveFocus()
        } else if (focusBefore) {
            focusBefore.forceActiveFocus()
            focusBefore = null
        }
    }
}
