import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A square tile of the icon section and the icon selector: a glyph or an emoji.
AbstractButton {
    id: tile
    required property DialogTheme theme
    property bool selected: false
    property string glyph: ""
    property string emoji: ""
    property string iconFont: ""
    property string tip: ""
    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true
    background: Rectangle {
        radius: 8
        color: tile.selected ? tile.theme.primaryContainer : tile.theme.alpha(tile.theme.onSurface, tile.hovered ? 0.08 : 0.04)
        border.width: 1
        border.color: tile.selected ? tile.theme.primary : tile.theme.alpha(tile.theme.outlineVariant, 0.5)
    }
    contentItem: Text {
        text: tile.glyph.length > 0 ? tile.glyph : tile.emoji
        font.family: tile.glyph.length > 0 ? tile.iconFont : font.family
        font.pixelSize: 18
        color: tile.selected ? tile.theme.onPrimaryContainer : tile.theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        renderType: Text.QtRendering
    }
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
}
