import QtQuick
import Tessik

// The emoji badge picker of a whiteboard card: the 32 badges, a field for
// any other, and Clear Badge when the card has one. A press beside it
// closes it without a choice.
Item {
    id: picker
    objectName: "canvasEmojiPicker"
    required property CanvasEmojiPickerController controller
    readonly property color ink: controller.ink
    anchors.fill: parent

    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: picker.controller.cancel()
    }
    FrostedPanel {
        x: picker.controller.origin.x
        y: picker.controller.origin.y
        width: 340
        height: column.implicitHeight + 24
        radius: 12
        surface: picker.controller.paper
        onSurface: picker.ink
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Column {
            id: column
            x: 12; y: 12
            width: parent.width - 24
            spacing: 8
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: picker.controller.emojis
                    delegate: Rectangle {
                        required property string modelData
                        required property int index
                        objectName: "canvasEmojiCell" + index
                        property string text: modelData
                        readonly property bool current: modelData === picker.controller.current
                        width: 36; height: 36; radius: 8
                        color: current ? picker.at(picker.ink, 0.14) : cellArea.containsMouse ? picker.at(picker.ink, 0.06) : "transparent"
                        border.color: current ? picker.at(picker.ink, 0.4) : "transparent"
                        Text { anchors.centerIn: parent; text: parent.modelData; font.pixelSize: 18 }
                        MouseArea { id: cellArea; anchors.fill: parent; hoverEnabled: true; onClicked: picker.controller.choose(parent.modelData) }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: picker.at(picker.ink, 0.12) }
            Rectangle {
                width: parent.width; height: 32; radius: 6
                color: picker.controller.paper
                border.color: picker.at(picker.ink, 0.2)
                TextInput {
                    id: field
                    objectName: "canvasEmojiField"
                    x: 8; width: parent.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 14
                    color: picker.ink
                    clip: true
                    onAccepted: picker.controller.choose(text)
                    Keys.onEscapePressed: picker.controller.cancel()
                }
                Text {
                    visible: field.text === ""
                    x: 8; anchors.verticalCenter: parent.verticalCenter
                    text: picker.controller.texts.hint
                    font.pixelSize: 14
                    color: picker.at(picker.ink, 0.4)
                }
            }
            Item {
                objectName: "canvasEmojiClear"
                property string text: picker.controller.texts.clear
                visible: picker.controller.current !== ""
                width: parent.width; height: 32
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    MaterialIcon { name: "close"; size: 16; color: picker.at(picker.ink, 0.7) }
                    Text { text: picker.controller.texts.clear; font.pixelSize: 13; color: picker.at(picker.ink, 0.85) }
                }
                MouseArea { anchors.fill: parent; onClicked: picker.controller.choose("__clear__") }
            }
        }
    }
}
