import QtQuick
import QtQuick.Window

Window {
    id: root
    title: "Tessik Notes"
    width: initialWidth
    height: initialHeight
    minimumWidth: minimumWidth_
    minimumHeight: minimumHeight_
    visible: true

    color: darkMode ? "#1B1C18" : "#F9FAF3"

    Text {
        visible: keychainNotice.length > 0
        text: keychainNotice
        color: darkMode ? "#C5C8BA" : "#45483C"
        font.pixelSize: 12
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
    }
}
