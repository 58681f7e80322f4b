import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The questions the tag center asks over itself: rename, delete, the
// create-tag dialog with its smart input, and the membership editor.
Item {
    id: prompt
    objectName: "tagCenterPrompt"
    property TagCenterPage page
    readonly property DialogTheme theme: page.theme
    readonly property string kind: page.prompt
    function t(en, zh) { return page.chinese ? zh : en }
    visible: kind !== ""
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Qt.rgba(0, 0, 0, 0.3)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onClicked: prompt.page.cancelPrompt() }
    }
    Rectangle {
        id: box
        objectName: "tagCenterPromptBox"
        readonly property real maxWidth: prompt.kind === "membership" ? 360 + 48 : prompt.kind === "create" ? 320 + 48 : 400
        width: Math.min(maxWidth, prompt.width - (prompt.page.compact ? 32 : 80))
        height: column.implicitHeight + 48
        anchors.centerIn: parent
        radius: 16
        color: prompt.theme.surface
        border.color: prompt.theme.alpha(prompt.theme.outlineVariant, 0.5)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Column {
            id: column
            x: 24; y: 24
            width: parent.width - 48
            spacing: 16
            Text {
                objectName: "tagCenterPromptTitle"
                width: parent.width
                text: prompt.page.promptTitle
                font.pixelSize: 18; font.weight: Font.DemiBold
                color: prompt.theme.onSurface
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "tagCenterPromptText"
                visible: text !== "" && prompt.kind !== "rename"
                width: parent.width
                text: prompt.page.promptText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: prompt.theme.onSurface
            }
            // Rename.
            TextField {
                id: renameField
                objectName: "tagCenterRenameField"
                visible: prompt.kind === "rename"
                width: parent.width
                font.pixelSize: 14
                color: prompt.theme.onSurface
                placeholderText: prompt.t("New Name", "新名称")
                placeholderTextColor: prompt.theme.onSurfaceVariant
                background: Rectangle {
                    implicitHeight: 44
                    radius: 8
                    color: "transparent"
                    border.width: renameField.activeFocus ? 2 : 1
                    border.color: renameField.activeFocus ? prompt.theme.primary : prompt.theme.outline
                }
                onAccepted: prompt.page.submitPrompt(text)
            }
            Text {
                visible: prompt.kind === "rename" && prompt.page.promptText !== ""
                width: parent.width
                text: prompt.page.promptText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: prompt.theme.outline
            }
            // Create.
            Loader {
                id: createLoader
                active: prompt.kind === "create"
                width: parent.width
                sourceComponent: SmartTagInputField {
                    id: createField
                    objectName: "tagCenterCreateField"
                    // While its list is shown, Escape hides the list and leaves the dialog open.
                    Connections {
                        target: createField.tagInput
                        function onMatchesChanged() { prompt.page.setInlineEditing(createField.tagInput.listShown) }
                    }
                    Connections {
                        target: prompt.page
                        function onInlineEditCancelled() { createField.tagInput.escape() }
                    }
                    Component.onDestruction: prompt.page.setInlineEditing(false)
                    width: createLoader.width
                    hintText: prompt.t("Enter tag name", "输入标签名称")
                    textColor: prompt.theme.onSurface
                    backgroundColor: prompt.theme.surface
                    dark: prompt.theme.dark
                    onTagSelected: (tagId) => prompt.page.createPicked(tagId)
                    onCreateNew: (text) => prompt.page.submitPrompt(text)
                }
            }
            // Memberships.
            Column {
                visible: prompt.kind === "membership"
                width: parent.width
                spacing: 8
                Rectangle {
                    width: parent.width
                    height: info.implicitHeight + 20
                    radius: 8
                    color: prompt.theme.alpha(prompt.theme.primaryContainer, 0.3)
                    border.color: prompt.theme.alpha(prompt.theme.primary, 0.3)
                    Column {
                        id: info
                        x: 10; y: 10
                        width: parent.width - 20
                        spacing: 6
                        Row {
                            spacing: 6
                            MaterialIcon { name: "account_tree"; size: 16; color: prompt.theme.primary }
                            Text {
                                text: prompt.t("Multi-membership supported. Select multiple.", "支持多所属，可选择多个")
                                font.pixelSize: 12; font.weight: Font.Medium
                                color: prompt.theme.primary
                            }
                        }
                        Text {
                            visible: prompt.page.membershipChosen.length === 0
                            text: prompt.t("Top-level (no memberships)", "顶级（无所属）")
                            font.pixelSize: 12; font.italic: true
                            color: prompt.theme.outline
                        }
                        Flow {
                            width: parent.width
                            spacing: 6
                            Repeater {
                                model: prompt.page.membershipChosen
                                Rectangle {
                                    required property var modelData
                                    objectName: "tagMembershipChip_" + modelData.tagId
                                    height: 22
                                    width: chipText.implicitWidth + 30
                                    radius: 11
                                    color: prompt.theme.alpha(modelData.color, 0.2)
                                    Text {
                                        id: chipText
                                        x: 8; anchors.verticalCenter: parent.verticalCenter
                                        text: parent.modelData.tagId
                                        font.pixelSize: 11; color: prompt.theme.onSurface
                                    }
                                    MaterialIcon {
                                        anchors.right: parent.right; anchors.rightMargin: 4
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "close"; size: 14; color: prompt.theme.onSurfaceVariant
                                        TapHandler { onTapped: prompt.page.toggleMembership(parent.parent.modelData.tagId, false) }
                                    }
                                }
                            }
                        }
                    }
                }
                DialogButton {
                    objectName: "tagMembershipClearAll"
                    visible: prompt.page.membershipChosen.length > 0
                    theme: prompt.theme; kind: "text"; iconName: "clear_all"
                    accent: prompt.theme.error
                    text: prompt.t("Clear all memberships", "清除所有所属")
                    onClicked: prompt.page.clearMemberships()
                }
                Rectangle { width: parent.width; height: 1; color: prompt.theme.outlineVariant }
                ListView {
                    objectName: "tagMembershipCandidates"
                    width: parent.width
                    height: Math.min(contentHeight, prompt.page.compact ? prompt.height * 0.6 - 200 : 420 - 200)
                    clip: true
                    model: prompt.page.membershipCandidates
                    delegate: Item {
                        id: candidate
                        required property var modelData
                        objectName: "tagMembershipCandidate_" + modelData.tagId
                        width: ListView.view.width
                        height: 34
                        CheckBox {
                            id: box2
                            anchors.verticalCenter: parent.verticalCenter
                            checked: candidate.modelData.checked
                            padding: 0
                            onClicked: prompt.page.toggleMembership(candidate.modelData.tagId, checked)
                        }
                        Rectangle {
                            x: box2.width + 6
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12; height: 12; radius: 6
                            color: candidate.modelData.color
                        }
                        Text {
                            x: box2.width + 26
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x - parentsText.implicitWidth - 8
                            text: candidate.modelData.name
                            elide: Text.ElideRight
                            font.pixelSize: 14; color: prompt.theme.onSurface
                        }
                        Text {
                            id: parentsText
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: candidate.modelData.parents
                            font.pixelSize: 11; color: prompt.theme.outline
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    objectName: "tagCenterPromptCancel"
                    theme: prompt.theme; kind: "text"
                    text: prompt.t("Cancel", "取消")
                    onClicked: prompt.page.cancelPrompt()
                }
                DialogButton {
                    objectName: "tagCenterPromptOk"
                    theme: prompt.theme; kind: "filled"
                    readonly property bool danger: prompt.kind === "delete" || prompt.kind === "batchDelete" || prompt.kind === "listBatchDelete"
                    accent: danger ? prompt.theme.error : prompt.theme.primary
                    text: prompt.kind === "rename" ? prompt.t("Rename", "重命名")
                        : prompt.kind === "create" ? prompt.t("Create", "创建")
                        : prompt.kind === "membership" ? prompt.t("OK", "确定")
                        : prompt.t("Delete", "删除")
                    onClicked: {
                        if (prompt.kind === "rename") prompt.page.submitPrompt(renameField.text)
                        else if (prompt.kind === "create") {
                            if (createLoader.item) prompt.page.submitPrompt(createLoader.item.text)
                        } else prompt.page.submitPrompt("")
                    }
                }
            }
        }
    }
    onKindChanged: {
        if (kind === "rename") {
            renameField.text = page.promptTagId
            renameField.forceActiveFocus()
            renameField.selectAll()
        }
    }
}
