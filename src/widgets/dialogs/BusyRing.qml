import QtQuick

// A small turning arc for work in progress.
Item {
    id: ring
    property color color: "black"
    property real size: 16
    property real lineWidth: 2
    // Off: the arc stays where it is, drawn still.
    property bool running: true
    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            var ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = ring.lineWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = ring.color
            ctx.beginPath()
            var r = (Math.min(width, height) - ring.lineWidth) / 2
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimation on rotation {
            running: ring.visible && ring.running
            from: 0; to: 360; duration: 900; loops: Animation.Infinite
        }
    }
    onColorChanged: canvas.requestPaint()
}
