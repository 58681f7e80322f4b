import QtQuick
import Tessik

// A small square button of the chat's bars: accent icon when active or
// prominent, with a faint accent ground.
Rectangle {
    id: button
    property string icon
    property string tip
    property color ink
    property color accent
    property bool active: false
    property bool prominent: false
    property bool enabledLook: true
    signal clicked()
    width: 28; height: 28; radius: 7
    color: active ? Qt.rgba(accent.r, accent.g, accent.b, 0.16)
         : prominent ? Qt.rgba(accent.r, accent.g, accent.b, 0.10)
         : hover.hovered ? Qt.rgba(ink.r, ink.g, ink.b, 0.06) : "transparent"
    MaterialIcon {
        anchors.centerIn: parent
        name: button.icon
        size: 17
        color: button.active || button.prominent ? button.accent
             : Qt.rgba(button.ink.r, button.ink.g, button.ink.b, button.enabledLook ? 0.7 : 0.3)
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { enabled: button.enabledLook; onTapped: button.clicked() }
    ToolTipText { shown: hover.hovered; waitMs: 500; text: button.tip + (button.active ? " ON" : "") }
}
