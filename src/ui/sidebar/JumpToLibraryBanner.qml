import QtQuick
import Tessik

// A status line that leads back to the library's titles list; its arrow
// shows while the pointer is over it.
Item {
    id: banner
    objectName: "jumpToLibraryBanner"
    property NotesApp app
    property string message
    property bool isHovering: false
    signal tapped()
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    implicitHeight: Math.max(line.implicitHeight, 16) + 6

    Text {
        id: line
        objectName: "jumpToLibraryText"
        anchors.left: parent.left
        anchors.right: arrow.left
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: banner.message
        wrapMode: Text.Wrap
        font.family: banner.app.fontFamily; font.pixelSize: 11
        color: banner.tint(banner.app.colors.onSurface, 0.5)
    }
    LayoutIcon {
        id: arrow
        objectName: "jumpToLibraryArrow"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 14; height: 14
        name: "arrow-right"
        color: banner.tint(banner.app.colors.onSurface, 0.6)
        opacity: banner.isHovering ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
        onHoveredChanged: banner.isHovering = hovered
    }
    TapHandler { onTapped: banner.tapped() }
}
