import QtQuick

// A small tooltip label above its parent, shown after a short wait. Where it
// would cross the window's edge, or the edge of a clipping ancestor, it is
// moved inside (below its parent when there is no room above), whatever place
// its user gave it.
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

    // The part of the window the tip can be seen in: a clipping ancestor (a
    // scrolled list, say) hides whatever crosses its edge, so its bounds count
    // as the window's. One too small to hold the tip is left out, as the tip
    // could not be seen whole in it anyway.
    function visibleRoom(win) {
        let left = 0, top = 0, right = win.width, bottom = win.height
        for (let p = parent; p; p = p.parent) {
            if (!p.clip) continue
            const r = p.mapToItem(null, 0, 0, p.width, p.height)
            if (r.width < width + 2 * edgeMargin || r.height < height + 2 * edgeMargin) continue
            left = Math.max(left, r.x)
            top = Math.max(top, r.y)
            right = Math.min(right, r.x + r.width)
            bottom = Math.min(bottom, r.y + r.height)
        }
        return { left: left, top: top, right: right, bottom: bottom }
    }

    function place() {
        const win = tip.Window.window
        if (!parent || !win) {
            shiftX = 0
            shiftY = 0
            return
        }
        const at = parent.mapToItem(null, x, y)
        const room = visibleRoom(win)
        let dx = 0
        if (at.x + width > room.right - edgeMargin) dx = room.right - edgeMargin - width - at.x
        if (at.x + dx < room.left + edgeMargin) dx = room.left + edgeMargin - at.x
        let dy = 0
        if (at.y < room.top + edgeMargin) {
            // No room above: under the parent instead.
            const below = parent.mapToItem(null, 0, parent.height + 6).y
            dy = below - at.y
        }
        if (at.y + dy + height > room.bottom - edgeMargin) dy = room.bottom - edgeMargin - height - at.y
        if (at.y + dy < room.top + edgeMargin) dy = room.top + edgeMargin - at.y
        shiftX = dx
        shiftY = dy
    }
}
