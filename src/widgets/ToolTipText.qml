import QtQuick

// A small tooltip label above its parent, shown after a short wait. Where it
// would cross the window's edge it is moved inside (below its parent when
// there is no room above), whatever place its user gave it.
Loader {
    id: tip
    property string text: ""
    property bool shown: false
    property int waitMs: 500
    readonly property int edgeMargin: 4
    property real shiftX: 0
    property real shiftY: 0
    visible: false
    y: -height - 6
    x: (parent ? parent.width : 0) / 2 - width / 2
    z: 1000
    // The label, its wait and the shift that moves the tip are made once the
    // tip is asked for: most tips are never shown, and a window holds dozens.
    active: shown || visible
    sourceComponent: Rectangle {
        Translate { id: shift; x: tip.shiftX; y: tip.shiftY }
        Component.onCompleted: tip.transform = [shift]
        color: "#E6303030"
        radius: 4
        width: label.implicitWidth + 16
        height: label.implicitHeight + 8
        Text { id: label; anchors.centerIn: parent; text: tip.text; color: "white"; font.pixelSize: 12 }
        Timer { interval: tip.waitMs; running: tip.shown; onTriggered: { tip.place(); tip.visible = true } }
    }
    onShownChanged: if (!shown) visible = false
    onWidthChanged: if (visible) place()
    onHeightChanged: if (visible) place()

    function place() {
        const win = tip.Window.window
        if (!parent || !win) {
            shiftX = 0
            shiftY = 0
            return
        }
        const at = parent.mapToItem(null, x, y)
        const room = Qt.size(win.width, win.height)
        let dx = 0
        if (at.x + width > room.width - edgeMargin) dx = room.width - edgeMargin - width - at.x
        if (at.x + dx < edgeMargin) dx = edgeMargin - at.x
        let dy = 0
        if (at.y < edgeMargin) {
            // No room above: under the parent instead.
            const below = parent.mapToItem(null, 0, parent.height + 6).y
            dy = below - at.y
        }
        if (at.y + dy + height > room.height - edgeMargin) dy = room.height - edgeMargin - height - at.y
        if (at.y + dy < edgeMargin) dy = edgeMargin - at.y
        shiftX = dx
        shiftY = dy
    }
}
