import QtQuick
import Tessik

// A translucent frosted panel at one of the FrostStyles levels: blurred
// backdrop, graded tinted fill, bright top rim, optional border, soft shadow.
// Where nothing can be blurred the fill is opaque.
Item {
    id: panel

    property frostStyle style: FrostStyles.menu
    required property color surface
    required property color onSurface
    property real radius: 16
    property real topLeftRadius: radius
    property real topRightRadius: radius
    property real bottomRightRadius: radius
    property real bottomLeftRadius: radius
    property real padding: 0
    property real leftPadding: padding
    property real topPadding: padding
    property real rightPadding: padding
    property real bottomPadding: padding
    // undefined draws no border
    property var borderColor: undefined
    property real shadowAlpha: 0.15
    property real shadowBlur: 24
    property point shadowOffset: Qt.point(0, 8)
    // What the blur samples; by default the window's FrostBackdrop.source, looked up
    // again when the panel joins a window or a window names another backdrop.
    property Item backdrop: FrostStyles.backdropRevision >= 0 && Window.window ? FrostStyles.backdropFor(panel) : null

    readonly property alias look: look
    readonly property alias contentItem: content
    default property alias contentData: content.data
    implicitWidth: content.childrenRect.width + leftPadding + rightPadding
    implicitHeight: content.childrenRect.height + topPadding + bottomPadding

    FrostedPanelStyle {
        id: look
        style: panel.style
        surface: panel.surface
        onSurface: panel.onSurface
        shadowAlpha: panel.shadowAlpha
        blurred: blurLayer.active
    }

    BoxShadow {
        objectName: "frostShadow"
        x: -boxMargin
        y: -boxMargin
        width: panel.width + 2 * boxMargin
        height: panel.height + 2 * boxMargin
        color: look.shadowColor
        blurRadius: panel.shadowBlur
        offsetX: panel.shadowOffset.x
        offsetY: panel.shadowOffset.y
        topLeftRadius: panel.topLeftRadius
        topRightRadius: panel.topRightRadius
        bottomRightRadius: panel.bottomRightRadius
        bottomLeftRadius: panel.bottomLeftRadius
    }

    FrostBlurLayer {
        id: blurLayer
        objectName: "frostBlur"
        anchors.fill: parent
        backdrop: panel.backdrop
        blur: look.blur
        colorMatrix: look.colorMatrix
        colorOffset: look.colorOffset
        topLeftRadius: panel.topLeftRadius
        topRightRadius: panel.topRightRadius
        bottomRightRadius: panel.bottomRightRadius
        bottomLeftRadius: panel.bottomLeftRadius
    }

    RoundedBox {
        objectName: "frostFill"
        anchors.fill: parent
        color: look.fillColor
        topColor: look.topColor
        bottomColor: look.bottomColor
        topLeftRadius: panel.topLeftRadius
        topRightRadius: panel.topRightRadius
        bottomRightRadius: panel.bottomRightRadius
        bottomLeftRadius: panel.bottomLeftRadius
    }

    FrostClip {
        objectName: "frostClip"
        anchors.fill: parent
        topLeftRadius: panel.topLeftRadius
        topRightRadius: panel.topRightRadius
        bottomRightRadius: panel.bottomRightRadius
        bottomLeftRadius: panel.bottomLeftRadius

        Item {
            id: content
            x: panel.leftPadding
            y: panel.topPadding
            width: Math.max(0, panel.width - panel.leftPadding - panel.rightPadding)
            height: Math.max(0, panel.height - panel.topPadding - panel.bottomPadding)
        }
    }

    GlassEdge {
        objectName: "frostRim"
        anchors.fill: parent
        strength: look.effectiveHighlight
        topLeftRadius: panel.topLeftRadius
        topRightRadius: panel.topRightRadius
        bottomRightRadius: panel.bottomRightRadius
        bottomLeftRadius: panel.bottomLeftRadius
    }

    RoundedBox {
        objectName: "frostBorder"
        anchors.fill: parent
        visible: panel.borderColor !== undefined
        borderColor: panel.borderColor !== undefined ? panel.borderColor : "transparent"
        borderWidth: 1
        topLeftRadius: panel.topLeftRadius
        topRightRadius: panel.topRightRadius
        bottomRightRadius: panel.bottomRightRadius
        bottomLeftRadius: panel.bottomLeftRadius
    }
}
