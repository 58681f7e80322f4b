import QtQuick
import Tessik

// The panel in a whiteboard's bottom-right corner for the one selected edge:
// its line width, arrow, line style, dashing, colour and direction. It
// shows what the controller reads from the board and hands every choice
// back to it.
Item {
    id: panel
    objectName: "canvasEdgePanel"
    required property InfiniteCanvasWidget canvas
    property color paper: "white"
    property color ink: "black"

    readonly property CanvasEdgePanelController ctl: CanvasEdgePanelController { canvas: panel.canvas }
    readonly property var tx: ctl.texts

    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    visible: ctl.shown
    width: 240
    height: content.implicitHeight + 20

    FrostedPanel {
        anchors.fill: parent
        radius: 10
        surface: panel.paper
        onSurface: panel.ink
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.color: panel.at(panel.ink, 0.1)
    }
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: function(w) { w.accepted = true } }

    component Caption: Text { color: panel.at(panel.ink, 0.55); font.pixelSize: 11; font.letterSpacing: 0.15 }
    component Divider: Item { width: parent.width; height: 13; Rectangle { y: 6; width: parent.width; height: 1; color: panel.at(panel.ink, 0.08) } }
    // One segment of a row: a text or an icon, marked when current.
    component Seg: Rectangle {
        id: seg
        property bool sel: false
        readonly property bool checked: sel
        property string label: ""
        property string icon: ""
        property string tip: ""
        signal tapped()
        height: 28
        radius: 6
        color: sel ? panel.at(panel.ink, 0.12) : area.containsMouse ? panel.at(panel.ink, 0.05) : "transparent"
        border.color: panel.at(panel.ink, sel ? 0.32 : 0.14)
        Text {
            visible: seg.icon === ""
            anchors.centerIn: parent
            text: seg.label
            font.pixelSize: 12
            font.weight: seg.sel ? Font.DemiBold : Font.Medium
            color: panel.at(panel.ink, seg.sel ? 0.95 : 0.75)
        }
        MaterialIcon {
            visible: seg.icon !== ""
            anchors.centerIn: parent
            name: seg.icon
            size: 16
            color: panel.at(panel.ink, seg.sel ? 0.95 : 0.75)
        }
        MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: seg.tapped() }
        ToolTipText { shown: area.containsMouse && seg.tip !== ""; text: seg.tip }
    }

    Column {
        id: content
        x: 12; y: 10
        width: parent.width - 24
        Text {
            text: panel.tx.title
            color: panel.at(panel.ink, 0.85)
            font.pixelSize: 12; font.weight: Font.DemiBold; font.letterSpacing: 0.2
        }
        Item { width: 1; height: 8 }
        Caption { text: panel.tx.width }
        Item { width: 1; height: 4 }
        Row {
            spacing: 4
            Repeater {
                model: panel.ctl.widths
                Seg {
                    objectName: "canvasEdgeWidth_" + index
                    width: (content.width - 8) / 3
                    label: modelData.label
                    sel: panel.ctl.width === modelData.value
                    onTapped: panel.ctl.chooseWidth(modelData.value)
                }
            }
        }
        Divider {}
        Caption { text: panel.tx.arrow }
        Item { width: 1; height: 4 }
        Row {
            spacing: 4
            Repeater {
                model: panel.ctl.arrows
                Seg {
                    objectName: "canvasEdgeArrow_" + modelData.value
                    width: (content.width - 12) / 4
                    icon: modelData.icon; tip: modelData.label
                    sel: panel.ctl.arrowMode === modelData.value
                    onTapped: panel.ctl.chooseArrow(modelData.value)
                }
            }
        }
        Divider {}
        Caption { text: panel.tx.style }
        Item { width: 1; height: 4 }
        Row {
            spacing: 4
            Repeater {
                model: panel.ctl.styles
                Seg {
                    objectName: "canvasEdgeStyle_" + modelData.value
                    width: (content.width - 12) / 4
                    icon: modelData.icon; tip: modelData.label
                    sel: panel.ctl.lineStyle === modelData.value
                    onTapped: panel.ctl.chooseStyle(modelData.value)
                }
            }
        }
        Divider {}
        Row {
            spacing: 6
            Rectangle {
                id: dash
                objectName: "canvasEdgeDashed"
                property bool checked: panel.ctl.dashed
                width: content.width - 2 * 36
                height: 30
                radius: 6
                color: checked ? panel.at(panel.ink, 0.12) : "transparent"
                border.color: panel.at(panel.ink, checked ? 0.32 : 0.14)
                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    MaterialIcon {
                        name: dash.checked ? "check_box" : "check_box_outline_blank"
                        size: 14
                        color: panel.at(panel.ink, dash.checked ? 0.95 : 0.7)
                    }
                    Text { text: panel.tx.dashed; font.pixelSize: 12; color: panel.at(panel.ink, dash.checked ? 0.95 : 0.75) }
                }
                MouseArea { anchors.fill: parent; onClicked: panel.ctl.toggleDashed() }
            }
            Seg {
                id: colorChip
                objectName: "canvasEdgeColor"
                width: 30; height: 30
                icon: "palette"; tip: panel.tx.color
                onTapped: {
                    panel.ctl.menuOpened()
                    const m = FrostedMenus.showFrostedMenu(colorChip, panel.ctl.colorEntries(), panel.ink, panel.paper, { width: 200 })
                    if (!m) { panel.ctl.menuClosed(); return }
                    m.finished.connect(function(v) {
                        if (v !== undefined && v !== null) panel.ctl.chooseColor(String(v))
                        panel.ctl.menuClosed()
                    })
                }
            }
            Seg {
                objectName: "canvasEdgeReverse"
                width: 30; height: 30
                icon: "swap_horiz"; tip: panel.tx.reverse
                onTapped: panel.ctl.reverse()
            }
        }
    }
}
