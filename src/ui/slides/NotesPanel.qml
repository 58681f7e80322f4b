import QtQuick
import Tessik

// The speaker notes of the current slide (a field while editing) and the
// notes the slide was made from.
Rectangle {
    id: panel
    objectName: "slideNotesPanel"
    property var theme: ({})
    property string notes: ""
    property var sourceNoteIds: []
    property bool editable: false
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    property var sourceTitle: function(id) { return "" }
    property var labelOf: function(id, title) { return id }
    signal closed()
    signal changed(string text)
    signal openSource(string noteId)
    function t(en, zh) { return chinese ? zh : en }
    readonly property color fg: theme.foreground
    readonly property color accent: theme.accent

    height: Math.min(260, column.height + 24)
    color: Qt.rgba(theme.background.r, theme.background.g, theme.background.b, 0.97)

    Column {
        id: column
        x: 20
        y: 12
        width: parent.width - 40
        spacing: 8
        Item {
            width: parent.width
            height: 24
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: panel.t("Presentation", "演示文稿").toUpperCase()
                font.family: panel.fontFamily
                font.pixelSize: 11
                font.weight: 700
                font.letterSpacing: 1.4
                color: panel.accent
            }
            MaterialIcon {
                objectName: "slideNotesClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "close"
                size: 18
                color: Qt.rgba(panel.fg.r, panel.fg.g, panel.fg.b, 0.6)
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: panel.closed()
                }
            }
        }
        Flickable {
            width: parent.width
            height: Math.min(notesField.height, 160)
            contentHeight: notesField.height
            interactive: contentHeight > height
            clip: true
            SlideTextField {
                id: notesField
                objectName: "slideSpeakerNotes"
                width: parent.width
                editable: panel.editable
                fontFamily: panel.fontFamily
                pixelSize: 16
                lineHeight: 1.5
                color: Qt.rgba(panel.fg.r, panel.fg.g, panel.fg.b, panel.editable ? 0.92 : 0.85)
                cursorColor: panel.accent
                hint: panel.t("Speaker notes…", "演讲备注…")
                value: panel.editable ? panel.notes : (panel.notes.trim().length > 0 ? panel.notes.trim() : "—")
                onEdited: (text) => panel.changed(text)
            }
        }
        SourceChips {
            visible: panel.sourceNoteIds.length > 0
            width: parent.width
            noteIds: panel.sourceNoteIds
            foreground: panel.fg
            accent: panel.accent
            chinese: panel.chinese
            fontFamily: panel.fontFamily
            sourceTitle: panel.sourceTitle
            labelOf: panel.labelOf
            onOpenSource: (id) => panel.openSource(id)
        }
    }
}
