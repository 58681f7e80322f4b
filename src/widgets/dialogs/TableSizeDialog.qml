import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Rows and columns of a new table, on the note's paper.
DialogFrame {
    id: view
    required property TableSizeDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    readonly property color ink: dialog.inkColor
    objectName: "tableSizeDialog"
    controller: dialog
    maxContentWidth: 360
    radius: 14
    alwaysFrosted: true
    surfaceColor: dialog.paperColor
    shadowInk: ink
    titleGap: 18
    actionsGap: 18

    title: Label {
        text: view.t.title
        color: view.ink
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    Row {
        width: parent.width
        spacing: 16
        Repeater {
            model: ["rows", "columns"]
            delegate: Column {
                id: field
                required property string modelData
                required property int index
                width: (parent.width - 16) / 2
                spacing: 4
                Label {
                    text: view.t[field.modelData]
                    color: view.theme.alpha(view.ink, 0.7)
                    font.pixelSize: 12
                }
                TextField {
                    objectName: field.modelData + "Field"
                    width: parent.width
                    text: "2"
                    color: view.ink
                    inputMethodHints: Qt.ImhDigitsOnly
                    focus: field.index === 0
                    Component.onCompleted: if (field.index === 0) forceActiveFocus()
                    background: Rectangle {
                        radius: 10
                        color: view.theme.alpha(view.ink, 0.06)
                        border.color: parent.activeFocus ? view.theme.alpha(view.ink, 0.5) : view.theme.alpha(view.ink, 0.18)
                        border.width: parent.activeFocus ? 1.5 : 1
                    }
                    onTextEdited: field.index === 0 ? view.dialog.editRows(text) : view.dialog.editColumns(text)
                    onAccepted: view.dialog.insert()
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            accent: view.theme.alpha(view.ink, 0.7)
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "insertButton"
            theme: view.theme
            kind: "filled"
            accent: view.ink
            onAccent: view.dialog.paperColor
            text: view.t.insert
            onClicked: view.dialog.insert()
        }
    }
}
