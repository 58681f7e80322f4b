import QtQuick
import Tessik

// One unlock mode: radio mark, icon, title, description and an optional
// warning. A disabled row is dimmed and takes no taps.
Rectangle {
    id: row
    required property DialogTheme theme
    property string mode: ""
    property bool selected: false
    property string iconName: ""
    property string title: ""
    property string description: ""
    property string warning: ""
    signal chosen(string mode)
    width: parent ? parent.width : 400
    height: texts.implicitHeight + 20
    radius: 10
    opacity: enabled ? 1 : 0.45
    color: selected ? theme.alpha(theme.primaryContainer, 0.5) : (hover.hovered && enabled ? theme.alpha(theme.onSurface, 0.04) : "transparent")
    Rectangle {
        id: radio
        x: 10; y: 12
        width: 18; height: 18; radius: 9
        color: "transparent"
        border.width: 2
        border.color: row.selected ? row.theme.primary : row.theme.onSurfaceVariant
        Rectangle { anchors.centerIn: parent; width: 8; height: 8; radius: 4; visible: row.selected; color: row.theme.primary }
    }
    MaterialIcon { x: 38; y: 11; name: row.iconName; size: 20; color: row.selected ? row.theme.primary : row.theme.onSurfaceVariant }
    Column {
        id: texts
        x: 68; y: 10
        width: parent.width - 78
        spacing: 3
        Text { width: parent.width; text: row.title; color: row.theme.onSurface; font.pixelSize: 14; font.weight: row.selected ? Font.DemiBold : Font.Normal; font.family: row.theme.fontFamily; wrapMode: Text.Wrap }
        Text { width: parent.width; text: row.description; color: row.theme.onSurfaceVariant; font.pixelSize: 12; font.family: row.theme.fontFamily; wrapMode: Text.Wrap }
        Row {
            visible: row.warning.length > 0
            spacing: 4
            MaterialIcon { name: "warning"; size: 14; color: row.theme.error }
            Text { text: row.warning; color: row.theme.error; font.pixelSize: 12; font.family: row.theme.fontFamily }
        }
    }
    HoverHandler { id: hover }
    TapHandler { enabled: row.enabled; onTapped: row.chosen(row.mode) }
}
