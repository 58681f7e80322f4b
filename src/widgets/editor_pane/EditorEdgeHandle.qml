import QtQuick
import Tessik

// The grip at the pane's right edge that opens and closes the toolbox.
Item {
    id: handle
    objectName: "editorEdgeHandle"
    property ToolboxController controller: null
    property color ink: "#1B1C18"
    property string tooltip: ""
    width: 16
    height: 72

    // A small tab on the edge, pointing to where the toolbox comes from.
    Rectangle {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 44
        radius: 7
        color: handle.ink
        opacity: hover.hovered ? 0.14 : 0.07
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    MaterialIcon {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        name: handle.controller && handle.controller.isOpen ? "chevron_right" : "chevron_left"
        size: 14
        color: handle.ink
        opacity: hover.hovered ? 0.7 : 0.4
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: if (handle.controller) handle.controller.toggle() }
    ToolTipText { x: -width - 6; y: (handle.height - height) / 2; shown: hover.hovered; text: handle.tooltip }
}
