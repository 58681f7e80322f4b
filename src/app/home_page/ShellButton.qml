import QtQuick
import Tessik

// A push button of the shell: filled (the main action) or text only.
Item {
    id: button
    property string text: ""
    property string icon: ""          // a Material Icons glyph
    property bool filled: false
    property bool busy: false
    property color accent: "#5B7553"
    property color accentInk: "white"
    // The text colour of the page, for the disabled look.
    property color neutral: "#1B1C18"
    property string fontFamily: Qt.application.font.family
    signal clicked()

    implicitHeight: 40
    implicitWidth: Math.max(64, content.implicitWidth + 32)
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: button.filled ? (button.enabled ? button.accent : Qt.rgba(button.neutral.r, button.neutral.g, button.neutral.b, 0.12))
                             : (button.enabled && (mouse.containsMouse || button.activeFocus) ? Qt.rgba(button.accent.r, button.accent.g, button.accent.b, 0.10) : "transparent")
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        visible: !button.busy
        Text {
            visible: button.icon.length > 0
            text: button.icon
            font.family: "Material Icons"
            font.pixelSize: 18
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: button.text
            font.pixelSize: 14
            font.weight: Font.Medium
            font.family: button.fontFamily
            color: !button.enabled ? Qt.rgba(button.neutral.r, button.neutral.g, button.neutral.b, 0.38)
                 : button.filled ? button.accentInk : button.accent
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // A small ring while the action runs.
    Item {
        objectName: "busyRing"
        anchors.centerIn: parent
        width: 18; height: 18
        visible: button.busy
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(button.accentInk.r, button.accentInk.g, button.accentInk.b, 0.35)
        }
        Rectangle {
            width: 4; height: 4; radius: 2
            color: button.filled ? button.accentInk : button.accent
            x: parent.width / 2 - 2; y: -1
        }
        RotationAnimation on rotation { running: button.busy && button.visible; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onSpacePressed: if (enabled) clicked()
}
