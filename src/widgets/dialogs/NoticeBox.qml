import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A tinted box with an icon, an optional bold heading and a text.
Rectangle {
    id: box
    property string iconName: "info_outline"
    property color iconColor: textColor
    property string heading: ""
    property string text: ""
    property color textColor: "black"
    property real fontSize: 13
    property alias extra: extraColumn.data
    width: parent ? parent.width : 300
    height: row.height + 24
    radius: 10

    Row {
        id: row
        x: 12
        y: 12
        width: box.width - 24
        spacing: 10
        MaterialIcon {
            name: box.iconName
            size: 20
            color: box.iconColor
        }
        Column {
            id: textColumn
            width: row.width - 30
            spacing: 4
            Label {
                visible: box.heading !== ""
                width: parent.width
                text: box.heading
                wrapMode: Text.Wrap
                font.bold: true
                font.pixelSize: box.fontSize + 1
                color: box.textColor
            }
            Label {
                objectName: "noticeText"
                visible: box.text !== ""
                width: parent.width
                text: box.text
                wrapMode: Text.Wrap
                font.pixelSize: box.fontSize
                color: box.textColor
                lineHeight: 1.15
            }
            Column {
                id: extraColumn
                width: parent.width
                spacing: 6
            }
        }
    }
}
