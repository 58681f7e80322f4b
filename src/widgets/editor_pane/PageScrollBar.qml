import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The page's sideways scroll bar: a thin thumb that shows while scrolling or
// hovered, in the note's ink. It attaches itself to the page's flickable.
ScrollBar {
    id: hBar
    objectName: "pageHScrollBar"
    required property Flickable flickable
    property color ink: "#1B1C18"
    policy: flickable.scrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    topPadding: 2
    bottomPadding: 2
    leftPadding: 6
    rightPadding: 6
    readonly property bool lit: hovered || pressed
    contentItem: Rectangle {
        objectName: "pageHScrollThumb"
        implicitHeight: hBar.lit ? 10 : 6
        radius: 999
        color: Qt.rgba(hBar.ink.r, hBar.ink.g, hBar.ink.b, hBar.lit ? 0.32 : 0.18)
        opacity: hBar.active || hBar.lit ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    background: Item {}
    Component.onCompleted: flickable.ScrollBar.horizontal = hBar
}
