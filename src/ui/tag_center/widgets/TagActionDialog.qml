import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The tag menu's questions: a new tag's name, a rename, a sort number, the
// memberships of a tag and the delete confirmation.
DialogFrame {
    id: view
    required property TagActionDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property string kind: dialog.kind
    readonly property bool hasField: kind === "add" || kind === "newTag" || kind === "rename" || kind === "sortOrder" || kind === "pathRename"
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagActionDialog"
    controller: dialog
    maxContentWidth: kind === "membership" ? 360 : kind === "sortOrder" ? 300 : 400
    radius: 16

    title: Label {
        objectName: "tagActionDialogTitle"
        width: parent ? parent.width : 0
        text: view.dialog.title
        color: view.theme.onSurface
        font.pixelSize: 18
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Column {
        width: view.contentWidth
        spacing: 12
        Label {
            visible: text !== ""
            width: parent.width
            text: view.dialog.lead
            wrapMode: Text.Wrap
            color: view.kind === "delete" ? view.theme.onSurface : view.theme.onSurfaceVariant
            font.pixelSize: view.kind === "delete" ? 14 : 12
        }
        DialogField {
            id: field
            objectName: "tagActionField"
            visible: view.hasField
            theme: view.theme
            width: parent.width
            label: view.kind === "sortOrder" ? view.t("Sort Order", "排序序号") : view.kind === "newTag" ? "" : view.t("New Name", "新名称")
            hint: view.kind === "sortOrder" ? "0" : view.t("Enter tag name", "输入标签名称")
            text: view.dialog.initialText
            input.inputMethodHints: view.kind === "sortOrder" ? Qt.ImhFormattedNumbersOnly : Qt.ImhNone
            onAccepted: view.dialog.submit(text)
            Component.onCompleted: if (view.hasField) { input.forceActiveFocus(); input.selectAll() }
        }
        Label {
            visible: text !== ""
            width: parent.width
            text: view.dialog.note
            wrapMode: Text.Wrap
            color: view.theme.onSurfaceVariant
            font.pixelSize: 12
        }
        // Memberships.
        Rectangle {
            visible: view.kind === "membership"
            width: parent.width
            height: info.implicitHeight + 20
            radius: 8
            color: view.theme.alpha(view.theme.primary, 0.08)
            Column {
                id: info
                x: 10; y: 10
                width: parent.width - 20
                spacing: 8
                Row {
                    spacing: 6
                    MaterialIcon { name: "account_tree"; size: 16; color: view.theme.primary }
                    Label {
                        text: view.t("Multi-membership supported. Select multiple.", "支持多所属，可选择多个")
                        color: view.theme.primary
                        font.pixelSize: 12
                    }
                }
                Label {
                    visible: view.dialog.chosen.length === 0
                    text: view.t("Top-level (no memberships)", "顶级（无所属）")
                    font.italic: true
                    font.pixelSize: 12
                    color: view.theme.onSurfaceVariant
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: view.dialog.chosen
                        Rectangle {
                            required property var modelData
                            objectName: "tagActionChosen_" + modelData.tagId
                            height: 26
                            width: chipText.implicitWidth + 36
                            radius: 13
                            color: view.theme.alpha(modelData.color, 0.15)
                            Label {
                                id: chipText
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.tagId
                                font.pixelSize: 12
                                color: view.theme.onSurface
                            }
                            MaterialIcon {
                                anchors.right: parent.right; anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                name: "close"; size: 14; color: view.theme.onSurfaceVariant
                                TapHandler { onTapped: view.dialog.toggle(modelData.tagId, false) }
                            }
                        }
                    }
                }
            }
        }
        DialogButton {
            visible: view.kind === "membership" && view.dialog.chosen.length > 0
            theme: view.theme
            kind: "text"
            iconName: "clear_all"
            accent: view.theme.error
            text: view.t("Clear all memberships", "清除所有所属")
            onClicked: view.dialog.clearAll()
        }
        ListView {
            id: candidates
            visible: view.kind === "membership"
            width: parent.width
            height: visible ? Math.min(contentHeight, 260) : 0
            clip: true
            model: view.dialog.candidates
            boundsBehavior: Flickable.StopAtBounds
            delegate: Item {
                id: row
                required property var modelData
                objectName: "tagActionCandidate_" + modelData.tagId
                width: candidates.width
                height: 36
                CheckBox {
                    id: box
                    anchors.verticalCenter: parent.verticalCenter
                    checked: row.modelData.checked
                    onClicked: view.dialog.toggle(row.modelData.tagId, checked)
                }
                Rectangle {
                    id: dot
                    x: box.width + 4
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10; height: 10; radius: 5
                    color: row.modelData.color
                }
                Label {
                    x: dot.x + 18
                    width: row.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.name
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.weight: row.modelData.checked ? Font.DemiBold : Font.Normal
                    color: view.theme.onSurface
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 8
        DialogButton {
            objectName: "tagActionClearOrder"
            visible: view.kind === "sortOrder" && view.dialog.canClearOrder
            theme: view.theme
            kind: "text"
            accent: view.theme.error
            text: view.t("Clear Order", "清除序号")
            onClicked: view.dialog.clearOrder()
        }
        DialogButton {
            objectName: "tagActionCancel"
            theme: view.theme
            kind: "text"
            text: view.t("Cancel", "取消")
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "tagActionOk"
            theme: view.theme
            kind: "filled"
            accent: view.kind === "delete" ? view.theme.error : view.theme.primary
            onAccent: view.kind === "delete" ? view.theme.onError : view.theme.onPrimary
            text: view.kind === "add" ? view.t("Add", "添加")
                : view.kind === "newTag" ? view.t("Create", "创建")
                : view.kind === "rename" ? view.t("Rename", "重命名")
                : view.kind === "pathRename" ? view.t("Confirm", "确认")
                : view.kind === "membership" ? view.t("Apply", "应用")
                : view.kind === "delete" ? view.t("Delete", "删除")
                : view.t("OK", "确定")
            onClicked: view.dialog.submit(field.text)
        }
    }
}
