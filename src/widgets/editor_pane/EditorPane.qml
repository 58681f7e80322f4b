import QtQuick
import Tessik

// One note's pane: its title and its paragraphs in the block editor.
Rectangle {
    id: pane
    objectName: "editorPane"
    property EditorPaneState paneState: null
    property string fontFamily: Qt.application.font.family
    property color ink: "#1B1C18"
    color: paneState && paneState.paperColor.length > 0 ? paneState.paperColor : "transparent"

    Text {
        id: heading
        objectName: "paneTitle"
        anchors.left: parent.left
        anchors.right: lockButton.left
        anchors.top: parent.top
        anchors.margins: 32
        anchors.topMargin: 24 + (pane.paneState ? pane.paneState.topInset : 0)
        text: pane.paneState ? pane.paneState.title : ""
        elide: Text.ElideRight
        font.pixelSize: 26
        font.weight: Font.DemiBold
        font.family: pane.fontFamily
        color: pane.ink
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

    DocumentEditorItem {
        id: surface
        objectName: "paneEditor"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: heading.bottom
        anchors.bottom: parent.bottom
        anchors.leftMargin: 32
        anchors.rightMargin: 32
        anchors.topMargin: 12
        anchors.bottomMargin: pane.paneState ? pane.paneState.bottomInset : 0
        Component.onCompleted: if (pane.paneState) pane.paneState.attachItem(surface)
    }
    onPaneStateChanged: if (paneState) paneState.attachItem(surface)
    // Typing goes to the note as soon as it shows.
    function focusEditor() { surface.forceActiveFocus() }
}
