import QtQuick
import Tessik

// One of the three pillars of the first-run welcome: icon, title, short text.
Rectangle {
    id: pillar
    property string iconName: ""
    property string title: ""
    property string description: ""
    property color accent: "#5B7553"
    property bool dark: false
    property color textColor: dark ? "#E3E3DA" : "#1B1C18"
    property color mutedColor: dark ? "#C5C8BA" : "#45483C"
    property string fontFamily: Qt.application.font.family
    implicitHeight: column.implicitHeight + 28
    radius: 14
    color: Qt.rgba(accent.r, accent.g, accent.b, dark ? 0.12 : 0.06)
    border.width: 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, dark ? 0.3 : 0.18)

    Column {
        id: column
        x: 10
        y: 14
        width: pillar.width - 20
        spacing: 8
        Rectangle {
            width: 40
            height: 40
            radius: 12
            anchors.horizontalCenter: parent.horizontalCenter
            color: Qt.rgba(pillar.accent.r, pillar.accent.g, pillar.accent.b, pillar.dark ? 0.3 : 0.15)
            MaterialIcon {
                anchors.centerIn: parent
                name: pillar.iconName
                size: 22
                color: pillar.dark ? Qt.lighter(pillar.accent, 1.6) : pillar.accent
            }
        }
        Text {
            objectName: pillar.objectName + "Title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: pillar.title
            font.family: pillar.fontFamily
            font.pixelSize: 15
            font.weight: Font.Bold
            color: pillar.textColor
        }
        Text {
            objectName: "pillarText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: pillar.description
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.family: pillar.fontFamily
            font.pixelSize: 11
            lineHeight: 1.15
            color: pillar.mutedColor
        }
    }
}
