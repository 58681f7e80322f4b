import QtQuick

// A turning ring while a note's body is loaded.
Item {
    width: 32
    height: 32
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: "#5B7553"
        opacity: 0.6
        RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite }
        Rectangle { width: 8; height: 8; radius: 4; color: "#5B7553"; anchors.horizontalCenter: parent.horizontalCenter }
    }
}
