import QtQuick
import Tessik

// Holds a frosted surface's content and cuts it to the surface's rounded
// shape. The software renderer cannot clip to a curve; there the content is
// cut to the surface's rectangle.
Item {
    id: clipper

    property real topLeftRadius: 0
    property real topRightRadius: 0
    property real bottomRightRadius: 0
    property real bottomLeftRadius: 0

    readonly property bool rounded: topLeftRadius > 0 || topRightRadius > 0 || bottomRightRadius > 0 || bottomLeftRadius > 0
    // Never bound to the item's window: a layer made or dropped while Qt hands
    // the window down to the siblings kept the window (and its textures) after
    // the surface left, or was freed under the hand-down.
    readonly property bool shaped: rounded && FrostStyles.effectsSupported(clipper) && width > 0 && height > 0

    clip: !shaped
    layer.enabled: shaped
    layer.effect: ShaderEffect {
        property vector4d radii: Qt.vector4d(clipper.topLeftRadius, clipper.topRightRadius,
                                             clipper.bottomRightRadius, clipper.bottomLeftRadius)
        property size itemSize: Qt.size(clipper.width, clipper.height)
        fragmentShader: "qrc:/qt/qml/Tessik/widgets/shaders/rounded_clip.frag.qsb"
    }
}
