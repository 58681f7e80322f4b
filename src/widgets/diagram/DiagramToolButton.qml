import QtQuick
import Tessik

// A small icon button of a diagram toolbar.
Rectangle {
    id: button
    property string icon: ""
    property string tooltip: ""
    property color ink: "black"
    signal tapped()
    width: 24
    height: 24
    radius: 4
    color: hover.hovered ? Qt.rgba(ink.r, ink.g, ink.b, 0.08) : "transparent"
    MaterialIcon { anchors.centerIn: parent; name: button.icon; size: 16; color: Qt.rgba(button.ink.r, button.ink.g, button.ink.b, 0.55) }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: button.tapped() }
    ToolTipText { text: button.tooltip; shown: hover.hovered }
}
