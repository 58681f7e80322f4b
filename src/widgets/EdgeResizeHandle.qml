import QtQuick
import Tessik

// A resize grip centred in its touch target. Presses are reported and still
// reach the views beneath; callers track the drag themselves.
Item {
    id: handle
    property color color: "white"
    property var fillColor: undefined
    property bool active: false
    // Qt.Vertical for a grip on a left or right edge.
    property int axis: Qt.Vertical
    property real hitExtent: 16
    property real thickness: 4
    readonly property alias style: style

    signal pointerDown(var event)

    width: style.targetWidth
    height: style.targetHeight

    EdgeResizeHandleStyle {
        id: style
        color: handle.color
        fillColor: handle.fillColor !== undefined ? handle.fillColor : "transparent"
        hasFillColor: handle.fillColor !== undefined
        active: handle.active
        vertical: handle.axis === Qt.Vertical
        hitExtent: handle.hitExtent
        thickness: handle.thickness
    }

    BoxShadow {
        x: grip.x - boxMargin; y: grip.y - boxMargin
        width: grip.width + 2 * boxMargin; height: grip.height + 2 * boxMargin
        color: Qt.rgba(0, 0, 0, 0.22)
        blurRadius: 4
        spread: 0.5
        topLeftRadius: style.radius; topRightRadius: style.radius
        bottomRightRadius: style.radius; bottomLeftRadius: style.radius
    }
    Item {
        id: grip
        objectName: "grip"
        anchors.centerIn: parent
        width: style.gripWidth
        height: style.gripHeight
        Behavior on width { NumberAnimation { duration: 100 } }
        Behavior on height { NumberAnimation { duration: 100 } }
        FrostBlurLayer {
            anchors.fill: parent
            objectName: "frostBlur"
            backdrop: FrostStyles.backdropRevision >= 0 && Window.window ? FrostStyles.backdropFor(handle) : null
            blur: 5
            topLeftRadius: style.radius; topRightRadius: style.radius
            bottomRightRadius: style.radius; bottomLeftRadius: style.radius
        }
        RoundedBox {
            anchors.fill: parent
            color: style.resolvedFill
            borderColor: style.borderColor
            borderWidth: 1.3
            topLeftRadius: style.radius; topRightRadius: style.radius
            bottomRightRadius: style.radius; bottomLeftRadius: style.radius
        }
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: handle.axis === Qt.Vertical ? Qt.SizeHorCursor : Qt.SizeVerCursor
        onPressed: function(mouse) {
            handle.pointerDown(mouse)
            mouse.accepted = false
        }
    }
}
