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
    property bool chinese: false
    signal newNote()
    function t(en, zh) { return chinese ? zh : en }

    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: !empty.vaultOpen ? empty.t("No vault is open", "尚未打开笔记库")
                  : empty.libraryEmpty ? empty.t("No notes yet", "还没有笔记") : empty.t("Select a note to start", "选择一篇笔记开始")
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
            text: empty.t("New Note", "新建笔记")
            accent: empty.accent
            fontFamily: empty.fontFamily
            neutral: empty.ink
            onClicked: empty.newNote()
        }
    }
}
