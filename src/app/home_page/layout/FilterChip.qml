import QtQuick
import Tessik

// One chip of a filter card: filled in its accent colour and bold while active.
Rectangle {
    id: chip
    property NotesApp app
    property string label
    property bool active: false
    property color accent: app ? app.colors.primary : "steelblue"
    signal tapped()
    height: 26
    radius: 13
    width: chipText.implicitWidth + 20
    color: active ? accent : Qt.rgba(accent.r, accent.g, accent.b, 0.08)
    border.width: active ? 0 : 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, 0.25)
    Text {
        id: chipText
        anchors.centerIn: parent
        text: chip.label
        font.family: chip.app ? chip.app.fontFamily : ""
        font.pixelSize: 12
        font.bold: chip.active
        color: chip.active ? "white" : (chip.app ? chip.app.colors.onSurface : "black")
    }
    TapHandler { onTapped: chip.tapped() }
}
