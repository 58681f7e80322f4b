import QtQuick
import Qt5Compat.GraphicalEffects
import Tessik

// The blur and colour filter of a FrostBlurLayer, in a file of its own so
// that windows whose panels never blur do not load the effects module.
Item {
    id: effect
    required property FrostBlurLayer host

    Connections {
        target: effect.host.active ? effect.Window.window : null
        function onAfterAnimating() { effect.host.updateSampleRect() }
    }

    ShaderEffectSource {
        id: sampled
        visible: false
        live: true
        sourceItem: effect.host.active ? effect.host.backdrop : null
        sourceRect: effect.host.sampleRect
        textureSize: Qt.size(Math.max(1, Math.ceil(effect.host.sampleRect.width / effect.host.downscale)),
                             Math.max(1, Math.ceil(effect.host.sampleRect.height / effect.host.downscale)))
    }

    Item {
        id: blurHost
        visible: false
        width: Math.max(1, Math.ceil(effect.host.sampleRect.width / effect.host.downscale))
        height: Math.max(1, Math.ceil(effect.host.sampleRect.height / effect.host.downscale))

        // Always visible: made while hidden (a menu built empty), the effect
        // never drew once shown. Nothing renders it while `blurred` has no source.
        GaussianBlur {
            id: gaussian
            objectName: "frostGaussian"
            anchors.fill: parent
            source: sampled
            deviation: effect.host.blur / effect.host.downscale
            radius: Math.ceil(deviation * 2.5)
            samples: radius * 2 + 1
        }
    }

    ShaderEffectSource {
        id: blurred
        visible: false
        sourceItem: effect.host.active ? blurHost : null
        // Only the part under the panel, without the sampling margin.
        sourceRect: Qt.rect(effect.host.layerOffset.x / effect.host.downscale, effect.host.layerOffset.y / effect.host.downscale,
                            effect.host.width / effect.host.downscale, effect.host.height / effect.host.downscale)
    }

    ShaderEffect {
        objectName: "frostSaturation"
        anchors.fill: parent
        visible: effect.host.active
        property variant source: blurred
        property matrix4x4 colorMatrix: effect.host.colorMatrix
        property vector4d colorOffset: effect.host.colorOffset
        property vector4d radii: Qt.vector4d(effect.host.topLeftRadius, effect.host.topRightRadius,
                                             effect.host.bottomRightRadius, effect.host.bottomLeftRadius)
        property size itemSize: Qt.size(width, height)
        fragmentShader: "qrc:/qt/qml/Tessik/widgets/shaders/frost_backdrop.frag.qsb"
    }
}
