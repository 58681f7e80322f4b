import QtQuick
import Tessik

// What the editor area shows while no note is open.
Item {
    id: empty
    objectName: "editorEmptyState"
    property bool vaultOpen: false
    property bool libraryEmpty: true
    property string fontFamily: Qt.application.font.family
    property color ink: "#1B1C18"
    property color accent: "#5B7553"
    signal newNote()

    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: !empty.vaultOpen ? qsTr("No vault is open")
                  : empty.libraryEmpty ? qsTr("No notes yet") : qsTr("Select a note to start")
            font.pixelSize: 18
            font.family: empty.fontFamily
            color: empty.ink
            opacity: 0.7
        }
        ShellButton {
            objectName: "emptyNewNote"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: empty.vaultOpen
            filled: true
            text: qsTr("New Note")
            accent: empty.accent
            fontFamily: empty.fontFamily
            neutral: empty.ink
            onClicked: empty.newNote()
        }
    }
}
