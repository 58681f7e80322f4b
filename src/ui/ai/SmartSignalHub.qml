import QtQuick
import Tessik

// The status hub: one dot in the status's colour, its label as the tooltip,
// a slow pulse for the busy and failing states; a press runs the state's
// action when it has one. Idle is a faint grey dot.
Item {
    id: hub
    objectName: "smartSignalHub"
    property NotesApp app
    property real size: 12
    readonly property alias model: model
    SmartSignalHubModel { id: model }
    implicitWidth: size + 4
    implicitHeight: size + 4

    Rectangle {
        id: dot
        objectName: "smartSignalDot_" + model.type
        anchors.centerIn: parent
        width: hub.size; height: hub.size
        radius: width / 2
        color: model.color
        // Runs only while a busy or failing state shows.
        SequentialAnimation on opacity {
            running: model.pulsing && hub.visible
            loops: Animation.Infinite
            alwaysRunToEnd: false
            NumberAnimation { from: 1.0; to: 0.4; duration: 800; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 0.4; to: 1.0; duration: 800; easing.type: Easing.InOutQuad }
            onRunningChanged: if (!running) dot.opacity = 1
        }
    }
    HoverHandler { id: hover; cursorShape: model.hasAction ? Qt.PointingHandCursor : Qt.ArrowCursor }
    TapHandler { onTapped: model.press() }
    ToolTipText {
        objectName: "smartSignalTip"
        shown: hover.hovered
        waitMs: 300
        text: model.label
    }
}
