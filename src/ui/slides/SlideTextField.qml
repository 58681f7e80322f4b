import QtQuick
import Tessik

// A text of a slide: plain while presenting, a field in the same place and
// style while editing. Every keystroke goes out at once through `edited`;
// a new value from the slide replaces the field's text only when it differs,
// so typing is never disturbed by the rebuild it causes.
Item {
    id: field
    property string value: ""
    property string hint: ""
    property bool editable: false
    property string fontFamily: Qt.application.font.family
    property real pixelSize: 28
    property color color: "black"
    property int weight: Font.Normal
    property real letterSpacing: 0
    property real lineHeight: 1.3
    property int horizontalAlignment: Text.AlignLeft
    property color cursorColor: "black"
    // Shown as written while presenting, upper-cased when asked.
    property bool upperCase: false
    // What the field shows, for the item map.
    readonly property string text: editable ? edit.text : plain.text
    function focusField() { edit.forceActiveFocus(); edit.cursorPosition = edit.length }
    signal edited(string text)
    // Escape and Page Up / Page Down belong to the cinema view.
    signal viewKey(int key)

    implicitHeight: editable ? edit.implicitHeight : plain.implicitHeight
    implicitWidth: editable ? edit.implicitWidth : plain.implicitWidth
    height: implicitHeight

    Text {
        id: plain
        visible: !field.editable
        width: field.width
        text: field.upperCase ? field.value.toUpperCase() : field.value
        wrapMode: Text.Wrap
        font.family: field.fontFamily
        font.pixelSize: field.pixelSize
        font.weight: field.weight
        font.letterSpacing: field.letterSpacing
        lineHeightMode: Text.ProportionalHeight
        lineHeight: field.lineHeight
        color: field.color
        horizontalAlignment: field.horizontalAlignment
        textFormat: Text.PlainText
    }

    TextEdit {
        id: edit
        visible: field.editable
        enabled: field.editable
        width: field.width
        wrapMode: TextEdit.Wrap
        font.family: field.fontFamily
        font.pixelSize: field.pixelSize
        font.weight: field.weight
        font.letterSpacing: field.letterSpacing
        color: field.color
        selectionColor: Qt.rgba(field.cursorColor.r, field.cursorColor.g, field.cursorColor.b, 0.3)
        selectedTextColor: field.color
        horizontalAlignment: field.horizontalAlignment
        textFormat: TextEdit.PlainText
        selectByMouse: true
        persistentSelection: false
        cursorDelegate: Rectangle {
            width: 2
            color: field.cursorColor
            visible: edit.activeFocus
        }
        Component.onCompleted: text = field.value
        onTextChanged: if (text !== field.value) field.edited(text)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                field.viewKey(event.key)
                event.accepted = true
            }
        }
        Text {
            visible: edit.text.length === 0 && field.hint.length > 0
            width: parent.width
            text: field.hint
            font: edit.font
            color: Qt.rgba(field.color.r, field.color.g, field.color.b, 0.32)
            horizontalAlignment: field.horizontalAlignment
            wrapMode: Text.Wrap
        }
    }

    onValueChanged: if (edit.text !== value) edit.text = value
}
