import QtQuick
import Tessik

// The cloud icon; while connecting or syncing its opacity breathes between
// 0.4 and 1.0, one second each way.
TintedIcon {
    id: icon
    property bool pulsing: false
    name: "cloud"
    opacity: 1
    SequentialAnimation on opacity {
        running: icon.pulsing && icon.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0.4; to: 1.0; duration: 1000; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1.0; to: 0.4; duration: 1000; easing.type: Easing.InOutQuad }
    }
    onPulsingChanged: if (!pulsing) opacity = 1
}
