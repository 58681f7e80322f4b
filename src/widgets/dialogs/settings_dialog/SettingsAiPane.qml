import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The AI section: the assistant switch, the chat provider, failover, the
// embedding model, the usage panel, the AI features and the Agent API.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    readonly property var ai: dialog.ai
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12

    component Header: Text {
        color: pane.theme.primary; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: pane.theme.fontFamily
        topPadding: 6
    }
    component Divider: Rectangle { width: parent ? parent.width : 0; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
    component Result: Row {
        property string result: ""
        spacing: 6
        visible: result.length > 0
        MaterialIcon { visible: parent.result === "ok"; name: "check_circle"; size: 18; color: "#2E7D32"; anchors.verticalCenter: parent.verticalCenter }
        Text { visible: parent.result !== "ok"; text: parent.result; color: pane.theme.error; font.pixelSize: 12; elide: Text.ElideRight; width: 180; anchors.verticalCenter: parent.verticalCenter }
    }
    component Subgroup: Rectangle {
        property string emoji
        property string heading
        property string description
        default property alias rows: inner.data
        width: parent ? parent.width : 0
        height: inner.implicitHeight + 24
        radius: 12
        color: pane.theme.alpha(pane.theme.onSurface, 0.03)
        Column {
            id: inner
            x: 12; y: 12
            width: parent.width - 24
            spacing: 4
            Text { text: parent.parent.emoji + " " + parent.parent.heading; color: pane.theme.onSurface; font.pixelSize: 13; font.weight: Font.DemiBold; elide: Text.ElideRight; width: parent.width }
            Text { text: parent.parent.description; color: pane.theme.onSurfaceVariant; font.pixelSize: 11; maximumLineCount: 2; elide: Text.ElideRight; wrapMode: Text.Wrap; width: parent.width }
        }
    }

    SettingsCard {
        theme: pane.theme
        title: pane.t("AI Assistant", "AI 助手")
        SettingsSwitch {
            objectName: "settingsAiEnabled"
            theme: pane.theme
            title: pane.t("Enable AI Assistant", "启用 AI 助手")
            subtitle: pane.t("Enable AI features for tag suggestions and note summaries", "为标签建议和笔记摘要启用 AI 功能")
            on: pane.s.aiEnabled
            onToggledTo: v => pane.dialog.set("aiEnabled", v)
        }
        Column {
            visible: pane.s.aiEnabled
            width: parent.width
            spacing: 8
            SettingsSwitch {
                objectName: "settingsAiCapsule"
                theme: pane.theme
                title: pane.t("Show floating AI capsule", "显示悬浮 AI 胶囊")
                subtitle: pane.t("When off, use the edge handle to open AI assistant", "关闭后可通过编辑器右侧边缘按钮打开 AI 助手")
                on: pane.s.aiCapsuleEnabled
                onToggledTo: v => pane.dialog.set("aiCapsuleEnabled", v)
            }
            Divider {}
            Header { text: pane.t("Chat AI Provider", "聊天 AI") }
            SettingsChoice {
                objectName: "settingsAiPreset"
                theme: pane.theme
                title: pane.t("AI Provider", "AI 服务商")
                boxWidth: 230
                options: pane.ai.presets.map(p => ({ value: p.id, label: p.label }))
                value: pane.ai.preset
                onChosen: v => pane.ai.choosePreset(v)
            }
            Loader {
                width: parent.width
                // A new generation or preset makes a fresh field with the stored URL.
                property string identity: pane.ai.preset + ":" + pane.ai.urlGeneration
                onIdentityChanged: { active = false; active = true }
                sourceComponent: Row {
                    spacing: 6
                    UrlInputField {
                        objectName: "settingsAiBaseUrl"
                        theme: pane.theme
                        width: pane.width - 80 - (reset.visible ? reset.width + 6 : 0)
                        label: pane.t("Base URL", "服务地址")
                        hintText: pane.ai.baseUrlHint
                        initialValue: pane.s.aiBaseUrl
                        onUrlChanged: url => pane.ai.editBaseUrl(url)
                    }
                    Rectangle {
                        id: reset
                        visible: pane.ai.showResetUrl
                        width: 34; height: 34; radius: 17
                        color: "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "restore"; size: 18; color: pane.theme.onSurfaceVariant }
                        TapHandler { onTapped: pane.ai.resetBaseUrl() }
                        HoverHandler { id: resetHover }
                        ToolTipText { shown: resetHover.hovered; text: pane.t("Reset to default", "恢复默认") }
                    }
                }
            }
            DialogField {
                objectName: "settingsAiApiKey"
                visible: pane.ai.preset !== "ollama"
                theme: pane.theme
                width: parent.width
                label: pane.t("API Key", "API 密钥")
                hint: pane.ai.preset === "anthropic" ? "sk-ant-..." : "sk-..."
                masked: pane.ai.keyHidden
                maskToggle: true
                maskToggleTooltip: pane.ai.keyHidden ? pane.t("Show password", "显示密码") : pane.t("Hide password", "隐藏密码")
                onMaskToggled: pane.ai.toggleKeyHidden()
                text: pane.s.aiApiKey
                onEdited: pane.ai.editApiKey(text)
            }
            Row {
                spacing: 8
                DialogButton { objectName: "settingsAiDetect"; theme: pane.theme; kind: "outlined"; iconName: "settings_ethernet"; busy: pane.ai.testing; enabled: !pane.ai.testing; text: pane.t("Detect models", "检测可用模型"); onClicked: pane.ai.test() }
                Result { result: pane.ai.testResult; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                width: parent.width
                spacing: 6
                SettingsChoice {
                    objectName: "settingsAiModel"
                    width: parent.width - 40
                    theme: pane.theme
                    title: pane.t("Model", "模型")
                    boxWidth: 240
                    options: pane.ai.models.map(m => ({ value: m.id, label: m.label }))
                    value: pane.s.aiModel
                    onChosen: v => pane.ai.chooseModel(v)
                }
                Rectangle {
                    width: 34; height: 34; radius: 17; color: "transparent"
                    anchors.verticalCenter: parent.verticalCenter
                    BusyRing { anchors.centerIn: parent; visible: pane.ai.modelsLoading; color: pane.theme.primary }
                    MaterialIcon { anchors.centerIn: parent; visible: !pane.ai.modelsLoading; name: "refresh"; size: 18; color: pane.theme.onSurfaceVariant }
                    TapHandler { onTapped: pane.ai.loadModels() }
                    HoverHandler { id: loadHover }
                    ToolTipText { shown: loadHover.hovered; text: pane.t("Load models", "加载模型") }
                }
            }
            DialogField {
                objectName: "settingsAiManualModel"
                visible: pane.ai.models.length === 0
                theme: pane.theme
                width: parent.width
                label: pane.t("Model name (manual input)", "模型名称（手动输入）")
                hint: pane.ai.modelHint
                text: pane.s.aiModel
                onEdited: pane.ai.editModel(text)
            }
            Divider {}
            // Collapsed until asked for.
            Column {
                id: advanced
                property bool open: false
                width: parent.width
                spacing: 6
                AbstractButton {
                    objectName: "settingsAiAdvanced"
                    width: parent.width
                    height: 32
                    onClicked: advanced.open = !advanced.open
                    contentItem: Row {
                        spacing: 4
                        Header { text: pane.t("Advanced Options", "高级选项"); topPadding: 0; anchors.verticalCenter: parent.verticalCenter }
                        MaterialIcon { name: advanced.open ? "expand_less" : "expand_more"; size: 18; color: pane.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
                Text { visible: advanced.open; text: pane.t("Creativity", "创造性") + ": " + Number(pane.s.aiTemperature).toFixed(1); color: pane.theme.onSurface; font.pixelSize: 13 }
                Slider { objectName: "settingsAiCreativity"; visible: advanced.open; width: parent.width; from: 0; to: 2; stepSize: 0.1; snapMode: Slider.SnapAlways; value: pane.s.aiTemperature; onMoved: pane.ai.setTemperature(value) }
                SettingsNumber { objectName: "settingsAiMaxTokens"; visible: advanced.open; theme: pane.theme; label: pane.t("Max Tokens", "最大 Token 数"); initialText: String(pane.s.aiMaxTokens); onEdited: text => pane.ai.setMaxTokensText(text) }
            }

            // Failover.
            Rectangle {
                width: parent.width
                height: failover.implicitHeight + 20
                radius: 10
                color: pane.theme.alpha(pane.theme.primary, 0.04)
                Column {
                    id: failover
                    x: 10; y: 10
                    width: parent.width - 20
                    spacing: 6
                    Header { text: pane.t("Backup Provider (Failover)", "备选 Provider（故障转移）") }
                    SettingsSwitch {
                        objectName: "settingsAiFailover"
                        theme: pane.theme
                        title: pane.t("Enable failover", "启用故障转移")
                        subtitle: pane.t("When the primary provider fails, automatically retry once with the backup provider", "主 Provider 请求失败时，自动改用备选 Provider 重试一次")
                        on: pane.s.aiFailoverEnabled
                        onToggledTo: v => pane.ai.setFailover(v)
                    }
                    Column {
                        visible: pane.s.aiFailoverEnabled
                        width: parent.width
                        spacing: 6
                        SettingsChoice {
                            theme: pane.theme
                            title: pane.t("Backup provider", "备选 Provider")
                            boxWidth: 230
                            options: pane.ai.presets.map(p => ({ value: p.id, label: p.label }))
                            value: pane.ai.presets.some(p => p.id === pane.s.aiBackupProviderType) ? pane.s.aiBackupProviderType : "custom"
                            onChosen: v => pane.ai.chooseBackupPreset(v)
                        }
                        Loader {
                            width: parent.width
                            property string identity: pane.s.aiBackupProviderType + ":" + pane.ai.backupUrlGeneration
                            onIdentityChanged: { active = false; active = true }
                            sourceComponent: UrlInputField {
                                theme: pane.theme
                                width: failover.width
                                label: pane.t("Base URL", "服务地址")
                                hintText: pane.ai.backupUrlHint
                                initialValue: pane.s.aiBackupBaseUrl
                                onUrlChanged: url => pane.ai.editBackupBaseUrl(url)
                            }
                        }
                        DialogField {
                            visible: pane.s.aiBackupProviderType !== "ollama"
                            theme: pane.theme
                            width: parent.width
                            label: pane.t("API Key", "API 密钥")
                            hint: pane.s.aiBackupProviderType === "anthropic" ? "sk-ant-..." : "sk-..."
                            masked: pane.ai.backupKeyHidden
                            maskToggle: true
                            maskToggleTooltip: pane.ai.backupKeyHidden ? pane.t("Show password", "显示密码") : pane.t("Hide password", "隐藏密码")
                            onMaskToggled: pane.ai.toggleBackupKeyHidden()
                            text: pane.s.aiBackupApiKey
                            onEdited: pane.ai.editBackupApiKey(text)
                        }
                        Row {
                            spacing: 8
                            DialogButton { theme: pane.theme; kind: "outlined"; iconName: "network_check"; busy: pane.ai.backupTesting; enabled: !pane.ai.backupTesting; text: pane.t("Detect models", "检测可用模型"); onClicked: pane.ai.testBackup() }
                            Result { result: pane.ai.backupTestResult; anchors.verticalCenter: parent.verticalCenter }
                        }
                        SettingsChoice {
                            visible: pane.ai.backupModels.length > 0
                            theme: pane.theme
                            title: pane.t("Model", "模型")
                            boxWidth: 230
                            options: pane.ai.backupModels.map(m => ({ value: m.id, label: m.label }))
                            value: pane.s.aiBackupModel
                            onChosen: v => pane.ai.chooseBackupModel(v)
                        }
                        DialogField {
                            visible: pane.ai.backupModels.length === 0
                            theme: pane.theme
                            width: parent.width
                            label: pane.t("Model", "模型")
                            text: pane.s.aiBackupModel
                            onEdited: pane.ai.editBackupModel(text)
                        }
                        DialogButton { theme: pane.theme; iconName: "refresh"; busy: pane.ai.backupModelsLoading; text: pane.t("Load models", "加载模型"); onClicked: pane.ai.loadBackup() }
                        Text {
                            width: parent.width
                            text: pane.t("Pick a different service from your primary (e.g. local Ollama primary, cloud backup) so AI keeps working when the primary is down. Streaming replies won't switch once output has started.",
                                         "建议选与主 Provider 不同的服务（例如主用本地 Ollama、备选用云端），这样主服务不可用时仍能继续。流式回复一旦开始输出就不再切换。")
                            color: pane.theme.onSurfaceVariant; font.pixelSize: 11; wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Divider {}

            // Embedding.
            Header { text: pane.t("Embedding Model", "嵌入模型") }
            SettingsChoice {
                objectName: "settingsAiEmbeddingPreset"
                theme: pane.theme
                title: pane.t("Embedding Provider", "嵌入提供方")
                boxWidth: 230
                options: pane.ai.embeddingPresets.map(p => ({ value: p.id, label: p.label }))
                value: pane.ai.embeddingPreset
                onChosen: v => pane.ai.chooseEmbeddingPreset(v)
            }
            Loader {
                width: parent.width
                active: pane.ai.embeddingPreset !== "same"
                property string identity: pane.ai.embeddingPreset
                onIdentityChanged: { active = false; active = pane.ai.embeddingPreset !== "same" }
                sourceComponent: Column {
                    spacing: 6
                    UrlInputField {
                        theme: pane.theme
                        width: pane.width - 60
                        label: pane.t("Base URL", "服务地址")
                        prefixIcon: "link"
                        initialValue: pane.s.aiEmbeddingBaseUrl.length > 0 ? pane.s.aiEmbeddingBaseUrl : ""
                        onUrlChanged: url => pane.ai.editEmbeddingBaseUrl(url)
                    }
                    DialogField {
                        visible: pane.ai.embeddingPreset !== "ollama"
                        theme: pane.theme
                        width: pane.width - 60
                        label: pane.t("API Key", "API 密钥")
                        prefixIcon: "key"
                        masked: true
                        text: pane.s.aiEmbeddingApiKey
                        onEdited: pane.ai.editEmbeddingApiKey(text)
                    }
                    Row {
                        spacing: 8
                        DialogButton { theme: pane.theme; kind: "outlined"; iconName: "settings_ethernet"; busy: pane.ai.embeddingTesting; enabled: !pane.ai.embeddingTesting; text: pane.t("Detect models", "检测可用模型"); onClicked: pane.ai.testEmbedding() }
                        Result { result: pane.ai.embeddingTestResult; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
            Column {
                visible: pane.ai.embeddingUnsupported
                width: parent.width
                DialogField { theme: pane.theme; width: parent.width; label: pane.t("Embedding Model", "嵌入模型"); text: "—"; readOnlyField: true }
                Text { width: parent.width; text: pane.t("This provider does not support embedding. Use Ollama or an OpenAI-compatible provider.", "该提供方不支持嵌入功能。请使用 Ollama 或 OpenAI 兼容的提供方。"); color: pane.theme.onSurfaceVariant; font.pixelSize: 11; wrapMode: Text.Wrap; maximumLineCount: 2 }
            }
            Column {
                visible: !pane.ai.embeddingUnsupported
                width: parent.width
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 6
                    AbstractButton {
                        id: picker
                        objectName: "settingsAiEmbeddingPicker"
                        width: parent.width - 40
                        height: 44
                        onClicked: embMenu.visible ? embMenu.close() : embMenu.open()
                        background: Rectangle { radius: 8; color: pane.theme.alpha(pane.theme.onSurface, 0.05); border.width: 1; border.color: pane.theme.alpha(pane.theme.onSurface, 0.12) }
                        contentItem: Item {
                            Text { x: 10; anchors.verticalCenter: parent.verticalCenter; text: pane.ai.embeddingModelLabel.length > 0 ? pane.ai.embeddingModelLabel : pane.t("Embedding Model", "嵌入模型"); color: pane.ai.embeddingModelLabel.length > 0 ? pane.theme.onSurface : pane.theme.onSurfaceVariant; font.pixelSize: 13 }
                            MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; name: "arrow_drop_down"; size: 20; color: pane.theme.onSurfaceVariant }
                        }
                        Popup {
                            id: embMenu
                            y: picker.height
                            width: picker.width
                            height: Math.min(360, menuColumn.implicitHeight + 12)
                            padding: 6
                            background: Rectangle { radius: 8; color: pane.theme.surface; border.width: 1; border.color: pane.theme.alpha(pane.theme.onSurface, 0.12) }
                            contentItem: Flickable {
                                contentHeight: menuColumn.implicitHeight
                                clip: true
                                Column {
                                    id: menuColumn
                                    width: parent.width
                                    Repeater {
                                        model: pane.ai.embeddingMenu
                                        delegate: AbstractButton {
                                            required property var modelData
                                            objectName: "settingsAiEmbeddingModel_" + (modelData.id.length > 0 ? modelData.id : modelData.kind)
                                            width: menuColumn.width
                                            height: 32
                                            enabled: modelData.kind !== "header" && modelData.kind !== "otherHeader"
                                            onClicked: {
                                                if (modelData.kind === "toggle") pane.ai.toggleOtherModels()
                                                else { pane.ai.chooseEmbeddingModel(modelData.id); embMenu.close() }
                                            }
                                            contentItem: Text {
                                                leftPadding: 8
                                                text: modelData.label
                                                verticalAlignment: Text.AlignVCenter
                                                font.pixelSize: 13
                                                color: modelData.kind === "header" ? pane.theme.primary : (modelData.kind === "other" || modelData.kind === "otherHeader") ? "grey" : pane.theme.onSurface
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Rectangle {
                        width: 34; height: 34; radius: 17; color: "transparent"
                        anchors.verticalCenter: parent.verticalCenter
                        BusyRing { anchors.centerIn: parent; visible: pane.ai.embeddingPickerLoading; color: pane.theme.primary }
                        MaterialIcon { anchors.centerIn: parent; visible: !pane.ai.embeddingPickerLoading; name: "refresh"; size: 18; color: pane.theme.onSurfaceVariant }
                        TapHandler { onTapped: pane.ai.loadModelsForEmbedding() }
                    }
                }
                DialogField {
                    visible: pane.ai.embeddingListEmpty
                    theme: pane.theme
                    width: parent.width
                    label: pane.t("Model name (manual input)", "模型名称（手动输入）")
                    text: pane.s.aiEmbeddingModel
                    onEdited: pane.ai.editEmbeddingModel(text)
                    onAccepted: pane.ai.notifyEmbeddingModelChanged()
                    input.onActiveFocusChanged: if (!input.activeFocus) pane.ai.notifyEmbeddingModelChanged()
                }
            }
            Row {
                spacing: 6
                MaterialIcon { name: "privacy_tip"; size: 14; color: pane.theme.onSurfaceVariant }
                Text {
                    objectName: "settingsAiPrivacy"
                    width: pane.width - 60
                    text: pane.ai.preset === "ollama" ? pane.t("Ollama runs locally. All data stays on your device and is never sent to external servers.", "Ollama 在本地运行，所有数据留在你的设备上，不会发送到外部服务器。")
                                                       : pane.t("Note content will be sent to a remote AI service to generate suggestions. Make sure you trust the provider.", "笔记内容将发送到远程 AI 服务以生成建议。请确保你信任该服务商。")
                    color: pane.theme.onSurfaceVariant; font.pixelSize: 11; wrapMode: Text.Wrap
                }
            }

            // Usage.
            Rectangle {
                width: parent.width
                height: usageColumn.implicitHeight + 20
                radius: 10
                color: pane.theme.alpha(pane.theme.primary, 0.04)
                Column {
                    id: usageColumn
                    property bool open: false
                    x: 10; y: 10
                    width: parent.width - 20
                    spacing: 4
                    AbstractButton {
                        width: parent.width
                        height: 30
                        onClicked: usageColumn.open = !usageColumn.open
                        contentItem: Text { text: pane.t("AI Usage", "AI 用量"); color: pane.theme.onSurface; font.pixelSize: 13; font.weight: Font.DemiBold; verticalAlignment: Text.AlignVCenter }
                    }
                    Column {
                        visible: usageColumn.open
                        width: parent.width
                        spacing: 4
                        Row {
                            spacing: 6
                            Text { text: pane.t("AI usage this session (chat · writing · extraction · tools)", "本次会话的 AI 用量（聊天 · 写作 · 提取 · 工具）"); color: pane.theme.onSurfaceVariant; font.pixelSize: 12 }
                            MaterialIcon {
                                name: "refresh"; size: 16; color: pane.theme.onSurfaceVariant
                                TapHandler { onTapped: pane.ai.refreshUsage() }
                                HoverHandler { id: usageRefreshHover }
                                ToolTipText { shown: usageRefreshHover.hovered; text: pane.t("Refresh", "刷新") }
                            }
                        }
                        Text { visible: pane.ai.usage.requests === 0; text: pane.t("No AI usage yet this session", "本次会话还没有 AI 用量"); color: pane.theme.onSurfaceVariant; font.pixelSize: 12 }
                        TextEdit { objectName: "settingsAiUsageSummary"; visible: pane.ai.usage.requests > 0; readOnly: true; selectByMouse: true; text: pane.ai.usage.summary || ""; font.bold: true; color: pane.theme.onSurface; font.pixelSize: 12 }
                        Row {
                            visible: pane.ai.usage.requests > 0
                            spacing: 16
                            Repeater {
                                model: [{ colour: pane.theme.primary, label: pane.t("Succeeded", "成功"), n: pane.ai.usage.successes || 0 },
                                        { colour: pane.theme.error, label: pane.t("Failed", "失败"), n: pane.ai.usage.failures || 0 }]
                                delegate: Row {
                                    required property var modelData
                                    spacing: 6
                                    Rectangle { width: 8; height: 8; radius: 4; color: modelData.colour; anchors.verticalCenter: parent.verticalCenter }
                                    TextEdit { readOnly: true; selectByMouse: true; text: modelData.label + " " + modelData.n; color: pane.theme.onSurface; font.pixelSize: 12 }
                                }
                            }
                        }
                        TextEdit {
                            visible: pane.ai.usage.inputTokens !== undefined
                            readOnly: true; selectByMouse: true; textFormat: TextEdit.RichText
                            text: "<b>" + (pane.ai.usage.inputTokens || 0) + "</b> " + pane.t("input tokens", "输入词元") + "  ·  <b>" + (pane.ai.usage.outputTokens || 0) + "</b> " + pane.t("output tokens", "输出词元")
                            color: pane.theme.onSurface; font.pixelSize: 12
                        }
                        Repeater {
                            model: pane.ai.usage.labels || []
                            delegate: Item {
                                required property var modelData
                                width: usageColumn.width
                                height: 20
                                TextEdit { readOnly: true; selectByMouse: true; width: parent.width - valueText.width - 8; text: modelData.label; color: pane.theme.onSurfaceVariant; font.pixelSize: 12; clip: true }
                                TextEdit { id: valueText; anchors.right: parent.right; readOnly: true; selectByMouse: true; text: modelData.value; font.bold: true; color: pane.theme.onSurface; font.pixelSize: 12 }
                            }
                        }
                    }
                }
            }
            Divider {}

            // Features.
            Header { text: pane.t("AI Features", "AI 功能") }
            Subgroup {
                emoji: "📝"; heading: pane.t("In-Editor", "编辑时"); description: pane.t("AI helps automatically while you write", "AI 在你写笔记时自动帮你")
                SettingsSwitch { objectName: "settingsAiGhostText"; theme: pane.theme; title: pane.t("Writing Suggestions", "写作建议"); subtitle: pane.t("Show AI writing suggestions at cursor position after a pause. Press Tab to accept.", "输入暂停后在光标位置显示 AI 写作建议，按 Tab 接受。"); on: pane.s.aiGhostTextEnabled; onToggledTo: v => pane.dialog.set("aiGhostTextEnabled", v) }
                SettingsSwitch { objectName: "settingsAiTagAssistant"; theme: pane.theme; title: pane.t("Suggest tags for new notes", "新建笔记时推荐标签"); subtitle: pane.t("Automatically suggest relevant tags when editing new notes", "编辑新笔记时自动推荐相关标签"); on: pane.s.tagAssistantEnabled; onToggledTo: v => pane.dialog.set("tagAssistantEnabled", v) }
                SettingsSwitch { objectName: "settingsAiRagWriting"; theme: pane.theme; title: pane.t("Knowledge-Enhanced Writing", "知识库增强写作"); subtitle: pane.t("Use your note library as context when AI writes (requires embeddings).", "AI 写作时自动检索你的笔记库作为上下文（需要向量索引）。"); on: pane.s.aiRagWritingEnabled; onToggledTo: v => pane.dialog.set("aiRagWritingEnabled", v) }
                SettingsSwitch { theme: pane.theme; title: pane.t("Enable Vision (Image Reading)", "启用视觉识别（图片读取）"); subtitle: pane.t("Send note images to AI (requires a vision-capable model: deepseek-vl, qwen-vl, etc.)", "将笔记图片发送给 AI（需模型支持视觉，如 deepseek-vl、qwen-vl）"); on: pane.s.aiVisionEnabled; onToggledTo: v => pane.dialog.set("aiVisionEnabled", v) }
            }
            Subgroup {
                emoji: "💬"; heading: pane.t("Chat", "对话"); description: pane.t("Settings for the AI Chat panel", "AI Chat 面板里可调")
                SettingsSwitch { objectName: "settingsAiToolCalling"; theme: pane.theme; title: pane.t("AI Tool Calling", "AI 工具调用"); subtitle: pane.t("Allow AI to execute app actions (search, create notes, export, etc.)", "允许 AI 执行应用操作（搜索、创建笔记、导出等）"); on: pane.s.aiToolCallingEnabled; onToggledTo: v => pane.dialog.set("aiToolCallingEnabled", v) }
                SettingsChoice { objectName: "settingsAiMaxToolRounds"; visible: pane.s.aiToolCallingEnabled; theme: pane.theme; title: pane.t("Max Tool Rounds", "最大工具调用轮次"); subtitle: pane.t("Maximum tool call rounds per AI conversation turn", "AI 单次对话中可执行的最大工具调用轮次"); boxWidth: 90; options: [5, 10, 15, 25].map(n => ({ value: n, label: String(n) })); value: pane.s.aiMaxToolRounds; onChosen: v => pane.dialog.choose("aiMaxToolRounds", v) }
                SettingsChoice { theme: pane.theme; title: pane.t("Note Context Limit", "笔记上下文长度"); subtitle: pane.t("Max characters of note content sent to AI as context", "发送给 AI 的笔记内容最大字符数"); boxWidth: 90; options: [2000, 4000, 8000, 16000, 32000, 64000].map(n => ({ value: n, label: (n / 1000) + "K" })); value: pane.s.aiContextCharLimit; onChosen: v => pane.dialog.choose("aiContextCharLimit", v) }
            }
            Divider {}

            // Agent API.
            Header { text: "Agent API" }
            SettingsAgentApiGroups { width: parent.width; dialog: pane.dialog }
        }
    }
}
