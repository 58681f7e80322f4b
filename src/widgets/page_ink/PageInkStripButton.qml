import QtQuick
import Tessik

// One button of the page ink strip: an 18 px glyph with 6 around it, the
// selected tool on a faint ink ground, a dimmed glyph when it has nothing to do.
Item {
    id: button
    required property Item owner
    property string icon: ""
    property string tip: ""
    property bool selected: false
    signal clicked()
    width: 30
    height: 30
    // The map reads a selected tool as checked.
    readonly property bool checked: selected

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: button.selected ? button.owner.inkAt(0.12) : (area.containsMouse && button.enabled ? button.owner.inkAt(0.06) : "transparent")
    }
    TintedIcon {
        anchors.centerIn: parent
        width: 18; height: 18
        visible: button.icon !== ""
        name: button.icon
        color: button.owner.inkAt(!button.enabled ? 0.3 : (button.selected ? 1 : 0.7))
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
    LazyToolTip { hovered: area.containsMouse; text: button.tip }
}
