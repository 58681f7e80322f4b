import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A labelled number field: it keeps its own text while the user types and
// reports every edit, and the text once editing ends (Return, or the
// keyboard leaving it); the owner stores only a valid value.
Column {
    id: root
    required property DialogTheme theme
    property string label: ""
    property string initialText: ""
    property alias text: field.text
    property bool masked: false
    property bool readOnlyField: false
    signal edited(string text)
    signal committed(string text)
    width: parent ? parent.width : 300
    spacing: 2
    Text {
        text: root.label
        color: root.theme.onSurfaceVariant
        font.pixelSize: 12
        font.family: root.theme.fontFamily
        width: parent.width
        wrapMode: Text.Wrap
    }
    TextField {
        id: field
        objectName: root.objectName.length > 0 ? root.objectName + "Input" : "numberInput"
        width: parent.width
        height: 38
        text: root.initialText
        readOnly: root.readOnlyField
        echoMode: root.masked ? TextInput.Password : TextInput.Normal
        color: root.theme.onSurface
        font.pixelSize: 14
        font.family: root.theme.fontFamily
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onTextEdited: root.edited(text)
        onEditingFinished: root.committed(text)
        background: Rectangle {
            radius: 8
            color: root.theme.alpha(root.theme.onSurface, 0.05)
            border.width: field.activeFocus ? 1.5 : 1
            border.color: field.activeFocus ? root.theme.primary : root.theme.alpha(root.theme.onSurface, 0.12)
        }
    }
}
