import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A row with a title, an optional subtitle and a switch at its end; a tap
// anywhere on the row asks to flip it.
AbstractButton {
    id: row
    required property DialogTheme theme
    property string title: ""
    property string subtitle: ""
    property color subtitleColor: theme.onSurfaceVariant
    property bool on: false
    // The row's state as a button's, for assistive tools and the item map.
    checked: on
    property string iconName: ""
    signal toggledTo(bool value)
    width: parent ? parent.width : 400
    implicitHeight: Math.max(44, texts.implicitHeight + 14)
    onClicked: toggledTo(!on)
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
            color: row.theme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
            x: 4
        }
        Column {
            id: texts
            x: icon.visible ? 34 : 4
            width: parent.width - x - 64
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.title
                color: row.enabled ? row.theme.onSurface : row.theme.alpha(row.theme.onSurface, 0.4)
                font.pixelSize: 14
                font.family: row.theme.fontFamily
                wrapMode: Text.Wrap
            }
            Text {
                visible: row.subtitle.length > 0
                width: parent.width
                text: row.subtitle
                color: row.subtitleColor
                font.pixelSize: 12
                font.family: row.theme.fontFamily
                wrapMode: Text.Wrap
            }
        }
        Rectangle {
            objectName: row.objectName.length > 0 ? row.objectName + "Knob" : "switchKnob"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 24
            radius: 12
            color: row.on ? row.theme.primary : row.theme.alpha(row.theme.onSurface, 0.14)
            Behavior on color { ColorAnimation { duration: 120 } }
            Rectangle {
                width: 18
                height: 18
                radius: 9
                y: 3
                x: row.on ? parent.width - width - 3 : 3
                color: row.on ? row.theme.onPrimary : row.theme.surface
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
    }
}
