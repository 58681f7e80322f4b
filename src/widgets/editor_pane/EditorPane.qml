import QtQuick
import Tessik

// One note's pane: its title and the note in the rich editor.
Rectangle {
    id: pane
    objectName: "editorPane"
    property EditorPaneState paneState: null
    property string fontFamily: Qt.application.font.family
    property color ink: "#1B1C18"
    color: paneState && paneState.paperColor.length > 0 ? paneState.paperColor : "transparent"

    TextInput {
        id: heading
        objectName: "paneTitle"
        anchors.left: parent.left
        anchors.right: lockButton.left
        anchors.top: parent.top
        anchors.margins: 32
        anchors.topMargin: 24 + (pane.paneState ? pane.paneState.topInset : 0)
        text: pane.paneState ? pane.paneState.titleText : ""
        clip: true
        selectByMouse: true
        font.pixelSize: 26
        font.weight: Font.DemiBold
        font.family: pane.fontFamily
        color: pane.ink
        onTextEdited: if (pane.paneState) pane.paneState.titleText = text
        onAccepted: if (pane.paneState) pane.paneState.commitTitle(true)
        onActiveFocusChanged: if (!activeFocus && pane.paneState) pane.paneState.commitTitle(false)
    }

    // The note's own password: set it, or remove it once proven.
    Item {
        id: lockButton
        objectName: "noteLockButton"
        visible: pane.paneState !== null
        width: 36; height: 36
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.verticalCenter: heading.verticalCenter
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: pane.ink
            opacity: lockHover.hovered ? 0.08 : 0
        }
        MaterialIcon {
            anchors.centerIn: parent
            name: pane.paneState && pane.paneState.noteLocked ? "lock" : "lock_open"
            color: pane.ink
            opacity: pane.paneState && pane.paneState.noteLocked ? 0.9 : 0.45
        }
        HoverHandler { id: lockHover }
        TapHandler { onTapped: if (pane.paneState) pane.paneState.toggleNoteLock() }
        // Right-aligned: the button sits at the window's edge.
        ToolTipText { x: lockButton.width - width; shown: lockHover.hovered; text: pane.paneState ? pane.paneState.lockTooltip : "" }
    }

    // The state builds the rich editor (again after a restore or a switch);
    // the view only places it.
    Item {
        id: editorHost
        objectName: "paneEditorHost"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: heading.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.bottomMargin: pane.paneState ? pane.paneState.bottomInset : 0
        property Item adopted: null

        function adopt() {
            var e = pane.paneState ? pane.paneState.editorItem : null
            if (e === adopted) return
            adopted = e
            if (!e) return
            e.parent = editorHost
            e.anchors.fill = editorHost
        }
        Connections {
            target: pane.paneState
            function onEditorItemChanged() { editorHost.adopt() }
        }
        Component.onCompleted: adopt()
    }
    onPaneStateChanged: editorHost.adopt()
    // Typing goes to the note as soon as it shows.
    function focusEditor() { if (paneState) paneState.focusEditor() }
}
