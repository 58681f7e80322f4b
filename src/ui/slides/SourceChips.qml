import QtQuick
import Tessik

// The notes a slide was made from, each a chip that opens its note.
Flow {
    id: chips
    property var noteIds: []
    property color foreground: "black"
    property color accent: "green"
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    // A note's title, or an empty text when it has none.
    property var sourceTitle: function(id) { return "" }
    property var labelOf: function(id, title) { return id }
    signal openSource(string noteId)
    spacing: 8

    Text {
        height: 24
        verticalAlignment: Text.AlignVCenter
        text: (chips.chinese ? "来源" : "Source").toUpperCase()
        font.family: chips.fontFamily
        font.pixelSize: 10
        font.weight: 700
        font.letterSpacing: 1.2
        color: Qt.rgba(chips.foreground.r, chips.foreground.g, chips.foreground.b, 0.45)
    }
    Repeater {
        model: chips.noteIds
        delegate: Rectangle {
            id: chip
            required property string modelData
            required property int index
            objectName: "slideSourceChip_" + index
            height: 24
            width: chipRow.width + 16
            radius: 20
            color: Qt.rgba(chips.accent.r, chips.accent.g, chips.accent.b, 0.12)
            Row {
                id: chipRow
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                MaterialIcon { name: "north_east"; size: 13; color: chips.accent }
                Text {
                    width: Math.min(implicitWidth, 220)
                    elide: Text.ElideRight
                    text: chips.labelOf(chip.modelData, chips.sourceTitle(chip.modelData) || "")
                    font.family: chips.fontFamily
                    font.pixelSize: 13
                    font.weight: 600
                    color: Qt.rgba(chips.foreground.r, chips.foreground.g, chips.foreground.b, 0.9)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: chips.openSource(chip.modelData)
            }
        }
    }
}
