import QtQuick
import Tessik

// The label editor of a whiteboard group or edge: one line in a frosted
// panel at its place. Enter or a press outside keeps the text; Escape
// keeps nothing.
Item {
    id: editor
    objectName: "canvasLabelEditor"
    required property CanvasLabelEditorController controller
    anchors.fill: parent

    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: editor.controller.commit(field.text)
    }
    FrostedPanel {
        x: editor.controller.origin.x
        y: editor.controller.origin.y
        width: 200
        height: 48
        radius: 10
        surface: editor.controller.paper
        onSurface: editor.controller.ink
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Rectangle {
            x: 8; y: 8
            width: parent.width - 16
            height: 32
            radius: 6
            color: editor.controller.paper
            border.color: editor.at(editor.controller.ink, 0.2)
            TextInput {
                id: field
                objectName: "canvasLabelField"
                x: 8
                width: parent.width - 16
                anchors.verticalCenter: parent.verticalCenter
                text: editor.controller.text
                font.pixelSize: 13
                color: editor.controller.ink
                clip: true
                selectByMouse: true
                Keys.onReturnPressed: editor.controller.commit(field.text)
                Keys.onEnterPressed: editor.controller.commit(field.text)
                Keys.onEscapePressed: editor.controller.cancel()
                // After the first frame: the editor joins the window only once made.
                Component.onCompleted: Qt.callLater(function() {
                    if (editor.controller && !editor.controller.closed) { field.selectAll(); field.forceActiveFocus() }
                })
            }
            Text {
                visible: field.text === ""
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                text: editor.controller.hint
                font.pixelSize: 13
                color: editor.at(editor.controller.ink, 0.4)
            }
        }
    }
}
