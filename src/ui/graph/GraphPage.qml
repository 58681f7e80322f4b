import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The graph page over the whole window: the header with the mode switch,
// the view controls and the toolbar; the search bar; the tag filter panel,
// the note graph or the tag map, and the overlay cards. GraphPage holds the
// state; this file lays it out.
Rectangle {
    id: view
    objectName: "graphPage"
    required property GraphPage dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool notes: dialog.graphType === "notes"
    // The page's own rule: a window of exactly 600 is narrow.
    readonly property bool wide: view.width > 600
    property bool showSettings: false
    function t(en, zh) { return dialog.chinese ? zh : en }
    function alpha(c, a) { return theme.alpha(c, a) }
    function toggleTagSearch() {
        tagSearch.visible = !tagSearch.visible
        if (tagSearch.visible) tagSearchField.forceActiveFocus()
    }
    // The narrow layout's one menu instead of the toolbar.
    function openOverflow(anchor) {
        const rows = view.dialog.overflowEntries().map(function(r) {
            if (r.divider) return FrostedMenus.divider()
            if (r.header !== undefined) return FrostedMenus.header(r.header)
            return { value: r.value, label: r.label, icon: r.icon, checked: r.checked, enabled: r.enabled,
                     iconColor: r.value === "search" && r.checked ? view.theme.primary : undefined }
        })
        const m = FrostedMenus.showFrostedMenu(anchor, rows, view.theme.onSurface, view.theme.surface, { width: 260 })
        if (!m) return
        m.finished.connect(function(value) {
            if (value === undefined || value === null) return
            if (value === "search" && !view.notes) view.toggleTagSearch()
            else if (value === "open_display_settings") view.openDisplaySheet()
            else view.dialog.chooseOverflow(value)
        })
    }
    function openDisplaySheet() {
        FrostedSheets.showFrostedBottomSheet(displaySheet, view, view.theme.onSurface, view.theme.surface, { showHandle: true })
    }
    Component {
        id: displaySheet
        Column {
            objectName: "graphDisplaySheet"
            property var sheet
            property var scrollController
            width: view.width
            padding: 16
            topPadding: 4
            spacing: 8
            Text { text: view.t("Display Settings", "显示设置"); font.pixelSize: 16; font.weight: Font.DemiBold; color: view.theme.onSurface }
            SettingRows { width: parent.width - 32 }
        }
    }
    // The display settings' rows, in the wide panel and the narrow sheet.
    component SettingRows: Column {
        id: rows
        spacing: 8
        Repeater {
            model: view.dialog.settingRows
            Column {
                required property var modelData
                width: rows.width
                spacing: 4
                Text { text: modelData.title; font.pixelSize: 12; color: modelData.info ? view.theme.outline : view.theme.onSurface }
                Text { visible: modelData.info; text: modelData.subtitle || ""; font.pixelSize: 11; color: view.theme.outline; width: parent.width; wrapMode: Text.Wrap }
                Flow {
                    width: parent.width; spacing: 4
                    Repeater {
                        model: modelData.choices
                        HeaderButton {
                            required property var modelData
                            objectName: "graphSetting_" + modelData.value
                            label: modelData.label
                            selected: modelData.selected
                            onTapped: view.dialog.applySetting(modelData.value)
                        }
                    }
                }
            }
        }
    }
    anchors.fill: parent
    color: theme.surface
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F && (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
            event.accepted = view.dialog.findKey()
            if (!event.accepted && !view.notes) { tagSearch.visible = !tagSearch.visible; if (tagSearch.visible) tagSearchField.forceActiveFocus() }
            event.accepted = true
        }
    }
    Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_F && (event.modifiers & Qt.ControlModifier) }
    Connections {
        target: view.dialog
        function onFocusSearch() { Qt.callLater(() => searchField.forceActiveFocus()) }
    }
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => { wheel.accepted = true } }

    component HeaderButton: Rectangle {
        id: hb
        property string icon
        property string label
        property string tip
        property bool selected: false
        signal tapped()
        height: 30
        width: row.implicitWidth + 16
        radius: 6
        color: selected ? view.theme.primary : hbHover.hovered ? view.alpha(view.theme.onSurface, 0.08) : "transparent"
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon { visible: hb.icon !== ""; name: hb.icon; size: 16; color: hb.selected ? view.theme.onPrimary : view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            Text {
                visible: hb.label !== ""
                text: hb.label
                font.pixelSize: 12
                font.weight: hb.selected ? Font.DemiBold : Font.Normal
                color: hb.selected ? view.theme.onPrimary : view.theme.onSurfaceVariant
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        HoverHandler { id: hbHover }
        TapHandler { onTapped: hb.tapped() }
        ToolTip.visible: hb.tip !== "" && hbHover.hovered
        ToolTip.text: hb.tip
        ToolTip.delay: 400
    }

    // ---- header ----
    Rectangle {
        id: header
        objectName: "graphHeader"
        width: parent.width
        height: 48
        color: view.theme.surface
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: view.alpha(view.theme.outlineVariant, 0.5) }
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            HeaderButton { objectName: "graphModeNotes"; icon: "scatter_plot"; label: view.t("Graph", "知识图谱"); selected: view.notes; onTapped: view.dialog.setGraphType("notes") }
            HeaderButton { objectName: "graphModeTags"; icon: "hub"; label: view.t("Tag Map", "标签图谱"); selected: !view.notes; onTapped: view.dialog.setGraphType("tags") }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                height: 22; width: badgeText.implicitWidth + 14; radius: 11
                color: view.alpha(view.theme.primary, 0.12)
                Text { id: badgeText; objectName: "graphCountBadge"; anchors.centerIn: parent; font.pixelSize: 11; color: view.theme.primary
                       text: view.notes ? view.dialog.countBadge : String(view.dialog.tagCount) }
            }
            Item { width: 8; height: 1 }
            HeaderButton { objectName: "graphViewGlobal"; visible: view.notes && view.wide; label: view.t("Overview", "总览"); selected: view.dialog.viewMode === "global"; onTapped: view.dialog.setViewMode("global") }
            HeaderButton { objectName: "graphViewLocal"; visible: view.notes && view.wide; enabled: view.dialog.hasCurrentNote; opacity: enabled ? 1 : 0.4
                           label: view.t("Current", "当前"); selected: view.dialog.viewMode === "local"; onTapped: view.dialog.setViewMode("local") }
            HeaderButton { objectName: "tagLayoutTree"; visible: !view.notes; label: view.t("Tree", "树形"); selected: view.dialog.tagTree; onTapped: view.dialog.setTagTree(true) }
            HeaderButton { objectName: "tagLayoutFree"; visible: !view.notes; label: view.t("Free", "自由"); selected: !view.dialog.tagTree; onTapped: view.dialog.setTagTree(false) }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            HeaderButton { id: overflowButton; objectName: "graphOverflowButton"; visible: !view.wide; icon: "more_vert"; onTapped: view.openOverflow(overflowButton) }
            HeaderButton { objectName: "graphWhiteboardButton"; visible: view.wide && view.notes; icon: "dashboard"; tip: view.t("Generate Knowledge Graph Whiteboard", "生成知识图谱白板"); onTapped: view.dialog.requestWhiteboard() }
            HeaderButton { objectName: "graphSearchButton"; visible: view.wide; icon: view.notes && view.dialog.searchOpen ? "search_off" : "search"; selected: view.notes && view.dialog.searchOpen
                           tip: view.t("Search nodes (Ctrl+F)", "搜索节点 (Ctrl+F)")
                           onTapped: {
                               if (!view.notes) view.toggleTagSearch()
                               else if (view.dialog.searchOpen) view.dialog.closeSearch()
                               else view.dialog.openSearch()
                           } }
            HeaderButton { objectName: "graphResetView"; visible: view.wide && view.notes; icon: "center_focus_strong"; tip: view.t("Reset View", "重置视图"); onTapped: view.dialog.resetView() }
            HeaderButton { objectName: "graphResetPins"; visible: view.wide && graphView.pinnedCount > 0 && view.notes; icon: "push_pin"; tip: view.t("Reset Positions", "重置位置"); onTapped: view.dialog.resetPins() }
            HeaderButton { objectName: "graphLocateCurrent"; visible: view.wide && view.notes && view.dialog.hasCurrentNote; icon: "my_location"; tip: view.t("Locate Current Note", "定位当前笔记"); onTapped: view.dialog.locateCurrentNote() }
            HeaderButton { objectName: "tagRefresh"; visible: view.wide && !view.notes; icon: "refresh"; tip: view.t("Refresh", "刷新"); onTapped: view.dialog.refreshTags() }
            HeaderButton { objectName: "graphRebuildIndex"; visible: view.wide && view.notes; icon: "sync"; tip: view.t("Rebuild Link Index", "重建链接索引"); onTapped: view.dialog.rebuildIndex() }
            HeaderButton { objectName: "graphDisplaySettingsButton"; visible: view.wide && view.notes; icon: "tune"; selected: view.showSettings; tip: view.t("Display Settings", "显示设置"); onTapped: view.showSettings = !view.showSettings }
            HeaderButton { objectName: "graphCloseButton"; icon: "close"; tip: view.t("Close graph", "关闭图谱"); onTapped: view.dialog.close() }
        }
    }

    // ---- search bar (note graph) ----
    Rectangle {
        id: searchBar
        objectName: "graphSearchBar"
        visible: view.notes && view.dialog.searchOpen
        y: header.height
        width: parent.width
        height: visible ? 44 : 0
        color: view.alpha(view.theme.onSurface, 0.03)
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            MaterialIcon { name: "search"; size: 18; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
            TextField {
                id: searchField
                objectName: "graphSearchField"
                width: Math.min(360, view.width - 260)
                height: 32
                font.pixelSize: 13
                color: view.theme.onSurface
                placeholderText: view.t("Search notes...", "搜索笔记...")
                placeholderTextColor: view.theme.onSurfaceVariant
                onTextEdited: view.dialog.setSearchText(text)
                onAccepted: view.dialog.nextMatch()
                Keys.onEscapePressed: (event) => { view.dialog.closeSearch(); searchField.text = ""; view.forceActiveFocus() }
                Connections { target: view.dialog; function onChanged() { if (!view.dialog.searchOpen && searchField.text !== "") searchField.text = "" } }
                background: Rectangle { radius: 16; color: view.alpha(view.theme.onSurface, 0.06); border.width: searchField.activeFocus ? 1.5 : 0; border.color: view.theme.primary }
            }
            Rectangle {
                visible: view.dialog.searchBadge !== ""
                anchors.verticalCenter: parent.verticalCenter
                height: 22; width: sb.implicitWidth + 14; radius: 11
                color: view.dialog.noMatches ? view.theme.errorContainer : view.alpha(view.theme.primary, 0.12)
                Text { id: sb; objectName: "graphSearchBadge"; anchors.centerIn: parent; font.pixelSize: 11; text: view.dialog.searchBadge
                       color: view.dialog.noMatches ? view.theme.onErrorContainer : view.theme.primary }
            }
            HeaderButton { objectName: "graphSearchPrevious"; visible: view.dialog.hasMatches; icon: "keyboard_arrow_up"; tip: view.t("Previous", "上一步"); onTapped: view.dialog.previousMatch() }
            HeaderButton { objectName: "graphSearchNext"; visible: view.dialog.hasMatches; icon: "keyboard_arrow_down"; tip: view.t("Next", "下一步"); onTapped: view.dialog.nextMatch() }
            HeaderButton { objectName: "graphSearchClose"; icon: "close"; tip: view.t("Close search", "关闭搜索"); onTapped: view.dialog.closeSearch() }
        }
    }

    // ---- tag map search ----
    Rectangle {
        id: tagSearch
        objectName: "tagMapSearchBar"
        visible: false
        y: header.height
        width: parent.width
        height: visible && !view.notes ? 44 : 0
        color: view.alpha(view.theme.onSurface, 0.03)
        TextField {
            id: tagSearchField
            objectName: "tagMapSearchField"
            x: 12; anchors.verticalCenter: parent.verticalCenter
            width: Math.min(360, view.width - 40); height: 32
            font.pixelSize: 13
            color: view.theme.onSurface
            placeholderText: view.t("Search tags...", "搜索标签...")
            placeholderTextColor: view.theme.onSurfaceVariant
            onTextEdited: view.dialog.tagSearch(text)
            onAccepted: view.dialog.tagState.nextMatch()
            Keys.onEscapePressed: { tagSearch.visible = false; text = ""; view.dialog.tagSearch(""); view.forceActiveFocus() }
            background: Rectangle { radius: 16; color: view.alpha(view.theme.onSurface, 0.06) }
        }
    }

    // ---- body ----
    Item {
        id: body
        y: header.height + searchBar.height + tagSearch.height
        width: parent.width
        height: parent.height - y

        // Tag filter panel (wide note graph).
        Rectangle {
            id: filterPanel
            objectName: "graphTagFilter"
            visible: view.notes && view.wide
            width: visible ? 180 : 0
            height: parent.height
            color: view.alpha(view.theme.onSurface, 0.03)
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: view.alpha(view.theme.outlineVariant, 0.4) }
            Text { x: 12; y: 10; text: view.t("Filter Tags", "标签筛选"); font.pixelSize: 12; font.weight: Font.DemiBold; color: view.theme.onSurface }
            ListView {
                x: 4; y: 34
                width: parent.width - 8
                height: parent.height - 34 - 40
                clip: true
                model: view.dialog.filterTags
                delegate: Rectangle {
                    required property var modelData
                    objectName: "graphTagFilter_" + modelData.key
                    width: ListView.view.width
                    height: 26
                    radius: 4
                    color: modelData.selected ? view.alpha(view.theme.primaryContainer, 0.5) : "transparent"
                    Text { x: 8 + 12 * modelData.depth; anchors.verticalCenter: parent.verticalCenter; text: modelData.label; font.pixelSize: 12; color: view.theme.onSurface
                           width: parent.width - x - 8; elide: Text.ElideRight }
                    TapHandler { onTapped: view.dialog.toggleTagFilter(parent.modelData.key) }
                }
            }
            CheckBox {
                objectName: "graphHideOrphans"
                anchors.bottom: parent.bottom
                x: 4
                text: view.t("Hide Orphans", "隐藏孤立")
                font.pixelSize: 12
                checked: view.dialog.hideOrphans
                onToggled: view.dialog.setHideOrphans(checked)
            }
        }

        GraphViewItem {
            id: graphView
            objectName: "graphView"
            visible: view.notes
            x: filterPanel.width
            width: parent.width - x
            height: parent.height
            page: view.dialog
        }
        Column {
            visible: view.notes && graphView.nodeCount === 0
            anchors.centerIn: graphView
            spacing: 8
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "scatter_plot"; size: 64; color: view.alpha(view.theme.outline, 0.5) }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: view.t("No graph data", "暂无图谱数据"); font.pixelSize: 16; color: view.theme.outline }
            Text { anchors.horizontalCenter: parent.horizontalCenter; text: view.t("Use [[links]] in notes to build connections", "在笔记中使用 [[链接]] 来建立关联"); font.pixelSize: 14; color: view.alpha(view.theme.outline, 0.7) }
        }

        TagGraphViewItem {
            id: tagMap
            objectName: "tagMapView"
            visible: !view.notes
            anchors.fill: parent
            state: view.dialog.tagState
            dark: view.theme.dark
            ink: view.theme.onSurface
            onTagActivated: (tagId) => view.dialog.filterByTag(tagId)
            onTagMenuRequested: (tagId, globalPosition) => view.dialog.showTagMenu(tagId, globalPosition, tagMap)
        }
        Text {
            visible: !view.notes && view.dialog.tagCount === 0
            anchors.centerIn: parent
            text: view.t("No tags yet", "暂无标签"); font.pixelSize: 16; color: view.theme.outline
        }

        // Help line (wide).
        Row {
            visible: view.notes && view.wide
            x: filterPanel.width + 12
            anchors.bottom: parent.bottom; anchors.bottomMargin: 10
            spacing: 6
            MaterialIcon { name: "mouse"; size: 14; color: view.theme.onSurfaceVariant }
            Text { text: view.t("Scroll to zoom · Drag to pan · Click to open", "滚轮缩放 · 拖拽平移 · 点击打开"); font.pixelSize: 11; color: view.theme.onSurfaceVariant }
        }

        // First-link hint.
        Rectangle {
            objectName: "graphLinkHint"
            visible: view.notes && view.dialog.showLinkHint
            x: filterPanel.width + 12; y: 12
            width: Math.min(280, body.width - x - 12); height: hintCol.implicitHeight + 20
            radius: 10
            color: view.theme.surfaceContainerHigh
            Column {
                id: hintCol
                x: 12; y: 10; width: parent.width - 44; spacing: 4
                Text { text: view.t("Build connections between notes", "建立笔记间的关联"); font.pixelSize: 13; font.weight: Font.DemiBold; color: view.theme.onSurface; width: parent.width; wrapMode: Text.Wrap }
                Text { text: view.t("Use [[Note Title]] syntax to create bidirectional links", "在笔记中使用 [[笔记标题]] 语法创建双向链接"); font.pixelSize: 12; color: view.theme.onSurfaceVariant; width: parent.width; wrapMode: Text.Wrap }
            }
            HeaderButton { anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 4; icon: "close"; onTapped: view.dialog.dismissLinkHint() }
        }

        // Statistics card with the legend (wide).
        Rectangle {
            objectName: "graphStats"
            visible: view.notes && view.wide
            anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 12
            width: 200; height: statsCol.implicitHeight + 20
            radius: 10
            color: view.alpha(view.theme.surfaceContainerHigh, 0.95)
            Column {
                id: statsCol
                x: 12; y: 10; width: parent.width - 24; spacing: 4
                Text { visible: view.dialog.legendTitle !== ""; text: view.dialog.legendTitle; font.pixelSize: 11; font.weight: Font.DemiBold; color: view.theme.onSurface }
                Flow {
                    width: parent.width; spacing: 6
                    Repeater {
                        model: view.dialog.legend
                        Row {
                            required property var modelData
                            spacing: 3
                            Rectangle { visible: modelData.color.valid; width: 8; height: 8; radius: 4; color: modelData.color; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: modelData.label; font.pixelSize: 10; color: view.theme.onSurfaceVariant }
                        }
                    }
                }
                Repeater {
                    model: view.dialog.statRows
                    Item {
                        required property var modelData
                        width: statsCol.width; height: 18
                        Text { text: modelData.label; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                        Text { anchors.right: parent.right; text: modelData.value; font.pixelSize: 12; font.weight: Font.DemiBold; color: view.theme.onSurface }
                    }
                }
                Repeater {
                    model: view.dialog.hubs
                    Text { required property var modelData; width: statsCol.width; elide: Text.ElideRight; font.pixelSize: 11; color: view.theme.onSurfaceVariant
                           text: modelData.value + "  " + modelData.label }
                }
            }
        }

        // Minimap (wide note graph): a tap or a drag moves the view there.
        GraphMinimap {
            objectName: "graphMinimap"
            visible: view.notes && view.wide && hasMap
            view: graphView
            anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 12
            width: mapWidth; height: mapHeight
            dark: view.theme.dark
            outline: view.theme.outline
            outlineVariant: view.theme.outlineVariant
        }

        // Tag statistics (tag map).
        Rectangle {
            objectName: "tagMapStats"
            visible: !view.notes && view.dialog.tagCount > 0
            anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 12
            width: 220; height: tagStatsCol.implicitHeight + 20
            radius: 10
            color: view.alpha(view.theme.surfaceContainerHigh, 0.95)
            Column {
                id: tagStatsCol
                x: 12; y: 10; width: parent.width - 24; spacing: 4
                Text { text: view.t("Tag Statistics", "标签统计"); font.pixelSize: 12; font.weight: Font.DemiBold; color: view.theme.onSurface }
                Repeater {
                    model: view.dialog.tagStatRows
                    Item {
                        required property var modelData
                        width: tagStatsCol.width; height: 18
                        Text { text: modelData.label; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                        Text { anchors.right: parent.right; text: modelData.value; font.pixelSize: 12; font.weight: Font.DemiBold; color: view.theme.onSurface }
                    }
                }
                Text { visible: view.dialog.tagHealth !== ""; text: view.t("Health Check", "健康检查"); font.pixelSize: 12; font.weight: Font.DemiBold; color: view.theme.onSurface }
                Text { visible: view.dialog.tagHealth !== ""; width: tagStatsCol.width; wrapMode: Text.Wrap; text: view.dialog.tagHealth; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
            }
        }

        // Display settings panel.
        MouseArea {
            visible: view.showSettings
            anchors.fill: parent
            onClicked: view.showSettings = false
            Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.08) }
        }
        Rectangle {
            objectName: "graphDisplaySettings"
            visible: view.showSettings
            anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 12
            width: Math.min(view.width - 24, 320)
            height: Math.min(settingsCol.implicitHeight + 24, view.height * 0.72)
            radius: 12
            color: view.theme.surfaceContainerHigh
            MouseArea { anchors.fill: parent }
            Column {
                id: settingsCol
                x: 12; y: 12; width: parent.width - 24; spacing: 8
                Text { text: view.t("Display Settings", "显示设置"); font.pixelSize: 14; font.weight: Font.DemiBold; color: view.theme.onSurface }
                SettingRows { width: settingsCol.width }
            }
        }
    }

    // ---- the note card of a right click, in window coordinates; no controls ----
    Item {
        id: infoCard
        objectName: "graphInfoCard"
        readonly property var card: graphView.infoCard
        readonly property bool shown: view.notes && card.noteId !== undefined
        readonly property color accent: card.accent !== undefined ? card.accent : view.theme.primary
        visible: shown
        z: 20
        width: 270
        height: cardBody.height
        x: shown ? view.mapFromItem(null, card.x, card.y).x : 0
        y: shown ? view.mapFromItem(null, card.x, card.y).y : 0
        // Elevation 4 as two soft layers of the 26 % black shadow.
        Rectangle { x: 0; y: 2; width: parent.width; height: parent.height; radius: 8; color: Qt.rgba(0, 0, 0, 0.13) }
        Rectangle { x: -1; y: 4; width: parent.width + 2; height: parent.height + 1; radius: 9; color: Qt.rgba(0, 0, 0, 0.13) }
        Rectangle {
            id: cardBody
            width: parent.width
            height: cardColumn.implicitHeight + 20
            radius: 8
            clip: true
            color: view.theme.surface
            border.width: 1
            border.color: view.alpha(view.theme.outlineVariant, 0.2)
            Rectangle { width: 4; height: parent.height; color: infoCard.accent }
            Column {
                id: cardColumn
                x: 16; y: 10
                width: parent.width - 28
                Text {
                    objectName: "graphInfoCardTitle"
                    width: parent.width
                    text: infoCard.card.title || ""
                    font.pixelSize: 13; font.weight: Font.DemiBold; lineHeight: 1.3
                    maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight
                    color: view.theme.onSurface
                }
                Item { width: 1; height: 4; visible: author.visible }
                Text {
                    id: author
                    visible: (infoCard.card.authorLine || "") !== ""
                    width: parent.width
                    text: infoCard.card.authorLine || ""
                    font.pixelSize: 11; font.italic: true; elide: Text.ElideRight
                    color: view.theme.onSurfaceVariant
                }
                Item { width: 1; height: 8 }
                Row {
                    spacing: 0
                    MaterialIcon { visible: dateText.visible; name: "calendar_today"; size: 10; color: view.theme.outline; anchors.verticalCenter: parent.verticalCenter }
                    Item { visible: dateText.visible; width: 3; height: 1 }
                    Text { id: dateText; objectName: "graphInfoCardDate"; visible: (infoCard.card.date || "") !== ""; text: infoCard.card.date || ""; font.pixelSize: 10; color: view.theme.outline; anchors.verticalCenter: parent.verticalCenter }
                    Item { visible: dateText.visible; width: 10; height: 1 }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: countsText.implicitWidth + 10; height: countsText.implicitHeight + 2; radius: 4
                        color: view.alpha(infoCard.accent, 0.1)
                        Text {
                            id: countsText
                            objectName: "graphInfoCardCounts"
                            anchors.centerIn: parent
                            text: "↗" + (infoCard.card.outCount || 0) + "  ↙" + (infoCard.card.inCount || 0)
                            font.pixelSize: 10; font.weight: Font.Medium
                            color: infoCard.accent
                        }
                    }
                }
                Item { width: 1; height: 6; visible: tagLine.visible }
                Text {
                    id: tagLine
                    objectName: "graphInfoCardTags"
                    visible: (infoCard.card.tags || "") !== ""
                    width: parent.width
                    text: infoCard.card.tags || ""
                    font.pixelSize: 10; elide: Text.ElideRight
                    color: view.theme.onSurfaceVariant
                }
            }
        }
    }

    // The page's message line (the first pin's hint, a tag action's failure).
    Rectangle {
        objectName: "graphSnack"
        visible: view.dialog.snackText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: Math.min(graphSnackText.implicitWidth + 36, parent.width - 32)
        height: graphSnackText.implicitHeight + 20
        radius: 8
        color: view.dialog.snackError ? view.theme.error : view.theme.onSurface
        Text {
            id: graphSnackText
            objectName: "graphSnackText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 36)
            wrapMode: Text.Wrap
            text: view.dialog.snackText
            color: view.dialog.snackError ? view.theme.onError : view.theme.surface
            font.pixelSize: 13
        }
    }
}
