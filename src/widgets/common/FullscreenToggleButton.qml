import QtQuick
import Tessik

// Placed in its host's corner, `edgeTop` and `edgeRight` in from the edges
// (Item's own `top` and `right` cannot be redeclared).
Item {
    id: button
    objectName: "fullscreenToggle"
    property alias enter: model.enter
    property color backgroundColor: "white"
    property color foregroundColor: "black"
    property real edgeTop: 12
    property real edgeRight: 12
    property real iconSize: 24
    property real elevation: 2
    property real backgroundOpacity: 0.95
    readonly property string tooltip: model.tooltip
    readonly property string icon: model.icon
    signal pressed()

    FullscreenToggleModel { id: model }

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.topMargin: edgeTop
    anchors.rightMargin: edgeRight
    width: iconSize + 16
    height: width
    z: 10

    // The round surface's shadow.
    Rectangle {
        anchors.fill: surface
        anchors.topMargin: button.elevation
        anchors.bottomMargin: -button.elevation
        radius: width / 2
        color: "black"
        opacity: 0.12
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(button.backgroundColor.r, button.backgroundColor.g, button.backgroundColor.b,
                       button.backgroundColor.a * button.backgroundOpacity)
        MaterialIcon { anchors.centerIn: parent; name: model.icon; size: button.iconSize; color: button.foregroundColor }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    // Taken whole: a press on the button reaches nothing beneath it (a drawing).
    TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: button.pressed() }
    ToolTipText { x: button.width - width; y: button.height + 6; shown: hover.hovered; text: model.tooltip }
}
