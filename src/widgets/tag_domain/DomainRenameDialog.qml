import QtQuick
import QtQuick.Controls.Basic
import Tessik
// A new name for one proposed domain.
DialogFrame {
    id: view
    required property DomainRenameDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "domainRenameDialog"
    controller: dialog
    maxContentWidth: 320
    radius: 16

    title: Label {
        text: view.t("Rename Domain", "重命名领域")
        color: view.theme.onSurface
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    DialogField {
        id: field
        objectName: "domainRenameField"
        theme: view.theme
        width: view.contentWidth
        hint: view.dialog.currentLabel
        text: view.dialog.currentLabel
        onAccepted: view.dialog.submit(text)
        Component.onCompleted: { input.forceActiveFocus(); input.selectAll() }
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 8
        DialogButton {
            objectName: "domainRenameCancel"
            theme: view.theme
            kind: "text"
            text: view.t("Cancel", "取消")
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "domainRenameOk"
            theme: view.theme
            kind: "filled"
            text: view.t("OK", "确定")
            onClicked: view.dialog.submit(field.text)
        }
    }
}
