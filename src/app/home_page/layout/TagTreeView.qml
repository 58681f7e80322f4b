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
    readonly property TagTreeModel model: layout ? layout.tagTreeView.tagTree : null
    readonly property bool graphForm: model ? model.graphForm : true
    property var editor: null
    // The import of dropped files, whose tag under the pointer is highlighted.
    property var importer: null
    readonly property string importDropTag: importer ? importer.dropTargetTag : ""
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    // The drag in progress: kind "tag", "path" or "note", with what it carries.
    property var drag: null
    // The row under it that accepts it: its key, and "above", "below" or "" (nest or note).
    property string hoverKey: ""
    property string insertAt: ""
    property bool hoverRoot: false
    property point dragPoint: Qt.point(0, 0)
    // Control or Command with the last pointer event: its own keys, not the
    // keyboard's state now, which may have moved on by the time it is handled.
    property bool ctrlNow: false
    function ctrlOf(modifiers) {
        return (modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
    }

    function startDrag(d, item, x, y, modifiers) {
        drag = d
        view.layout.tagTreeView.holdTagTree(true)
        list.interactive = false
        moveDrag(item, x, y, modifiers)
    }
    function rowAt(p) {
        const i = list.indexAt(p.x, p.y + list.contentY)
        return i < 0 ? null : list.itemAtIndex(i)
    }
    function accepts(row) {
        if (!row || !row.isNode || !view.editor) return false
        if (view.graphForm) {
            if (!row.inGraph && drag.kind === "tag") return false
            if (drag.kind === "tag") return view.editor.acceptsTag(drag.id, row.tagId)
            return drag.kind === "note" && view.editor.acceptsNoteOnTag(drag.file, row.name)
        }
        if (drag.kind === "path") return view.editor.acceptsPath(drag.id, row.path)
        return drag.kind === "note" && view.editor.acceptsNoteOnPath(drag.file, row.path)
    }
    function moveDrag(item, x, y, modifiers) {
        if (!drag) return
        ctrlNow = ctrlOf(modifiers)
        const p = item.mapToItem(list, x, y)
        dragPoint = item.mapToItem(view, x, y)
        const w = item.mapToItem(null, x, y)
        if (view.editor) view.editor.pointerMoved(w.y, view.Window.height)
        updateHover(p)
    }
    function updateHover(p) {
        const header = list.headerItem
        hoverRoot = view.graphForm && drag.kind === "tag" && header !== null && p.y + list.contentY < 0 && p.y >= 0
        const row = hoverRoot ? null : rowAt(p)
        if (!accepts(row)) {
            hoverKey = ""
            insertAt = ""
            return
        }
        hoverKey = row.nodeKey
        // The modifier is read at every move, so pressing Ctrl mid-drag nests.
        if (drag.kind === "tag" && !ctrlNow) {
            const local = list.mapToItem(row, p.x, p.y)
            insertAt = local.y < row.height / 2 ? "above" : "below"
        } else {
            insertAt = ""
        }
    }
    function endDrag(item, x, y, modifiers) {
        if (!drag) return
        moveDrag(item, x, y, modifiers)
        const d = drag
        const row = hoverKey.length > 0 ? list.itemAtIndex(view.model.rowOfKey(hoverKey)) : null
        // Read before the tree may rebuild under the released hold.
        const target = row ? { tagId: row.tagId, name: row.name, path: row.path } : null
        const nest = d.kind === "tag" && ctrlNow
        const above = insertAt === "above"
        const root = hoverRoot
        drag = null
        hoverKey = ""
        insertAt = ""
        hoverRoot = false
        list.interactive = true
        if (view.editor) view.editor.stopAutoScroll()
        // After this handler: a rebuild now would delete the row it runs in.
        Qt.callLater(() => view.layout.tagTreeView.holdTagTree(false))
        if (root) view.editor.dropTagOnRoot(d.id)
        else if (target && d.kind === "tag") view.editor.dropTag(d.id, target.tagId, above, nest)
        else if (target && d.kind === "note" && view.graphForm) view.editor.dropNoteOnTag(d.file, target.name)
        else if (target && d.kind === "note") view.editor.dropNoteOnPath(d.file, target.path)
        else if (target && d.kind === "path") view.editor.dropPath(d.id, target.path)
    }
    function cancelDrag() {
        drag = null
        list.interactive = true
        Qt.callLater(() => view.layout.tagTreeView.holdTagTree(false))
        hoverKey = ""
        insertAt = ""
        hoverRoot = false
        if (view.editor) view.editor.stopAutoScroll()
    }
    Connections {
        target: view.editor
        function onAutoScrollTick(step) {
            const next = view.editor.autoScrollTarget(list.contentY, step, list.originY,
                                                      list.originY + Math.max(0, list.contentHeight - list.height))
            if (next !== undefined) list.contentY = next
        }
    }

    Text {
        objectName: "tagTreeEmpty"
        anchors.centerIn: parent
        visible: view.model !== null && view.model.empty
        text: view.t("No tagged notes", "暂无标签笔记")
        font.family: view.app.fontFamily
        font.pixelSize: 14
        color: view.tint(view.app.colors.onSurface, 0.55)
    }

    // A right click below the rows: the empty area's menu (a new top-level tag).
    MouseArea {
        objectName: "tagTreeEmptyArea"
        anchors.fill: list
        acceptedButtons: Qt.RightButton
        enabled: view.graphForm && view.editor !== null
        onClicked: (mouse) => view.editor.showEmptyAreaMenu(this, mapToGlobal(mouse.x, mouse.y),
                                                            view.app.colors.onSurface, view.app.colors.surface)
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
                color: view.hoverRoot ? view.tint(view.app.colors.primary, 0.12) : "transparent"
                border.width: 1
                border.color: view.hoverRoot ? view.app.colors.primary : view.tint(view.app.colors.onSurface, 0.12)
                Text {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    text: view.hoverRoot ? view.t("Drop to set as root tag", "放开设为顶级标签")
                                         : view.t("Drag to reorder · Ctrl+drag to set membership", "拖拽调整顺序 · Ctrl+拖拽设置所属")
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
            // Files dropped here go to this tag: its row, or a note listed under it.
            readonly property string importDropTag: isNode ? name : ownerName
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
                readonly property bool hovered: view.hoverKey === row.nodeKey
                                                || (view.importDropTag !== "" && view.importDropTag === row.name)
                readonly property bool dragged: view.drag !== null && view.drag.kind !== "note" && view.drag.key === row.nodeKey
                opacity: dragged ? (view.graphForm ? 0.5 : 0.3) : 1
                border.width: hovered && !view.graphForm ? 2 : 0
                border.color: view.app.colors.primary
                color: hovered && view.insertAt === "" ? view.tint(view.app.colors.primary, 0.12)
                     : row.depth === 0 && row.expanded ? view.tint(view.app.colors.onSurface, 0.04)
                     : nodeHover.hovered ? view.tint(view.app.colors.onSurface, 0.03) : "transparent"
                Behavior on color { ColorAnimation { duration: 150 } }
                // Files dragged from outside would be imported into this tag.
                Rectangle {
                    objectName: "importDropZone_" + row.name
                    visible: view.importDropTag !== "" && view.importDropTag === row.name
                    anchors.fill: parent
                    radius: 8
                    color: view.tint(view.app.colors.primary, 0.12)
                    border.width: 2
                    border.color: view.app.colors.primary
                }
                // Where a reorder drop would put the dragged tag.
                Item {
                    objectName: "tagInsertLine"
                    visible: nodeRow.hovered && view.insertAt !== ""
                    x: 12
                    y: view.insertAt === "above" ? -4 : parent.height - 2
                    width: parent.width - 12
                    height: 6
                    Rectangle { width: 6; height: 6; radius: 3; color: view.app.colors.primary }
                    Rectangle { x: 6; y: 2; width: parent.width - 12; height: 2; color: view.app.colors.primary }
                    Rectangle { x: parent.width - 6; width: 6; height: 6; radius: 3; color: view.app.colors.primary }
                }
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
                        objectName: "tagCount_" + row.name
                        anchors.centerIn: parent
                        text: row.countText
                        font.family: view.app.fontFamily
                        font.pixelSize: 11
                        color: view.tint(view.app.colors.onSurface, 0.7)
                    }
                }
                HoverHandler { id: nodeHover }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    preventStealing: view.drag !== null
                    // A graph tag is picked up after 150 ms, a path after 300 ms.
                    pressAndHoldInterval: view.graphForm ? 150 : 300
                    onPressAndHold: mouse => {
                        // A right button held (or a busy window's late release)
                        // is still a right click: the menu follows on release.
                        if (mouse.button !== Qt.LeftButton) {
                            mouse.accepted = false
                            return
                        }
                        if (!view.editor) return
                        if (view.graphForm && !row.inGraph) return
                        view.startDrag({ kind: view.graphForm ? "tag" : "path", id: view.graphForm ? row.tagId : row.path,
                                         key: row.nodeKey, name: row.name }, this, mouse.x, mouse.y, mouse.modifiers)
                    }
                    onPositionChanged: mouse => view.moveDrag(this, mouse.x, mouse.y, mouse.modifiers)
                    onReleased: mouse => view.endDrag(this, mouse.x, mouse.y, mouse.modifiers)
                    onCanceled: view.cancelDrag()
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton) {
                            // Hosted by the view: a refresh builds the rows again while the menu is open.
                            if (view.editor && (row.inGraph || !view.graphForm))
                                view.editor.showTagMenu(view.graphForm ? row.tagId : row.path, view.graphForm, view,
                                                        nodeRow.mapToGlobal(mouse.x, mouse.y), view.app.colors.onSurface, view.app.colors.surface)
                            return
                        }
                        if (row.hasContent) view.layout.tagTreeView.toggleTagNode(row.nodeKey)
                    }
                }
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
                    opacity: view.drag !== null && view.drag.kind === "note" && view.drag.file === row.file ? 0.5 : 1
                    HoverHandler { id: noteHover }
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        preventStealing: view.drag !== null
                        pressAndHoldInterval: 300
                        onPressAndHold: mouse => {
                            // A right button held is still a right click.
                            if (mouse.button !== Qt.LeftButton) {
                                mouse.accepted = false
                                return
                            }
                            // Narrow windows keep the long press for the menu.
                            if (!view.editor || view.Window.width < 600) return
                            view.startDrag({ kind: "note", file: row.file, name: row.title }, this, mouse.x, mouse.y, mouse.modifiers)
                        }
                        onPositionChanged: mouse => view.moveDrag(this, mouse.x, mouse.y, mouse.modifiers)
                        onReleased: mouse => view.endDrag(this, mouse.x, mouse.y, mouse.modifiers)
                        onCanceled: view.cancelDrag()
                        onClicked: mouse => {
                            if (mouse.button === Qt.RightButton) {
                                if (view.library)
                                    view.library.showNoteContextMenu(row.file, view, noteTile.mapToGlobal(mouse.x, mouse.y),
                                                                     view.app.colors.onSurface, view.app.colors.surface)
                                return
                            }
                            if (view.library) view.library.tapNote(row.file, mouse.modifiers)
                            else view.layout.openNote(row.file)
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
            readonly property string mode: view.layout ? view.layout.tagTreeView.tagSortMode : "custom"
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
                    if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null) view.layout.tagTreeView.setTagSortMode(value) })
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
                    if (m) m.finished.connect(function(value) { if (value !== undefined && value !== null) view.layout.tagTreeView.expandTagTreeToLevel(value) })
                }
            }
        }
    }

    // What follows the pointer while dragging.
    Rectangle {
        objectName: "tagDragProxy"
        visible: view.drag !== null
        x: view.dragPoint.x + 12
        y: view.dragPoint.y - height / 2
        z: 10
        height: 28
        width: proxyRow.implicitWidth + 20
        radius: view.drag && view.drag.kind === "tag" ? 14 : 8
        color: view.drag && view.drag.kind === "tag" ? view.app.colors.primaryContainer : view.app.colors.surface
        border.width: view.drag && view.drag.kind !== "tag" ? 1 : 0
        border.color: view.tint(view.app.colors.onSurface, 0.12)
        Rectangle { z: -1; x: 2; y: 3; width: parent.width; height: parent.height; radius: parent.radius; color: Qt.rgba(0, 0, 0, 0.12) }
        Row {
            id: proxyRow
            anchors.centerIn: parent
            spacing: 6
            LayoutIcon {
                visible: view.drag !== null && view.drag.kind === "tag"
                anchors.verticalCenter: parent.verticalCenter
                width: 14; height: 14
                name: "tag"
                color: view.app.colors.onPrimaryContainer
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: view.drag ? view.drag.name : ""
                font.family: view.app.fontFamily
                font.pixelSize: 13
                color: view.drag && view.drag.kind === "tag" ? view.app.colors.onPrimaryContainer : view.app.colors.primary
            }
        }
    }

    // The batch rename waits here; a tap outside does not close it.
    Rectangle {
        objectName: "tagRenameProgress"
        anchors.fill: parent
        z: 20
        visible: view.editor !== null && view.editor.renaming
        color: Qt.rgba(0, 0, 0, 0.25)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
        BusyIndicatorRing { anchors.centerIn: parent; width: 32; height: 32 }
    }
}
