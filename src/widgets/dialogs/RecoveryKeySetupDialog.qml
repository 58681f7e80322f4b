import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Shows a new recovery key once; RecoveryKeySetupDialogState decides.
DialogFrame {
    id: view
    required property RecoveryKeySetupDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "recoveryKeySetupDialog"
    controller: dialog
    maxContentWidth: 432
    radius: 16
    frostStyle: FrostStyles.sheet
    narrowForm: "fullscreen"

    title: DialogTitleRow {
        theme: view.theme
        badge: false
        iconName: "vpn_key"
        title: view.t.title
    }

    Label {
        objectName: "explanation"
        width: parent.width
        text: view.t.explanation
        wrapMode: Text.Wrap
        color: view.theme.onSurfaceVariant
        font.pixelSize: 14
        lineHeight: 1.2
    }
    Rectangle {
        width: parent.width
        height: keyText.height + 28
        radius: 10
        color: view.theme.alpha(view.theme.onSurface, 0.04)
        border.width: 1
        border.color: view.theme.outlineVariant
        TextEdit {
            id: keyText
            objectName: "recoveryKeyText"
            x: 14
            y: 14
            width: parent.width - 28
            text: view.dialog.recoveryKey
            readOnly: true
            selectByMouse: true
            // Lines break after a dash, between groups.
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            font.family: "monospace"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            font.letterSpacing: 0.5
            color: view.theme.onSurface
            selectionColor: view.theme.selection
            selectedTextColor: view.theme.onSurface
        }
    }
    DialogButton {
        objectName: "copyButton"
        theme: view.theme
        kind: "outlined"
        iconName: view.dialog.copied ? "check" : "content_copy"
        text: view.dialog.copied ? view.t.copied : view.t.copy
        onClicked: view.dialog.copyToClipboard()
    }
    DialogCheckRow {
        objectName: "confirmRow"
        theme: view.theme
        checkedState: view.dialog.confirmed
        label: view.t.confirm
        onToggleRequested: view.dialog.toggleConfirmed()
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "laterButton"
            visible: !view.dialog.mandatory
            theme: view.theme
            kind: "text"
            text: view.t.later
            onClicked: view.dialog.later()
        }
        DialogButton {
            objectName: "okButton"
            theme: view.theme
            kind: "filled"
            text: view.t.ok
            enabled: view.dialog.confirmed
            onClicked: view.dialog.accept()
        }
    }
}
