import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Versions kept of notes and of AI conversations, and the diagnostics a user
// can send for support.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    function t(en, zh) { return dialog.chinese ? zh : en }
    function numbers(values, suffix) { return values.map(v => ({ value: v, label: String(v) + suffix })) }
    spacing: 16

    component Divider: Rectangle { width: parent ? parent.width : 0; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }

    SettingsCard {
        theme: pane.theme
        title: pane.t("Note History", "笔记历史")
        SettingsSwitch {
            objectName: "settingsHistoryEnabled"
            theme: pane.theme
            title: pane.t("Enable note history", "启用笔记历史")
            subtitle: pane.t("Automatically save snapshots when editing notes", "编辑笔记时自动保存快照")
            on: pane.s.historyEnabled
            onToggledTo: v => pane.dialog.set("historyEnabled", v)
        }
        Divider {}
        SettingsChoice {
            objectName: "settingsHistoryMaxEntries"
            theme: pane.theme
            title: pane.t("Max snapshots per note", "每笔记最大快照数")
            subtitle: pane.t("Older snapshots will be automatically deleted", "超出限制时自动删除旧快照")
            boxWidth: 100
            options: pane.numbers([50, 100, 200, 500], "")
            value: pane.s.historyMaxEntriesPerNote
            onChosen: v => pane.dialog.choose("historyMaxEntriesPerNote", v === undefined ? 100 : v)
        }
        SettingsChoice {
            objectName: "settingsHistoryRetention"
            theme: pane.theme
            title: pane.t("Retention days", "保留天数")
            subtitle: pane.t("Snapshots older than this will be deleted", "超过此天数的快照将被删除")
            boxWidth: 100
            options: pane.numbers([30, 60, 90, 180, 365], "")
            value: pane.s.historyRetentionDays
            onChosen: v => pane.dialog.choose("historyRetentionDays", v === undefined ? 90 : v)
        }
        SettingsChoice {
            objectName: "settingsHistoryMinInterval"
            theme: pane.theme
            title: pane.t("Minimum save interval", "最小保存间隔")
            subtitle: pane.t("Avoid saving too frequently", "避免过于频繁保存")
            boxWidth: 110
            options: pane.numbers([15, 30, 60, 120], "s")
            value: pane.s.historyMinIntervalSeconds
            onChosen: v => pane.dialog.choose("historyMinIntervalSeconds", v === undefined ? 30 : v)
        }
        SettingsChoice {
            objectName: "settingsHistoryCheckpoint"
            theme: pane.theme
            title: pane.t("Periodic checkpoint", "定期检查点")
            subtitle: pane.t("Auto-save interval during editing", "编辑时自动保存的间隔时间")
            boxWidth: 110
            options: pane.numbers([3, 5, 10, 15, 30], "m")
            value: pane.s.historyCheckpointIntervalMinutes
            onChosen: v => pane.dialog.choose("historyCheckpointIntervalMinutes", v === undefined ? 5 : v)
        }
    }

    SettingsCard {
        theme: pane.theme
        title: pane.t("AI Chat History", "AI 对话历史")
        SettingsSwitch {
            objectName: "settingsChatHistoryEnabled"
            theme: pane.theme
            title: pane.t("Save chat history", "保存对话历史")
            subtitle: pane.t("Keep AI conversations after closing. When off, chats stay in memory only and clear on exit.",
                             "关闭聊天后保留 AI 对话。关闭时对话仅保存在内存中,退出即清除。")
            on: pane.s.chatHistoryEnabled
            onToggledTo: v => pane.dialog.set("chatHistoryEnabled", v)
        }
        Divider {}
        SettingsChoice {
            objectName: "settingsChatHistoryMax"
            theme: pane.theme
            title: pane.t("Max conversations", "最多保留对话数")
            subtitle: pane.t("Maximum number of conversations to keep.", "最多保留的对话会话数量。")
            boxWidth: 100
            options: pane.numbers([50, 100, 200, 500], "")
            value: pane.s.chatHistoryMaxSessions
            onChosen: v => pane.dialog.choose("chatHistoryMaxSessions", v === undefined ? 100 : v)
        }
        SettingsChoice {
            objectName: "settingsChatHistoryRetention"
            theme: pane.theme
            title: pane.t("Retention (days)", "保留天数")
            subtitle: pane.t("Conversations older than this are removed automatically.", "超过该天数的对话会被自动清理。")
            boxWidth: 100
            options: pane.numbers([30, 60, 90, 180, 365], "")
            value: pane.s.chatHistoryRetentionDays
            onChosen: v => pane.dialog.choose("chatHistoryRetentionDays", v === undefined ? 90 : v)
        }
    }

    SettingsCard {
        theme: pane.theme
        title: pane.t("Diagnostics", "诊断")
        SettingsSwitch {
            objectName: "settingsStorageLog"
            theme: pane.theme
            iconName: "bug_report"
            title: pane.t("Storage Diagnostic Log", "存储诊断日志")
            subtitle: pane.t("Log storage operations to file for troubleshooting", "记录存储层操作到日志文件，用于排查问题")
            on: pane.s.storageLogEnabled
            onToggledTo: v => pane.dialog.setStorageLog(v)
        }
        AbstractButton {
            id: exportRow
            objectName: "settingsExportDiagnostics"
            visible: pane.dialog.canExportDiagnostics()
            width: parent.width
            implicitHeight: Math.max(44, exportTexts.implicitHeight + 14)
            onClicked: pane.dialog.exportDiagnosticPackage()
            background: Rectangle {
                radius: 8
                color: exportRow.hovered ? pane.theme.alpha(pane.theme.onSurface, 0.04) : "transparent"
            }
            contentItem: Item {
                MaterialIcon {
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    name: "download"
                    size: 20
                    color: pane.theme.onSurfaceVariant
                }
                Column {
                    id: exportTexts
                    x: 34
                    width: parent.width - x - 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: pane.t("Export Diagnostic Package", "导出诊断包")
                        color: pane.theme.onSurface
                        font.pixelSize: 14
                        font.family: pane.theme.fontFamily
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: pane.t("Generate redacted diagnostic info for tech support", "生成脱敏诊断信息，可发送给技术支持")
                        color: pane.theme.onSurfaceVariant
                        font.pixelSize: 12
                        font.family: pane.theme.fontFamily
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
