import QtQuick
import Tessik

// One note's pane: its title and its paragraphs in the block editor.
Rectangle {
    id: pane
    objectName: "editorPane"
    property EditorPaneState state: null
    property string fontFamily: Qt.application.font.family
    property color ink: "#1B1C18"
    color: state && state.paperColor.length > 0 ? state.paperColor : "transparent"

    Text {
        id: heading
        objectName: "paneTitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 32
        anchors.topMargin: 24 + (pane.state ? pane.state.topInset : 0)
        text: pane.state ? pane.state.title : ""
        elide: Text.ElideRight
        font.pixelSize: 26
        font.weight: Font.DemiBold
        font.family: pane.fontFamily
        color: pane.ink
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
        anchors.bottomMargin: pane.state ? pane.state.bottomInset : 0
        Component.onCompleted: if (pane.state) pane.state.attachItem(surface)
    }
    onStateChanged: if (state) state.attachItem(surface)
}
