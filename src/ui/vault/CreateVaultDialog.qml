import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Name and folder of a new vault; CreateVaultDialogState decides.
DialogFrame {
    id: view
    required property CreateVaultDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "createVaultDialog"
    controller: dialog
    maxContentWidth: 472
    radius: 20
    narrowForm: "alert"

    Component.onCompleted: Qt.callLater(function() {
        if (!view.dialog.open)
            return
        nameField.input.forceActiveFocus()
        view.dialog.promptSandboxDirectoryPick()
    })

    title: DialogTitleRow {
        theme: view.theme
        iconName: "note_add"
        title: view.t.title
    }

    DialogField {
        id: nameField
        objectName: "nameField"
        theme: view.theme
        label: view.t.nameLabel
        hint: view.t.nameHint
        prefixIcon: "edit_note"
        errorText: view.dialog.nameError
        text: view.dialog.name
        onEdited: view.dialog.name = input.text
        onAccepted: view.dialog.submit()
    }
    Label {
        width: parent.width
        text: view.t.nameHelp
        leftPadding: 16
        topPadding: -6
        font.pixelSize: 12
        color: view.theme.onSurfaceVariant
    }

    Item {
        width: parent.width
        height: pathField.height
        DialogField {
            id: pathField
            objectName: "pathField"
            width: parent.width - browseButton.width - 8
            theme: view.theme
            label: view.t.pathLabel
            hint: view.t.pathHint
            prefixIcon: "folder_open"
            errorText: view.dialog.pathError
            text: view.dialog.path
            suffixIcon: view.dialog.pathIcon === "error" ? "error"
                      : view.dialog.pathIcon === "warning" ? "warning"
                      : view.dialog.pathIcon === "ok" ? "check_circle" : ""
            suffixIconColor: view.dialog.pathIcon === "error" ? view.theme.error
                           : view.dialog.pathIcon === "warning" ? "#FF9800" : "#4CAF50"
            suffixTooltip: view.dialog.pathIconTooltip
            onEdited: view.dialog.path = input.text
            onAccepted: view.dialog.submit()
        }
        DialogButton {
            id: browseButton
            objectName: "browseButton"
            theme: view.theme
            kind: "outlined"
            iconName: "folder"
            text: view.t.browse
            minHeight: 56
            anchors.right: parent.right
            y: 0
            onClicked: view.dialog.browse()
        }
    }

    Row {
        objectName: "statusLine"
        width: parent.width
        spacing: 6
        MaterialIcon {
            name: view.dialog.statusOk ? "check_circle" : "info_outline"
            size: 16
            color: view.dialog.statusOk ? view.theme.primary : view.theme.error
        }
        Label {
            objectName: "statusText"
            width: parent.width - 22
            text: view.dialog.statusText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: view.dialog.statusOk ? view.theme.onSurfaceVariant : view.theme.error
        }
    }

    Rectangle {
        width: parent.width
        height: infoColumn.height + 24
        radius: 10
        color: view.theme.alpha(view.theme.primary, 0.07)
        Row {
            x: 12
            y: 12
            spacing: 10
            MaterialIcon { name: "lock_outline"; size: 20; color: view.theme.primary }
            Column {
                id: infoColumn
                spacing: 4
                Label { text: view.t.infoEncryption; font.pixelSize: 13; color: view.theme.onSurface }
                Label { text: view.t.infoPassword; font.pixelSize: 13; color: view.theme.onSurfaceVariant }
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
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "createButton"
            theme: view.theme
            kind: "filled"
            iconName: "create_new_folder"
            text: view.t.create
            onClicked: view.dialog.submit()
        }
    }
}
