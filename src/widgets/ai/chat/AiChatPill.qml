import QtQuick
import Tessik

// A rounded button with an icon and a label (starter actions, card buttons).
Rectangle {
    id: pill
    required property NotesApp app
    property color ink
    property color paper
    property string icon
    property string label
    property color tone: ink
    property bool filled: false
    property bool enabledLook: true
    signal clicked()
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 28
    radius: 14
    color: filled ? tone : hover.hovered ? Qt.rgba(tone.r, tone.g, tone.b, 0.10) : Qt.rgba(tone.r, tone.g, tone.b, 0.05)
    border.color: Qt.rgba(tone.r, tone.g, tone.b, filled ? 0 : 0.18)
    opacity: enabledLook ? 1 : 0.45
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        MaterialIcon {
            visible: pill.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon; size: 14
            color: pill.filled ? pill.paper : pill.tone
        }
        Text {
            objectName: "aiChatPillLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.label
            color: pill.filled ? pill.paper : pill.tone
            font.pixelSize: 13
            font.family: (pill.app ? pill.app.fontFamily : "")
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { enabled: pill.enabledLook; onTapped: pill.clicked() }
}
