import QtQuick
import Tessik

// Counts of today's, this week's and pinned notes over the library list, the
// quick focus filter on them, the filters in force and the notes touched last.
FrostedPanel {
    id: stack
    objectName: "focusStack"
    property NotesApp app
    property HomeLayout layout
    readonly property FocusStackModel model: layout ? layout.welcomeView.focusStack : null
    readonly property string form: model ? model.form : "empty"
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    style: FrostStyles.menu
    radius: 12
    surface: app.colors.surface
    onSurface: app.colors.onSurface
    visible: form !== "empty"
    height: form === "empty" ? 0 : (form === "collapsed" ? 40 : expanded.implicitHeight + 20)
    Behavior on height { enabled: stack.form === "expanded"; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
    clip: true

    // ---- Collapsed: one bar of counts -------------------------------------------
    Item {
        id: bar
        objectName: "focusStackBar"
        visible: stack.form === "collapsed"
        anchors.fill: parent
        Row {
            anchors.centerIn: parent
            spacing: 6
            Repeater {
                model: stack.model ? [
                    { filter: "today", icon: "today", count: stack.model.todayCount },
                    { filter: "recent7", icon: "history", count: stack.model.recentCount },
                    { filter: "pinned", icon: "push_pin", count: stack.model.pinnedCount }
                ].filter(p => p.count > 0) : []
                delegate: Row {
                    required property var modelData
                    readonly property bool active: stack.model && stack.model.focusFilter === modelData.filter
                    objectName: "focusStat_" + modelData.filter
                    spacing: 3
                    LayoutIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15; height: 15
                        name: parent.modelData.icon
                        color: parent.active ? stack.app.colors.primary : stack.tint(stack.app.colors.onSurface, 0.55)
                    }
                    Text {
                        objectName: "focusStatCount_" + parent.modelData.filter
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.count
                        font.family: stack.app.fontFamily; font.pixelSize: 13
                        font.weight: parent.active ? Font.Bold : Font.Medium
                        color: parent.active ? stack.app.colors.primary : stack.tint(stack.app.colors.onSurface, 0.55)
                    }
                }
            }
        }
        LayoutIcon {
            anchors.right: parent.right; anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18
            name: "unfold_more"
            color: stack.tint(stack.app.colors.onSurface, 0.55)
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: stack.model.toggleCollapsed() }
    }

    // ---- Expanded ---------------------------------------------------------------
    Column {
        id: expanded
        visible: stack.form === "expanded"
        x: 10; y: 10
        width: stack.width - 20
        spacing: 8

        // Focus pills, with the quick-filter and fold buttons at the right end.
        Item {
            width: parent.width
            height: Math.max(pills.implicitHeight, 28)
            Flow {
                id: pills
                width: parent.width - 64
                spacing: 10
                Repeater {
                    model: stack.model ? [
                        { filter: "today", icon: "today", label: stack.t("Today", "今天"), count: stack.model.todayCount },
                        { filter: "recent7", icon: "history", label: stack.t("Last 7 days", "近 7 天"), count: stack.model.recentCount },
                        { filter: "pinned", icon: "push_pin", label: stack.t("Pinned", "置顶"), count: stack.model.pinnedCount }
                    ].filter(p => p.count > 0) : []
                    delegate: Rectangle {
                        id: pill
                        required property var modelData
                        readonly property bool active: stack.model && stack.model.focusFilter === modelData.filter
                        objectName: "focusPill_" + modelData.filter
                        width: Math.min(pills.width, pillRow.implicitWidth + 20)
                        height: 28
                        radius: 14
                        color: active ? stack.tint(stack.app.colors.primary, 0.12)
                                      : (pillHover.hovered ? stack.tint(stack.app.colors.onSurface, 0.06) : "transparent")
                        border.width: active ? 1 : 0
                        border.color: stack.tint(stack.app.colors.primary, 0.5)
                        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
                        Row {
                            id: pillRow
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5
                            LayoutIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 15; height: 15
                                name: pill.modelData.icon
                                color: pill.active ? stack.app.colors.primary : stack.tint(stack.app.colors.onSurface, 0.6)
                            }
                            Text {
                                objectName: "focusPillCount_" + pill.modelData.filter
                                anchors.verticalCenter: parent.verticalCenter
                                text: pill.modelData.count
                                font.family: stack.app.fontFamily; font.pixelSize: 12; font.weight: Font.Bold
                                color: pill.active ? stack.app.colors.primary : stack.tint(stack.app.colors.onSurface, 0.7)
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                leftPadding: 2
                                width: Math.min(implicitWidth, pills.width - 60)
                                elide: Text.ElideRight
                                text: pill.modelData.label
                                font.family: stack.app.fontFamily; font.pixelSize: 12
                                color: pill.active ? stack.app.colors.primary : stack.tint(stack.app.colors.onSurface, 0.7)
                            }
                        }
                        HoverHandler { id: pillHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: stack.model.tapFocus(pill.modelData.filter) }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.top: parent.top
                spacing: 4
                Item {
                    objectName: "focusQuickToggle"
                    width: 28; height: 28
                    LayoutIcon { anchors.centerIn: parent; width: 16; height: 16; name: "filter"
                                 color: stack.model && stack.model.quickFiltersExpanded ? stack.app.colors.primary : stack.tint(stack.app.colors.onSurface, 0.6) }
                    HoverHandler { id: quickHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: stack.model.toggleQuickFilters() }
                    ToolTipText { shown: quickHover.hovered
                                  text: stack.model && stack.model.quickFiltersExpanded ? stack.t("Collapse Filter", "收起筛选") : stack.t("Expand Filter", "展开筛选") }
                }
                Item {
                    objectName: "focusFold"
                    width: 28; height: 28
                    LayoutIcon { anchors.centerIn: parent; width: 18; height: 18; name: "unfold_less"; color: stack.tint(stack.app.colors.onSurface, 0.6) }
                    HoverHandler { id: foldHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: stack.model.toggleCollapsed() }
                    ToolTipText { shown: foldHover.hovered; text: stack.t("Collapse", "折叠") }
                }
            }
        }

        // The filters in force.
        Rectangle {
            objectName: "focusFilterBar"
            visible: stack.model && stack.model.activeFilterCount > 0
            width: parent.width
            height: 30
            radius: 8
            color: stack.tint(stack.app.colors.primary, 0.05)
            border.width: 1
            border.color: stack.tint(stack.app.colors.primary, 0.25)
            LayoutIcon { id: barIcon; x: 8; anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "filter"; color: stack.app.colors.primary }
            Text {
                objectName: "focusFilterText"
                anchors.left: barIcon.right; anchors.leftMargin: 6
                anchors.right: barButtons.left; anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: stack.t("Filtering · ", "筛选中 · ") + (stack.model ? stack.model.activeFilterCount : 0)
                font.family: stack.app.fontFamily; font.pixelSize: 12
                color: stack.app.colors.onSurface
            }
            Row {
                id: barButtons
                anchors.right: parent.right; anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                Item {
                    objectName: "focusClearFilters"
                    width: 26; height: 26
                    LayoutIcon { anchors.centerIn: parent; width: 14; height: 14; name: "close"; color: stack.tint(stack.app.colors.onSurface, 0.7) }
                    HoverHandler { id: clearHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: stack.model.clearFilters() }
                    ToolTipText { shown: clearHover.hovered; text: stack.t("Clear Filters", "清空筛选") }
                }
                Item {
                    objectName: "focusOpenFilters"
                    width: 26; height: 26
                    LayoutIcon { anchors.centerIn: parent; width: 14; height: 14; name: "chevron-right"; color: stack.tint(stack.app.colors.onSurface, 0.7) }
                    HoverHandler { id: openHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: stack.model.openFilters() }
                    ToolTipText { shown: openHover.hovered; text: stack.t("Expand Filters", "展开筛选") }
                }
            }
        }

        // Quick filter chips.
        Flow {
            visible: stack.model && stack.model.quickFiltersExpanded
            width: parent.width
            spacing: 10
            Repeater {
                model: [
                    { name: "today", label: stack.t("Today", "今天") },
                    { name: "month", label: stack.t("This Month", "本月") },
                    { name: "pinned", label: stack.t("Pinned", "置顶") },
                    { name: "more", label: stack.t("More...", "更多…") }
                ]
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    readonly property bool selected: modelData.name === "pinned" && stack.model && stack.model.focusFilter === "pinned"
                    objectName: "quickChip_" + modelData.name
                    width: chipText.implicitWidth + 20
                    height: 26
                    radius: 13
                    color: selected ? stack.tint(stack.app.colors.primary, 0.12) : stack.tint(stack.app.colors.onSurface, 0.05)
                    border.width: 1
                    border.color: selected ? stack.tint(stack.app.colors.primary, 0.5) : stack.tint(stack.app.colors.onSurface, 0.1)
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData.label
                        font.family: stack.app.fontFamily; font.pixelSize: 12
                        font.weight: chip.selected ? Font.DemiBold : Font.Normal
                        color: chip.selected ? stack.app.colors.primary : stack.tint(stack.app.colors.onSurface, 0.8)
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler {
                        onTapped: {
                            switch (chip.modelData.name) {
                            case "today": stack.model.quickToday(); break
                            case "month": stack.model.quickMonth(); break
                            case "pinned": stack.model.tapFocus("pinned"); break
                            default: stack.model.openFilters()
                            }
                        }
                    }
                }
            }
        }

        // The notes touched last.
        Flow {
            visible: stack.model && stack.model.recentNotes.length > 0
            width: parent.width
            spacing: 10
            Repeater {
                model: stack.model ? stack.model.recentNotes : []
                delegate: Rectangle {
                    id: note
                    required property var modelData
                    required property int index
                    objectName: "focusRecent_" + index
                    width: Math.min(stack.model.chipMaxWidth(expanded.width), noteRow.implicitWidth + 16)
                    height: 28
                    radius: 8
                    border.width: 1
                    border.color: stack.tint(stack.app.colors.onSurface, 0.12)
                    color: noteHover.hovered ? stack.tint(stack.app.colors.primary, 0.06) : "transparent"
                    Row {
                        id: noteRow
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 5
                        LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: note.modelData.icon; color: stack.tint(stack.app.colors.onSurface, 0.6) }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, stack.model.chipMaxWidth(expanded.width) - 35)
                            text: note.modelData.title
                            elide: Text.ElideRight
                            font.family: stack.app.fontFamily; font.pixelSize: 12
                            color: stack.app.colors.onSurface
                        }
                    }
                    HoverHandler { id: noteHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: stack.model.open(note.modelData.file) }
                }
            }
        }
    }
}
