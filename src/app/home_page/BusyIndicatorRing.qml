import QtQuick

// A turning ring while a note's body is loaded.
Item {
    id: ring
    width: 32
    height: 32
    // Off: the ring stays where it is, drawn still.
    property bool running: true
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: "#5B7553"
        opacity: 0.6
        // Turning only while shown and running: a running animation keeps the
        // window drawing every frame.
        RotationAnimation on rotation { running: ring.visible && ring.running; from: 0; to: 360; duration: 900; loops: Animation.Infinite }
        Rectangle { width: 8; height: 8; radius: 4; color: "#5B7553"; anchors.horizontalCenter: parent.horizontalCenter }
    }
}
