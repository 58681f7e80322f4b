import QtQuick
import Tessik

// One open modal dialog: a barrier over the window and the dialog's view,
// which lays itself out in the space given. The controller decides when it
// closes; this only fades it in and out.
FocusScope {
    id: overlay
    required property DialogController dialog
    required property url viewUrl
    required property color barrierColor
    required property bool dismissOnOutsideTap
    required property bool animate
    readonly property bool viewReady: loader.status === Loader.Ready
    objectName: "dialogOverlay"
    anchors.fill: parent

    Binding { target: overlay.dialog; property: "windowWidth"; value: overlay.width }
    Binding { target: overlay.dialog; property: "windowHeight"; value: overlay.height }
    Binding {
        target: overlay.dialog; property: "keyboardInset"
        value: Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0
    }

    // Rises on entry; fades once the dialog has closed.
    property real presented: animate ? 0 : 1
    property real remaining: dialog.open ? 1 : 0
    opacity: presented * remaining
    Behavior on remaining { enabled: overlay.animate; NumberAnimation { duration: 150; easing.type: Easing.InCubic } }
    NumberAnimation on presented { running: overlay.animate; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }

    Rectangle {
        objectName: "dialogBarrier"
        anchors.fill: parent
        color: overlay.barrierColor
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onClicked: if (overlay.dismissOnOutsideTap && overlay.dialog.open) overlay.dialog.outsideTapped()
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }

    Loader {
        id: loader
        objectName: "dialogView"
        anchors.fill: parent
        focus: true
        // A slight rise on entry, the standard dialog transition.
        scale: 0.96 + 0.04 * overlay.presented
        Component.onCompleted: setSource(overlay.viewUrl, { dialog: overlay.dialog })
    }
}
