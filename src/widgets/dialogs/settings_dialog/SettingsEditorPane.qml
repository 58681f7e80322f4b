import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The editor's preferences; developer mode adds multi-tab, the editor choice
// with its Markdown export policy and the layout mode.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var s: dialog.s
    readonly property bool dev: s.devModeEnabled
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12
    SettingsCard {
        theme: pane.theme
        title: pane.t("Editor", "编辑器")
        SettingsSwitch {
            objectName: "settingsDailyGreeting"
            theme: pane.theme
            title: pane.t("Daily greeting", "每日问候")
            subtitle: pane.t("Show the welcome panel when you open the app each day", "每天首次打开时显示欢迎面板")
            on: pane.s.enableWelcomePanel
            onToggledTo: v => pane.dialog.set("enableWelcomePanel", v)
        }
        SettingsSwitch {
            objectName: "settingsPageInk"
            theme: pane.theme
            title: pane.t("Page handwriting", "页面手写")
            subtitle: pane.t("Show a Handwrite toggle in the editor toolbar so you can write or draw anywhere over the page, right alongside your typed text.", "在编辑器工具条显示手写开关，可在页面任意位置手写，与打字内容共存。")
            on: pane.s.pageInkEnabled
            onToggledTo: v => pane.dialog.set("pageInkEnabled", v)
        }
        SettingsSwitch {
            objectName: "settingsStylusAutoEnter"
            visible: pane.s.pageInkEnabled
            theme: pane.theme
            title: pane.t("Stylus auto-starts handwriting", "触控笔自动进入手写")
            subtitle: pane.t("When on, a stylus such as Apple Pencil starts handwriting as soon as it nears or touches the page. When off, the stylus behaves like a finger for selecting, tapping and scrolling — start handwriting with the pen button in the toolbar.", "开启后，Apple Pencil 等触控笔靠近或触碰页面时自动进入手写。关闭时触控笔与手指一样可正常选字、点按、滚动，手写请用工具条上的铅笔按钮手动开启。")
            on: pane.s.pageInkStylusAutoEnter
            onToggledTo: v => pane.dialog.set("pageInkStylusAutoEnter", v)
        }
        SettingsSwitch {
            objectName: "settingsFooterStats"
            theme: pane.theme
            title: pane.t("Show editor footer status bar", "编辑器底部状态条")
            subtitle: pane.t("Display word count and scroll position at the bottom of the editor", "在编辑器底部显示字数和滚动位置")
            on: pane.s.editorShowFooterStats
            onToggledTo: v => pane.dialog.set("editorShowFooterStats", v)
        }
        SettingsSwitch {
            objectName: "settingsMultiTab"
            visible: !pane.dialog.isNarrowLayout && pane.dev
            theme: pane.theme
            title: pane.t("Multi-tab mode", "多标签页模式")
            subtitle: pane.t("Allow multiple notes to be open at the same time", "允许同时打开多个笔记")
            on: pane.s.enableMultiTab
            onToggledTo: v => pane.dialog.set("enableMultiTab", v)
        }
        SettingsSwitch {
            objectName: "settingsPreviewVisible"
            visible: pane.dev
            theme: pane.theme
            title: pane.t("Show preview panel by default", "默认显示预览面板")
            on: pane.s.previewVisible
            onToggledTo: v => pane.dialog.set("previewVisible", v)
        }
        Column {
            visible: pane.dev
            width: parent.width
            spacing: 4
            Text { text: pane.t("Editor selection", "编辑器选择"); color: pane.theme.primary; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: pane.theme.fontFamily }
            SettingsRadio {
                objectName: "settingsEditorMarkdown"
                theme: pane.theme
                title: pane.t("Markdown (with preview)", "Markdown（带预览）")
                subtitle: pane.t("Source editing with preview.", "源码编辑；查看预览效果。")
                selected: pane.s.previewMode === "markdown"
                onPicked: pane.dialog.choose("previewMode", "markdown", true)
            }
            Text { text: pane.t("WYS: Markdown export policy", "WYS：Markdown 导出策略"); color: pane.theme.primary; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: pane.theme.fontFamily }
            SettingsChoice {
                theme: pane.theme
                title: pane.t("Export timing", "导出时机")
                boxWidth: 240
                options: [{ value: "onIdle", label: pane.t("Export on idle (Recommended)", "空闲时导出（推荐）") },
                          { value: "debounce2s", label: pane.t("Debounce 2s", "防抖 2 秒") },
                          { value: "debounce5s", label: pane.t("Debounce 5s", "防抖 5 秒") },
                          { value: "onLeaveOnly", label: pane.t("Export only on leave/switch/exit (minimal writes)", "仅离开/切换/退出时导出（写盘最少）") }]
                value: pane.s.markdownExportPolicy
                onChosen: v => pane.dialog.choose("markdownExportPolicy", v, true)
            }
            Row {
                width: parent.width
                Slider {
                    width: parent.width - idle.width
                    from: 400; to: 6000; stepSize: 400; snapMode: Slider.SnapAlways
                    value: Math.max(400, Math.min(6000, pane.s.markdownExportIdleMs))
                    onMoved: pane.dialog.set("markdownExportIdleMs", Math.round(value))
                }
                Text { id: idle; text: pane.s.markdownExportIdleMs + "ms"; color: pane.theme.onSurface; anchors.verticalCenter: parent.verticalCenter; font.family: pane.theme.fontFamily }
            }
            Text {
                width: parent.width
                text: pane.s.markdownExportPolicy === "onLeaveOnly"
                      ? pane.t("Note: Minimal writes but may lose last changes on crash.", "提示：该模式写盘最少，但异常退出可能丢失最后一段未导出的修改。")
                      : pane.t("Note: Idle export reduces lag on large files while maintaining safety.", "提示：空闲导出能显著减少大文件卡顿，同时保持较高的数据安全性。")
                color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap
            }
            SettingsRadio {
                objectName: "settingsEditorRich"
                theme: pane.theme
                title: pane.t("Rich Text Editor", "富文本编辑器")
                subtitle: pane.t("WYSIWYG; still saves as Markdown.", "所见即所得；仍保存为 Markdown。")
                selected: pane.s.previewMode === "wysiwyg"
                onPicked: pane.dialog.choose("previewMode", "wysiwyg", true)
            }
            Text { text: pane.t("Editor Layout Mode", "编辑器布局模式"); color: pane.theme.primary; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: pane.theme.fontFamily }
            SettingsRadio {
                objectName: "settingsEditorClassic"
                theme: pane.theme
                title: pane.t("Classic Mode", "经典模式")
                subtitle: pane.t("Traditional toolbar-style header above editor", "传统工具栏风格的页眉，位于编辑器上方")
                selected: pane.s.editorLayoutMode === "classic"
                onPicked: pane.dialog.choose("editorLayoutMode", "classic", true)
            }
            SettingsRadio {
                theme: pane.theme
                title: pane.t("Modern Mode (Beta)", "现代模式 (Beta)")
                subtitle: pane.t("Immersive document-style header embedded in editor", "沉浸式文档风格页眉，嵌入编辑器内")
                selected: pane.s.editorLayoutMode === "modern"
                onPicked: pane.dialog.choose("editorLayoutMode", "modern", true)
            }
        }
        SettingsSwitch {
            objectName: "settingsMiniToolbar"
            theme: pane.theme
            title: pane.t("Show Mini Toolbar", "显示迷你工具栏")
            subtitle: pane.t("Show the formatting toolbar below the header", "在页眉下方显示格式化工具栏")
            on: pane.s.showMiniToolbar
            onToggledTo: v => pane.dialog.set("showMiniToolbar", v)
        }
        SettingsChoice {
            theme: pane.theme
            title: pane.t("Ordered List Numbering Style", "有序列表编号风格")
            boxWidth: 230
            options: {
                const out = [{ value: "simple", label: pane.t("Simple: 1. → 1) → (1)", "简单递进：1. → 1) → (1)") },
                             { value: "academic", label: pane.t("Academic: 1. → a) → i.", "学术风格：1. → a) → i.") }]
                if (pane.dialog.chinese) out.push({ value: "chinese", label: "中式法规：一、→（一）→ 1." })
                out.push({ value: "numeric", label: pane.t("Numeric: 1. → 1. → 1.", "纯数字：1. → 1. → 1.") })
                out.push({ value: "outline", label: pane.t("Outline: 1. → 1.1 → 1.1.1", "层级大纲：1. → 1.1 → 1.1.1") })
                return out
            }
            value: pane.s.orderedListStyle
            onChosen: v => pane.dialog.choose("orderedListStyle", v)
        }
        SettingsChoice {
            theme: pane.theme
            title: pane.t("List Numbering Break Rule", "列表编号中断规则")
            boxWidth: 230
            options: [{ value: "headingOnly", label: pane.t("Heading only (Recommended)", "仅标题中断（推荐）") },
                      { value: "blockLevelOnly", label: pane.t("Block-level elements", "块级元素中断") },
                      { value: "anyNonList", label: pane.t("Any non-list content", "任何非列表内容中断") }]
            value: pane.s.listBreakBehavior
            onChosen: v => pane.dialog.choose("listBreakBehavior", v)
        }
        // The whiteboard's own options, framed apart from the text editor's.
        Rectangle {
            objectName: "settingsWhiteboardBlock"
            width: parent.width
            implicitHeight: whiteboardRows.implicitHeight + 24
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: pane.theme.alpha(pane.theme.onSurface, 0.12)
            Column {
                id: whiteboardRows
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6
                Text {
                    text: pane.t("Whiteboard", "白板")
                    color: pane.theme.onSurface
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    font.family: pane.theme.fontFamily
                }
                SettingsSwitch {
                    objectName: "settingsCanvasSmartGuides"
                    theme: pane.theme
                    title: pane.t("Smart alignment guides", "智能对齐线")
                    subtitle: pane.t("Show alignment guides while dragging nodes on the whiteboard, and snap to nearby nodes when you release.", "在白板上拖拽节点时显示对齐参考线，松手时轻轻吸附到邻近节点。")
                    on: pane.s.canvasSmartGuides
                    onToggledTo: v => pane.dialog.set("canvasSmartGuides", v)
                }
            }
        }
    }
}
