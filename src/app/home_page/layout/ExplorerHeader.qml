import QtQuick
import Tessik

// The 28 px row under the search bar: view-mode tabs of the current
// dimension, the filter button, the sort menu and the search-bar toggle.
Item {
    id: header
    objectName: "explorerHeader"
    property NotesApp app
    property HomeLayout layout
    readonly property ExplorerState explorer: layout ? layout.explorer : null
    readonly property bool compact: layout ? layout.frame.headerCompact(width) : false
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    implicitHeight: 28

    Flickable {
        id: tabs
        anchors.left: parent.left
        anchors.right: buttons.left
        anchors.rightMargin: 6
        height: parent.height
        contentWidth: tabRow.implicitWidth
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: tabRow
            spacing: 6
            height: parent.height
            Repeater {
                // The tags dimension offers its sub-views in place of list modes.
                model: !header.layout ? [] : header.layout.navDimension === "tags" ? header.layout.tagSubViews : header.layout.headerModes
                delegate: Rectangle {
                    id: tab
                    required property var modelData
                    objectName: modelData.subView ? "tagSubViewTab_" + modelData.subView : "modeTab_" + modelData.mode
                    height: 28
                    width: tabContent.implicitWidth + 14
                    radius: 8
                    color: modelData.selected ? header.tint(header.app.colors.primary, 0.1) : "transparent"
                    Row {
                        id: tabContent
                        anchors.centerIn: parent
                        spacing: 4
                        LayoutIcon {
                            width: 16; height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            name: tab.modelData.icon
                            color: tab.modelData.selected ? header.app.colors.primary : header.tint(header.app.colors.onSurface, 0.55)
                        }
                        Text {
                            visible: !header.compact
                            anchors.verticalCenter: parent.verticalCenter
                            // No label is laid out while hidden.
                            text: header.compact ? "" : tab.modelData.label
                            font.family: header.app.fontFamily
                            font.pixelSize: 12
                            font.weight: tab.modelData.selected ? Font.DemiBold : Font.Normal
                            color: tab.modelData.selected ? header.app.colors.primary : header.tint(header.app.colors.onSurface, 0.55)
                        }
                    }
                    HoverHandler { id: tabHover }
                    TapHandler {
                        onTapped: {
                            if (tab.modelData.selected) return
                            if (tab.modelData.mode) header.layout.switchToListMode(tab.modelData.mode)
                            else if (tab.modelData.subView) header.layout.setTagSubView(tab.modelData.subView)
                        }
                    }
                    ToolTipText { shown: tabHover.hovered; waitMs: 120; text: tab.modelData.label }
                }
            }
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        height: parent.height
        spacing: 2
        Item {
            objectName: "filterButton"
            width: 28; height: 28
            readonly property bool open: header.layout && header.layout.explorerSubView === "filter"
            LayoutIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                name: "filter"
                color: parent.open ? header.app.colors.primary : header.tint(header.app.colors.onSurface, 0.45)
            }
            Rectangle {
                objectName: "filterBadge"
                readonly property int count: header.explorer ? header.explorer.activeFilterDimensionCount : 0
                visible: count > 0
                anchors.right: parent.right
                anchors.top: parent.top
                width: Math.max(14, badgeText.implicitWidth + 6); height: 14; radius: 7
                color: header.app.colors.primary
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: parent.count
                    font.pixelSize: 9
                    font.bold: true
                    color: header.app.colors.onPrimary
                }
            }
            HoverHandler { id: filterHover }
            TapHandler { onTapped: header.layout.toggleFilterView() }
            ToolTipText { shown: filterHover.hovered; text: header.t("Filter", "筛选") }
        }
        Item {
            id: sortButton
            objectName: "sortButton"
            visible: header.layout && header.layout.sortShown
            width: 28; height: 28
            readonly property var orders: [
                { key: "updated", icon: "update", en: "Modified time", zh: "修改时间" },
                { key: "created", icon: "schedule", en: "Created time", zh: "创建时间" },
                { key: "title", icon: "sort_by_alpha", en: "Title", zh: "标题" },
                { key: "remindAt", icon: "notifications", en: "Reminder time", zh: "提醒时间" },
                { key: "fileSize", icon: "straighten", en: "File size", zh: "文件大小" }
            ]
            property FrostedMenuController menu: null
            // The press that closes the open menu also reaches this button:
            // its tap must not open the menu again.
            property bool closingPress: false
            property bool swallowTap: false
            function openMenu() {
                const chosen = header.explorer ? header.explorer.sortBy : "updated"
                const entries = orders.map(function(o) {
                    const e = { value: o.key, icon: o.icon, label: header.t(o.en, o.zh), checked: o.key === chosen }
                    if (o.key === chosen) e.color = header.app.colors.primary
                    return e
                })
                const m = FrostedMenus.showFrostedMenu(sortButton, entries, header.app.colors.onSurface,
                                                       header.app.colors.surface, { width: 200 })
                if (!m)
                    return
                menu = m
                m.finished.connect(function(value) {
                    sortButton.menu = null
                    sortButton.closingPress = sortHover.hovered
                    Qt.callLater(function() { sortButton.closingPress = false })
                    if (value !== undefined && value !== null && header.explorer)
                        header.explorer.sortBy = value
                })
            }
            LayoutIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                name: "sort"
                color: header.explorer && header.explorer.sortBy !== "updated" ? header.app.colors.primary
                                                                                : header.tint(header.app.colors.onSurface, 0.45)
            }
            HoverHandler { id: sortHover }
            TapHandler {
                onPressedChanged: if (pressed) sortButton.swallowTap = sortButton.closingPress
                onTapped: {
                    if (sortButton.swallowTap) {
                        sortButton.swallowTap = false
                        return
                    }
                    sortButton.openMenu()
                }
            }
            ToolTipText { shown: sortHover.hovered && !sortButton.menu; text: header.t("Sort", "排序") }
        }
        Item {
            objectName: "searchBarToggle"
            width: 28; height: 28
            readonly property bool hidden: header.layout && header.layout.searchBarHidden
            LayoutIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                name: "chevron-up"
                rotation: parent.hidden ? 180 : 0
                Behavior on rotation { NumberAnimation { duration: 200 } }
                color: parent.hidden ? header.app.colors.primary : header.tint(header.app.colors.onSurface, 0.45)
            }
            HoverHandler { id: toggleHover }
            TapHandler { onTapped: header.layout.toggleSearchBar() }
            ToolTipText {
                shown: toggleHover.hovered
                text: parent.hidden ? header.t("Expand Search & Focus", "展开搜索和焦点区")
                                    : header.t("Collapse Search & Focus", "收起搜索和焦点区")
            }
        }
    }
}
