import QtQuick
import QtQuick.Window
import Tessik

// A deck presented in a window of its own. The slides themselves are drawn by
// the slides screen; this window keeps the slide in step with the main window.
Window {
    id: window
    objectName: "slidesWindow"
    required property NotesApp app
    required property SlidesWindowState state
    function t(en, zh) { return window.app.chinese ? zh : en }
    visible: true
    color: "#000000"

    onClosing: (close) => {
        close.accepted = false
        window.state.requestClose()
    }

    Item {
        anchors.fill: parent
        focus: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Right || event.key === Qt.Key_Down || event.key === Qt.Key_PageDown
                    || event.key === Qt.Key_Space) {
                window.state.next()
                event.accepted = true
            } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Up || event.key === Qt.Key_PageUp) {
                window.state.previous()
                event.accepted = true
            } else if (event.key === Qt.Key_Escape) {
                window.state.requestClose()
                event.accepted = true
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => mouse.button === Qt.RightButton ? window.state.previous() : window.state.next()
        }
        Column {
            anchors.centerIn: parent
            spacing: 16
            Text {
                objectName: "slidesWindowTitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: window.state.title
                color: "#FFFFFF"
                font.pixelSize: 40
                font.family: window.app.fontFamily
            }
            Text {
                objectName: "slidesWindowIndex"
                anchors.horizontalCenter: parent.horizontalCenter
                text: window.t("Slide %1", "第 %1 页").arg(window.state.slideIndex + 1)
                color: "#B0B0B0"
                font.pixelSize: 22
                font.family: window.app.fontFamily
            }
        }
    }
}
