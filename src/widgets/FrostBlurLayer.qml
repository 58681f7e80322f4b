import QtQuick
import Qt5Compat.GraphicalEffects
import Tessik

// The blurred, colour-adjusted backdrop under a frosted surface, cut to its
// rounded shape. Drawn only on a GPU scene graph; the software renderer
// keeps the item without the effect.
Item {
    id: layer

    property Item backdrop: null
    property real blur: 26
    property matrix4x4 colorMatrix: Qt.matrix4x4()
    property vector4d colorOffset: Qt.vector4d(0, 0, 0, 0)
    property real topLeftRadius: 0
    property real topRightRadius: 0
    property real bottomRightRadius: 0
    property real bottomLeftRadius: 0

    readonly property bool active: backdrop !== null && Window.window !== null && FrostStyles.effectsSupported(layer) && width > 0 && height > 0
    // Blurring a smaller copy keeps the kernel short for large sigmas.
    readonly property real downscale: blur > 8 ? 4 : 1
    readonly property real margin: Math.ceil(blur * 2)
    property rect sampleRect: Qt.rect(0, 0, 0, 0)
    // Where the layer's top-left lies inside sampleRect.
    property point layerOffset: Qt.point(0, 0)

    // The blur samples a margin around the layer, but never beyond the
    // backdrop: there it would mix in transparency and let what lies under
    // the panel show through its edges. The blur repeats the edge instead.
    function updateSampleRect() {
        if (!backdrop)
            return
        const p = layer.mapToItem(backdrop, 0, 0)
        const left = Math.max(0, p.x - margin)
        const top = Math.max(0, p.y - margin)
        const right = Math.min(backdrop.width, p.x + width + margin)
        const bottom = Math.min(backdrop.height, p.y + height + margin)
        const r = Qt.rect(left, top, Math.max(1, right - left), Math.max(1, bottom - top))
        if (r.x !== sampleRect.x || r.y !== sampleRect.y || r.width !== sampleRect.width || r.height !== sampleRect.height)
            sampleRect = r
        const o = Qt.point(p.x - left, p.y - top)
        if (o.x !== layerOffset.x || o.y !== layerOffset.y)
            layerOffset = o
    }

    Connections {
        target: layer.active ? layer.Window.window : null
        function onAfterAnimating() { layer.updateSampleRect() }
    }
    onWidthChanged: updateSampleRect()
    onHeightChanged: updateSampleRect()
    Component.onCompleted: updateSampleRect()

    ShaderEffectSource {
        id: sampled
        visible: false
        live: true
        sourceItem: layer.active ? layer.backdrop : null
        sourceRect: layer.sampleRect
        textureSize: Qt.size(Math.max(1, Math.ceil(layer.sampleRect.width / layer.downscale)),
                             Math.max(1, Math.ceil(layer.sampleRect.height / layer.downscale)))
    }

    Item {
        id: blurHost
        visible: false
        width: Math.max(1, Math.ceil(layer.sampleRect.width / layer.downscale))
        height: Math.max(1, Math.ceil(layer.sampleRect.height / layer.downscale))

        // Always visible: made while hidden (a menu built empty), the effect
        // never drew once shown. Nothing renders it while `blurred` has no source.
        GaussianBlur {
            id: gaussian
            objectName: "frostGaussian"
            anchors.fill: parent
            source: sampled
            deviation: layer.blur / layer.downscale
            radius: Math.ceil(deviation * 2.5)
            samples: radius * 2 + 1
        }
    }

    ShaderEffectSource {
        id: blurred
        visible: false
        sourceItem: layer.active ? blurHost : null
        // Only the part under the panel, without the sampling margin.
        sourceRect: Qt.rect(layer.layerOffset.x / layer.downscale, layer.layerOffset.y / layer.downscale,
                            layer.width / layer.downscale, layer.height / layer.downscale)
    }

    ShaderEffect {
        objectName: "frostSaturation"
        anchors.fill: parent
        visible: layer.active
        property variant source: blurred
        property matrix4x4 colorMatrix: layer.colorMatrix
        property vector4d colorOffset: layer.colorOffset
        property vector4d radii: Qt.vector4d(layer.topLeftRadius, layer.topRightRadius,
                                             layer.bottomRightRadius, layer.bottomLeftRadius)
        property size itemSize: Qt.size(width, height)
        fragmentShader: "qrc:/qt/qml/Tessik/widgets/shaders/frost_backdrop.frag.qsb"
    }
}
