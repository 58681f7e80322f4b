import QtQuick
import Tessik

// One open bottom sheet: a scrim over its host and the sheet rising from the
// bottom edge. Size, drags and closing are decided by its controller.
FocusScope {
    id: overlay
    required property FrostedBottomSheetController controller
    required property Item content
    objectName: "frostedSheetOverlay"
    anchors.fill: parent

    // 0: below the bottom edge, 1: at rest.
    property real presented: 0
    // Follows the pointer while dragging and eases back when let go.
    property real shownOffset: controller.dragOffset
    Behavior on shownOffset {
        enabled: !overlay.controller.dragging
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    Binding { target: overlay.controller; property: "availableHeight"; value: overlay.height }

    Rectangle {
        objectName: "sheetScrim"
        anchors.fill: parent
        color: "black"
        opacity: 0.32 * overlay.presented
        MouseArea {
            anchors.fill: parent
            enabled: !overlay.controller.closed
            acceptedButtons: Qt.AllButtons
            onClicked: overlay.controller.dismiss()
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }

    FrostedSheetShell {
        id: shell
        objectName: "frostedSheet"
        controller: overlay.controller
        content: overlay.content
        width: overlay.width
        y: overlay.height - height * overlay.presented + overlay.shownOffset
        focus: true
    }

    NumberAnimation on presented { id: enter; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    NumberAnimation {
        id: leave
        target: overlay; property: "presented"; to: 0
        duration: 200; easing.type: Easing.InCubic
        onFinished: overlay.controller.closeAnimationDone()
    }
    Connections {
        target: overlay.controller
        function onFinished() {
            enter.stop()
            leave.start()
        }
    }
}
