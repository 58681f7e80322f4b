import QtQuick
import Tessik

// The cloud status dot of the signals bar. QML reserves the "on" prefix for
// handlers, so the optional actions are named tapAction and so on.
Item {
    id: dot
    property var tapAction: null
    property var conflictTapAction: null
    property var errorTapAction: null
    property var setupTapAction: null
    property real size: 12

    readonly property alias model: model
    readonly property var currentAction: [tapAction, conflictTapAction, errorTapAction, setupTapAction][model.action]
    readonly property bool tappable: typeof currentAction === "function"

    implicitWidth: size + 4
    implicitHeight: size + 4

    SyncStatusDotModel { id: model }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: hover.hovered && dot.tappable ? Qt.rgba(0, 0, 0, 0.06) : "transparent"
    }
    SyncPulsingIcon {
        objectName: "syncIcon"
        x: 2; y: 2
        width: dot.size; height: dot.size
        color: model.color
        pulsing: model.pulsing
    }
    HoverHandler { id: hover; enabled: dot.tappable || model.tooltip.length > 0 }
    TapHandler {
        enabled: dot.tappable
        onTapped: dot.currentAction()
    }
    ToolTipText {
        text: model.tooltip
        waitMs: 300
        shown: hover.hovered && model.tooltip.length > 0
    }
}
