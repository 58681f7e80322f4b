import QtQuick
import Tessik

// The topic board: topic dock, the current topic's header and AI overview,
// and its notes in one lane per role.
Flickable {
    id: board
    objectName: "topicBoard"
    property NotesApp app
    property HomeLayout layout
    readonly property TopicBoardModel model: layout ? layout.topicBoard : null
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    contentWidth: width
    contentHeight: body.implicitHeight + 40
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        objectName: "topicBoardEmpty"
        anchors.centerIn: parent
        visible: board.model && board.model.empty
        spacing: 8
        LayoutIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; name: "dashboard"; color: board.tint(board.app.colors.onSurface, 0.25) }
        Text {
            text: board.t("No notes yet, start writing~", "暂无笔记，去记几条吧~")
            font.family: board.app.fontFamily; font.pixelSize: 14
            color: board.tint(board.app.colors.onSurface, 0.6)
        }
    }

    Column {
        id: body
        x: 12; y: 8
        width: board.width - 24
        spacing: 10
        visible: board.model && !board.model.empty

        // No note has a tag: a plain list of titles.
        Repeater {
            model: board.model && board.model.untagged ? board.model.untaggedNotes : []
            delegate: Rectangle {
                required property var modelData
                width: body.width; height: 32; radius: 6
                color: plainHover.hovered ? board.tint(board.app.colors.primary, 0.06) : "transparent"
                Text { anchors.verticalCenter: parent.verticalCenter; x: 8; width: parent.width - 16; text: parent.modelData.title; elide: Text.ElideRight; font.family: board.app.fontFamily; font.pixelSize: 13; color: board.app.colors.onSurface }
                HoverHandler { id: plainHover }
                TapHandler { onTapped: board.model.openNote(parent.modelData.file) }
            }
        }

        Column {
            id: dock
            objectName: "topicDock"
            width: body.width
            spacing: 8
            visible: board.model && !board.model.untagged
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
                        TapHandler { onTapped: board.layout.newTopic(board) }
                        ToolTipText { shown: newHover.hovered; text: board.t("New Topic...", "新建主题…") }
                    }
                    Item {
                        objectName: "topicInsightButton"
                        width: 28; height: 28
                        LayoutIcon { anchors.centerIn: parent; width: 17; height: 17; name: board.model && board.model.insightOpen ? "insights" : "insights"; color: board.model && board.model.insightOpen ? board.app.colors.primary : board.tint(board.app.colors.onSurface, 0.5) }
                        HoverHandler { id: insightHover }
                        TapHandler { onTapped: board.model.toggleInsight() }
                        ToolTipText { shown: insightHover.hovered; text: board.t("AI Insights", "AI 洞察") }
                    }
                    Item {
                        objectName: "topicDiscoverButton"
                        width: 28; height: 28
                        MaterialIcon { anchors.centerIn: parent; name: "explore"; size: 17; color: board.tint(board.app.colors.onSurface, 0.5) }
                        HoverHandler { id: discoverHover }
                        TapHandler { onTapped: board.layout.discoverTopics(board) }
                        ToolTipText { shown: discoverHover.hovered; text: board.t("Discover Topics", "发现主题") }
                    }
                    Rectangle {
                        id: topNButton
                        objectName: "topicTopN"
                        width: topNText.implicitWidth + 16; height: 24; radius: 6
                        anchors.verticalCenter: parent.verticalCenter
                        color: board.tint(board.app.colors.onSurface, 0.06)
                        Text { id: topNText; anchors.centerIn: parent; text: board.model ? (board.model.topN === 0 ? board.t("All", "全部") : "Top " + board.model.topN) : ""; font.pixelSize: 11; color: board.app.colors.onSurface }
                        HoverHandler { id: topNHover }
                        ToolTipText { shown: topNHover.hovered; text: board.t("Show top N topics", "显示前 N 个主题") }
                        TapHandler {
                            onTapped: {
                                const entries = board.model.topNChoices.map(function(c) {
                                    return { value: c.value, label: c.value === 0 ? board.t("All", "全部") : "Top " + c.value, checked: c.current }
                                })
                                const m = FrostedMenus.showFrostedMenu(topNButton, entries, board.app.colors.onSurface, board.app.colors.surface, { width: 140 })
                                if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null) board.model.setTopN(value) })
                            }
                        }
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
                        model: board.model ? board.model.dock : []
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
                            onSelectionToggled: selected => board.model.chipToggled(modelData.tag, selected)
                        }
                    }
                }
            }
        }

        Row {
            objectName: "topicHero"
            visible: board.model && !board.model.untagged
            spacing: 8
            Rectangle { width: 4; height: 28; radius: 2; color: board.app.colors.primary }
            Text {
                objectName: "topicHeroTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: board.model ? board.model.topic : ""
                font.family: board.app.fontFamily; font.pixelSize: 20; font.weight: Font.Bold
                color: board.app.colors.onSurface
            }
            Repeater {
                model: board.model ? [
                    { shown: board.model.activeCount > 0, icon: "edit_note", text: "" + board.model.activeCount, tip: board.t("active this week", "本周活跃") },
                    { shown: board.model.newCount > 0, icon: "add_circle", text: "+" + board.model.newCount, tip: board.t("new this week", "本周新增") }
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
            visible: board.model && board.model.insightOpen && !board.model.untagged
            width: body.width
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
                    BusyIndicatorRing { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; visible: board.model && board.model.insightLoading }
                    Item {
                        objectName: "topicInsightRefresh"
                        anchors.right: parent.right
                        width: 24; height: 24
                        visible: board.model && !board.model.insightLoading
                        LayoutIcon { anchors.centerIn: parent; width: 15; height: 15; name: "refresh"; color: board.tint(board.app.colors.onSurface, 0.55) }
                        HoverHandler { id: refreshHover }
                        TapHandler { onTapped: board.model.generateInsight() }
                        ToolTipText { shown: refreshHover.hovered; text: board.t("Refresh", "刷新") }
                    }
                }
                Text {
                    objectName: "topicInsightText"
                    width: parent.width
                    wrapMode: Text.Wrap
                    readonly property bool prompt: board.model && board.model.insightText.length === 0 && board.model.aiConfigured && !board.model.insightLoading
                    text: !board.model ? "" : board.model.insightText.length > 0 ? board.model.insightText
                          : !board.model.aiConfigured ? board.t("AI not configured", "AI 未配置")
                          : board.model.insightLoading ? "" : board.t("Tap to generate AI summary...", "点击生成 AI 概述...")
                    font.family: board.app.fontFamily; font.pixelSize: 12; font.italic: prompt
                    color: board.tint(board.app.colors.onSurface, 0.75)
                    TapHandler { enabled: parent.prompt; onTapped: board.model.generateInsight() }
                }
            }
        }

        Repeater {
            model: board.model && !board.model.untagged ? board.model.lanes : []
            delegate: Rectangle {
                id: lane
                required property var modelData
                objectName: "topicLane_" + modelData.role
                width: body.width
                height: laneColumn.implicitHeight
                radius: 10
                clip: true
                color: board.app.colors.surface
                border.width: 1
                border.color: board.tint(board.app.colors.onSurface, 0.08)
                Column {
                    id: laneColumn
                    width: parent.width
                    Rectangle {
                        width: parent.width; height: 34
                        color: board.tint(lane.modelData.color, board.app.dark ? 0.25 : 0.1)
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 10
                            spacing: 6
                            LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: lane.modelData.icon; color: lane.modelData.color }
                            Text { anchors.verticalCenter: parent.verticalCenter; text: lane.modelData.label; font.family: board.app.fontFamily; font.pixelSize: 13; font.weight: Font.Bold; color: board.app.colors.onSurface }
                        }
                        Text { anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; text: lane.modelData.notes.length; font.pixelSize: 12; font.weight: Font.DemiBold; color: lane.modelData.color }
                    }
                    Repeater {
                        model: lane.modelData.notes
                        delegate: Item {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: "laneNote_" + lane.modelData.role + "_" + index
                            width: laneColumn.width
                            height: 46
                            Rectangle { visible: row.index > 0; x: 12; width: parent.width - 24; height: 1; color: board.tint(board.app.colors.onSurface, 0.06) }
                            Column {
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 56
                                Text { width: parent.width; text: row.modelData.title; elide: Text.ElideRight; font.family: board.app.fontFamily; font.pixelSize: 13; color: board.app.colors.onSurface }
                                Text { width: parent.width; text: row.modelData.date + (row.modelData.tags.length ? "  ·  " + row.modelData.tags.join(", ") : ""); elide: Text.ElideRight; font.pixelSize: 11; color: board.tint(board.app.colors.onSurface, 0.5) }
                            }
                            TapHandler { onTapped: board.model.openNote(row.modelData.file) }
                            Item {
                                id: classifyChip
                                objectName: "classifyChip_" + lane.modelData.role + "_" + row.index
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 28; height: 28
                                LayoutIcon { anchors.centerIn: parent; width: 16; height: 16; name: row.modelData.roleIcon; color: board.tint(row.modelData.roleColor, 0.6) }
                                HoverHandler { id: chipHover }
                                ToolTipText { shown: chipHover.hovered; text: board.t("Classify as...", "分类为...") }
                                TapHandler {
                                    onTapped: {
                                        const entries = board.model.classifyEntries.map(function(e) {
                                            return { value: e.role, label: e.label, icon: e.icon, color: e.color }
                                        })
                                        const m = FrostedMenus.showFrostedMenu(classifyChip, entries, board.app.colors.onSurface, board.app.colors.surface, { width: 180 })
                                        if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null) board.model.classify(row.modelData.file, value) })
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
