import QtQuick
import Tessik

// The quick actions under the title bar: writing actions, translation with
// its languages, and the second row of the other actions. Takes no space
// while collapsed.
Column {
    id: bar
    objectName: "aiChatActionsBar"
    required property NotesApp app
    required property QtObject controller
    required property color ink
    required property color paper
    property bool collapsed: true
    function t(en, zh) { return app && app.chinese ? zh : en }
    readonly property bool lightPaper: (0.2126 * paper.r + 0.7152 * paper.g + 0.0722 * paper.b) >= 0.5
    readonly property color accent: lightPaper ? "#FFA726" : "#FFD54F"
    visible: !collapsed
    height: collapsed ? 0 : implicitHeight
    topPadding: collapsed ? 0 : 6
    leftPadding: 10
    spacing: 4

    AiChatActionsState { id: actions; controller: bar.controller }

    Flow {
        width: bar.width - 20
        spacing: 2
        AiChatIconButton {
            objectName: "aiChatAction_continueWriting"
            icon: "arrow_forward"; tip: bar.t("Continue Writing", "续写"); ink: bar.ink; accent: bar.accent
            enabledLook: !actions.streaming
            onClicked: actions.trigger("continueWriting")
        }
        AiChatIconButton {
            objectName: "aiChatAction_rewrite"
            icon: "edit_note"; tip: bar.t("Rewrite", "改写"); ink: bar.ink; accent: bar.accent
            enabledLook: !actions.streaming && actions.hasSelection
            onClicked: actions.trigger("rewrite")
        }
        Rectangle {
            objectName: "aiChatAction_translate"
            width: 48; height: 28; radius: 7
            color: "transparent"
            border.color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, actions.languagesOpen ? 0.4 : 0.14)
            readonly property bool live: !actions.streaming && actions.hasSelection
            opacity: live ? 1 : 0.45
            Row {
                anchors.centerIn: parent
                MaterialIcon {
                    name: "translate"; size: 16; color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.7)
                    TapHandler { enabled: parent.parent.parent.live; onTapped: actions.translateNow() }
                }
                Rectangle { width: 1; height: 16; color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.15) }
                MaterialIcon {
                    objectName: "aiChatLanguageToggle"
                    name: actions.languagesOpen ? "expand_less" : "arrow_drop_down"; size: 16
                    color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.7)
                    TapHandler { enabled: parent.parent.parent.live; onTapped: actions.toggleLanguages() }
                }
            }
            HoverHandler { id: translateHover }
            ToolTipText { shown: translateHover.hovered; waitMs: 500; text: actions.translateTip }
        }
        AiChatIconButton {
            objectName: "aiChatAction_summarize"
            icon: "summarize"; tip: bar.t("Summarize", "总结"); ink: bar.ink; accent: bar.accent
            enabledLook: !actions.streaming
            onClicked: actions.trigger("summarize")
        }
        AiChatIconButton {
            objectName: "aiChatAction_more"
            icon: actions.moreOpen ? "expand_less" : "more"; tip: bar.t("More", "更多"); ink: bar.ink; accent: bar.accent
            active: actions.moreOpen
            enabledLook: !actions.streaming
            onClicked: actions.moreOpen = !actions.moreOpen
        }
    }

    Flow {
        visible: actions.languagesOpen
        width: bar.width - 20
        spacing: 4
        Repeater {
            model: actions.languages
            delegate: AiChatPill {
                required property var modelData
                objectName: "aiChatLanguage_" + modelData.code
                app: bar.app; ink: bar.ink; paper: bar.paper
                label: modelData.label
                tone: modelData.code === actions.savedLanguageCode ? bar.accent : bar.ink
                onClicked: actions.chooseLanguage(modelData.code)
            }
        }
    }

    Flow {
        visible: actions.moreOpen
        width: bar.width - 20
        spacing: 2
        Repeater {
            model: [
                { id: "extractKeyPoints", icon: "format_list_bulleted", en: "AI: Extract Key Points", zh: "AI: 提取要点" },
                { id: "extractActionItems", icon: "checklist", en: "AI: Extract Action Items", zh: "AI: 提取行动项" },
                { id: "templates", icon: "dashboard", en: "AI Template...", zh: "AI 模板..." },
                { id: "suggestTags", icon: "tag", en: "Suggest Tags", zh: "推荐标签" },
                { id: "suggestTitle", icon: "title", en: "Improve Title", zh: "优化标题" },
                { id: "reminderAssistant", icon: "notifications_none", en: "Reminder Assistant", zh: "提醒助手" },
                { id: "organizeReminders", icon: "edit_calendar", en: "Organize Reminders", zh: "整理提醒" },
                { id: "findRelatedNotes", icon: "link", en: "Related Notes", zh: "相关笔记" }
            ]
            delegate: AiChatIconButton {
                required property var modelData
                objectName: "aiChatAction_" + modelData.id
                icon: modelData.icon; tip: bar.t(modelData.en, modelData.zh); ink: bar.ink; accent: bar.accent
                enabledLook: !actions.streaming
                active: modelData.id === "templates" && actions.templateActive
                onClicked: modelData.id === "templates" ? actions.toggleTemplates() : actions.trigger(modelData.id)
            }
        }
    }
}
