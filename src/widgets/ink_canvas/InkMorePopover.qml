import QtQuick
import Tessik

// The More panel of the drawing's rail inside a frosted menu: its title with
// a close icon, then Export drawing and Clear, each enabled while the drawing
// holds strokes. It closes through `parent.select` with "export" or
// "clear", or with nothing.
Item {
    id: popover
    property color ink: "black"
    property string title: ""
    property string exportLabel: ""
    property string clearLabel: ""
    property bool canExport: false
    property bool canClear: false
    objectName: "inkMorePopover"
    implicitWidth: 200
    implicitHeight: column.implicitHeight + 8

    function inkAt(a) { return Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, a) }

    // A press on a dimmed row or between rows stays in the panel, never
    // reaching the drawing under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    component MoreRow: Rectangle {
        id: row
        property string icon: ""
        property string label: ""
        property bool on: true
        property string value: ""
        width: column.width
        height: 36
        radius: 8
        color: on && rowHover.hovered ? popover.inkAt(0.06) : "transparent"
        TintedIcon {
            id: glyph
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            name: row.icon
            color: popover.inkAt(row.on ? 0.78 : 0.32)
        }
        Text {
            anchors.left: glyph.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            elide: Text.ElideRight
            color: popover.inkAt(row.on ? 0.88 : 0.36)
            font.pixelSize: 13
        }
        HoverHandler { id: rowHover; cursorShape: row.on ? Qt.PointingHandCursor : Qt.ArrowCursor }
        TapHandler { enabled: row.on; onTapped: popover.parent.select(row.value) }
    }

    Column {
        id: column
        y: 2
        width: parent.width
        spacing: 2
        Item {
            width: parent.width
            height: 30
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.right: close.left
                anchors.verticalCenter: parent.verticalCenter
                text: popover.title
                elide: Text.ElideRight
                color: popover.inkAt(0.92)
                font.pixelSize: 13
                font.weight: 600
            }
            TintedIcon {
                id: close
                objectName: "inkMoreClose"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                name: "close"
                color: popover.inkAt(0.6)
                TapHandler { margin: 6; onTapped: popover.parent.select(undefined) }
            }
        }
        MoreRow {
            objectName: "inkMoreExport"
            icon: "share"
            label: popover.exportLabel
            on: popover.canExport
            value: "export"
        }
        MoreRow {
            objectName: "inkMoreClear"
            icon: "delete_sweep"
            label: popover.clearLabel
            on: popover.canClear
            value: "clear"
        }
    }
}
