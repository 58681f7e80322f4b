import QtQuick
import QtQuick.Shapes

// A turning three-quarter ring while something is read. It turns only while
// shown: a running animation keeps the window drawing every frame.
Item {
    id: ring
    property real stroke: 2
    property color color: "gray"
    readonly property bool turning: turn.running
    width: 28
    height: 28
    Shape {
        id: arc
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: ring.color
            strokeWidth: ring.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - ring.stroke) / 2
                radiusY: (ring.height - ring.stroke) / 2
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            id: turn
            running: ring.visible
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
}
