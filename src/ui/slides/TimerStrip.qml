import QtQuick
import Tessik

// The presenter layout's time row: the elapsed time with its reset button,
// the slide counter at the far end.
Item {
    id: strip
    objectName: "presenterTimer"
    property string elapsed: "00:00"
    property string counter: ""
    property color accent: "#8FB996"
    property color ink: "#E9EAEC"
    property color muted: "#8B9298"
    property string fontFamily: Qt.application.font.family
    signal reset()
    height: 36
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "timer"; size: 18; color: strip.accent }
        Text {
            objectName: "presenterElapsed"
            anchors.verticalCenter: parent.verticalCenter
            text: strip.elapsed
            color: strip.ink
            font.family: strip.fontFamily
            font.pixelSize: 26
            font.weight: 700
        }
        Item {
            objectName: "presenterReset"
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            MaterialIcon { anchors.centerIn: parent; name: "refresh"; size: 16; color: strip.muted }
            ToolTipText { shown: resetArea.containsMouse; text: "Reset timer" }
            MouseArea {
                id: resetArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: strip.reset()
            }
        }
    }
    Text {
        objectName: "presenterCounter"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: strip.counter
        color: strip.muted
        font.family: strip.fontFamily
        font.pixelSize: 14
        font.weight: 600
    }
}
