import QtQuick

// The edit field of a drawing's text box: a frame inset 10 in the box, a
// borderless plain-text field inside it with its placeholder and a caret in
// the paper's ink. Enter commits, Shift+Enter breaks the line, Escape
// cancels; the overlay beside it keeps the box's state.
Item {
    id: root
    property string fontFamily: ""
    property real fontPixelSize: 18
    property int fontWeight: 400
    property bool italic: false
    property int textAlign: 0
    property color textColor: "#111111"
    property color inkColor: "#000000"
    property color accentColor: "#3b82f6"
    property string hintText: ""
    property alias edit: field
    signal commitRequested()
    signal cancelRequested()
    signal fieldEdited()

    Rectangle {
        anchors.fill: parent
        anchors.margins: 10
        color: "transparent"
        radius: 4
        border.width: 1.5
        border.color: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.8)
    }

    TextEdit {
        id: field
        objectName: "inkTextField"
        x: 10 + 1.5 + 6
        y: 10 + 1.5 + 4
        width: Math.max(1, root.width - 35)
        height: Math.max(1, root.height - 31)
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
        selectByMouse: true
        persistentSelection: true
        color: root.textColor
        selectionColor: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.35)
        selectedTextColor: root.textColor
        // No family: the application's font, as the painted box uses.
        font.family: root.fontFamily.length > 0 ? root.fontFamily : Qt.application.font.family
        font.pixelSize: Math.max(1, Math.round(root.fontPixelSize))
        font.weight: root.fontWeight
        font.italic: root.italic
        horizontalAlignment: root.textAlign === 1 ? TextEdit.AlignHCenter : root.textAlign === 2 ? TextEdit.AlignRight : TextEdit.AlignLeft
        cursorDelegate: Rectangle { width: 2; color: root.inkColor; visible: field.cursorVisible }
        onTextChanged: root.fieldEdited()
        onSelectionStartChanged: root.fieldEdited()
        onSelectionEndChanged: root.fieldEdited()
        onCursorPositionChanged: root.fieldEdited()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                root.cancelRequested()
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !(event.modifiers & Qt.ShiftModifier)) {
                event.accepted = true
                root.commitRequested()
            }
        }

        Text {
            visible: field.text.length === 0 && !field.preeditText
            text: root.hintText
            color: Qt.rgba(root.inkColor.r, root.inkColor.g, root.inkColor.b, 0.35)
            font: field.font
            width: field.width
            horizontalAlignment: field.horizontalAlignment
        }
    }
}
