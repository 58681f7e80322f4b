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

    Rectangle {
        anchors.centerIn: parent
        width: hover.hovered ? 6 : 4
        height: 48
        radius: 3
        color: handle.ink
        opacity: hover.hovered ? 0.32 : 0.14
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: if (handle.controller) handle.controller.toggle() }
    ToolTipText { x: -width - 6; y: (handle.height - height) / 2; shown: hover.hovered; text: handle.tooltip }
}
