import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A vault's new display name; RenameVaultDialogState holds it.
DialogFrame {
    id: view
    required property RenameVaultDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "renameVaultDialog"
    controller: dialog
    maxContentWidth: 352
    radius: 16
    narrowForm: "alert"

    Component.onCompleted: Qt.callLater(function() {
        nameField.input.forceActiveFocus()
        nameField.input.selectAll()
    })

    title: DialogTitleRow {
        theme: view.theme
        iconName: "edit_note"
        title: view.t.title
    }

    DialogField {
        id: nameField
        objectName: "vaultNameField"
        theme: view.theme
        label: view.t.label
        hint: view.t.hint
        prefixIcon: "folder"
        maximumLength: view.dialog.maxLength
        text: view.dialog.name
        onEdited: view.dialog.name = input.text
        onAccepted: view.dialog.accept()
    }
    Row {
        width: parent.width
        Label {
            width: parent.width - counter.width
            text: view.dialog.vaultPath
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: 11
            color: view.theme.onSurfaceVariant
        }
        Label {
            id: counter
            objectName: "nameCounter"
            text: view.dialog.name.length + "/" + view.dialog.maxLength
            font.pixelSize: 11
            color: view.theme.onSurfaceVariant
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "okButton"
            theme: view.theme
            kind: "filled"
            text: view.t.ok
            onClicked: view.dialog.accept()
        }
    }
}
