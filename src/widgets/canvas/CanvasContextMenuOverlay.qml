import QtQuick
import Tessik

// The view of one open whiteboard context menu over the whole window: the
// menu at its place, the open submenu beside it, and a layer under both
// that closes the menu on a press. Its controller decides everything.
Item {
    id: overlay
    objectName: "canvasContextMenu"
    required property CanvasContextMenuController controller
    readonly property color ink: controller.ink
    anchors.fill: parent

    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: overlay.controller.dismiss()
        onWheel: function(w) { w.accepted = true }
    }

    component Panel: FrostedPanel {
        id: panel
        property var rows: []
        property bool sub: false
        radius: 10
        surface: overlay.controller.paper
        onSurface: overlay.ink
        borderColor: overlay.at(overlay.ink, 0.12)
        // Presses on the panel stay off the layer under it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
        Repeater {
            model: panel.rows
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: (panel.sub ? "canvasSubmenuRow" : "canvasMenuRow") + index
                property string text: modelData.label
                y: modelData.top
                width: panel.width
                height: modelData.height
                readonly property color fg: overlay.at(overlay.ink, modelData.disabled ? 0.85 * 0.45 : 0.85)
                Rectangle {
                    visible: row.modelData.divider
                    x: 16; width: parent.width - 32
                    y: 4; height: 0.5
                    color: overlay.at(overlay.ink, 0.12)
                }
                Rectangle {
                    visible: !row.modelData.divider
                    anchors.fill: parent
                    anchors.leftMargin: 4; anchors.rightMargin: 4
                    radius: 6
                    color: area.containsMouse && !row.modelData.disabled
                           || (!panel.sub && overlay.controller && overlay.controller.openRow === row.index)
                           ? overlay.at(overlay.ink, 0.08) : "transparent"
                }
                MaterialIcon {
                    visible: !row.modelData.divider
                    x: 16; anchors.verticalCenter: parent.verticalCenter
                    name: row.modelData.icon; size: 18; color: row.fg
                }
                Text {
                    objectName: "canvasMenuLabel"
                    visible: !row.modelData.divider
                    x: 46
                    width: parent.width - 46 - 16 - tail.width - (tail.width > 0 ? 8 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.label
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    color: row.fg
                }
                Row {
                    id: tail
                    visible: !row.modelData.divider
                    anchors.right: parent.right; anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text {
                        visible: row.modelData.shortcut !== ""
                        text: row.modelData.shortcut
                        font.pixelSize: 11
                        color: overlay.at(row.fg, 0.5 * row.fg.a)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "canvasMenuMark"
                        visible: row.modelData.trailing !== ""
                        text: row.modelData.trailing
                        font.pixelSize: 12
                        color: overlay.at(row.fg, 0.6 * row.fg.a)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    enabled: !row.modelData.divider && !row.modelData.disabled
                    hoverEnabled: true
                    onClicked: panel.sub ? overlay.controller.tapSubRow(row.index) : overlay.controller.tapRow(row.index)
                }
            }
        }
    }

    Panel {
        objectName: "canvasContextMenuPanel"
        x: overlay.controller.origin.x
        y: overlay.controller.origin.y
        width: 240
        height: overlay.controller.menuHeight
        rows: overlay.controller.rows
    }
    Panel {
        objectName: "canvasContextSubmenu"
        visible: overlay.controller.openRow >= 0
        sub: true
        x: overlay.controller.subOrigin.x
        y: overlay.controller.subOrigin.y
        width: 210
        height: overlay.controller.subHeight
        rows: overlay.controller.subRows
    }
}
