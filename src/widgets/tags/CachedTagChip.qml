import QtQuick
import Tessik

// A light tag chip drawn from a tag id through the style cache (link previews).
// It takes no taps.
Rectangle {
    id: root

    property string tagId
    property int variant: CachedTagChipModel.Variant.soft
    property bool dark: false
    property real fontSize: 11
    property real paddingH: 7
    property real paddingV: 2

    readonly property alias model: chipModel

    CachedTagChipModel {
        id: chipModel
        tagId: root.tagId
        variant: root.variant
        dark: root.dark
        fontSize: root.fontSize
    }

    implicitWidth: row.implicitWidth + 2 * paddingH
    implicitHeight: row.implicitHeight + 2 * paddingV
    radius: 12
    color: chipModel.background
    border.width: 1
    border.color: chipModel.borderColor

    Row {
        id: row
        x: root.paddingH
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Text {
            objectName: "icon"
            visible: chipModel.iconGlyph.length > 0
            text: chipModel.iconGlyph
            font.family: chipModel.iconFontFamily
            font.pixelSize: root.fontSize
            color: chipModel.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        Item { visible: chipModel.iconGlyph.length > 0; width: 4; height: 1 }
        Text {
            objectName: "label"
            text: chipModel.label
            font.pixelSize: root.fontSize
            font.weight: Font.Normal
            color: chipModel.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
