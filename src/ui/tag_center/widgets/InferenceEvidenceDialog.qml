import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The figures behind one inferred parent, with confirm and never-infer.
DialogFrame {
    id: view
    required property InferenceEvidenceDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "inferenceEvidenceDialog"
    controller: dialog
    maxContentWidth: 380
    radius: 16

    title: Row {
        spacing: 8
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "analytics"; size: 22; color: view.theme.primary }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: view.t("Inference Evidence", "推断依据")
            color: view.theme.onSurface
            font.pixelSize: 18; font.weight: Font.DemiBold
        }
    }

    Column {
        width: view.contentWidth
        spacing: 6
        Rectangle {
            width: parent.width
            height: 44
            radius: 10
            color: view.theme.alpha(view.theme.primary, 0.08)
            Row {
                anchors.centerIn: parent
                spacing: 8
                width: Math.min(implicitWidth, parent.width - 16)
                Label {
                    width: Math.min(implicitWidth, parent.parent.width / 2 - 24)
                    text: view.dialog.childName
                    elide: Text.ElideRight
                    font.weight: Font.DemiBold
                    color: view.theme.onSurface
                }
                MaterialIcon { name: "arrow_forward"; size: 16; color: view.theme.onSurfaceVariant }
                Label { text: view.dialog.parentName; font.weight: Font.DemiBold; color: view.theme.primary }
            }
        }
        Repeater {
            model: view.dialog.countLines
            Label {
                required property string modelData
                text: modelData
                font.pixelSize: 12
                color: view.theme.onSurfaceVariant
            }
        }
        Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.outlineVariant, 0.5) }
        Repeater {
            model: view.dialog.statRows
            Item {
                required property var modelData
                width: parent.width
                height: Math.max(label.implicitHeight, value.implicitHeight) + 6
                Label {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - value.width - 8
                    elide: Text.ElideRight
                    text: modelData.label
                    font.pixelSize: 12
                    font.weight: modelData.highlight ? Font.DemiBold : Font.Normal
                    color: modelData.highlight ? view.theme.onSurface : view.theme.onSurfaceVariant
                }
                Label {
                    id: value
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.value
                    font.pixelSize: 13; font.weight: Font.DemiBold
                    color: modelData.highlight ? view.theme.primary : view.theme.onSurface
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 8
        DialogButton { objectName: "evidenceCancel"; theme: view.theme; kind: "text"; text: view.t("Cancel", "取消"); onClicked: view.dialog.cancel() }
        DialogButton {
            objectName: "evidenceBlock"
            theme: view.theme; kind: "outlined"; iconName: "block"
            accent: view.theme.error
            text: view.t("Never Infer", "永不推断")
            onClicked: view.dialog.block()
        }
        DialogButton {
            objectName: "evidenceConfirm"
            theme: view.theme; kind: "filled"; iconName: "check"
            text: view.t("Confirm as Manual", "确认为手动")
            onClicked: view.dialog.confirm()
        }
    }
}
