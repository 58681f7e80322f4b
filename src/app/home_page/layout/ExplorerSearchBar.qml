import QtQuick
import Tessik

// The top of the explorer column: the search field with its counter chip
// and New Note. Hidden from the header's toggle; only a gap while no vault
// is open.
Item {
    id: bar
    objectName: "explorerSearchBar"
    property NotesApp app
    property HomeLayout layout
    readonly property ExplorerState explorer: layout ? layout.explorer : null
    readonly property bool active: layout && layout.vaultOpen && layout.activity !== "graph"
    readonly property alias field: input
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    clip: true
    implicitHeight: !active ? 8 : (layout.searchBarHidden ? 0 : 40 + 12)
    // Only the header's toggle slides the bar. Shown with a vault opened or
    // another view, it takes its height at once: the list under it shows in
    // that frame, and rows moved after it would take a click into the gap.
    property bool shownActive: false
    Component.onCompleted: {
        shownActive = active
        height = implicitHeight
    }
    onImplicitHeightChanged: {
        slide.stop()
        if (active && shownActive) {
            slide.to = implicitHeight
            slide.start()
        } else {
            height = implicitHeight
        }
        shownActive = active
    }
    NumberAnimation { id: slide; target: bar; property: "height"; duration: 200 }

    Connections {
        target: bar.layout
        function onSearchFocusRequested() {
            input.forceActiveFocus()
            input.selectAll()
        }
    }

    Row {
        visible: bar.active
        width: parent.width
        spacing: 8
        Rectangle {
            id: fieldBox
            width: parent.width - (newNote.visible ? 48 : 0)
            height: 40
            radius: 10
            color: bar.tint(bar.app.colors.onSurface, 0.06)
            LayoutIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                name: "search"
                // In the accent colour only while semantic search can answer.
                color: bar.explorer && bar.explorer.semanticAvailable ? bar.app.colors.primary
                                                                       : bar.tint(bar.app.colors.onSurface, 0.55)
            }
            // The search settings menu, opened from the search icon.
            Item {
                id: searchSettings
                objectName: "searchSettingsButton"
                anchors.centerIn: searchIcon
                width: 30; height: 30
                HoverHandler { id: searchSettingsHover; cursorShape: Qt.PointingHandCursor }
                ToolTipText { shown: searchSettingsHover.hovered; text: bar.t("Search settings…", "搜索设置…") }
                TapHandler {
                    onTapped: {
                        const entries = []
                        if (bar.explorer && bar.explorer.semanticAvailable)
                            entries.push({ value: "semantic", icon: "psychology", label: bar.t("Semantic search", "语义搜索") })
                        entries.push({ value: "general", icon: "search", label: bar.t("General search", "一般搜索") })
                        const m = FrostedMenus.showFrostedMenu(searchSettings, entries, bar.app.colors.onSurface,
                                                               bar.app.colors.surface, { width: 200 })
                        if (!m) return
                        m.finished.connect(function(value) {
                            if (!bar.explorer) return
                            if (value === "general") bar.explorer.openSearchWeightedDialog(bar)
                            else if (value === "semantic") bar.explorer.openSemanticSettings(bar)
                        })
                    }
                }
            }
            TextInput {
                id: input
                objectName: "explorerSearchField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 8
                anchors.right: tune.visible ? tune.left : (chip.visible ? chip.left : parent.right)
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                font.family: bar.app.fontFamily
                font.pixelSize: 14
                color: bar.app.colors.onSurface
                selectionColor: bar.tint(bar.app.colors.primary, 0.3)
                text: bar.explorer ? bar.explorer.searchText : ""
                onTextEdited: bar.layout.setSearchText(text)
                Keys.onEscapePressed: event => {
                    if (bar.layout.exitExplorerFilter() !== "") event.accepted = true
                    else event.accepted = false
                }
                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    visible: input.text.length === 0
                    text: bar.t("Search title/content/tags…", "搜索 标题/正文/标签…")
                    color: bar.tint(bar.app.colors.onSurface, 0.45)
                    font: input.font
                    elide: Text.ElideRight
                }
            }
            // The tune button and the counter chip are made while they show.
            Loader {
                id: tune
                active: bar.explorer !== null && bar.explorer.semanticAvailable
                visible: active
                anchors.right: chip.visible ? chip.left : parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    objectName: "semanticSettingsButton"
                    width: 28; height: 28; radius: 8
                    color: tuneHover.hovered ? bar.tint(bar.app.colors.primary, 0.14) : "transparent"
                    LayoutIcon {
                        anchors.centerIn: parent
                        width: 16; height: 16
                        name: "tune"
                        color: bar.app.colors.primary
                    }
                    HoverHandler { id: tuneHover }
                    TapHandler { onTapped: bar.explorer.openSemanticSettings(bar) }
                    ToolTipText { shown: tuneHover.hovered; text: bar.t("Semantic Search Settings", "语义搜索设置") }
                }
            }
            Loader {
                id: chip
                active: input.text.length > 0
                visible: active
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Rectangle {
                    id: chipBox
                    objectName: "searchCounterChip"
                    height: 24
                    radius: 12
                    width: chipRow.implicitWidth + 14
                    readonly property bool matches: bar.layout && bar.layout.searchMatches > 0
                    color: matches ? bar.tint(bar.app.colors.primaryContainer, 0.7) : bar.tint(bar.app.colors.errorContainer, 0.7)
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 3
                        Text {
                            objectName: "searchCounterText"
                            text: bar.layout ? bar.layout.searchCounter : ""
                            font.family: bar.app.fontFamily
                            font.pixelSize: 12
                            color: chipBox.matches ? bar.app.colors.onPrimaryContainer : bar.app.colors.onErrorContainer
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        LayoutIcon {
                            width: 12; height: 12
                            name: "close"
                            anchors.verticalCenter: parent.verticalCenter
                            color: chipBox.matches ? bar.app.colors.onPrimaryContainer : bar.app.colors.onErrorContainer
                        }
                    }
                    HoverHandler { id: chipHover }
                    TapHandler { onTapped: bar.layout.clearSearch() }
                    ToolTipText { shown: chipHover.hovered; text: bar.t("Clear Filters", "清空筛选") }
                }
            }
        }
        Rectangle {
            id: newNote
            objectName: "newNoteButton"
            visible: bar.explorer && bar.explorer.newNoteAvailable
            width: 40; height: 40; radius: 10
            color: newHover.hovered ? bar.tint(bar.app.colors.primary, 0.2) : bar.tint(bar.app.colors.primary, 0.12)
            LayoutIcon {
                anchors.centerIn: parent
                width: 20; height: 20
                name: "note-add"
                color: bar.app.colors.primary
            }
            HoverHandler { id: newHover }
            TapHandler { onTapped: bar.layout.newNote() }
            ToolTipText { shown: newHover.hovered; text: CommandTooltips.text(bar.t("New Note", "新建笔记"), "file.newNote") }
        }
    }
}
