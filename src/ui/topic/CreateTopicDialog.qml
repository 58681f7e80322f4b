import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The name of a new topic, asked from the topic board.
DialogFrame {
    id: view
    required property CreateTopicDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "createTopicDialog"
    controller: dialog
    maxContentWidth: 360
    radius: 16

    title: Label {
        text: view.t("Create Topic", "新建主题")
        color: view.theme.onSurface
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    DialogField {
        id: field
        objectName: "createTopicField"
        theme: view.theme
        width: view.contentWidth
        hint: view.t("Enter topic name (e.g., tessiknotes project)", "输入主题名（例如：tessiknotes 项目）")
        onAccepted: view.dialog.create(text)
        Component.onCompleted: input.forceActiveFocus()
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 8
        DialogButton {
            objectName: "createTopicCancel"
            theme: view.theme
            kind: "text"
            text: view.t("Cancel", "取消")
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "createTopicCreate"
            theme: view.theme
            kind: "filled"
            text: view.t("Create", "创建")
            onClicked: view.dialog.create(field.text)
        }
    }
}
