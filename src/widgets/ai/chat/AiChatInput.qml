import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The composer: the context chips, the selection's preview, the history
// indicator, the message field with its send (or stop) button and the key
// hint. Keys and history are the input state's.
Column {
    id: input
    objectName: "aiChatInput"
    required property NotesApp app
    required property QtObject controller
    required property color ink
    required property color paper
    property bool cardWaiting: false
    readonly property bool typing: field.activeFocus
    readonly property alias state: chatInput
    function t(en, zh) { return app && app.chinese ? zh : en }
    function mix(f) { return Qt.rgba(paper.r + (ink.r - paper.r) * f, paper.g + (ink.g - paper.g) * f,
                                     paper.b + (ink.b - paper.b) * f, 1) }
    function focusField() { field.forceActiveFocus() }
    spacing: 6

    AiChatInputState {
        id: chatInput
        controller: input.controller
        onCaretToEnd: field.cursorPosition = field.length
    }

    Row {
        id: chips
        spacing: 6
        Repeater {
            model: [
                { type: "direct", icon: "forum", en: "Direct Chat", zh: "直接对话" },
                { type: "currentNote", icon: "description", en: "Current Note", zh: "当前笔记" },
                { type: "selection", icon: "highlight", en: "Selected Text", zh: "选中文本" },
                { type: "allNotes", icon: "menu_book", en: "All Notes", zh: "所有笔记" }
            ]
            delegate: Rectangle {
                id: chip
                required property var modelData
                objectName: "aiChatChip_" + modelData.type
                readonly property bool on: modelData.type === "direct" ? chatInput.directOn
                                         : modelData.type === "currentNote" ? chatInput.currentNoteOn
                                         : modelData.type === "selection" ? chatInput.selectionOn
                                         : chatInput.allNotesOn
                // The item map reads it as the chip's state.
                readonly property bool checked: on
                readonly property string text: input.t(modelData.en, modelData.zh)
                height: 26
                width: chipRow.implicitWidth + 16
                radius: 13
                color: on ? Qt.rgba(input.ink.r, input.ink.g, input.ink.b, 0.12) : "transparent"
                border.color: Qt.rgba(input.ink.r, input.ink.g, input.ink.b, on ? 0.3 : 0.12)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: chip.modelData.icon; size: 14
                        color: Qt.rgba(input.ink.r, input.ink.g, input.ink.b, chip.on ? 0.9 : 0.5)
                    }
                    Text {
                        id: badge
                        objectName: "aiChatTopKBadge"
                        visible: chip.modelData.type === "allNotes" && chatInput.topKBadge.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: chatInput.topKBadge
                        color: input.ink
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        TapHandler { onTapped: chatInput.cycleTopK() }
                        HoverHandler { id: badgeHover }
                        ToolTipText { shown: badgeHover.hovered; waitMs: 400; text: input.t("Reference notes · tap to change", "参考笔记数 · 点击切换") }
                    }
                }
                // What the item map shows of the chip being on.
                Item { objectName: "aiChatChipLit_" + chip.modelData.type; visible: chip.on; anchors.fill: parent }
                HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    onTapped: (point) => {
                        // A tap on the badge steps the count and leaves the chip on.
                        if (badge.visible && badge.contains(badge.mapFromItem(chip, point.position))) return
                        chip.modelData.type === "direct" ? chatInput.clearChips() : chatInput.toggleChip(chip.modelData.type)
                    }
                }
                ToolTipText { shown: chipHover.hovered && !badgeHover.hovered; waitMs: 400; text: chip.text }
            }
        }
    }

    Rectangle {
        id: box
        width: parent.width
        height: boxColumn.implicitHeight + 12
        radius: 14
        color: Qt.rgba(input.ink.r, input.ink.g, input.ink.b, 0.025)
        border.color: input.mix(field.activeFocus ? 0.2 : 0.08)
        border.width: field.activeFocus ? 1.2 : 1.0
        Behavior on border.color { ColorAnimation { duration: 180; easing.type: Easing.OutQuad } }
        Column {
            id: boxColumn
            x: 10; y: 6
            width: parent.width - 20
            spacing: 4
            Text {
                objectName: "aiChatSelectionPreview"
                visible: chatInput.selectionOn
                width: parent.width
                text: chatInput.selectionPreview.length > 0 ? chatInput.selectionPreview
                      : input.t("Select text in the editor, then come back here", "请在编辑器中选中文本，然后回到这里")
                textFormat: Text.PlainText
                font.italic: true
                font.pixelSize: 12
                maximumLineCount: 4
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                color: input.mix(0.6)
            }
            Text {
                objectName: "aiChatHistoryIndicator"
                visible: chatInput.historyIndex >= 0
                text: chatInput.historyLabel
                color: input.mix(0.5)
                font.pixelSize: 11
            }
            Row {
                width: parent.width
                spacing: 6
                ScrollView {
                    width: parent.width - send.width - 6
                    height: Math.min(Math.max(field.implicitHeight, 32), 5 * 21 + 12)
                    TextArea {
                        id: field
                        objectName: "aiChatField"
                        text: chatInput.text
                        onTextChanged: if (text !== chatInput.text) chatInput.text = text
                        placeholderText: input.t("Type a message...", "输入消息...")
                        placeholderTextColor: input.mix(0.4)
                        color: input.ink
                        font.pixelSize: 14
                        font.family: (input.app ? input.app.fontFamily : "")
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        background: null
                        cursorDelegate: Rectangle { width: 1.5; color: input.ink; visible: field.cursorVisible }
                        Keys.onPressed: (event) => {
                            if (chatInput.handleKey(event.key, event.modifiers, field.cursorPosition)) event.accepted = true
                        }
                    }
                }
                Rectangle {
                    id: send
                    objectName: chatInput.streaming ? "aiChatStop" : "aiChatSend"
                    anchors.bottom: parent.bottom
                    width: 30; height: 30; radius: 10
                    readonly property bool live: chatInput.streaming || chatInput.canSend
                    color: live ? input.ink : input.mix(0.12)
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: chatInput.streaming ? "stop" : "arrow_upward"
                        size: 18
                        color: send.live ? input.paper : input.mix(0.4)
                    }
                    HoverHandler { cursorShape: send.live ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    TapHandler { onTapped: { chatInput.pressSendButton(); field.forceActiveFocus() } }
                }
            }
        }
    }

    Text {
        text: "Enter " + input.t("Send", "发送") + "  ·  ↑↓ " + input.t("History", "历史记录")
        color: input.mix(0.4)
        font.pixelSize: 11
        font.family: (input.app ? input.app.fontFamily : "")
    }
}
