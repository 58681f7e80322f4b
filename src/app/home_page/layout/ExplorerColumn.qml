import QtQuick
import Tessik

// The explorer column: search bar, header, filter view and the list area.
// Escape inside it clears the search, then closes the filter view.
FocusScope {
    id: column
    objectName: "explorerColumn"
    property NotesApp app
    property HomePageState page
    property HomeLayout layout
    property real bottomInset: 0
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // A view or panel loaded from its file while it is shown. Unlike a
    // Loader's inline component, its QML is compiled only when first shown,
    // not with the column before its first frame. `bound` names each property the
    // view is given with the function its binding reads.
    component ViewLoader: Loader {
        anchors.fill: parent
        property url file
        property var bound: ({})
        function show() {
            if (!active) {
                source = ""
                return
            }
            const initial = {}
            for (const name in bound) initial[name] = bound[name]()
            setSource(file, initial)
            if (item) for (const name in bound) item[name] = Qt.binding(bound[name])
        }
        onActiveChanged: show()
        Component.onCompleted: show()
    }
    readonly property var viewInputs: ({app: () => column.app, layout: () => column.layout})
    readonly property var rowListInputs: ({
        app: () => column.app,
        layout: () => column.layout,
        library: () => column.page ? column.page.part("library") : null,
        sync: () => column.page ? column.page.part("sync") : null,
        bottomInset: () => column.bottomInset
    })
    readonly property var listViewInputs: ({
        app: () => column.app,
        layout: () => column.layout,
        library: () => column.page ? column.page.part("library") : null,
        topInset: () => listArea.topInset,
        bottomInset: () => column.bottomInset
    })

    Keys.onEscapePressed: event => { event.accepted = column.layout.exitExplorerFilter() !== "" }
    Connections {
        target: column.layout
        function onSearchFocusDropped() { if (searchBar.field.activeFocus) column.forceActiveFocus() }
    }

    Column {
        id: top
        width: parent.width
        // Laid out before the list's first fill, which would otherwise see
        // the list as tall as the column and make rows it then drops.
        Component.onCompleted: forceLayout()
        ExplorerSearchBar {
            id: searchBar
            width: parent.width
            app: column.app
            layout: column.layout
        }
        // The search's keyword and semantic counts; away from the titles
        // list they lead back to it.
        // Made while a search has counts to give.
        Item {
            width: parent.width
            visible: column.layout.searchStatus.length > 0
            height: visible && searchStatus.item ? searchStatus.item.implicitHeight : 0
            ViewLoader {
                id: searchStatus
                anchors.fill: undefined
                width: parent.width
                height: parent.height
                active: parent.visible
                file: Qt.resolvedUrl("SearchStatusLine.qml")
                bound: column.viewInputs
            }
        }
        ExplorerHeader {
            width: parent.width
            visible: column.layout.vaultOpen && ["library", "calendar", "tags", "topics"].indexOf(column.layout.activity) >= 0
            height: visible ? implicitHeight : 0
            app: column.app
            layout: column.layout
        }
        // Made while notes are being selected.
        ViewLoader {
            readonly property var library: column.page ? column.page.part("library") : null
            anchors.fill: undefined
            width: parent.width
            active: library !== null && library.multiSelect
            file: Qt.resolvedUrl("../../../ui/sidebar/MultiSelectToolbar.qml")
            bound: ({app: () => column.app, library: () => column.page.part("library")})
        }
        Item {
            objectName: "filterHeader"
            visible: column.layout.explorerSubView === "filter"
            width: parent.width
            height: visible ? 40 + 6 : 0
            // Made while the filter view shows.
            Loader {
                width: parent.width
                active: parent.visible
                sourceComponent: Row {
                    height: 40
                    width: parent.width
                    spacing: 8
                    LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "filter"; color: column.app.colors.primary }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 18 - 28 - 16
                        text: column.t("Filter", "筛选")
                        font.family: column.app.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: column.app.colors.onSurface
                    }
                    Item {
                        objectName: "filterClose"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28; height: 28
                        LayoutIcon { anchors.centerIn: parent; width: 16; height: 16; name: "close"; color: column.tint(column.app.colors.onSurface, 0.6) }
                        HoverHandler { id: closeHover }
                        TapHandler { onTapped: column.layout.closeFilterView() }
                        ToolTipText { shown: closeHover.hovered; text: column.t("Close", "关闭") }
                    }
                }
            }
        }
        ViewLoader {
            anchors.fill: undefined
            width: parent.width
            active: column.layout.explorerSubView === "filter"
            visible: active
            file: Qt.resolvedUrl("FilterPanel.qml")
            bound: Object.assign({availableHeight: () => column.height - searchBar.height}, column.viewInputs)
        }
    }

    // The list area fills the rest; the welcome or focus area, where one is
    // built, lies over its top.
    Item {
        id: listArea
        objectName: "listArea"
        anchors.top: top.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: signalsBar.top
        anchors.bottomMargin: signalsBar.visible ? 4 : 0
        readonly property real topInset: focusArea.item || welcomeArea.item ? column.layout.listTopInset : 0
        readonly property string view: column.layout.listView

        // Made while the titles list has topics to offer.
        ViewLoader {
            id: topicsBar
            anchors.fill: undefined
            anchors.top: parent.top
            anchors.topMargin: listArea.topInset
            anchors.left: parent.left
            anchors.right: parent.right
            active: listArea.view === "titles" && column.layout.topicTags.length > 0
            visible: active
            height: active && item ? item.implicitHeight : 0
            file: Qt.resolvedUrl("TopicsBar.qml")
            bound: ({app: () => column.app, tags: () => column.layout.topicTags})
            onLoaded: item.toggled.connect((name, selected) => column.layout.toggleTopicTag(name, selected))
        }
        TitlesList {
            anchors.fill: parent
            anchors.topMargin: topicsBar.height
            visible: listArea.view === "titles"
            app: column.app
            layout: column.layout
            library: column.page ? column.page.part("library") : null
            sync: column.page ? column.page.part("sync") : null
            topInset: listArea.topInset
            bottomInset: column.bottomInset
        }
        ViewLoader {
            // Made only while shown: its previews go with it.
            active: listArea.view === "cardGrid"
            file: Qt.resolvedUrl("../../../ui/sidebar/views/NoteCardGrid.qml")
            bound: column.listViewInputs
        }
        ViewLoader {
            anchors.topMargin: listArea.topInset
            active: listArea.view === "flat"
            visible: !column.layout.flatPinnedOnlyEmpty
            file: Qt.resolvedUrl("FlatList.qml")
            bound: column.rowListInputs
        }
        ViewLoader {
            active: listArea.view === "tagTree"
            file: Qt.resolvedUrl("TagTreeView.qml")
            bound: Object.assign({editor: () => column.page ? column.page.part("tagTree") : null,
                                  importer: () => column.page ? column.page.part("import") : null}, column.listViewInputs)
        }
        ViewLoader {
            anchors.topMargin: listArea.topInset
            active: listArea.view === "dateTree"
            visible: !column.layout.flatPinnedOnlyEmpty
            file: Qt.resolvedUrl("DateTreeList.qml")
            bound: column.rowListInputs
        }
        Loader {
            anchors.centerIn: parent
            active: (listArea.view === "flat" || listArea.view === "dateTree") && column.layout.flatPinnedOnlyEmpty
            sourceComponent: Column {
                objectName: "noPinnedNotes"
                spacing: 12
                LayoutIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; name: "pin"; color: column.tint(column.app.colors.onSurface, 0.35) }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: column.t("No pinned notes", "暂无置顶笔记")
                    font.family: column.app.fontFamily
                    font.pixelSize: 14
                    color: column.tint(column.app.colors.onSurface, 0.55)
                }
            }
        }
        // The tag views, while some listed note has a tag.
        Text {
            objectName: "noTagsYet"
            anchors.centerIn: parent
            visible: (listArea.view === "tagFacet" || listArea.view === "tagUsage") && column.layout.tagViews.tagsEmpty
            text: column.t("No tags yet", "暂无标签")
            font.family: column.app.fontFamily
            font.pixelSize: 14
            color: column.tint(column.app.colors.onSurface, 0.55)
        }
        ViewLoader {
            active: listArea.view === "tagFacet" && !column.layout.tagViews.tagsEmpty
            file: Qt.resolvedUrl("../../../ui/sidebar/views/TagFacetView.qml")
            bound: column.viewInputs
        }
        ViewLoader {
            active: listArea.view === "tagUsage" && !column.layout.tagViews.tagsEmpty
            file: Qt.resolvedUrl("../../../ui/sidebar/views/TagUsageView.qml")
            bound: column.viewInputs
        }
        ViewLoader {
            active: listArea.view === "calendar"
            file: Qt.resolvedUrl("ExplorerCalendar.qml")
            bound: column.listViewInputs
        }
        ViewLoader {
            active: listArea.view === "agenda"
            file: Qt.resolvedUrl("../agenda/AgendaView.qml")
            bound: Object.assign({agenda: () => column.page && column.page.part("reminders") ? column.page.part("reminders").agenda : null},
                                 column.listViewInputs)
        }
        ViewLoader {
            active: listArea.view === "topicBoard"
            file: Qt.resolvedUrl("../../../ui/topic/TopicBoard.qml")
            bound: column.viewInputs
        }
        ViewLoader {
            active: listArea.view === "topicTimeline"
            file: Qt.resolvedUrl("../../../ui/topic/TopicTimeline.qml")
            bound: column.viewInputs
        }
        ViewLoader {
            id: focusArea
            objectName: "welcomeFocusArea"
            anchors.fill: undefined
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            active: column.layout.explorerSubView === "main" && !column.layout.searchBarHidden && !welcomeArea.active
                    && column.layout.vaultOpen && column.layout.activity === "library"
                    && column.layout.welcomeView.focusStack.form !== "empty"
            file: Qt.resolvedUrl("../../../ui/sidebar/views/FocusStack.qml")
            bound: column.viewInputs
            // Measured at once, not later: a frame drawn in between showed the
            // area over the list's first rows.
            onHeightChanged: column.layout.measuredWelcomeFocusHeight(focusArea.height)
        }
        // The day's welcome takes the place of the focus area.
        ViewLoader {
            id: welcomeArea
            anchors.fill: undefined
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            active: column.layout.explorerSubView === "main" && !column.layout.searchBarHidden
                    && column.layout.welcomeView.welcomeShown && column.layout.activity === "library"
            file: Qt.resolvedUrl("../../../ui/sidebar/views/WelcomePanel.qml")
            bound: column.viewInputs
            onHeightChanged: column.layout.measuredWelcomeFocusHeight(welcomeArea.height)
        }
    }

    // Under the list on wide layouts; the narrow layout's bottom bar has its own place.
    SignalsBar {
        id: signalsBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: column.bottomInset + (visible ? 6 : 0)
        height: implicitHeight
        visible: noteCount > 0 && column.layout.vaultOpen && !column.layout.frame.narrowLayout
        app: column.app
        layout: column.layout
    }
}
