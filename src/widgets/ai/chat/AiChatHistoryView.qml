import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The saved conversations of the open vault: open one, rename it inline,
// delete it after asking, or clear them all after the confirmation bar.
Item {
    id: view
    objectName: "aiChatHistoryView"
    required property NotesApp app
    required property AiChatHistoryModel model
    required property color ink
    required property color paper
    function t(en, zh) { return app && app.chinese ? zh : en }
    function mix(f) { return Qt.rgba(paper.r + (ink.r - paper.r) * f, paper.g + (ink.g - paper.g) * f,
                                     paper.b + (ink.b - paper.b) * f, 1) }
    readonly property color danger: "#D64545"

    Column {
        objectName: "aiChatHistoryEmpty"
        visible: !(view.model ? view.model.loading : "") && (view.model ? view.model.sessions : []).length === 0
        anchors.centerIn: parent
        spacing: 8
        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "forum"; size: 44; color: view.mix(0.28) }
        Text {
            text: view.t("No saved conversations yet", "还没有保存的对话")
            color: view.mix(0.5); font.pixelSize: 13; font.family: (view.app ? view.app.fontFamily : "")
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        visible: (view.model ? view.model.sessions : []).length > 0

        Item {
            width: parent.width
            height: 26
            Text {
                objectName: "aiChatHistoryFailure"
                visible: text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: (view.model ? view.model.failure : "")
                color: view.danger; font.pixelSize: 12; font.family: (view.app ? view.app.fontFamily : "")
            }
            AiChatPill {
                objectName: "aiChatClearAll"
                anchors.right: parent.right
                app: view.app; ink: view.ink; paper: view.paper
                icon: "delete_outline"; label: view.t("Clear All", "清空全部")
                onClicked: view.model.askClearAll()
            }
        }
        Rectangle {
            objectName: "aiChatClearAllBar"
            visible: (view.model ? view.model.confirmClearAll : false)
            width: parent.width
            height: visible ? barColumn.implicitHeight + 16 : 0
            radius: 8
            color: Qt.rgba(0.84, 0.27, 0.27, 0.08)
            Column {
                id: barColumn
                x: 10; y: 8
                width: parent.width - 20
                spacing: 6
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: view.t("Delete all chat history? This cannot be undone.", "删除全部对话历史?此操作不可撤销。")
                    color: view.ink; font.pixelSize: 13; font.family: (view.app ? view.app.fontFamily : "")
                }
                Row {
                    spacing: 8
                    AiChatPill {
                        objectName: "aiChatClearAllCancel"
                        app: view.app; ink: view.ink; paper: view.paper
                        label: view.t("Cancel", "取消")
                        onClicked: view.model.cancelClearAll()
                    }
                    AiChatPill {
                        objectName: "aiChatClearAllConfirm"
                        app: view.app; ink: view.ink; paper: view.paper
                        tone: view.danger; filled: true
                        label: view.t("Clear All", "清空全部")
                        onClicked: view.model.clearAll()
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "aiChatHistoryList"
            width: parent.width
            height: parent.height - y
            clip: true
            spacing: 4
            model: (view.model ? view.model.sessions : [])
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                objectName: "aiChatSession_" + index
                width: ListView.view.width
                height: 48
                radius: 8
                color: rowHover.hovered ? view.mix(0.06) : "transparent"
                HoverHandler { id: rowHover }
                TapHandler {
                    enabled: !row.modelData.opening && !row.modelData.renaming && !row.modelData.confirmDelete
                    onTapped: view.model.pick(row.modelData.id)
                }
                Column {
                    visible: !row.modelData.renaming
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 90
                    Text {
                        objectName: "aiChatSessionTitle_" + row.index
                        width: parent.width
                        text: row.modelData.title
                        elide: Text.ElideRight
                        color: view.ink; font.pixelSize: 13; font.family: (view.app ? view.app.fontFamily : "")
                    }
                    Text {
                        text: row.modelData.time
                        color: view.mix(0.5); font.pixelSize: 11; font.family: (view.app ? view.app.fontFamily : "")
                    }
                }
                TextField {
                    id: rename
                    objectName: "aiChatRenameField"
                    visible: row.modelData.renaming
                    x: 6
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 12
                    text: (view.model ? view.model.renameText : "")
                    onTextEdited: view.model.renameText = text
                    color: view.ink
                    font.pixelSize: 13
                    onVisibleChanged: if (visible) { forceActiveFocus(); selectAll() }
                    onAccepted: view.model.commitRename()
                    Keys.onEscapePressed: view.model.cancelRename()
                }
                Row {
                    visible: !row.modelData.renaming
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    AiChatIconButton {
                        visible: !row.modelData.confirmDelete
                        objectName: "aiChatSessionRename_" + row.index
                        icon: "edit"; tip: view.t("Rename", "重命名"); ink: view.ink; accent: view.ink
                        onClicked: view.model.startRename(row.modelData.id)
                    }
                    AiChatIconButton {
                        visible: !row.modelData.confirmDelete
                        objectName: "aiChatSessionDelete_" + row.index
                        icon: "delete_outline"; tip: view.t("Delete", "删除"); ink: view.ink; accent: view.ink
                        onClicked: view.model.askDelete(row.modelData.id)
                    }
                    AiChatPill {
                        visible: row.modelData.confirmDelete
                        objectName: "aiChatSessionDeleteCancel_" + row.index
                        app: view.app; ink: view.ink; paper: view.paper
                        label: view.t("Cancel", "取消")
                        onClicked: view.model.cancelDelete()
                    }
                    AiChatPill {
                        visible: row.modelData.confirmDelete
                        objectName: "aiChatSessionDeleteConfirm_" + row.index
                        app: view.app; ink: view.ink; paper: view.paper
                        tone: view.danger; filled: true
                        label: view.t("Delete", "删除")
                        onClicked: view.model.confirmDelete()
                    }
                }
            }
        }
    }
}
