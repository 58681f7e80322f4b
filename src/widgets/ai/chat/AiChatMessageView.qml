import QtQuick
import Tessik

// One message of the conversation, drawn as its kind asks: the user's bubble,
// an answer's blocks with a caret while it streams, a system line, a tool
// line, and the plan, confirm and result cards.
Item {
    id: view
    required property NotesApp app
    required property color ink
    required property color paper
    required property AiChatMessageModel messages
    required property Item composer
    required property string messageId
    required property string kind
    required property string content
    required property var blocks
    required property bool streaming
    required property bool failed
    required property bool waiting
    required property bool success
    required property var plan
    required property bool applicable
    required property bool templateAnswer
    required property string suggestionKind
    required property var titleSuggestions
    required property var tagRecommendations
    required property var relatedNotes
    required property int index
    function t(en, zh) { return app && app.chinese ? zh : en }
    function mix(f) { return Qt.rgba(paper.r + (ink.r - paper.r) * f, paper.g + (ink.g - paper.g) * f,
                                     paper.b + (ink.b - paper.b) * f, 1) }
    // A colour at a faint opacity.
    function faint(c, a) { const k = Qt.lighter(c, 1.0); return Qt.rgba(k.r, k.g, k.b, a) }
    readonly property color successTone: "#5B7553"
    readonly property color danger: "#B3463C"
    readonly property color tagTint: "#5C6BC0"
    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    height: implicitHeight

    Loader {
        id: loader
        width: parent.width
        sourceComponent: view.kind === "user" ? userBubble
                       : view.kind === "assistant" ? answer
                       : view.kind === "confirm" ? confirmCard
                       : view.kind === "result" ? resultCard
                       : view.kind === "plan" ? planCard
                       : view.kind === "templatePicker" ? templatePicker
                       : systemLine
    }

    Component {
        id: userBubble
        Item {
            implicitHeight: bubble.height
            Rectangle {
                id: bubble
                objectName: "aiChatUserBubble"
                anchors.right: parent.right
                width: Math.min(parent.width * 0.85, userText.implicitWidth + 24)
                height: userText.implicitHeight + 16
                radius: 12
                color: view.mix(0.08)
                Text {
                    id: userText
                    objectName: "aiChatUserText"
                    x: 12; y: 8
                    width: Math.min(view.width * 0.85 - 24, implicitWidth)
                    text: view.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: view.ink
                    font.pixelSize: 14
                    font.family: (view.app ? view.app.fontFamily : "")
                }
            }
        }
    }

    Component {
        id: answer
        Item {
            id: answerItem
            objectName: "aiChatAnswer"
            implicitHeight: column.implicitHeight + (tools.visible ? tools.height + 4 : 0)
            HoverHandler { id: answerHover }
            Column {
                id: column
                width: parent.width
                spacing: 8
                // Titles, tags or related notes the user acts on, in place of the text.
                Loader {
                    active: view.suggestionKind.length > 0
                    visible: active
                    width: column.width
                    sourceComponent: suggestionList
                }
                Repeater {
                    model: view.suggestionKind.length > 0 ? [] : view.blocks
                    delegate: Loader {
                        required property var modelData
                        width: column.width
                        sourceComponent: modelData.kind === "code" ? codeBlock : modelData.kind === "rule" ? ruleBlock : richBlock
                        onLoaded: item.block = modelData
                    }
                }
                Text {
                    visible: view.blocks.length === 0 && !view.streaming && view.suggestionKind.length === 0
                    width: parent.width
                    text: view.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: view.failed ? view.danger : view.ink
                    font.pixelSize: 14
                    font.family: (view.app ? view.app.fontFamily : "")
                }
                // The caret of an answer still coming in.
                Rectangle {
                    objectName: "aiChatStreamingCaret"
                    visible: view.streaming
                    width: 8; height: 16; radius: 2
                    color: view.ink
                    SequentialAnimation on opacity {
                        running: view.streaming
                        loops: Animation.Infinite
                        NumberAnimation { from: 1; to: 0.2; duration: 900 }
                        NumberAnimation { from: 0.2; to: 1; duration: 900 }
                    }
                }
            }
            // The answer's actions; a template's answer is for applying, so
            // it offers no insert or replace.
            Column {
                id: tools
                visible: !view.streaming && view.content.length > 0 && !view.failed
                anchors.top: column.bottom
                anchors.topMargin: 4
                spacing: 4
                opacity: answerHover.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 120 } }
                enabled: answerHover.hovered
                Rectangle {
                    objectName: "aiChatApplyAnswer"
                    visible: view.applicable
                    width: applyRow.implicitWidth + 20; height: 28; radius: 7
                    color: applyHover.hovered ? view.mix(0.16) : view.mix(0.1)
                    Row {
                        id: applyRow
                        anchors.centerIn: parent
                        spacing: 6
                        MaterialIcon { name: "auto_fix_high"; size: 16; color: view.ink; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: view.t("Apply to Note", "应用到笔记")
                            color: view.ink
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            font.family: (view.app ? view.app.fontFamily : "")
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    HoverHandler { id: applyHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: view.messages.applyToNote(view.messageId) }
                }
                Row {
                    spacing: 4
                    AiChatIconButton {
                        objectName: "aiChatInsertAnswer"
                        visible: !view.templateAnswer
                        icon: "add_box"; tip: view.t("Insert", "插入到笔记"); ink: view.ink; accent: view.ink
                        onClicked: view.messages.insertIntoNote(view.messageId)
                    }
                    AiChatIconButton {
                        objectName: "aiChatReplaceAnswer"
                        // Asked again at each hover: the note's selection changes meanwhile.
                        visible: !view.templateAnswer && answerHover.hovered && view.messages.canReplaceSelection()
                        icon: "find_replace"; tip: view.t("Replace", "替换选区"); ink: view.ink; accent: view.ink
                        onClicked: view.messages.replaceSelection(view.messageId)
                    }
                    AiChatIconButton {
                        objectName: "aiChatCopyAnswer"
                        icon: "content_copy"; tip: view.t("Copy", "复制"); ink: view.ink; accent: view.ink
                        onClicked: view.messages.copyText(view.content)
                    }
                    AiChatIconButton {
                        objectName: "aiChatNewNoteAnswer"
                        visible: view.messages.canMakeNote()
                        icon: "note_add"; tip: view.t("New Note with Content", "新建笔记并写入"); ink: view.ink; accent: view.ink
                        onClicked: view.messages.newNoteWithAnswer(view.messageId)
                    }
                    AiChatIconButton {
                        objectName: "aiChatAppendAnswer"
                        visible: !view.templateAnswer && view.messages.canAppend()
                        icon: "playlist_add"; tip: view.t("Append to Note", "追加到笔记"); ink: view.ink; accent: view.ink
                        onClicked: view.messages.appendToNote(view.messageId)
                    }
                    AiChatIconButton {
                        objectName: "aiChatWordAnswer"
                        visible: view.messages.canExportWord()
                        icon: "description"; tip: "Word"; ink: view.ink; accent: view.ink
                        onClicked: view.messages.exportToWord(view.messageId)
                    }
                    AiChatIconButton {
                        objectName: "aiChatReminderAnswer"
                        visible: !view.templateAnswer && view.messages.canCreateReminder()
                        icon: "alarm_add"; tip: view.t("Create Reminder", "创建提醒"); ink: view.ink; accent: view.ink
                        onClicked: view.messages.createReminder(view.messageId)
                    }
                }
            }
        }
    }

    // The list of a titles, tags or related-notes answer, under its heading.
    Component {
        id: suggestionList
        Column {
            objectName: "aiChatSuggestions_" + view.suggestionKind
            spacing: 8
            Text {
                objectName: "aiChatSuggestionHeading"
                width: parent.width
                text: view.suggestionKind === "titles" ? view.t("Suggested titles for this note:", "为这篇笔记建议以下标题：")
                    : view.suggestionKind === "tags" ? view.t("Suggested tags for this note:", "为这篇笔记推荐以下标签：")
                    : view.t("AI Related Notes", "AI 关联推荐")
                wrapMode: Text.Wrap
                color: view.mix(0.65)
                font.pixelSize: 13
                font.family: (view.app ? view.app.fontFamily : "")
            }
            Column {
                visible: view.suggestionKind === "titles"
                width: parent.width
                spacing: 6
                Repeater {
                    model: view.suggestionKind === "titles" ? view.titleSuggestions : []
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "aiChatTitleSuggestion_" + index
                        property string text: modelData.title
                        width: parent.width
                        height: titleColumn.implicitHeight + 16
                        radius: 8
                        color: titleHover.hovered ? view.mix(0.08) : view.mix(0.04)
                        border.color: view.mix(0.1)
                        MaterialIcon { id: titleIcon; x: 10; anchors.verticalCenter: parent.verticalCenter; name: "title"; size: 16; color: view.mix(0.6) }
                        Column {
                            id: titleColumn
                            x: 34; y: 8
                            width: parent.width - 34 - 30
                            spacing: 2
                            Text {
                                width: parent.width
                                text: modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: view.ink
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                font.family: (view.app ? view.app.fontFamily : "")
                            }
                            Text {
                                objectName: "aiChatTitleReason"
                                visible: modelData.reason.length > 0
                                width: parent.width
                                text: modelData.reason
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: view.mix(0.55)
                                font.pixelSize: 12
                                font.family: (view.app ? view.app.fontFamily : "")
                            }
                        }
                        MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; name: "arrow_forward"; size: 16; color: view.mix(0.5) }
                        HoverHandler { id: titleHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: view.messages.applyTitle(modelData.title) }
                    }
                }
            }
            Flow {
                visible: view.suggestionKind === "tags"
                width: parent.width
                spacing: 6
                Repeater {
                    model: view.suggestionKind === "tags" ? view.tagRecommendations : []
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        objectName: "aiChatTagChip_" + modelData.tagId
                        property string text: modelData.name
                        readonly property bool hasReason: modelData.reason.length > 0
                        width: Math.min(parent.width, chipLine.implicitWidth + 24 + 56)
                        height: chipText.implicitHeight + 12
                        radius: 8
                        color: Qt.rgba(0.36, 0.42, 0.75, 0.06)
                        border.color: Qt.rgba(0.36, 0.42, 0.75, 0.25)
                        Column {
                            id: chipText
                            x: 10; y: 6
                            width: parent.width - 20 - 56
                            spacing: 2
                            Row {
                                id: chipLine
                                spacing: 5
                                Text {
                                    text: chip.modelData.name
                                    textFormat: Text.PlainText
                                    color: view.ink
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    font.family: (view.app ? view.app.fontFamily : "")
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Repeater {
                                    // The badges: a tag to be made, and who suggests it.
                                    model: (chip.modelData.isNew ? [{ key: "new", label: view.t("NEW", "新"), tone: "#7C4DFF" }] : [])
                                           .concat(chip.modelData.source.length === 0 ? []
                                                   : chip.modelData.source === "ai" ? [{ key: "ai", label: "AI", tone: "#7C4DFF" }]
                                                   : [{ key: "rule", label: view.t("RULE", "规则"), tone: "#00897B" }])
                                    delegate: Rectangle {
                                        required property var modelData
                                        objectName: "aiChatTagBadge_" + modelData.key
                                        property string text: modelData.label
                                        width: badgeText.implicitWidth + 8; height: 16; radius: 4
                                        anchors.verticalCenter: parent.verticalCenter
                                        color: view.faint(modelData.tone, 0.14)
                                        Text {
                                            id: badgeText
                                            anchors.centerIn: parent
                                            text: modelData.label
                                            color: modelData.tone
                                            font.pixelSize: 10
                                            font.weight: Font.Bold
                                            font.family: (view.app ? view.app.fontFamily : "")
                                        }
                                    }
                                }
                                Text {
                                    objectName: "aiChatTagPercent"
                                    text: chip.modelData.percent + "%"
                                    color: view.mix(0.55)
                                    font.pixelSize: 12
                                    font.family: (view.app ? view.app.fontFamily : "")
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Text {
                                visible: chip.hasReason
                                width: Math.min(parent.width, implicitWidth)
                                text: chip.modelData.reason
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                color: view.mix(0.5)
                                font.pixelSize: 11
                                font.family: (view.app ? view.app.fontFamily : "")
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 0
                            AiChatIconButton {
                                objectName: "aiChatTagConfirm_" + chip.modelData.tagId
                                icon: "check"; tip: view.t("Add tag", "添加标签"); ink: "#4CAF50"; accent: "#4CAF50"
                                onClicked: view.messages.confirmTag(view.messageId, chip.modelData.tagId)
                            }
                            AiChatIconButton {
                                objectName: "aiChatTagReject_" + chip.modelData.tagId
                                icon: "close"; tip: view.t("Dismiss", "忽略"); ink: view.mix(0.6); accent: view.ink
                                onClicked: view.messages.rejectTag(view.messageId, chip.modelData.tagId)
                            }
                        }
                    }
                }
            }
            Column {
                visible: view.suggestionKind === "related"
                width: parent.width
                spacing: 4
                Repeater {
                    model: view.suggestionKind === "related" ? view.relatedNotes : []
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "aiChatRelatedNote_" + modelData.noteId
                        property string text: modelData.title
                        width: parent.width
                        height: 36
                        radius: 8
                        color: relatedHover.hovered ? view.mix(0.08) : view.mix(0.04)
                        border.color: view.mix(0.1)
                        MaterialIcon { id: docIcon; x: 10; anchors.verticalCenter: parent.verticalCenter; name: "description"; size: 16; color: view.mix(0.6) }
                        Text {
                            x: 34
                            width: parent.width - 34 - pill.width - 40
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: view.ink
                            font.pixelSize: 13
                            font.family: (view.app ? view.app.fontFamily : "")
                        }
                        Rectangle {
                            id: pill
                            anchors.right: parent.right; anchors.rightMargin: 32
                            anchors.verticalCenter: parent.verticalCenter
                            width: pillText.implicitWidth + 12; height: 18; radius: 9
                            color: view.mix(0.08)
                            Text {
                                id: pillText
                                objectName: "aiChatRelatedPercent"
                                anchors.centerIn: parent
                                text: modelData.percent + "%"
                                color: view.mix(0.6)
                                font.pixelSize: 11
                                font.family: (view.app ? view.app.fontFamily : "")
                            }
                        }
                        MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; name: "arrow_forward"; size: 16; color: view.mix(0.5) }
                        HoverHandler { id: relatedHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: view.messages.openRelatedNote(modelData.noteId) }
                    }
                }
            }
        }
    }

    // The built-in templates to reorganise the note with, two to a row.
    Component {
        id: templatePicker
        Item {
            implicitHeight: pickerCard.height + 12
            AiChatTemplatePicker { id: picker; controller: view.messages.controller }
            Rectangle {
                id: pickerCard
                objectName: "aiChatTemplatePicker"
                x: 14; y: 6
                width: parent.width - 28
                height: pickerColumn.implicitHeight + 24
                radius: 14
                color: view.paper
                border.color: view.mix(0.1)
                Column {
                    id: pickerColumn
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 8
                    Row {
                        spacing: 6
                        MaterialIcon { name: "dashboard"; size: 16; color: view.mix(0.62); anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            text: view.t("Choose a Template", "选择模板")
                            color: view.ink
                            font.pixelSize: 14
                            font.weight: Font.DemiBold
                            font.family: (view.app ? view.app.fontFamily : "")
                        }
                    }
                    Rectangle {
                        width: parent.width; height: 32; radius: 8
                        color: view.mix(0.03)
                        border.color: search.activeFocus ? view.mix(0.25) : view.mix(0.1)
                        MaterialIcon { x: 8; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 15; color: view.mix(0.62) }
                        TextInput {
                            id: search
                            objectName: "aiChatTemplateSearch"
                            x: 30; width: parent.width - 38
                            anchors.verticalCenter: parent.verticalCenter
                            color: view.ink
                            font.pixelSize: 13
                            font.family: (view.app ? view.app.fontFamily : "")
                            clip: true
                            onTextEdited: picker.query = text
                            Text {
                                visible: search.text.length === 0
                                text: view.t("Search templates...", "搜索模板...")
                                color: view.mix(0.62)
                                font.pixelSize: 12
                                font.family: (view.app ? view.app.fontFamily : "")
                            }
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: 5
                        Repeater {
                            model: picker.categories
                            delegate: Rectangle {
                                required property var modelData
                                readonly property bool chosen: picker.category === modelData.key
                                objectName: "aiChatTemplateCategory_" + modelData.key
                                width: chipLabel.implicitWidth + 16; height: 24; radius: 6
                                color: chosen ? view.mix(0.1) : "transparent"
                                border.color: chosen ? view.mix(0.2) : view.mix(0.08)
                                Text {
                                    id: chipLabel
                                    anchors.centerIn: parent
                                    text: modelData.label
                                    color: chosen ? view.mix(0.8) : view.mix(0.62)
                                    font.pixelSize: 12
                                    font.weight: chosen ? Font.DemiBold : Font.Normal
                                    font.family: (view.app ? view.app.fontFamily : "")
                                }
                                TapHandler { onTapped: picker.category = modelData.key }
                            }
                        }
                    }
                    Flickable {
                        width: parent.width
                        height: Math.min(280, Math.max(grid.implicitHeight, picker.templates.length === 0 ? 40 : 0))
                        contentHeight: grid.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        Grid {
                            id: grid
                            width: parent.width
                            columns: 2
                            columnSpacing: 6
                            rowSpacing: 6
                            Repeater {
                                model: picker.templates
                                delegate: Rectangle {
                                    required property var modelData
                                    objectName: "aiChatTemplate_" + modelData.id
                                    width: (grid.width - 6) / 2; height: 44; radius: 8
                                    color: picker.aiAvailable ? (cardHover.hovered ? view.mix(0.05) : "transparent") : view.mix(0.03)
                                    border.color: picker.aiAvailable ? view.mix(0.1) : view.mix(0.06)
                                    Rectangle {
                                        x: 8; anchors.verticalCenter: parent.verticalCenter
                                        width: 28; height: 28; radius: 7
                                        color: view.faint(modelData.color, picker.aiAvailable ? 0.12 : 0.06)
                                        Text { anchors.centerIn: parent; text: modelData.emoji; font.pixelSize: 14 }
                                    }
                                    Text {
                                        x: 43; width: parent.width - 51
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: modelData.name
                                        elide: Text.ElideRight
                                        color: picker.aiAvailable ? view.ink : view.mix(0.62)
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                        font.family: (view.app ? view.app.fontFamily : "")
                                    }
                                    HoverHandler { id: cardHover; enabled: picker.aiAvailable; cursorShape: Qt.PointingHandCursor }
                                    TapHandler { enabled: picker.aiAvailable; onTapped: picker.choose(modelData.id) }
                                }
                            }
                        }
                        Text {
                            visible: picker.templates.length === 0
                            width: parent.width; height: 40
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: view.t("No matching templates", "没有匹配的模板")
                            color: view.mix(0.4)
                            font.pixelSize: 13
                            font.family: (view.app ? view.app.fontFamily : "")
                        }
                    }
                    Text {
                        objectName: "aiChatTemplateFooter"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: picker.aiAvailable ? view.t("💡 AI will generate based on your current note", "💡 AI 将根据当前笔记内容生成")
                                                 : view.t("AI service not available. Please configure in Settings.", "AI 服务不可用，请在设置中配置。")
                        color: picker.aiAvailable ? view.mix(0.35) : view.mix(0.5)
                        font.pixelSize: 12
                        font.italic: true
                        font.family: (view.app ? view.app.fontFamily : "")
                    }
                }
            }
        }
    }

    Component {
        id: richBlock
        Text {
            objectName: "aiChatRichText"
            property var block
            width: parent ? parent.width : 0
            text: block ? (block.html || block.text || "") : ""
            textFormat: block && block.kind === "rich" ? Text.RichText : Text.PlainText
            wrapMode: Text.Wrap
            color: view.ink
            font.pixelSize: 14
            font.family: (view.app ? view.app.fontFamily : "")
            lineHeight: 1.3
        }
    }

    Component {
        id: ruleBlock
        Item {
            property var block
            height: 9
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: view.mix(0.15) }
        }
    }

    Component {
        id: codeBlock
        Rectangle {
            id: code
            objectName: "aiChatCodeBlock"
            property var block
            property bool copied: false
            implicitHeight: flick.height + 16
            height: implicitHeight
            radius: 8
            color: view.mix(0.05)
            border.color: view.mix(0.12)
            HoverHandler { id: codeHover }
            Flickable {
                id: flick
                x: 10; y: 8
                width: parent.width - 20
                height: codeText.implicitHeight
                contentWidth: codeText.implicitWidth
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                Text {
                    id: codeText
                    objectName: "aiChatCodeText"
                    text: code.block ? code.block.text : ""
                    textFormat: Text.PlainText
                    color: view.ink
                    font.family: "monospace"
                    font.pixelSize: 13
                    lineHeight: 1.45
                }
            }
            // The copy button shows while the pointer rests on the block.
            AiChatIconButton {
                objectName: "aiChatCopyCode"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                opacity: codeHover.hovered ? 1 : 0
                enabled: codeHover.hovered
                Behavior on opacity { NumberAnimation { duration: 120 } }
                icon: code.copied ? "check" : "content_copy"
                tip: view.t("Copy code", "复制代码"); ink: view.ink; accent: view.ink
                onClicked: { view.messages.copyText(codeText.text); code.copied = true; copiedTimer.restart() }
            }
            Timer { id: copiedTimer; interval: 1400; onTriggered: code.copied = false }
        }
    }

    Component {
        id: systemLine
        Text {
            objectName: view.kind === "tool" ? "aiChatToolLine" : "aiChatSystemLine"
            visible: view.content.length > 0
            width: parent ? parent.width : 0
            text: view.content
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.italic: view.kind === "system"
            color: view.failed ? view.danger : view.mix(0.55)
            font.pixelSize: 13
            font.family: (view.app ? view.app.fontFamily : "")
        }
    }

    Component {
        id: planCard
        Rectangle {
            objectName: "aiChatPlanCard"
            implicitHeight: planColumn.implicitHeight + 20
            radius: 10
            color: view.mix(0.04)
            border.color: view.mix(0.14)
            Column {
                id: planColumn
                x: 12; y: 10
                width: parent.width - 24
                spacing: 4
                Text {
                    text: view.t("Plan", "计划")
                    color: view.ink; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: (view.app ? view.app.fontFamily : "")
                }
                Repeater {
                    model: view.plan
                    delegate: Text {
                        required property var modelData
                        required property int index
                        text: (index + 1) + ". " + modelData
                        color: view.mix(0.7); font.pixelSize: 13; font.family: (view.app ? view.app.fontFamily : "")
                    }
                }
            }
        }
    }

    Component {
        id: resultCard
        Rectangle {
            objectName: "aiChatResultCard"
            readonly property color tone: view.success ? view.successTone : view.danger
            implicitHeight: resultRow.implicitHeight + 20
            radius: 10
            color: Qt.rgba(tone.r, tone.g, tone.b, 0.08)
            border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.35)
            Row {
                id: resultRow
                x: 12; y: 10
                width: parent.width - 24
                spacing: 8
                MaterialIcon { name: view.success ? "check_circle" : "error_outline"; size: 18; color: parent.parent.tone }
                Text {
                    objectName: "aiChatResultText"
                    width: parent.width - 26
                    text: view.content
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: view.ink; font.pixelSize: 13; font.family: (view.app ? view.app.fontFamily : "")
                }
            }
        }
    }

    Component {
        id: confirmCard
        FocusScope {
            id: card
            objectName: "aiChatConfirmCard"
            implicitHeight: frame.height
            activeFocusOnTab: view.waiting
            // The card asks for the focus only while the message field does not hold it.
            Component.onCompleted: if (view.waiting && !view.composer.typing) forceActiveFocus()
            Keys.onReturnPressed: if (view.waiting) view.messages.approve()
            Keys.onEnterPressed: if (view.waiting) view.messages.approve()
            Keys.onEscapePressed: if (view.waiting) view.messages.reject()
            Rectangle {
                id: frame
                width: parent.width
                height: confirmColumn.implicitHeight + 24
                radius: 10
                color: Qt.rgba(0.70, 0.27, 0.24, 0.06)
                border.color: card.activeFocus ? view.danger : Qt.rgba(0.70, 0.27, 0.24, 0.35)
                border.width: card.activeFocus ? 1.5 : 1
                TapHandler { onTapped: card.forceActiveFocus() }
                Column {
                    id: confirmColumn
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 8
                    Row {
                        spacing: 6
                        MaterialIcon { name: "warning_amber"; size: 18; color: view.danger }
                        Text {
                            text: view.t("Confirmation required", "需要确认")
                            color: view.ink; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: (view.app ? view.app.fontFamily : "")
                        }
                    }
                    Text {
                        objectName: "aiChatConfirmText"
                        width: parent.width
                        text: view.content
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        color: view.mix(0.8); font.pixelSize: 13; font.family: (view.app ? view.app.fontFamily : "")
                    }
                    Row {
                        visible: view.waiting
                        spacing: 8
                        AiChatPill {
                            objectName: "aiChatApprove"
                            app: view.app; ink: view.ink; paper: view.paper
                            tone: view.successTone; filled: true
                            icon: "check"; label: view.t("Approve", "批准")
                            onClicked: view.messages.approve()
                        }
                        AiChatPill {
                            objectName: "aiChatReject"
                            app: view.app; ink: view.ink; paper: view.paper
                            tone: view.danger
                            icon: "close"; label: view.t("Reject", "拒绝")
                            onClicked: view.messages.reject()
                        }
                    }
                    Text {
                        visible: !view.waiting
                        objectName: "aiChatConfirmAnswered"
                        text: view.t("Answered", "已答复")
                        color: view.mix(0.5); font.pixelSize: 12; font.family: (view.app ? view.app.fontFamily : "")
                    }
                }
            }
        }
    }
}
