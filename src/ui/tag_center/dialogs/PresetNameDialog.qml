import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The name of a preset saved from the tag style editor.
DialogFrame {
    id: view
    required property PresetNameDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "presetNameDialog"
    controller: dialog
    maxContentWidth: 320
    radius: 16

    title: Label {
        text: view.t("Save as Preset", "保存为预设")
        color: view.theme.onSurface
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    DialogField {
        id: field
        objectName: "presetNameField"
        theme: view.theme
        width: view.contentWidth
        label: view.t("Preset Name", "预设名称")
        onAccepted: view.dialog.submit(text)
        Component.onCompleted: input.forceActiveFocus()
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 8
        DialogButton {
            objectName: "presetNameCancel"
            theme: view.theme
            kind: "text"
            text: view.t("Cancel", "取消")
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "presetNameSave"
            theme: view.theme
            kind: "filled"
            text: view.t("Save", "保存")
            onClicked: view.dialog.submit(field.text)
        }
    }
}
