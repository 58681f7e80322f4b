import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A row that leads elsewhere: an icon, a title with an optional subtitle and
// a trailing mark; a tap anywhere on it clicks it.
AbstractButton {
    id: row
    required property DialogTheme theme
    property string title: ""
    property string subtitle: ""
    property string iconName: ""
    property color iconColor: theme.onSurfaceVariant
    property string trailingIcon: "chevron_right"
    // The title as the button's text, for assistive tools and the item map.
    text: title
    width: parent ? parent.width : 400
    implicitHeight: Math.max(44, texts.implicitHeight + 14)
    background: Rectangle {
        radius: 8
        color: row.hovered ? row.theme.alpha(row.theme.onSurface, 0.04) : "transparent"
    }
    contentItem: Item {
        MaterialIcon {
            id: icon
            visible: row.iconName !== ""
            name: row.iconName
            size: 20
            color: row.iconColor
            anchors.verticalCenter: parent.verticalCenter
            x: 4
        }
        Column {
            id: texts
            x: icon.visible ? 34 : 4
            width: parent.width - x - 34
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.title
                color: row.theme.onSurface
                font.pixelSize: 14
                font.family: row.theme.fontFamily
                wrapMode: Text.Wrap
            }
            Text {
                visible: row.subtitle.length > 0
                width: parent.width
                text: row.subtitle
                color: row.theme.onSurfaceVariant
                font.pixelSize: 12
                font.family: row.theme.fontFamily
                wrapMode: Text.Wrap
            }
        }
        MaterialIcon {
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            name: row.trailingIcon
            size: 18
            color: row.theme.onSurfaceVariant
        }
    }
}
