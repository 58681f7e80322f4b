import QtQuick
import Tessik

// The sidebar's tag tree: the rows of the expanded nodes only, on a scroll
// position of its own. The sort button and the expand-level menu float at
// the top right.
Item {
    id: view
    objectName: "tagTreeView"
    property NotesApp app
    property HomeLayout layout
    property var library: null
    property real topInset: 0
    property real bottomInset: 0
    readonly property TagTreeModel model: layout ? layout.tagTree : null
    readonly property bool graphForm: model ? model.graphForm : true
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Text {
        objectName: "tagTreeEmpty"
        anchors.centerIn: parent
        visible: view.model !== null && view.model.empty
        text: view.t("No tagged notes", "暂无标签笔记")
        font.family: view.app.fontFamily
        font.pixelSize: 14
        color: view.tint(view.app.colors.onSurface, 0.55)
    }

    ListView {
        id: list
        objectName: "tagTreeList"
        anchors.fill: parent
        anchors.topMargin: view.topInset
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        visible: view.model !== null && !view.model.empty
        model: view.model
        bottomMargin: view.bottomInset
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollKeeper { view: list; layout: view.layout; key: "tag_tree" }

        header: Item {
            width: ListView.view.width
            height: view.graphForm ? 40 : 32
            Rectangle {
                id: rootZone
                objectName: "tagTreeRootZone"
                visible: view.graphForm
                x: 0; y: 4
                width: parent.width - 72
                height: 30
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: view.tint(view.app.colors.onSurface, 0.12)
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: view.t("Drag to reorder · Ctrl+drag to set membership", "拖拽调整顺序 · Ctrl+拖拽设置所属")
                    font.family: view.app.fontFamily
                    font.pixelSize: 11
                    color: view.tint(view.app.colors.onSurface, 0.4)
                }
            }
        }
        footer: Item { width: 1; height: 150 }

        delegate: Item {
            id: row
            required property int index
            required property string kind
            required property string nodeKey
            required property string tagId
            required property string name
            required property string path
            required property int depth
            required property bool hasContent
            required property bool expanded
            required property string countText
            required property int extraParents
            required property bool inGraph
            required property string ownerName
            required property var tagStyle
            required property string title
            required property string file
            required property bool pinned
            required property bool current
            required property string timeText
            readonly property bool isNode: kind === "node"
            readonly property real indent: depth === 0 ? 4 : depth * 16
            width: ListView.view.width
            height: isNode ? 34 : 40

            Rectangle {
                id: nodeRow
                objectName: "tagNode_" + row.name
                visible: row.isNode
                x: row.indent
                width: parent.width - row.indent
                height: 32
                y: 1
                radius: 8
                color: row.depth === 0 && row.expanded ? view.tint(view.app.colors.onSurface, 0.04)
                     : nodeHover.hovered ? view.tint(view.app.colors.onSurface, 0.03) : "transparent"
                LayoutIcon {
                    id: arrow
                    x: 2
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16; height: 16
                    visible: row.hasContent
                    name: row.expanded ? "arrow-down" : "arrow-right"
                    color: view.tint(view.app.colors.onSurface, 0.6)
                }
                QVTagChip {
                    id: chip
                    anchors.left: parent.left
                    anchors.leftMargin: 22
                    anchors.verticalCenter: parent.verticalCenter
                    label: row.name
                    tagStyle: row.tagStyle
                    depth: row.depth
                    dense: true
                    dark: view.app.dark
                }
                Rectangle {
                    objectName: "tagExtraParents"
                    visible: row.extraParents > 0
                    anchors.left: chip.right
                    anchors.leftMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    height: 16; radius: 8
                    width: extraText.implicitWidth + 8
                    color: view.tint(view.app.colors.onSurface, 0.08)
                    Text {
                        id: extraText
                        anchors.centerIn: parent
                        text: "+" + row.extraParents
                        font.pixelSize: 10
                        color: view.tint(view.app.colors.onSurface, 0.6)
                    }
                }
                Rectangle {
                    objectName: "tagCount"
                    visible: row.countText.length > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    height: 18; radius: 9
                    width: countLabel.implicitWidth + 12
                    color: view.tint(view.app.colors.onSurface, 0.08)
                    Text {
                        id: countLabel
                        anchors.centerIn: parent
                        text: row.countText
                        font.family: view.app.fontFamily
                        font.pixelSize: 11
                        color: view.tint(view.app.colors.onSurface, 0.7)
                    }
                }
                HoverHandler { id: nodeHover }
                TapHandler { onTapped: if (row.hasContent) view.layout.toggleTagNode(row.nodeKey) }
            }

            // A note under its node: an ordinary tile, marked by a line on its left.
            Item {
                visible: !row.isNode
                x: row.indent + 12
                width: parent.width - x
                height: 38
                Rectangle { width: 1.5; height: parent.height; color: view.tint(view.app.colors.primary, 0.35) }
                Rectangle {
                    id: noteTile
                    objectName: "tagTreeNote_" + row.title
                    x: 6
                    width: parent.width - 6
                    height: 36
                    radius: 8
                    color: row.current ? view.tint(view.app.colors.primary, 0.10)
                         : noteHover.hovered ? view.tint(view.app.colors.onSurface, 0.06) : view.tint(view.app.colors.onSurface, 0.03)
                    Text {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.right: time.left
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.title
                        elide: Text.ElideRight
                        font.family: view.app.fontFamily
                        font.pixelSize: 13
                        color: view.tint(view.app.colors.onSurface, 0.9)
                    }
                    Text {
                        id: time
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.timeText
                        font.pixelSize: 11
                        color: view.tint(view.app.colors.onSurface, 0.4)
                    }
                    HoverHandler { id: noteHover }
                    TapHandler {
                        onTapped: {
                            if (view.library) view.library.tapNote(row.file)
                            else view.layout.openNote(row.file)
                        }
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: eventPoint => {
                            if (view.library)
                                view.library.showNoteContextMenu(row.file, noteTile, noteTile.mapToGlobal(eventPoint.position.x, eventPoint.position.y),
                                                                 view.app.colors.onSurface, view.app.colors.surface)
                        }
                    }
                }
            }
        }
    }

    // The sort button and the expand-level menu.
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: view.topInset + (view.graphForm ? 5 : 2)
        spacing: 2
        visible: list.visible
        Item {
            id: sortButton
            objectName: "tagSortButton"
            width: 28; height: 28
            readonly property string mode: view.layout ? view.layout.tagSortMode : "custom"
            readonly property var modes: [
                { value: "name", icon: "sort_by_alpha", en: "Sort by Name", zh: "按名称排序" },
                { value: "usage", icon: "bar_chart", en: "Sort by Usage", zh: "按使用频率排序" },
                { value: "created", icon: "schedule", en: "Sort by Created", zh: "按创建时间排序" },
                { value: "custom", icon: "swap_vert", en: "Sort by Custom Order", zh: "按自定义序号排序" }
            ]
            function iconOf(m) {
                for (const e of modes) if (e.value === m) return e.icon
                return "sort_by_alpha"
            }
            LayoutIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                name: sortButton.iconOf(sortButton.mode)
                color: view.tint(view.app.colors.onSurface, 0.55)
            }
            HoverHandler { id: sortHover }
            ToolTipText { shown: sortHover.hovered; text: view.t("Tag sort order", "标签排序方式") }
            TapHandler {
                onTapped: {
                    const entries = sortButton.modes.map(function(o) {
                        const e = { value: o.value, icon: o.icon, label: view.t(o.en, o.zh), checked: o.value === sortButton.mode }
                        if (o.value === sortButton.mode) e.color = view.app.colors.primary
                        return e
                    })
                    const m = FrostedMenus.showFrostedMenu(sortButton, entries, view.app.colors.onSurface, view.app.colors.surface, { width: 220 })
                    if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null) view.layout.setTagSortMode(value) })
                }
            }
        }
        Item {
            id: levelButton
            objectName: "tagExpandLevelButton"
            width: 28; height: 28
            LayoutIcon {
                anchors.centerIn: parent
                width: 18; height: 18
                name: "unfold_more"
                color: view.tint(view.app.colors.onSurface, 0.55)
            }
            HoverHandler { id: levelHover }
            ToolTipText { shown: levelHover.hovered; text: view.t("Expand Level", "展开层级") }
            TapHandler {
                onTapped: {
                    const entries = view.model.levelItems.map(function(o) {
                        return o.value < 0 ? FrostedMenus.divider() : { value: o.value, label: o.label }
                    })
                    const m = FrostedMenus.showFrostedMenu(levelButton, entries, view.app.colors.onSurface, view.app.colors.surface, { width: 180 })
                    if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null) view.layout.expandTagTreeToLevel(value) })
                }
            }
        }
    }
}
