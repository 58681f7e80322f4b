import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The address of a new web page card, on the board's paper.
DialogFrame {
    id: view
    required property WebEmbedAddressDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    readonly property color ink: dialog.inkColor
    objectName: "webEmbedDialog"
    controller: dialog
    maxContentWidth: 400
    radius: 14
    alwaysFrosted: true
    surfaceColor: dialog.paperColor
    shadowInk: ink
    titleGap: 16
    actionsGap: 8
    // After the menu that asked for the dialog has closed and handed the keys back.
    Component.onCompleted: Qt.callLater(function() { if (view.dialog.open) field.forceActiveFocus() })

    title: Label {
        text: view.t.title
        color: view.ink
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    TextField {
        id: field
        objectName: "webEmbedAddressField"
        width: parent.width
        color: view.ink
        placeholderText: view.t.hint
        placeholderTextColor: view.theme.alpha(view.ink, 0.4)
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        focus: true
        background: Rectangle {
            radius: 10
            color: view.theme.alpha(view.ink, 0.06)
            border.color: parent.activeFocus ? view.theme.alpha(view.ink, 0.5) : view.theme.alpha(view.ink, 0.18)
            border.width: parent.activeFocus ? 1.5 : 1
        }
        onAccepted: view.dialog.submit(text)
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
            objectName: "okButton"
            theme: view.theme
            kind: "text"
            accent: view.ink
            text: view.t.ok
            onClicked: view.dialog.submit(field.text)
        }
    }
}
