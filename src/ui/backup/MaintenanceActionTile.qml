import QtQuick
import Tessik

// One action row of the vault center: icon, title, subtitle and a trailing
// mark; the whole row is the tap target.
Rectangle {
    id: tile
    required property DialogTheme theme
    property string iconName: ""
    property string title: ""
    property string subtitle: ""
    // "chevron_right", "play_arrow" or "open_in_new"
    property string trailing: "chevron_right"
    signal activated()
    width: parent ? parent.width : 400
    height: Math.max(56, texts.implicitHeight + 18)
    radius: 10
    color: hover.hovered ? theme.alpha(theme.onSurface, 0.05) : "transparent"
    MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: tile.iconName; size: 22; color: tile.theme.primary }
    Column {
        id: texts
        x: 46
        width: parent.width - 90
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text { width: parent.width; text: tile.title; color: tile.theme.onSurface; font.pixelSize: 14; font.weight: Font.Medium; font.family: tile.theme.fontFamily; elide: Text.ElideRight }
        Text { width: parent.width; text: tile.subtitle; color: tile.theme.onSurfaceVariant; font.pixelSize: 12; font.family: tile.theme.fontFamily; wrapMode: Text.Wrap }
    }
    MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; name: tile.trailing; size: 20; color: tile.theme.onSurfaceVariant }
    HoverHandler { id: hover }
    TapHandler { onTapped: tile.activated() }
}
