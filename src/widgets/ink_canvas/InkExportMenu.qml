import QtQuick
import Tessik

// The export menu reached from the More panel, inside a frosted menu: SVG,
// PNG and JPG, each with what the format is good for as its tooltip. It
// closes through `parent.select` with the format.
Item {
    id: menu
    property color ink: "black"
    // [{value, label, glyph, description}]
    property var entries: []
    objectName: "inkExportMenu"
    implicitWidth: 224
    implicitHeight: column.implicitHeight + 4

    // A press between the controls stays in the popover, never reaching
    // the drawing under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    Column {
        id: column
        width: parent.width
        Repeater {
            model: menu.entries
            delegate: Rectangle {
                id: row
                required property var modelData
                objectName: "inkExport_" + modelData.value
                width: column.width
                height: 38
                radius: 8
                color: rowHover.hovered ? Qt.rgba(menu.ink.r, menu.ink.g, menu.ink.b, 0.06) : "transparent"
                Row {
                    x: 8
                    spacing: 10
                    anchors.verticalCenter: parent.verticalCenter
                    TintedIcon {
                        width: 18; height: 18
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.modelData.glyph
                        color: menu.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label
                        color: menu.ink
                        font.pixelSize: 13
                    }
                }
                HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                ToolTipText { shown: rowHover.hovered; waitMs: 400; text: row.modelData.description }
                TapHandler { onTapped: menu.parent.select(row.modelData.value) }
            }
        }
    }
}
