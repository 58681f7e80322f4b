import QtQuick
import Tessik

// The strip of editor tabs above the editor area: the tabs, the new-tab
// button and the more button. A held tab (400 ms) can be dragged to a new
// place, or out of the bar into a window of its own; resting on a tab shows
// its preview, a right click its menu.
Rectangle {
    id: bar
    objectName: "tabBar"
    property NotesApp app
    property HomePageState page
    property HomePageTabs tabs
    // The rows, menus and preview of the tabs.
    readonly property HomePageTabBar tabBar: tabs ? tabs.tabBar : null
    // Where the dragged tab, the preview and the opened-notes dialog float.
    property Item overlay
    signal newNote()
    signal newCanvasNote()

    height: 36
    color: app ? app.colors.surface : "white"
    readonly property var infos: tabBar ? tabBar.tabInfos : []
    readonly property color ink: app ? app.colors.onSurface : "black"
    readonly property real tabWidth: tabBar ? tabBar.tabWidth(strip.width, infos.length) : 0
    readonly property bool chinese: app !== null && app.chinese
    readonly property string fontFamily: app ? app.fontFamily : Qt.application.font.family
    // The tab being dragged and the one the drop point lies over (-1: none).
    property int dragIndex: -1
    property int dropIndex: -1
    property var contextMenu: null
    property var moreMenu: null
    property var newNoteMenu: null
    function t(en, zh) { return chinese ? zh : en }
    function tabItem(i) { return tabRepeater.itemAt(i) }

    // The active tab comes into view, centred where the strip allows.
    // Measured on the widths the tabs are heading to: while they animate the
    // strip would seem wider than it will be.
    function ensureActiveVisible() {
        if (!tabs || tabs.activeTabIndex >= tabRepeater.count) return
        const w = bar.tabWidth
        const maxX = 15 + tabRepeater.count * w + 30 - strip.width
        if (maxX <= 0) return
        const x = 15 + tabs.activeTabIndex * w
        if (x - strip.contentX >= 0 && x - strip.contentX + w <= strip.width) return
        scrollAnim.to = Math.max(0, Math.min(x + w / 2 - strip.width / 2, maxX))
        scrollAnim.restart()
    }
    Connections {
        target: bar.tabs
        function onEnsureActiveTabVisible() { Qt.callLater(bar.ensureActiveVisible) }
    }

    Flickable {
        id: strip
        objectName: "tabStrip"
        anchors.left: parent.left
        anchors.right: moreButton.left
        height: parent.height
        contentWidth: stripRow.width
        contentHeight: height
        // Tabs take presses and drags themselves; the wheel scrolls sideways.
        interactive: false
        clip: true
        NumberAnimation { id: scrollAnim; target: strip; property: "contentX"; duration: 250; easing.type: Easing.OutCubic }
        // A strip that became narrower (tabs closed or shrunk) shows no gap past its end.
        onContentWidthChanged: {
            const maxX = Math.max(0, contentWidth - width)
            if (contentX > maxX && !scrollAnim.running) contentX = maxX
        }
        WheelHandler {
            orientation: Qt.Vertical
            onWheel: event => {
                scrollAnim.stop()
                strip.contentX = Math.max(0, Math.min(strip.contentX - event.angleDelta.y,
                                                      strip.contentWidth - strip.width))
            }
        }
        Row {
            id: stripRow
            height: parent.height
            Item { id: stripLead; width: 15; height: 1 }
            Repeater {
                id: tabRepeater
                model: bar.tabBar ? bar.tabBar.tabModel : null
                delegate: Item {
                    id: tab
                    required property int index
                    required property string title
                    required property bool dirty
                    required property color paper
                    required property color ink
                    required property color edge
                    objectName: "tab" + index
                    readonly property bool active: index === (bar.tabs ? bar.tabs.activeTabIndex : -1)
                    readonly property bool hovered: tabMouse.containsMouse
                    width: bar.tabWidth
                    height: 36
                    Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

                    // The insertion bar left of the tab a drag would land before.
                    Rectangle {
                        objectName: "tabInsertionBar" + tab.index
                        visible: bar.dropIndex === tab.index && bar.dragIndex !== tab.index
                        x: -6; y: 4
                        width: 2; height: 28; radius: 1
                        color: "#2196F3"
                        z: 2
                    }
                    Canvas {
                        id: shape
                        // Rounded top corners, sides flaring into the page below.
                        visible: tab.active
                        x: -15
                        width: parent.width + 30
                        height: parent.height
                        property color fill: tab.paper
                        property color edge: tab.edge
                        onFillChanged: requestPaint()
                        onEdgeChanged: requestPaint()
                        onVisibleChanged: requestPaint()
                        onWidthChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            const w = width, h = height
                            ctx.reset()
                            ctx.beginPath()
                            ctx.moveTo(0, h)
                            ctx.quadraticCurveTo(15, h, 15, h - 15)
                            ctx.lineTo(15, 10)
                            ctx.quadraticCurveTo(15, 0, 25, 0)
                            ctx.lineTo(w - 25, 0)
                            ctx.quadraticCurveTo(w - 15, 0, w - 15, 10)
                            ctx.lineTo(w - 15, h - 15)
                            ctx.quadraticCurveTo(w - 15, h, w, h)
                            ctx.fillStyle = fill
                            ctx.fill()
                            if (edge.a > 0) {
                                ctx.strokeStyle = edge
                                ctx.lineWidth = 1
                                ctx.stroke()
                            }
                        }
                    }
                    MouseArea {
                        id: tabMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.LeftButton | Qt.MiddleButton | Qt.RightButton
                        pressAndHoldInterval: 400
                        preventStealing: true
                        property bool dragging: false
                        property point grab
                        onEntered: bar.tabBar.preview.showTabPreview(tab.index)
                        onExited: bar.tabBar.preview.hoverExited(tab.index)
                        onPressed: mouse => {
                            bar.tabBar.preview.dismiss()
                            if (mouse.button === Qt.MiddleButton) {
                                bar.tabs.requestCloseTab(tab.index)
                            } else if (mouse.button === Qt.RightButton) {
                                bar.openContextMenu(tab.index, tab.mapToItem(null, mouse.x, mouse.y))
                            } else if (!closeArea.containsMouse) {
                                // On press, not release: a held tab is the active one when its drag starts.
                                bar.tabs.activateTab(tab.index)
                                grab = Qt.point(mouse.x, mouse.y)
                            }
                        }
                        onPressAndHold: mouse => {
                            if (mouse.button !== Qt.LeftButton || closeArea.containsMouse) return
                            dragging = true
                            bar.dragIndex = tab.index
                            bar.dragImage().begin(tab, grab)
                            bar.dragImage().follow(tab.mapToItem(bar.overlay, mouse.x, mouse.y))
                        }
                        onPositionChanged: mouse => {
                            if (!dragging) return
                            const p = tab.mapToItem(bar.overlay, mouse.x, mouse.y)
                            bar.dragImage().follow(p)
                            const s = tab.mapToItem(stripRow, mouse.x, mouse.y)
                            // Only a pointer over the row of tabs drops onto one.
                            bar.dropIndex = s.y >= 0 && s.y < stripRow.height ? bar.tabAtDropPoint(s.x - bar.tabWidth / 2) : -1
                        }
                        onReleased: mouse => {
                            if (!dragging) return
                            bar.finishDrag(tab.index)
                            dragging = false
                        }
                        onCanceled: {
                            if (!dragging) return
                            dragging = false
                            bar.dragIndex = -1
                            bar.dropIndex = -1
                            bar.dragImage().visible = false
                        }
                    }
                    Text {
                        objectName: "tabTitle" + tab.index
                        anchors.left: parent.left
                        anchors.right: slotBox.visible ? slotBox.left : parent.right
                        anchors.leftMargin: 10
                        anchors.rightMargin: slotBox.visible ? 6 : 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.title.length > 0 ? tab.title : bar.t("Untitled", "无标题")
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: bar.fontFamily
                        font.pixelSize: 12
                        font.letterSpacing: 0.15
                        font.weight: tab.active ? Font.Medium : Font.Normal
                        color: tab.active ? tab.ink : bar.ink
                        opacity: tab.active ? 1 : (tab.hovered ? 0.8 : 0.6)
                    }
                    // Close button while active or hovered, else the unsaved dot; narrow tabs show neither.
                    Item {
                        id: slotBox
                        visible: tab.width >= 72
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18; height: 18
                        readonly property bool showClose: tab.active || tab.hovered
                        readonly property color ink: tab.active ? tab.ink : bar.ink
                        Rectangle {
                            objectName: "tabDirtyDot" + tab.index
                            visible: !slotBox.showClose && tab.dirty
                            anchors.centerIn: parent
                            width: 7; height: 7; radius: 3.5
                            color: bar.ink
                            opacity: 0.55
                        }
                        Rectangle {
                            objectName: "tabClose" + tab.index
                            visible: slotBox.showClose
                            anchors.fill: parent
                            radius: 4
                            color: Qt.rgba(slotBox.ink.r, slotBox.ink.g, slotBox.ink.b, closeArea.containsMouse ? 0.10 : 0)
                            Behavior on color { ColorAnimation { duration: 120 } }
                            TintedIcon {
                                anchors.centerIn: parent
                                width: 14; height: 14
                                name: "close"
                                color: slotBox.ink
                                opacity: closeArea.containsMouse ? 0.7 : 0.45
                            }
                            MouseArea {
                                id: closeArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: bar.tabs.requestCloseTab(tab.index)
                            }
                        }
                    }
                }
            }
            Item {
                id: newTabButton
                objectName: "newTabButton"
                width: 30; height: 36
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, newTabMouse.containsMouse ? 0.08 : 0)
                    Behavior on color { ColorAnimation { duration: 150 } }
                }
                TintedIcon {
                    anchors.centerIn: parent
                    width: 18; height: 18
                    name: "add"
                    color: bar.ink
                    opacity: newTabMouse.containsMouse ? 0.8 : 0.5
                }
                MouseArea {
                    id: newTabMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    pressAndHoldInterval: 500
                    property bool held: false
                    onPressed: held = false
                    onPressAndHold: { held = true; bar.openNewNoteMenu() }
                    onClicked: (mouse) => {
                        if (mouse.button === Qt.RightButton) bar.openNewNoteMenu()
                        else if (!held) bar.newNote()
                    }
                }
                ToolTipText { shown: newTabMouse.containsMouse; text: CommandTooltips.text(bar.t("New Note", "新建笔记"), "file.newNote") }
            }
        }
    }

    Rectangle {
        id: moreButton
        objectName: "tabBarMore"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 26; height: 26; radius: 6
        color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, moreMouse.containsMouse ? 0.10 : 0)
        Behavior on color { ColorAnimation { duration: 150 } }
        TintedIcon {
            anchors.centerIn: parent
            width: 18; height: 18
            name: "more_vert"
            color: bar.ink
            opacity: moreMouse.containsMouse ? 0.8 : 0.6
        }
        MouseArea {
            id: moreMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: bar.openMoreMenu()
        }
        ToolTipText { shown: moreMouse.containsMouse && !bar.moreMenu; text: bar.t("More Options", "更多选项") }
    }

    // The index of the tab whose span holds x (strip coordinates), -1 for none.
    function tabAtDropPoint(x) {
        for (let i = 0; i < tabRepeater.count; ++i) {
            const item = tabItem(i)
            const left = item.x
            if (x >= left && x < left + item.width) return i
        }
        return -1
    }
    function finishDrag(from) {
        const to = dropIndex
        const top = dragImage().y
        const barTop = bar.mapToItem(bar.overlay, 0, 0).y
        dragIndex = -1
        dropIndex = -1
        dragImage().visible = false
        if (to >= 0 && to !== from) tabBar.requestReorderTabs(from, to)
        tabBar.endTabDrag(from, top, barTop, barTop + bar.height)
    }

    function openContextMenu(index, scenePos) {
        if (contextMenu) contextMenu.dismiss()
        const root = bar.Window.contentItem
        const at = tabBar.tabContextMenuPosition(scenePos, Qt.size(root.width, root.height))
        const rows = []
        const items = tabBar.tabContextMenuItems(index)
        if (items.length === 0) return
        // Kept by note: tabs can close beneath an open menu.
        const file = tabBar.tabInfos[index].file
        for (let i = 0; i < items.length; ++i) {
            if (items[i].gap) rows.push(FrostedMenus.divider())
            rows.push({ value: items[i].value, icon: items[i].icon, label: items[i].label, shortcut: items[i].shortcut })
        }
        const origin = root.mapToGlobal(at.x, at.y)
        const m = FrostedMenus.showFrostedMenu(bar, rows, bar.ink, bar.color, { globalPosition: origin, width: 240 })
        if (!m) return
        contextMenu = m
        m.finished.connect(function(value) {
            bar.contextMenu = null
            if (value !== undefined && value !== null) bar.tabBar.runTabContextAction(file, value)
        })
    }
    function openMoreMenu() {
        if (moreMenu) moreMenu.dismiss()
        const rows = []
        const items = tabBar.moreMenuItems()
        for (let i = 0; i < items.length; ++i) {
            if (items[i].divider) rows.push(FrostedMenus.divider())
            else rows.push({ value: items[i].value, icon: items[i].icon, label: items[i].label,
                             enabled: items[i].enabled, shortcut: items[i].trailing })
        }
        const below = moreButton.mapToGlobal(moreButton.width - 210, moreButton.height + 4)
        const m = FrostedMenus.showFrostedMenu(moreButton, rows, bar.ink, bar.color, { globalPosition: below, width: 210 })
        if (!m) return
        moreMenu = m
        m.finished.connect(function(value) {
            bar.moreMenu = null
            if (value === "opened_tabs") openedDialog.open = true
            else if (value !== undefined && value !== null) bar.tabBar.handleTabBarMoreMenu(value)
        })
    }

    // The two kinds of new note, below the new-tab button.
    function openNewNoteMenu() {
        if (newNoteMenu) newNoteMenu.dismiss()
        const rows = [
            { value: "note", icon: "description", label: bar.t("New Note", "新建笔记") },
            { value: "canvas", icon: "dashboard", label: bar.t("New Whiteboard Note", "新建白板笔记") }
        ]
        const below = newTabButton.mapToGlobal(0, newTabButton.height)
        const m = FrostedMenus.showFrostedMenu(newTabButton, rows, bar.ink, bar.color, { globalPosition: below, width: 210 })
        if (!m) return
        newNoteMenu = m
        m.finished.connect(function(value) {
            bar.newNoteMenu = null
            if (value === "note") bar.newNote()
            else if (value === "canvas") bar.newCanvasNote()
        })
    }

    // The dragged tab, floating with the pointer; made at the first drag.
    function dragImage() {
        floatingLoader.active = true
        return floatingLoader.item
    }
    Loader {
        id: floatingLoader
        parent: bar.overlay
        z: 1000
        active: false
        sourceComponent: Rectangle {
            id: floating
            objectName: "tabDragImage"
            visible: false
            height: 36
            radius: 10
            color: "white"
            property point grab
            property color ink: "black"
            property alias title: floatingTitle.text
            property bool dirty: false
            function begin(tabItem, grabPoint) {
                grab = grabPoint
                width = tabItem.width
                color = tabItem.paper
                ink = tabItem.ink
                title = tabItem.title
                dirty = tabItem.dirty
                visible = true
            }
            function follow(p) { x = p.x - grab.x; y = p.y - grab.y }
            // Bottom corners of 6 under the top ones of 10.
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 10; radius: 6; color: parent.color }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Rectangle { visible: floating.dirty; width: 7; height: 7; radius: 3.5; color: floating.ink; opacity: 0.55; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    id: floatingTitle
                    width: parent.width - (floating.dirty ? 13 : 0)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: bar.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    font.letterSpacing: 0.15
                    color: floating.ink
                }
            }
        }
    }

    // The hover preview: without a thumbnail, the title on a dark label centred
    // under its tab. Made at the first hover, and kept.
    Loader {
        id: previewLoader
        parent: bar.overlay
        z: 999
        readonly property var controller: bar.tabBar ? bar.tabBar.preview : null
        property bool used: false
        active: used || (controller !== null && controller.shown)
        // Later, not inside the load: writing `used` there re-reads `active`
        // while it is still being set.
        onLoaded: Qt.callLater(() => { previewLoader.used = true })
        sourceComponent: Item {
            id: preview
            objectName: "tabPreview"
            readonly property var controller: previewLoader.controller
            readonly property Item tabItem: controller && controller.shown ? bar.tabItem(controller.tabIndex) : null
            visible: tabItem !== null
            readonly property point anchor: tabItem ? tabItem.mapToItem(bar.overlay, tabItem.width / 2, tabItem.height + 6) : Qt.point(0, 0)
            // On whole pixels: a tab's centre may fall between two, and a
            // card placed there would blur its picture across a pixel more.
            x: Math.round(thumbnailCard.visible ? Math.max(8, Math.min(anchor.x - 100, Math.max(8, bar.overlay.width - 208)))
                                                : anchor.x - label.width / 2)
            y: Math.round(anchor.y)
            width: thumbnailCard.visible ? 200 : label.width
            height: thumbnailCard.visible ? thumbnailCard.height : label.height
            Rectangle {
                id: label
                objectName: "tabPreviewLabel"
                visible: preview.controller !== null && preview.controller.thumbnail.length === 0
                width: labelText.implicitWidth + 20
                height: labelText.implicitHeight + 12
                radius: 6
                color: bar.app ? bar.app.colors.inverseSurface || bar.ink : bar.ink
                Text {
                    id: labelText
                    anchors.centerIn: parent
                    text: preview.controller ? preview.controller.title : ""
                    font.family: bar.fontFamily
                    font.pixelSize: 12
                    color: bar.app ? bar.app.colors.inverseOnSurface || bar.color : bar.color
                }
            }
            // Made, from its file, while a thumbnail shows: most bars never show one.
            Loader {
                id: thumbnailCard
                active: preview.controller !== null && preview.controller.thumbnail.length > 0
                visible: active
                onActiveChanged: show()
                Component.onCompleted: show()
                function show() {
                    if (!active) {
                        source = ""
                        return
                    }
                    if (item) return
                    setSource(Qt.resolvedUrl("../../widgets/tab_preview_card/TabPreviewCard.qml"),
                              {app: bar.app, thumbnail: preview.controller.thumbnail})
                    if (!item) return
                    item.app = Qt.binding(() => bar.app)
                    item.thumbnail = Qt.binding(() => preview.controller ? preview.controller.thumbnail : "")
                }
            }
        }
    }

    // The open notes in tab order; a row switches to its tab.
    Item {
        id: openedDialog
        objectName: "openedNotesDialog"
        parent: bar.overlay
        anchors.fill: parent
        z: 950
        property bool open: false
        visible: open
        // Made, and compiled from its file, while open.
        Loader {
            anchors.fill: parent
            active: openedDialog.open
            onActiveChanged: show()
            function show() {
                if (!active) {
                    source = ""
                    return
                }
                setSource(Qt.resolvedUrl("OpenedNotesDialog.qml"), {bar: bar})
                if (item) item.closed.connect(() => { openedDialog.open = false })
            }
        }
    }
}
