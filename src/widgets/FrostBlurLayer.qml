import QtQuick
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

    onWidthChanged: updateSampleRect()
    onHeightChanged: updateSampleRect()
    Component.onCompleted: {
        updateSampleRect()
        if (wantsEffect) effectMade = true
    }

    // The effect is made the first time the layer blurs while shown, and then
    // kept: the software scene graph never makes it, a hidden panel waits,
    // and one made while hidden would never draw.
    readonly property bool wantsEffect: active && visible
    property bool effectMade: false
    onWantsEffectChanged: if (wantsEffect) effectMade = true

    Loader {
        anchors.fill: parent
        active: layer.effectMade
        Component.onCompleted: setSource(Qt.resolvedUrl("FrostBlurEffect.qml"), {host: layer})
    }
}
