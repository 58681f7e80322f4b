import QtQuick

// A picture the user can look closer at: the wheel zooms about the pointer
// between minZoom and maxZoom, a drag pans. The content keeps its own size;
// only its transform moves, so a new picture keeps the view where it was.
Item {
    id: zv
    property real minZoom: 0.5
    property real maxZoom: 4
    property real zoom: 1
    property real panX: 0
    property real panY: 0
    readonly property bool panning: drag.active
    default property alias content: holder.data
    clip: true

    // The pan that keeps the point under (px, py) in place across a zoom change.
    function zoomAbout(px, py, next) {
        const z = Math.min(zv.maxZoom, Math.max(zv.minZoom, next))
        if (z === zv.zoom) return
        zv.panX = px - (px - zv.panX) * z / zv.zoom
        zv.panY = py - (py - zv.panY) * z / zv.zoom
        zv.zoom = z
        keepInView()
    }
    // At least a quarter of the content stays inside the view.
    function keepInView() {
        const w = holder.width * zv.zoom, h = holder.height * zv.zoom
        zv.panX = Math.min(zv.width - w / 4, Math.max(-w * 3 / 4, zv.panX))
        zv.panY = Math.min(zv.height - h / 4, Math.max(-h * 3 / 4, zv.panY))
    }

    Item {
        id: holder
        objectName: "diagramZoomContent"
        width: zv.width
        height: zv.height
        transform: [
            Scale { xScale: zv.zoom; yScale: zv.zoom },
            Translate { x: zv.panX; y: zv.panY }
        ]
    }
    WheelHandler {
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: function(event) {
            const dy = event.angleDelta.y !== 0 ? event.angleDelta.y : event.pixelDelta.y * 4
            zv.zoomAbout(point.position.x, point.position.y, zv.zoom * Math.exp(dy / 600))
        }
    }
    DragHandler {
        id: drag
        target: null
        acceptedButtons: Qt.LeftButton
        property real lastX: 0
        property real lastY: 0
        onActiveChanged: { lastX = 0; lastY = 0 }
        onTranslationChanged: {
            zv.panX += translation.x - lastX
            zv.panY += translation.y - lastY
            lastX = translation.x
            lastY = translation.y
            zv.keepInView()
        }
    }
}
