import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Connection, permissions and privacy of the Agent API.
Column {
    id: groups
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    readonly property var api: dialog.agentApi
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 8

    component Group: Rectangle {
        property string emoji
        property string heading
        property string description
        default property alias rows: inner.data
        width: parent ? parent.width : 0
        height: inner.implicitHeight + 24
        radius: 12
        color: groups.theme.alpha(groups.theme.onSurface, 0.03)
        Column {
            id: inner
            x: 12; y: 12
            width: parent.width - 24
            spacing: 4
            Text { text: parent.parent.emoji + " " + parent.parent.heading; color: groups.theme.onSurface; font.pixelSize: 13; font.weight: Font.DemiBold }
            Text { text: parent.parent.description; color: groups.theme.onSurfaceVariant; font.pixelSize: 11; width: parent.width; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
        }
    }

    Group {
        emoji: "🔌"; heading: groups.t("Connection", "连接"); description: groups.t("How external AI clients connect to Tessik", "外部 AI 客户端如何连入 Tessik")
        SettingsSwitch {
            objectName: "settingsAgentApiSwitch"
            theme: groups.theme
            title: groups.t("Agent API Server", "Agent API 服务器")
            subtitle: groups.t("Enable a local HTTP API for external tools (Claude Code, Cursor, etc.).", "开启本地 HTTP 接口，供外部工具（Claude Code、Cursor 等）访问。")
            on: groups.s.aiAgentApiEnabled
            onToggledTo: v => groups.api.setServerEnabled(v)
        }
        Column {
            visible: groups.s.aiAgentApiEnabled
            width: parent.width
            spacing: 8
            Row {
                width: parent.width
                spacing: 8
                SettingsNumber {
                    objectName: "settingsAgentApiPort"
                    width: (parent.width - 8) / 3
                    theme: groups.theme
                    label: groups.t("Port", "端口")
                    initialText: String(groups.s.aiAgentApiPort)
                    onEdited: text => groups.api.setPortText(text)
                    onCommitted: groups.api.commitPort()
                }
                SettingsNumber {
                    objectName: "settingsAgentApiToken"
                    width: (parent.width - 8) * 2 / 3 - 110
                    theme: groups.theme
                    label: groups.t("Token", "令牌")
                    readOnlyField: true
                    text: groups.api.tokenText
                }
                Row {
                    anchors.bottom: parent.bottom
                    spacing: 2
                    Repeater {
                        model: [{ id: "eye", icon: groups.api.tokenHidden ? "visibility_off" : "visibility", tip: groups.api.tokenHidden ? groups.t("Show token", "显示令牌") : groups.t("Hide token", "隐藏令牌") },
                                { id: "copy", icon: "content_copy", tip: groups.t("Copy token", "复制令牌") },
                                { id: "regen", icon: "refresh", tip: groups.t("Regenerate", "随机生成") }]
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "settingsAgentApi_" + modelData.id
                            width: 34; height: 34; radius: 17; color: "transparent"
                            opacity: modelData.id === "regen" && groups.api.restarting ? 0.4 : 1
                            MaterialIcon { anchors.centerIn: parent; name: modelData.icon; size: 18; color: groups.theme.onSurfaceVariant }
                            HoverHandler { id: tipHover }
                            ToolTipText { shown: tipHover.hovered; text: modelData.tip }
                            TapHandler {
                                onTapped: {
                                    if (modelData.id === "eye") groups.api.toggleTokenHidden()
                                    else if (modelData.id === "copy") groups.api.copyToken()
                                    else if (!groups.api.restarting) groups.api.regenerate()
                                }
                            }
                        }
                    }
                }
            }
            Column {
                objectName: "settingsAgentApiTokenFile"
                visible: groups.api.tokenInFile
                width: parent.width
                spacing: 2
                Text {
                    width: parent.width
                    text: groups.t("No keychain is available: the token is kept in a file only your account can read, so clients stay connected after a restart.",
                                   "没有可用的钥匙串：令牌保存在仅你的账户可读的文件中，重启后客户端仍可连接。")
                    color: groups.theme.onSurfaceVariant
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Text {
                    width: parent.width
                    text: groups.api.tokenFilePath
                    color: groups.theme.onSurfaceVariant
                    font.family: "monospace"
                    font.pixelSize: 11
                    elide: Text.ElideMiddle
                }
            }
            Item {
                width: parent.width
                height: 40
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    width: parent.width - restartButton.width - 8
                    MaterialIcon {
                        visible: groups.api.errorText.length > 0 || groups.api.restartNotice
                        name: groups.api.errorText.length > 0 ? "error" : "info"
                        size: 16
                        color: groups.api.errorText.length > 0 ? groups.theme.error : groups.theme.primary
                    }
                    Text {
                        width: parent.width - 24
                        text: groups.api.errorText.length > 0 ? groups.api.errorText
                              : groups.api.restartNotice ? groups.t("Config changed — restart server to apply", "配置已变更，需重启服务器生效") : ""
                        color: groups.api.errorText.length > 0 ? groups.theme.error : groups.theme.primary
                        font.pixelSize: 12; wrapMode: Text.Wrap
                    }
                }
                DialogButton {
                    id: restartButton
                    objectName: "settingsAgentApiRestart"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    theme: groups.theme; kind: "outlined"; iconName: "refresh"; busy: groups.api.restarting
                    enabled: !groups.api.restarting
                    text: groups.t("Restart Server", "重启服务器")
                    onClicked: groups.api.restart()
                }
            }
            SettingsSwitch {
                objectName: "settingsAgentApiRemote"
                theme: groups.theme
                title: groups.t("Allow LAN access", "允许局域网访问")
                subtitle: groups.t("Bind to 0.0.0.0 instead of 127.0.0.1, allowing WSL or other devices to connect (requires restart). Other machines must use HTTPS with the certificate below.",
                                   "绑定 0.0.0.0 而非 127.0.0.1，WSL 或其他设备可访问（需重启服务）。其他设备须通过 HTTPS 并使用下方证书。")
                on: groups.s.aiAgentApiAllowRemote
                onToggledTo: v => groups.api.setAllowRemote(v)
            }
            Column {
                visible: groups.s.aiAgentApiAllowRemote && groups.api.certificateFingerprint.length > 0
                width: parent.width
                Text { text: groups.t("Certificate SHA-256 (pin it in the client):", "证书 SHA-256（请在客户端中固定）："); color: groups.theme.onSurfaceVariant; font.pixelSize: 12 }
                Text { objectName: "settingsAgentApiFingerprint"; width: parent.width; text: groups.api.certificateFingerprint; font.family: "monospace"; font.pixelSize: 11; color: groups.theme.onSurface; wrapMode: Text.WrapAnywhere }
            }
            Text { text: groups.t("Connect to AI Clients", "连接 AI 客户端"); color: groups.theme.onSurface; font.pixelSize: 13; font.weight: Font.DemiBold }
            DialogButton {
                id: clientButton
                objectName: "settingsAgentApiConnect"
                theme: groups.theme; kind: "outlined"; iconName: "power"
                text: groups.t("Connect to AI Clients", "连接 AI 客户端") + " ▾"
                onClicked: clientMenu.visible ? clientMenu.close() : clientMenu.open()
                Popup {
                    id: clientMenu
                    y: clientButton.height
                    padding: 4
                    background: Rectangle { radius: 8; color: groups.theme.surface; border.width: 1; border.color: groups.theme.alpha(groups.theme.onSurface, 0.12) }
                    contentItem: Column {
                        Repeater {
                            model: [{ id: "claude", label: "Claude Code" }, { id: "cursor", label: "Cursor" }]
                            delegate: AbstractButton {
                                required property var modelData
                                objectName: "settingsAgentApiClient_" + modelData.id
                                width: 160; height: 32
                                onClicked: { clientMenu.close(); groups.api.connectClient(modelData.id) }
                                contentItem: Text { leftPadding: 8; text: modelData.label; verticalAlignment: Text.AlignVCenter; color: groups.theme.onSurface }
                            }
                        }
                    }
                }
            }
        }
    }
    Group {
        visible: groups.s.aiAgentApiEnabled
        emoji: "🔒"; heading: groups.t("Permissions", "权限"); description: groups.t("What external AI agents can do", "外部 AI 能做什么")
        SettingsSwitch { objectName: "settingsAgentApiAllowRead"; theme: groups.theme; title: groups.t("Allow read (list, get, search)", "允许读取（列表、详情、搜索）"); on: groups.s.aiAgentApiAllowRead; onToggledTo: v => groups.dialog.set("aiAgentApiAllowRead", v) }
        SettingsSwitch { objectName: "settingsAgentApiAllowCreate"; theme: groups.theme; title: groups.t("Allow create (notes, tags, reminders)", "允许创建（笔记、标签、提醒）"); subtitle: groups.s.aiAgentApiAllowCreate ? groups.t("Recommended off unless trusted client", "建议关闭，除非客户端可信") : ""; subtitleColor: groups.theme.error; on: groups.s.aiAgentApiAllowCreate; onToggledTo: v => groups.dialog.set("aiAgentApiAllowCreate", v) }
        SettingsSwitch { objectName: "settingsAgentApiAllowModify"; theme: groups.theme; title: groups.t("Allow modify (update notes, tags)", "允许修改（更新笔记、标签）"); subtitle: groups.s.aiAgentApiAllowModify ? groups.t("Recommended off unless trusted client", "建议关闭，除非客户端可信") : ""; subtitleColor: groups.theme.error; on: groups.s.aiAgentApiAllowModify; onToggledTo: v => groups.dialog.set("aiAgentApiAllowModify", v) }
        SettingsSwitch { objectName: "settingsAgentApiAllowDelete"; theme: groups.theme; title: groups.t("Allow delete (notes, tags, reminders)", "允许删除（笔记、标签、提醒）"); subtitle: groups.t("Disabled by default for safety", "为安全起见默认关闭"); subtitleColor: groups.theme.error; on: groups.s.aiAgentApiAllowDelete; onToggledTo: v => groups.dialog.set("aiAgentApiAllowDelete", v) }
    }
    Group {
        visible: groups.s.aiAgentApiEnabled
        emoji: "🛡️"; heading: groups.t("Privacy & Audit", "隐私与审计"); description: groups.t("Audit, pause, or isolate access", "查看活动、暂停访问、隔离 vault")
        SettingsSwitch { theme: groups.theme; title: groups.t("Disable AI Access for this vault", "禁用此库的 AI 访问"); subtitle: groups.t("AI agents cannot list, search, or modify any notes in this vault.", "AI 客户端无法列出、搜索或修改本库内的任何笔记。") + "\n" + groups.api.vaultPathText; on: groups.api.vaultDisabled; onToggledTo: v => groups.api.setVaultDisabled(v) }
        Rectangle {
            visible: groups.s.aiAgentApiPaused
            width: parent.width; height: 34; radius: 8
            color: groups.theme.errorContainer
            Row { x: 8; anchors.verticalCenter: parent.verticalCenter; spacing: 6
                MaterialIcon { name: "pause"; size: 16; color: groups.theme.onErrorContainer }
                Text { text: groups.t("AI Access is paused — toggle off to resume.", "AI 访问已暂停 — 关闭暂停以恢复。"); color: groups.theme.onErrorContainer; font.pixelSize: 12 }
            }
        }
        SettingsSwitch { objectName: "settingsAgentApiPause"; theme: groups.theme; title: groups.t("Pause AI Access", "暂停 AI 访问"); subtitle: groups.t("Immediately reject all AI agent API calls until toggled off.", "立即拒绝所有 AI 客户端请求，直到再次关闭暂停。"); on: groups.s.aiAgentApiPaused; onToggledTo: v => groups.dialog.set("aiAgentApiPaused", v) }
        Column {
            id: activity
            property bool open: false
            property var rows: []
            width: parent.width
            AbstractButton {
                width: parent.width; height: 40
                onClicked: { activity.open = !activity.open; if (activity.open) activity.rows = groups.api.recentActivity() }
                contentItem: Column {
                    Text { text: groups.t("Recent AI Activity", "最近 AI 活动"); color: groups.theme.onSurface; font.pixelSize: 13 }
                    Text { text: groups.t("Last 50 API calls (in-memory).", "最近 50 次 API 调用（仅内存）。"); color: groups.theme.onSurfaceVariant; font.pixelSize: 11 }
                }
            }
            Text { visible: activity.open && activity.rows.length === 0; text: groups.t("No recent activity.", "暂无活动记录。"); color: groups.theme.onSurfaceVariant; font.pixelSize: 12 }
            ListView {
                visible: activity.open && activity.rows.length > 0
                width: parent.width
                height: Math.min(200, contentHeight)
                clip: true
                model: activity.rows
                delegate: Row {
                    required property var modelData
                    spacing: 8
                    Text { text: modelData.time; font.family: "monospace"; font.pixelSize: 11; color: groups.theme.onSurfaceVariant }
                    Text { text: modelData.method; font.bold: true; font.pixelSize: 11; color: groups.theme.onSurface }
                    Text { text: modelData.path; font.family: "monospace"; font.pixelSize: 11; color: groups.theme.onSurface; width: 220; elide: Text.ElideRight }
                    Text { text: String(modelData.status); font.pixelSize: 11; color: modelData.ok ? "#2E7D32" : groups.theme.error }
                }
            }
        }
    }
}
