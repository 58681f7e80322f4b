import QtQuick
import Tessik

// One picker row of the table's cell menu. The buttons come worked out from
// C++; a press completes the menu with the button's id.
Item {
    id: pickerRow
    // 0 alignment, 1 cell colour, 2 text colour, 3 text size
    property int kind: 0
    property color ink: "black"
    property string leadGlyph: ""
    property string leadTooltip: ""
    property var buttons: []
    signal picked(string id)

    implicitHeight: kind === 0 ? 28 : 22
    implicitWidth: row.implicitWidth

    Row {
        id: row
        spacing: pickerRow.kind === 0 ? 6 : 4

        Item {
            visible: pickerRow.leadGlyph.length > 0
            width: visible ? 20 : 0
            height: 22
            Text {
                anchors.centerIn: parent
                text: pickerRow.leadGlyph
                color: pickerRow.ink
                opacity: 0.6
                font.pixelSize: 13
            }
            HoverHandler { id: leadHover }
            ToolTipText { text: pickerRow.leadTooltip; shown: leadHover.hovered }
        }

        Repeater {
            model: pickerRow.buttons
            delegate: Item {
                id: button
                required property var modelData
                width: pickerRow.kind === 0 ? 32 : 22
                height: pickerRow.kind === 0 ? 28 : 22
                objectName: "tablePicker_" + modelData.id

                Rectangle {
                    anchors.fill: parent
                    radius: pickerRow.kind === 0 ? 6 : width / 2
                    color: pickerRow.kind === 1 && !button.modelData.clear ? button.modelData.color
                         : button.modelData.highlighted ? Qt.rgba(pickerRow.ink.r, pickerRow.ink.g, pickerRow.ink.b, 0.12)
                         : "transparent"
                    border.width: pickerRow.kind === 2 ? 1.5 : (pickerRow.kind === 1 ? 1 : 0)
                    border.color: pickerRow.kind === 2 ? button.modelData.color
                                : Qt.rgba(pickerRow.ink.r, pickerRow.ink.g, pickerRow.ink.b, 0.15)
                }
                // Alignment: three bars of the side they stand for.
                Column {
                    visible: pickerRow.kind === 0
                    anchors.centerIn: parent
                    spacing: 2
                    Repeater {
                        model: 3
                        Rectangle {
                            required property int index
                            width: index === 1 ? 10 : 16
                            height: 2
                            color: pickerRow.ink
                            x: button.modelData.id === "col_align_left" ? 0
                             : button.modelData.id === "col_align_right" ? 16 - width : (16 - width) / 2
                        }
                    }
                }
                Text {
                    visible: pickerRow.kind === 1 && button.modelData.clear
                    anchors.centerIn: parent
                    text: "✕"
                    color: button.modelData.color
                    font.pixelSize: 12
                }
                Text {
                    visible: pickerRow.kind === 2 || (pickerRow.kind === 3 && button.modelData.sample > 0)
                    anchors.centerIn: parent
                    text: "A"
                    font.bold: pickerRow.kind === 2
                    font.pixelSize: pickerRow.kind === 3 ? button.modelData.sample : 12
                    color: button.modelData.color
                }
                Text {
                    visible: pickerRow.kind === 3 && button.modelData.sample === 0
                    anchors.centerIn: parent
                    text: "↺"
                    font.pixelSize: 13
                    color: button.modelData.color
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: pickerRow.picked(button.modelData.id) }
                ToolTipText {
                    text: button.modelData.tooltip
                    shown: hover.hovered && text.length > 0
                }
            }
        }
    }
}
