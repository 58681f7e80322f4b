import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A dialog's title: a rounded badge with the icon, then the title.
Row {
    id: row
    required property DialogTheme theme
    property string iconName: ""
    property string title: ""
    property color iconColor: theme.primary
    property color badgeColor: theme.alpha(theme.primary, 0.1)
    property bool badge: true
    spacing: 12
    width: parent ? parent.width : 300

    Rectangle {
        objectName: "titleBadge"
        visible: row.badge
        width: 36
        height: 36
        radius: 10
        color: row.badgeColor
        anchors.verticalCenter: parent.verticalCenter
        MaterialIcon {
            anchors.centerIn: parent
            name: row.iconName
            size: 20
            color: row.iconColor
        }
    }
    // A title without an icon starts at the edge, not after an empty slot.
    MaterialIcon {
        visible: !row.badge && row.iconName !== ""
        name: row.iconName
        size: 24
        color: row.iconColor
        anchors.verticalCenter: parent.verticalCenter
    }
    Label {
        objectName: "dialogTitle"
        width: row.width - (row.badge ? 48 : row.iconName !== "" ? 36 : 0)
        text: row.title
        wrapMode: Text.Wrap
        font.pixelSize: 19
        font.weight: Font.Bold
        color: row.theme.onSurface
        anchors.verticalCenter: parent.verticalCenter
    }
}
