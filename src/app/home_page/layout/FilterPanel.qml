import QtQuick
import Tessik

// The filter view under its header: a bounded, scrolling panel with the
// active-filter summary and the filter cards.
Item {
    id: panel
    objectName: "filterPanel"
    property NotesApp app
    property HomeLayout layout
    // The height the explorer column can give the panel.
    property real availableHeight: 600
    readonly property ExplorerState explorer: layout ? layout.explorer : null
    readonly property int activeCount: explorer ? explorer.activeFilterDimensionCount : 0
    readonly property bool compact: width < 320
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    readonly property real maxHeight: layout ? layout.frame.filterPanelMaxHeight(availableHeight) : 280
    implicitHeight: Math.min(content.implicitHeight, maxHeight)
    height: implicitHeight
    Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }

    DatePickerPopup {
        id: datePicker
        app: panel.app
        parent: panel.Window.window ? panel.Window.window.contentItem : panel
        anchors.centerIn: parent
        onPicked: (first, last) => panel.explorer.setPickedRange(first, last)
    }

    Flickable {
        id: scroller
        objectName: "filterPanelScroller"
        anchors.fill: parent
        contentHeight: content.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // The summary row comes and goes above the cards as the first filter
        // is set and the last cleared: what the user was looking at (the tag
        // chip just picked) stays in sight rather than being pushed under
        // the panel's bottom.
        property real summaryShift: 0
        onContentHeightChanged: {
            const delta = summaryShift
            summaryShift = 0
            if (delta === 0) return
            const before = Math.min(contentHeight - delta, panel.maxHeight)
            const after = Math.min(contentHeight, panel.maxHeight)
            contentY = delta > 0 ? Math.max(contentY, contentY + before + delta - after)
                                 : Math.max(0, Math.min(contentY, contentHeight - after))
        }
        Column {
            id: content
            width: scroller.width - 8
            spacing: 0
            Item {
                objectName: "filterSummary"
                visible: panel.activeCount > 0
                width: parent.width
                height: panel.activeCount > 0 ? 32 : 0
                property real laidHeight: 0
                Component.onCompleted: laidHeight = height
                onHeightChanged: {
                    scroller.summaryShift += height - laidHeight
                    laidHeight = height
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    LayoutIcon { width: 16; height: 16; name: "filter"; color: panel.app.colors.primary; anchors.verticalCenter: parent.verticalCenter }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        height: 20; radius: 10
                        width: countText.implicitWidth + 12
                        color: panel.tint(panel.app.colors.primary, 0.12)
                        Text {
                            id: countText
                            anchors.centerIn: parent
                            text: panel.activeCount + panel.t(" active", " 项生效")
                            font.family: panel.app.fontFamily
                            font.pixelSize: 11
                            color: panel.app.colors.primary
                        }
                    }
                }
                Text {
                    objectName: "clearFilters"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "✕ " + panel.t("Clear", "清除")
                    font.family: panel.app.fontFamily
                    font.pixelSize: 12
                    color: panel.app.colors.error
                    TapHandler { onTapped: panel.explorer.clearAllFilters() }
                }
            }
            Item { width: 1; height: 3 }
            Column {
                width: parent.width
                spacing: 6
                FilterCard {
                    objectName: "timeRangeCard"
                    app: panel.app
                    icon: "calendar_today"
                    title: panel.t("Time Range", "时间范围")
                    active: panel.explorer ? panel.explorer.hasDateRange : false
                    FilterChip {
                        app: panel.app
                        label: panel.t("All Dates", "全部日期")
                        active: panel.explorer ? !panel.explorer.hasDateRange : true
                        onTapped: panel.explorer.clearDateRange()
                    }
                    FilterChip {
                        objectName: "chipSelectDay"
                        app: panel.app
                        label: panel.t("Select day…", "某日…")
                        onTapped: datePicker.openOn(false, panel.explorer.nowLocal(), panel.explorer.nowLocal())
                    }
                    FilterChip {
                        objectName: "chipSelectRange"
                        app: panel.app
                        label: panel.t("Range…", "区间…")
                        onTapped: {
                            const start = panel.explorer.rangePickerStart()
                            datePicker.openOn(true, start[0], start[1])
                        }
                    }
                    FilterChip {
                        objectName: "chipThisMonth"
                        app: panel.app
                        label: panel.t("This Month", "本月")
                        onTapped: panel.explorer.setThisMonth()
                    }
                    FilterChip {
                        objectName: "chipRange"
                        visible: panel.explorer ? panel.explorer.hasDateRange : false
                        app: panel.app
                        label: panel.explorer ? panel.explorer.dateRangeText : ""
                        active: true
                        onTapped: panel.explorer.clearDateRange()
                    }
                }
                FilterCard {
                    objectName: "noteTypeCard"
                    app: panel.app
                    icon: "category"
                    title: panel.t("Note Type", "笔记类型")
                    active: panel.explorer ? panel.explorer.kindFilter.length > 0 : false
                    FilterChip {
                        app: panel.app
                        label: panel.t("All Types", "所有类型")
                        active: panel.explorer ? panel.explorer.kindFilter.length === 0 : true
                        onTapped: panel.explorer.kindFilter = ""
                    }
                    Repeater {
                        model: [
                            { kind: "note", en: "Note", zh: "笔记" },
                            { kind: "task", en: "Task", zh: "任务" },
                            { kind: "project", en: "Project", zh: "项目" },
                            { kind: "meeting", en: "Meeting", zh: "会议" },
                            { kind: "reference", en: "Reference", zh: "参考" },
                            { kind: "journal", en: "Journal", zh: "日记" }
                        ]
                        delegate: FilterChip {
                            required property var modelData
                            objectName: "chipKind_" + modelData.kind
                            app: panel.app
                            label: panel.t(modelData.en, modelData.zh)
                            active: panel.explorer ? panel.explorer.kindFilter === modelData.kind : false
                            onTapped: panel.explorer.kindFilter = active ? "" : modelData.kind
                        }
                    }
                }
                FilterCard {
                    objectName: "statusCard"
                    visible: panel.explorer ? panel.explorer.statusCardShown : false
                    app: panel.app
                    icon: "task_alt"
                    title: panel.t("Status", "状态")
                    active: panel.explorer ? (panel.explorer.taskStatusFilter.length > 0 || panel.explorer.taskPriorityFilter.length > 0) : false
                    FilterChip {
                        app: panel.app
                        label: panel.t("All", "全部")
                        active: panel.explorer ? panel.explorer.taskStatusFilter.length === 0 : true
                        onTapped: panel.explorer.taskStatusFilter = ""
                    }
                    Repeater {
                        model: [
                            { value: "pending", en: "Pending", zh: "待处理", accent: "" },
                            { value: "in_progress", en: "In progress", zh: "进行中", accent: "primary" },
                            { value: "completed", en: "Completed", zh: "已完成", accent: "tertiary" }
                        ]
                        delegate: FilterChip {
                            required property var modelData
                            app: panel.app
                            label: panel.t(modelData.en, modelData.zh)
                            accent: modelData.accent === "tertiary" ? panel.app.colors.tertiary : panel.app.colors.primary
                            active: panel.explorer ? panel.explorer.taskStatusFilter === modelData.value : false
                            onTapped: panel.explorer.taskStatusFilter = active ? "" : modelData.value
                        }
                    }
                    Text {
                        width: parent.width
                        text: panel.t("Priority", "优先级")
                        font.family: panel.app.fontFamily
                        font.pixelSize: 11
                        color: panel.tint(panel.app.colors.onSurface, 0.6)
                    }
                    FilterChip {
                        app: panel.app
                        label: panel.t("All", "全部")
                        active: panel.explorer ? panel.explorer.taskPriorityFilter.length === 0 : true
                        onTapped: panel.explorer.taskPriorityFilter = ""
                    }
                    Repeater {
                        model: [
                            { value: "low", en: "Low", zh: "低", accent: "" },
                            { value: "medium", en: "Medium", zh: "中", accent: "" },
                            { value: "high", en: "High", zh: "高", accent: "#FF9800" },
                            { value: "urgent", en: "Urgent", zh: "紧急", accent: "error" }
                        ]
                        delegate: FilterChip {
                            required property var modelData
                            app: panel.app
                            label: panel.t(modelData.en, modelData.zh)
                            accent: modelData.accent === "error" ? panel.app.colors.error
                                  : modelData.accent.length > 0 ? modelData.accent : panel.app.colors.primary
                            active: panel.explorer ? panel.explorer.taskPriorityFilter === modelData.value : false
                            onTapped: panel.explorer.taskPriorityFilter = active ? "" : modelData.value
                        }
                    }
                }
                FilterCard {
                    objectName: "advancedCard"
                    app: panel.app
                    icon: "tune"
                    title: panel.t("Advanced Options", "高级选项")
                    active: panel.explorer ? (panel.explorer.pinnedOnly || panel.explorer.showHidden || panel.explorer.lockedOnly) : false
                    Repeater {
                        model: [
                            { key: "pinnedOnly", en: "Pinned Only", zh: "仅置顶" },
                            { key: "showHidden", en: "Show Hidden", zh: "显示隐藏" },
                            { key: "lockedOnly", en: "Locked Notes", zh: "已锁定笔记" }
                        ]
                        delegate: FilterChip {
                            required property var modelData
                            objectName: "filterOption_" + modelData.key
                            app: panel.app
                            label: panel.t(modelData.en, modelData.zh)
                            active: panel.explorer ? panel.explorer[modelData.key] : false
                            onTapped: panel.explorer[modelData.key] = !active
                        }
                    }
                }
                FilterCard {
                    id: tagCard
                    objectName: "tagFilterCard"
                    readonly property var info: panel.layout ? panel.layout.tagViews.tagFilterCard : ({})
                    app: panel.app
                    icon: "label"
                    title: panel.t("Tags", "标签")
                    active: info.active === true
                    Text {
                        objectName: "tagFilterCardEmpty"
                        visible: !tagCard.info.chips || tagCard.info.chips.length === 0
                        text: panel.t("No tags selected", "未选择标签")
                        font.family: panel.app.fontFamily
                        font.pixelSize: 12
                        color: panel.tint(panel.app.colors.onSurface, 0.5)
                    }
                    Repeater {
                        model: tagCard.info.chips || []
                        delegate: QVTagChip {
                            required property var modelData
                            objectName: "tagCardChip_" + modelData.label
                            label: modelData.label
                            tagStyle: modelData.tagStyle
                            selected: modelData.selected
                            selectable: true
                            selectionEnabled: true
                            dark: panel.app.dark
                            onSelectionToggled: panel.layout.tagViews.toggleCardTag(modelData.label)
                        }
                    }
                    Rectangle {
                        objectName: "tagCardMore"
                        visible: tagCard.info.more > 0
                        height: 26
                        width: moreRow.implicitWidth + 16
                        radius: 13
                        color: moreHover.hovered ? panel.tint(panel.app.colors.primary, 0.1) : panel.tint(panel.app.colors.onSurface, 0.06)
                        Row {
                            id: moreRow
                            anchors.centerIn: parent
                            spacing: 4
                            LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "more_horiz"; color: panel.tint(panel.app.colors.onSurface, 0.6) }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "(" + tagCard.info.more + ")"
                                font.family: panel.app.fontFamily
                                font.pixelSize: 12
                                color: panel.tint(panel.app.colors.onSurface, 0.75)
                            }
                        }
                        HoverHandler { id: moreHover }
                        TapHandler { onTapped: panel.layout.tagViews.openAllTagsSheet(tagCard) }
                        ToolTipText { shown: moreHover.hovered; text: tagCard.info.moreTooltip || "" }
                    }
                }
            }
            Item { width: 1; height: 6 }
        }
    }
}
