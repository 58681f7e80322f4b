import QtQuick

// One screen of the page, shown while the page's screen is its name. Each
// screen fades in over 400 ms while the one it replaces fades out; the first
// screen of the page just appears.
Loader {
    id: layer
    required property string name
    // The page's screen, and whether a change of it fades.
    property string screen
    property bool fading: false
    readonly property bool shown: screen === name
    anchors.fill: parent
    opacity: shown ? 1 : 0
    visible: opacity > 0
    // A screen fading out takes no input, nor keeps the keyboard (the
    // unlock's password field while the library fades in).
    enabled: shown
    active: shown || opacity > 0

    // A screen coming in starts one animation step (16 ms) into its fade:
    // the frame that follows the change comes about a step later, and drawn
    // at the fade's start it showed the screen at opacity 0, the screen before
    // once more. An ease-out cubic's tail is that same curve, scaled, so the
    // fade runs its remaining 384 ms from there.
    readonly property int fadeMs: 400
    readonly property int fadeStepMs: 16
    Behavior on opacity {
        id: fade
        enabled: layer.fading
        NumberAnimation { id: fadeAnimation }
        // Set before the animation starts.
        onTargetValueChanged: {
            if (fade.targetValue > 0) {
                const step = 1 - Math.pow(1 - layer.fadeStepMs / layer.fadeMs, 3)
                fadeAnimation.from = Math.max(layer.opacity, step)
                fadeAnimation.duration = layer.fadeMs - layer.fadeStepMs
                fadeAnimation.easing.type = Easing.OutCubic
            } else {
                fadeAnimation.from = layer.opacity
                fadeAnimation.duration = layer.fadeMs
                fadeAnimation.easing.type = Easing.InCubic
            }
        }
    }
}
