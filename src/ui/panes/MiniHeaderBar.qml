import QtQuick
import Tessik

// The note's title in a slim bar once its header has scrolled away: the
// title scrolls back to the top; pin and lock act on the note.
Rectangle {
    id: bar
    objectName: "miniHeaderBar"
    property string title: ""
    property bool pinned: false
    property bool locked: false
    property color ink: "#1B1C18"
    property color paper: "white"
    property string fontFamily: Qt.application.font.family
    signal titleTapped()
    signal pinTapped()
    signal lockTapped()

    height: 34
    width: Math.min(parent ? parent.width - 32 : 480, row.implicitWidth + 24)
    radius: 17
    color: paper
    border.width: 1
    border.color: Qt.rgba(ink.r, ink.g, ink.b, 0.08)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            objectName: "miniHeaderTitle"
            width: Math.min(implicitWidth, bar.parent ? bar.parent.width - 120 : 400)
            anchors.verticalCenter: parent.verticalCenter
            text: bar.title
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.family: bar.fontFamily
            color: bar.ink
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: bar.titleTapped() }
        }
        MaterialIcon {
            objectName: "miniHeaderPin"
            anchors.verticalCenter: parent.verticalCenter
            name: "push_pin"
            size: 16
            color: bar.ink
            opacity: bar.pinned ? 0.85 : 0.3
            TapHandler { onTapped: bar.pinTapped() }
        }
        MaterialIcon {
            objectName: "miniHeaderLock"
            anchors.verticalCenter: parent.verticalCenter
            name: bar.locked ? "lock" : "lock_open"
            size: 16
            color: bar.ink
            opacity: bar.locked ? 0.85 : 0.3
            TapHandler { onTapped: bar.lockTapped() }
        }
    }
}
