import QtQuick
import Qt5Compat.GraphicalEffects as Effects
import Tessik

// What only styled chips draw: the glow, the shadow, the glass backdrop and
// the pulse. A file of its own, so a list of plain chips loads none of the
// effects it needs.
Item {
    id: fx
    // Set by the chip's loader, which is the parent.
    readonly property QVTagChip chip: parent.chip
    readonly property TagChipModel chipModel: chip.model

    Loader {
        objectName: "glow"
        active: fx.chipModel.glowIntensity > 0
        anchors.fill: parent
        z: -2
        sourceComponent: Effects.RectangularGlow {
            glowRadius: 8 * fx.chipModel.glowIntensity
            spread: Math.min(1, 2 * fx.chipModel.glowIntensity / 10)
            color: fx.chipModel.glowColor
            cornerRadius: 8
        }
    }

    Loader {
        objectName: "shadow"
        active: fx.chipModel.elevation > 0 && fx.chipModel.variant !== "glass"
        anchors.fill: parent
        anchors.topMargin: fx.chipModel.elevation
        anchors.bottomMargin: -fx.chipModel.elevation
        z: -1
        sourceComponent: Effects.RectangularGlow {
            glowRadius: fx.chipModel.variant === "gradient" ? 2 * fx.chipModel.elevation : fx.chipModel.elevation
            color: fx.chipModel.shadowColor
            cornerRadius: fx.chip.cornerRadius
        }
    }

    Loader {
        objectName: "backdropBlur"
        active: fx.chipModel.variant === "glass" && fx.chip.backdrop !== null
        anchors.fill: parent
        sourceComponent: Item {
            layer.enabled: true
            layer.effect: Effects.OpacityMask {
                maskSource: Rectangle { width: fx.width; height: fx.height; radius: fx.chip.cornerRadius }
            }
            ShaderEffectSource {
                id: behind
                anchors.fill: parent
                sourceItem: fx.chip.backdrop
                sourceRect: fx.chip.backdrop ? fx.chip.mapToItem(fx.chip.backdrop, 0, 0, fx.width, fx.height)
                                          : Qt.rect(0, 0, 0, 0)
                visible: false
            }
            Effects.GaussianBlur { anchors.fill: parent; source: behind; radius: 16; samples: 33; deviation: 8 }
        }
    }

    Loader {
        active: fx.chipModel.pulse
        sourceComponent: Item {
            SequentialAnimation {
                id: pulseAnimation
                running: fx.chip.visible
                loops: Animation.Infinite
                NumberAnimation { target: fx.chip; property: "scale"; from: 1.0; to: 1.05; duration: 1500; easing.type: Easing.InOutQuad }
                NumberAnimation { target: fx.chip; property: "scale"; from: 1.05; to: 1.0; duration: 1500; easing.type: Easing.InOutQuad }
                onRunningChanged: if (!running) fx.chip.scale = 1.0
            }
            Component.onDestruction: fx.chip.scale = 1.0
        }
    }
}
