import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A question with its answers as buttons, the last one first in weight.
DialogFrame {
    id: view
    required property ConfirmDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property color danger: "#D32F2F"
    objectName: "confirmDialog"
    controller: dialog
    maxContentWidth: dialog.maxWidth - 2 * contentPadding
    radius: 12
    surfaceColor: dialog.panelColor
    narrowForm: "alert"
    frostWhenWide: false
    titleGap: 12

    title: DialogTitleRow {
        theme: view.theme
        iconName: view.dialog.iconName
        badge: view.dialog.iconName !== ""
        title: view.dialog.title
    }

    Label {
        objectName: "confirmText"
        width: parent.width
        text: view.dialog.text
        wrapMode: Text.Wrap
        color: view.theme.onSurface
        font.pixelSize: 14
    }
    Label {
        objectName: "confirmDetail"
        visible: view.dialog.detail !== ""
        width: parent.width
        topPadding: 8
        text: view.dialog.detail
        wrapMode: Text.WrapAnywhere
        color: view.theme.alpha(view.theme.onSurface, 0.7)
        font.family: "monospace"
        font.pixelSize: 12
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        Repeater {
            model: view.dialog.choices
            DialogButton {
                required property var modelData
                objectName: "choice_" + modelData.id
                theme: view.theme
                kind: modelData.kind === "filled" ? "filled" : "text"
                text: modelData.label
                accent: modelData.kind === "danger" ? view.danger : view.theme.primary
                onClicked: view.dialog.choose(modelData.id)
            }
        }
    }
}
