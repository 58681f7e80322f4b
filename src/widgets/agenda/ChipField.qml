import QtQuick
import Tessik

// A single-line field of the chip popovers with an icon at its end that opens
// a picker. The popover's state filters what is typed; Enter commits it.
Rectangle {
    id: field
    property var colors
    property string fontFamily
    property string icon: ""
    property string text: ""
    readonly property alias input: input
    signal edited(string typed)
    signal accepted()
    signal iconClicked()
    height: 34
    radius: 8
    color: Qt.rgba(colors.onSurface.r, colors.onSurface.g, colors.onSurface.b, 0.05)
    border.width: input.activeFocus ? 1.5 : 1
    border.color: input.activeFocus ? colors.primary : Qt.rgba(colors.outline.r, colors.outline.g, colors.outline.b, 0.4)
    TextInput {
        id: input
        objectName: field.objectName + "Input"
        anchors.left: parent.left; anchors.leftMargin: 10
        anchors.right: iconBox.left; anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        text: field.text
        font.family: field.fontFamily; font.pixelSize: 13
        color: field.colors.onSurface
        selectByMouse: true
        onTextEdited: {
            field.edited(text)
            // What the state let through, without the dropped characters.
            if (text !== field.text) { const c = cursorPosition; text = field.text; cursorPosition = Math.min(c, text.length) }
        }
        onAccepted: field.accepted()
    }
    // The state's text after a commit or a refusal.
    onTextChanged: if (input.text !== text) input.text = text
    Item {
        id: iconBox
        objectName: field.objectName + "Picker"
        anchors.right: parent.right
        width: 30; height: parent.height
        MaterialIcon { anchors.centerIn: parent; name: field.icon; size: 16; color: Qt.rgba(field.colors.onSurface.r, field.colors.onSurface.g, field.colors.onSurface.b, 0.6) }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: field.iconClicked() }
    }
}
