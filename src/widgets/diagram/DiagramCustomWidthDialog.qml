import QtQuick
import QtQuick.Controls
import Tessik

// The custom render width: a whole number from 400 to 4000; other text keeps
// the dialog open.
Popup {
    id: dialog
    objectName: "diagramCustomWidthDialog"
    property color ink: "black"
    property color paper: "white"
    property var texts: ({})
    property string current: ""
    property var submit: function(text) { return false }
    parent: Overlay.overlay
    modal: true
    focus: true
    x: (parent.width - width) / 2
    y: (parent.height - height) / 3
    width: 280
    padding: 16
    closePolicy: Popup.CloseOnEscape

    function accept() { if (dialog.submit(field.text)) dialog.close() }
    onOpened: {
        field.text = /^[0-9]+px$/.test(current) ? current.slice(0, -2) : ""
        field.forceActiveFocus()
        field.selectAll()
    }

    background: Rectangle { radius: 12; color: dialog.paper; border.color: Qt.rgba(dialog.ink.r, dialog.ink.g, dialog.ink.b, 0.15) }
    contentItem: Column {
        spacing: 12
        Text { text: dialog.texts.customWidthTitle; font.pixelSize: 14; color: dialog.ink }
        Row {
            spacing: 6
            TextField {
                id: field
                objectName: "diagramCustomWidthField"
                width: 180
                placeholderText: "400 – 4000"
                inputMethodHints: Qt.ImhDigitsOnly
                onAccepted: dialog.accept()
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "px"; color: dialog.ink }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button { objectName: "diagramCustomWidthCancel"; text: dialog.texts.cancel; flat: true; onClicked: dialog.close() }
            Button { objectName: "diagramCustomWidthOk"; text: dialog.texts.ok; highlighted: true; onClicked: dialog.accept() }
        }
    }
}
