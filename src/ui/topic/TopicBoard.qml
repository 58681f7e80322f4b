import QtQuick
import Tessik

// The topic board: topic dock, the current topic's header and AI overview,
// and its notes in one lane per role. The whole board scrolls as one list
// whose rows (the dock and header, a lane's header, a note) are made only
// while in sight; a lane's rows together draw its card.
ListView {
    id: board
    objectName: "topicBoard"
    property NotesApp app
    property HomeLayout layout
    readonly property TopicBoardModel source: layout ? layout.tagViews.topicBoard : null
    readonly property bool tagged: source !== null && !source.empty && !source.untagged
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    readonly property real bodyWidth: width - 24
    readonly property color cardEdge: tint(app.colors.onSurface, 0.08)
    readonly property color dividerInk: tint(app.colors.onSurface, 0.06)
    readonly property color detailInk: tint(app.colors.onSurface, 0.5)
    // A row's menus are handled here, not in the row: a refresh builds the
    // rows again while a menu is open, and a row gone can act on nothing.
    function openTopNMenu(anchor) {
        const entries = source.topNChoices.map(function(c) {
            return { value: c.value, label: c.value === 0 ? t("All", "全部") : "Top " + c.value, checked: c.current }
        })
        const m = FrostedMenus.showFrostedMenu(anchor, entries, app.colors.onSurface, app.colors.surface, { width: 140 })
        if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null && board.source) board.source.setTopN(value) })
    }
    function openClassifyMenu(anchor, file) {
        const entries = source.classifyEntries.map(function(e) {
            return { value: e.role, label: e.label, icon: e.icon, color: e.color }
        })
        const m = FrostedMenus.showFrostedMenu(anchor, entries, app.colors.onSurface, app.colors.surface, { width: 180 })
        if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null && board.source) board.source.classify(file, value) })
    }
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows past the view are made after the first frame, not before it.
    cacheBuffer: 0
    Connections {
        target: board.Window.window
        enabled: board.cacheBuffer === 0
        function onFrameSwapped() { Qt.callLater(() => { board.cacheBuffer = 320 }) }
    }
    topMargin: 8
    bottomMargin: 32
    model: source ? source.rows : null
    // With no tag anywhere the board is a plain list whose place is kept.
    ScrollKeeper { view: board; layout: board.layout; key: "topic_board_fallback"; keeping: board.source !== null && board.source.untagged }
    // A model reset puts a list back at its top; a rebuild of the same view
    // (a regroup, a classification) keeps the place it was scrolled to.
    property real heldY: 0
    property bool heldTagged: false
    Connections {
        target: board.model
        ignoreUnknownSignals: true
        function onModelAboutToBeReset() {
            board.heldY = board.contentY
            board.heldTagged = board.tagged
        }
        function onModelReset() {
            Qt.callLater(() => {
                // The plain list turned into lanes, or back: the new board starts at its top.
                if (board.tagged !== board.heldTagged) {
                    board.contentY = board.originY - board.topMargin
                    return
                }
                board.forceLayout()
                board.contentY = board.heldY
                board.returnToBounds()
            })
        }
    }

    Column {
        objectName: "topicBoardEmpty"
        parent: board
        anchors.centerIn: parent
        visible: board.source && board.source.empty
        spacing: 8
        LayoutIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; name: "dashboard"; color: board.tint(board.app.colors.onSurface, 0.25) }
        Text {
            text: board.t("No notes yet, start writing~", "暂无笔记，去记几条吧~")
            font.family: board.app.fontFamily; font.pixelSize: 14
            color: board.tint(board.app.colors.onSurface, 0.6)
        }
    }

    delegate: Item {
        id: row
        required property string kind
        required property int lane
        required property string role
        required property string label
        required property string icon
        required property color color
        required property int noteCount
        required property int noteIndex
        required property bool last
        required property string file
        required property string title
        required property string detail
        required property string roleIcon
        required property color roleColor
        // Plain rows stand 4 px apart, lanes after the first 10 px below the one before.
        readonly property real gap: kind === "plain" && noteIndex > 0 ? 4 : kind === "lane" && lane > 0 ? 10 : 0
        width: board.width
        height: kind === "top" ? (topPart.item ? topPart.item.height : 0) : gap + (kind === "plain" ? 32 : kind === "lane" ? 34 : 46)

        // The dock, the topic's header and its insight panel: the board's first row.
        Loader {
            id: topPart
            active: row.kind === "top"
            sourceComponent: Item {
                width: board.width
                // The lanes start 10 px below.
                height: top.implicitHeight + 10
                Column {
                    id: top
                    x: 12
                    width: board.bodyWidth
                    spacing: 10

                    Column {
                        id: dock
                        objectName: "topicDock"
                        width: top.width
                        spacing: 8
                        visible: board.source && !board.source.untagged
                        Item {
                            width: parent.width
                            height: 30
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "workspaces"; color: board.app.colors.primary }
                                Text { anchors.verticalCenter: parent.verticalCenter; text: board.t("Theme Overview", "主题全览"); font.family: board.app.fontFamily; font.pixelSize: 13; font.weight: Font.DemiBold; color: board.app.colors.onSurface }
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Item {
                                    objectName: "topicNewButton"
                                    width: 28; height: 28
                                    LayoutIcon { anchors.centerIn: parent; width: 17; height: 17; name: "add"; color: board.tint(board.app.colors.onSurface, 0.5) }
                                    HoverHandler { id: newHover }
                                    TapHandler { onTapped: board.layout.tagViews.newTopic(board) }
                                    ToolTipText { shown: newHover.hovered; text: board.t("New Topic...", "新建主题…") }
                                }
                                Item {
                                    objectName: "topicInsightButton"
                                    width: 28; height: 28
                                    LayoutIcon { anchors.centerIn: parent; width: 17; height: 17; name: board.source && board.source.insightOpen ? "insights" : "insights"; color: board.source && board.source.insightOpen ? board.app.colors.primary : board.tint(board.app.colors.onSurface, 0.5) }
                                    HoverHandler { id: insightHover }
                                    TapHandler { onTapped: board.source.toggleInsight() }
                                    ToolTipText { shown: insightHover.hovered; text: board.t("AI Insights", "AI 洞察") }
                                }
                                Item {
                                    objectName: "topicDiscoverButton"
                                    width: 28; height: 28
                                    MaterialIcon { anchors.centerIn: parent; name: "explore"; size: 17; color: board.tint(board.app.colors.onSurface, 0.5) }
                                    HoverHandler { id: discoverHover }
                                    TapHandler { onTapped: board.layout.tagViews.discoverTopics(board) }
                                    ToolTipText { shown: discoverHover.hovered; text: board.t("Discover Topics", "发现主题") }
                                }
                                Rectangle {
                                    id: topNButton
                                    objectName: "topicTopN"
                                    width: topNText.implicitWidth + 16; height: 24; radius: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: board.tint(board.app.colors.onSurface, 0.06)
                                    Text { id: topNText; anchors.centerIn: parent; text: board.source ? (board.source.topN === 0 ? board.t("All", "全部") : "Top " + board.source.topN) : ""; font.pixelSize: 11; color: board.app.colors.onSurface }
                                    HoverHandler { id: topNHover }
                                    ToolTipText { shown: topNHover.hovered; text: board.t("Show top N topics", "显示前 N 个主题") }
                                    TapHandler { onTapped: board.openTopNMenu(topNButton) }
                                }
                            }
                        }
                        // Rows of chips beyond 80 px are cut off; a narrow dock shows none.
                        Item {
                            width: parent.width
                            height: visible ? Math.min(chips.implicitHeight, 80) : 0
                            visible: width >= 200
                            clip: true
                            Flow {
                                id: chips
                                width: parent.width
                                spacing: 8
                                Repeater {
                                    model: board.source ? board.source.dock : []
                                    delegate: QVTagChip {
                                        required property var modelData
                                        objectName: "boardChip_" + modelData.tag
                                        label: modelData.tag
                                        colorHex: modelData.color
                                        filled: modelData.filled
                                        count: modelData.count
                                        dense: true
                                        selectable: true
                                        selectionEnabled: true
                                        selected: modelData.selected
                                        dark: board.app.dark
                                        onSelectionToggled: selected => board.source.chipToggled(modelData.tag, selected)
                                    }
                                }
                            }
                        }
                    }

                    Row {
                        objectName: "topicHero"
                        visible: board.source && !board.source.untagged
                        spacing: 8
                        Rectangle { width: 4; height: 28; radius: 2; color: board.app.colors.primary }
                        Text {
                            objectName: "topicHeroTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: board.source ? board.source.topic : ""
                            font.family: board.app.fontFamily; font.pixelSize: 20; font.weight: Font.Bold
                            color: board.app.colors.onSurface
                        }
                        Repeater {
                            model: board.source ? [
                                { shown: board.source.activeCount > 0, icon: "edit_note", text: "" + board.source.activeCount, tip: board.t("active this week", "本周活跃") },
                                { shown: board.source.newCount > 0, icon: "add_circle", text: "+" + board.source.newCount, tip: board.t("new this week", "本周新增") }
                            ] : []
                            delegate: Rectangle {
                                required property var modelData
                                visible: modelData.shown
                                anchors.verticalCenter: parent.verticalCenter
                                width: badgeRow.implicitWidth + 12; height: 22; radius: 11
                                color: board.tint(board.app.colors.primary, 0.1)
                                Row {
                                    id: badgeRow
                                    anchors.centerIn: parent
                                    spacing: 3
                                    LayoutIcon { width: 13; height: 13; anchors.verticalCenter: parent.verticalCenter; name: parent.parent.modelData.icon; color: board.app.colors.primary }
                                    Text { anchors.verticalCenter: parent.verticalCenter; text: parent.parent.modelData.text; font.pixelSize: 11; color: board.app.colors.primary }
                                }
                                HoverHandler { id: badgeHover }
                                ToolTipText { shown: badgeHover.hovered; text: parent.modelData.tip }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "topicInsightPanel"
                        visible: board.source && board.source.insightOpen && !board.source.untagged
                        width: top.width
                        height: visible ? insightColumn.implicitHeight + 16 : 0
                        radius: 10
                        color: board.tint(board.app.colors.primary, 0.05)
                        Column {
                            id: insightColumn
                            x: 10; y: 8
                            width: parent.width - 20
                            spacing: 6
                            Item {
                                width: parent.width; height: 24
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6
                                    LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 15; height: 15; name: "auto_awesome"; color: board.app.colors.primary }
                                    Text { anchors.verticalCenter: parent.verticalCenter; text: board.t("AI Insights", "AI 洞察"); font.family: board.app.fontFamily; font.pixelSize: 12; font.weight: Font.DemiBold; color: board.app.colors.onSurface }
                                }
                                BusyIndicatorRing { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; visible: board.source && board.source.insightLoading }
                                Item {
                                    objectName: "topicInsightRefresh"
                                    anchors.right: parent.right
                                    width: 24; height: 24
                                    visible: board.source && !board.source.insightLoading
                                    LayoutIcon { anchors.centerIn: parent; width: 15; height: 15; name: "refresh"; color: board.tint(board.app.colors.onSurface, 0.55) }
                                    HoverHandler { id: refreshHover }
                                    TapHandler { onTapped: board.source.generateInsight() }
                                    ToolTipText { shown: refreshHover.hovered; text: board.t("Refresh", "刷新") }
                                }
                            }
                            Text {
                                objectName: "topicInsightText"
                                width: parent.width
                                wrapMode: Text.Wrap
                                readonly property bool prompt: board.source && board.source.insightText.length === 0 && board.source.aiConfigured && !board.source.insightLoading
                                text: !board.source ? "" : board.source.insightText.length > 0 ? board.source.insightText
                                      : !board.source.aiConfigured ? board.t("AI not configured", "AI 未配置")
                                      : board.source.insightLoading ? "" : board.t("Tap to generate AI summary...", "点击生成 AI 概述...")
                                font.family: board.app.fontFamily; font.pixelSize: 12; font.italic: prompt
                                color: board.tint(board.app.colors.onSurface, 0.75)
                                TapHandler { enabled: parent.prompt; onTapped: board.source.generateInsight() }
                            }
                        }
                    }
                }
            }
        }

        // No note has a tag: a plain list of titles.
        Loader {
            active: row.kind === "plain"
            x: 12; y: row.gap
            sourceComponent: Rectangle {
                objectName: "topicBoardNote_" + row.noteIndex
                width: board.bodyWidth; height: 32; radius: 6
                color: plainHover.hovered ? board.tint(board.app.colors.primary, 0.06) : "transparent"
                Text { anchors.verticalCenter: parent.verticalCenter; x: 8; width: parent.width - 16; text: row.title; elide: Text.ElideRight; font.family: board.app.fontFamily; font.pixelSize: 13; color: board.app.colors.onSurface }
                HoverHandler { id: plainHover }
                TapHandler { onTapped: board.source.openNote(row.file) }
            }
        }
        // This row's slice of its lane's rounded card.
        Item {
            visible: row.kind === "lane" || row.kind === "note"
            x: 12; y: row.gap
            width: board.bodyWidth
            height: row.height - row.gap
            clip: true
            Rectangle {
                y: row.kind === "lane" ? 0 : -12
                width: parent.width
                height: parent.height - y + (row.last ? 0 : 12)
                radius: 10
                color: board.app.colors.surface
                border.width: 1
                border.color: board.cardEdge
            }
        }
        Loader {
            active: row.kind === "lane"
            x: 12; y: row.gap
            sourceComponent: Rectangle {
                objectName: "topicLane_" + row.role
                width: board.bodyWidth; height: 34
                color: board.tint(row.color, board.app.dark ? 0.25 : 0.1)
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 10
                    spacing: 6
                    LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: row.icon; color: row.color }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: row.label; font.family: board.app.fontFamily; font.pixelSize: 13; font.weight: Font.Bold; color: board.app.colors.onSurface }
                }
                Text { anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; text: row.noteCount; font.pixelSize: 12; font.weight: Font.DemiBold; color: row.color }
            }
        }
        Loader {
            active: row.kind === "note"
            x: 12
            sourceComponent: Item {
                objectName: "laneNote_" + row.role + "_" + row.noteIndex
                width: board.bodyWidth
                height: 46
                Rectangle { visible: row.noteIndex > 0; x: 12; width: parent.width - 24; height: 1; color: board.dividerInk }
                Column {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 56
                    Text { width: parent.width; text: row.title; elide: Text.ElideRight; font.family: board.app.fontFamily; font.pixelSize: 13; color: board.app.colors.onSurface }
                    Text { width: parent.width; text: row.detail; elide: Text.ElideRight; font.pixelSize: 11; color: board.detailInk }
                }
                TapHandler { onTapped: board.source.openNote(row.file) }
                Item {
                    id: classifyChip
                    objectName: "classifyChip_" + row.role + "_" + row.noteIndex
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28; height: 28
                    LayoutIcon { anchors.centerIn: parent; width: 16; height: 16; name: row.roleIcon; color: board.tint(row.roleColor, 0.6) }
                    HoverHandler { id: chipHover }
                    ToolTipText { shown: chipHover.hovered; text: board.t("Classify as...", "分类为...") }
                    TapHandler { onTapped: board.openClassifyMenu(classifyChip, row.file) }
                }
            }
        }
    }
}
