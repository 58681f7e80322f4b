import QtQuick
import QtQuick.Controls.Basic
import Tessik

// One radio row: a ring, a title and an optional subtitle.
AbstractButton {
    id: row
    required property DialogTheme theme
    property string title: ""
    property string subtitle: ""
    property bool selected: false
    // The row's state and name as a button's, for assistive tools and the item map.
    checked: selected
    text: title
    signal picked()
    width: parent ? parent.width : 400
    implicitHeight: Math.max(40, texts.implicitHeight + 12)
    onClicked: picked()
    contentItem: Item {
        Rectangle {
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18; radius: 9
            color: "transparent"
            border.width: 2
            border.color: row.selected ? row.theme.primary : row.theme.onSurfaceVariant
            Rectangle { anchors.centerIn: parent; visible: row.selected; width: 8; height: 8; radius: 4; color: row.theme.primary }
        }
        Column {
            id: texts
            x: 34
            width: parent.width - 38
            anchors.verticalCenter: parent.verticalCenter
            Text { width: parent.width; text: row.title; color: row.theme.onSurface; font.pixelSize: 14; font.family: row.theme.fontFamily; wrapMode: Text.Wrap }
            Text { visible: row.subtitle.length > 0; width: parent.width; text: row.subtitle; color: row.theme.onSurfaceVariant; font.pixelSize: 12; font.family: row.theme.fontFamily; wrapMode: Text.Wrap }
        }
    }
}
