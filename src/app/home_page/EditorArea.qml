import QtQuick
import QtQml.Models
import Tessik

// The editor area: the tab bar over the live pane of the active tab, or the
// one pane without tabs, or the empty state.
Item {
    id: area
    objectName: "editorArea"
    property NotesApp app
    property HomePageState page
    readonly property HomePageTabs tabs: page ? page.part("tabs") : null
    readonly property var slots: tabs ? tabs.editorArea : []
    signal newNote()
    onNewNote: {
        const layout = area.page ? area.page.part("layout") : null
        if (layout) layout.newNote()
    }

    // The tab strip: a 15 px gap, the tabs, the new-tab button. The active
    // tab takes the page's paper so tab and page read as one surface.
    Rectangle {
        id: tabBar
        objectName: "tabBar"
        visible: area.tabs !== null && area.tabs.tabsInUse
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? 36 : 0
        color: area.app ? area.app.colors.surface : "white"
        readonly property var activeSlot: area.tabs && area.slots.length > area.tabs.activeTabIndex ? area.slots[area.tabs.activeTabIndex] : null
        // A slot may be listed for a moment without its pane.
        readonly property color paper: activeSlot && activeSlot.kind === "pane" && activeSlot.pane && activeSlot.pane.paperColor.length > 0
                                       ? activeSlot.pane.paperColor : color
        readonly property color ink: area.app ? area.app.colors.onSurface : "black"
        // The active tab is written on its paper, not on the bar.
        readonly property color activeInk: activeSlot && activeSlot.kind === "pane" && activeSlot.pane ? activeSlot.pane.paperInk : ink
        readonly property real tabWidth: area.tabs ? area.tabs.tabWidth(width, area.tabs.tabTitles.length) : 0
        Flickable {
            id: strip
            anchors.fill: parent
            contentWidth: stripRow.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            WheelHandler {
                orientation: Qt.Vertical
                onWheel: event => {
                    strip.contentX = Math.max(0, Math.min(strip.contentX - event.angleDelta.y,
                                                          strip.contentWidth - strip.width))
                }
            }
            Row {
                id: stripRow
                height: parent.height
                Item { width: 15; height: 1 }
                Repeater {
                    model: area.tabs ? area.tabs.tabTitles : []
                    delegate: Item {
                        id: tab
                        required property string modelData
                        required property int index
                        objectName: "tab" + index
                        readonly property bool active: index === (area.tabs ? area.tabs.activeTabIndex : -1)
                        width: tabBar.tabWidth
                        height: 36
                        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                        Canvas {
                            id: shape
                            // The chrome shape: rounded top, sides flaring into the page.
                            visible: tab.active
                            x: -15
                            width: parent.width + 30
                            height: parent.height
                            onVisibleChanged: requestPaint()
                            Connections { target: tabBar; function onPaperChanged() { shape.requestPaint() } }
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
                                ctx.closePath()
                                ctx.fillStyle = tabBar.paper
                                ctx.fill()
                                ctx.strokeStyle = Qt.rgba(tabBar.ink.r, tabBar.ink.g, tabBar.ink.b, 0.12)
                                ctx.lineWidth = 1
                                ctx.stroke()
                            }
                        }
                        HoverHandler { id: tabHover }
                        TapHandler {
                            acceptedButtons: Qt.LeftButton | Qt.MiddleButton
                            gesturePolicy: TapHandler.DragThreshold
                            onPressedChanged: {
                                if (!pressed || closeHover.hovered) return
                                if (point.pressedButtons & Qt.MiddleButton) area.tabs.requestCloseTab(tab.index)
                                else area.tabs.activateTab(tab.index)
                            }
                        }
                        Text {
                            objectName: "tabTitle" + tab.index
                            anchors.left: parent.left
                            anchors.right: slotBox.visible ? slotBox.left : parent.right
                            anchors.leftMargin: 10
                            anchors.rightMargin: slotBox.visible ? 6 : 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.modelData.length > 0 ? tab.modelData : (area.app && area.app.chinese ? "无标题" : "Untitled")
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.family: area.app ? area.app.fontFamily : Qt.application.font.family
                            font.pixelSize: 12
                            font.letterSpacing: 0.15
                            font.weight: tab.active ? Font.Medium : Font.Normal
                            color: tab.active ? tabBar.activeInk : tabBar.ink
                            opacity: tab.active ? 1 : (tabHover.hovered ? 0.8 : 0.6)
                        }
                        Rectangle {
                            id: slotBox
                            objectName: "tabClose" + tab.index
                            visible: tab.width >= 72 && (tab.active || tabHover.hovered)
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18; height: 18; radius: 4
                            readonly property color ink: tab.active ? tabBar.activeInk : tabBar.ink
                            color: Qt.rgba(ink.r, ink.g, ink.b, closeHover.hovered ? 0.10 : 0)
                            Behavior on color { ColorAnimation { duration: 120 } }
                            Text {
                                anchors.centerIn: parent
                                text: "\u00D7"
                                font.pixelSize: 14
                                color: slotBox.ink
                                opacity: closeHover.hovered ? 0.7 : 0.45
                            }
                            HoverHandler { id: closeHover }
                            TapHandler { onTapped: area.tabs.requestCloseTab(tab.index) }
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
                        color: Qt.rgba(tabBar.ink.r, tabBar.ink.g, tabBar.ink.b, newTabHover.hovered ? 0.08 : 0)
                        Behavior on color { ColorAnimation { duration: 150 } }
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "+"
                        font.pixelSize: 18
                        color: tabBar.ink
                        opacity: newTabHover.hovered ? 0.8 : 0.5
                    }
                    HoverHandler { id: newTabHover }
                    TapHandler { onTapped: area.newNote() }
                    ToolTipText { shown: newTabHover.hovered; text: CommandTooltips.text(area.app && area.app.chinese ? "新建笔记" : "New Note", "file.newNote") }
                }
            }
        }
    }

    Item {
        id: stack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tabBar.bottom
        anchors.bottom: parent.bottom
        Repeater {
            model: area.slots
            delegate: Loader {
                anchors.fill: parent
                readonly property var slot: modelData
                // Only the active tab (or the one pane) is shown.
                visible: area.slots.length === 1 || index === area.tabs.activeTabIndex
                sourceComponent: slot.kind === "pane" ? paneView
                               : slot.kind === "loading" ? loadingView
                               : slot.kind === "placeholder" ? emptyView : null
                onLoaded: {
                    if (slot.kind !== "pane") return
                    item.paneState = slot.pane
                    if (visible) item.focusEditor()
                }
                // A new tab's pane often loads before it becomes the active one:
                // typing goes to it when it shows.
                onVisibleChanged: if (visible && item && slot.kind === "pane") item.focusEditor()
            }
        }
    }

    readonly property var layout: page ? page.part("layout") : null
    Component {
        id: paneView
        EditorPane {
            fontFamily: area.app ? area.app.fontFamily : Qt.application.font.family
            ink: area.app ? area.app.colors.onSurface : "black"
            focusMode: area.layout !== null && area.layout.focusMode
            onToggleFocusModeRequested: if (area.layout) area.layout.toggleFocusMode()
        }
    }
    Component { id: loadingView; Item { BusyIndicatorRing { anchors.centerIn: parent } } }
    Component {
        id: emptyView
        EditorEmptyState {
            vaultOpen: area.page && area.page.vaultFolder.length > 0
            libraryEmpty: !area.page || area.page.listedNoteCount === 0
            fontFamily: area.app ? area.app.fontFamily : Qt.application.font.family
            ink: area.app ? area.app.colors.onSurface : "black"
            accent: area.app ? area.app.colors.primary : "#5B7553"
            chinese: area.app ? area.app.chinese : false
            onNewNote: area.newNote()
        }
    }

    TabDialog { anchors.fill: parent; app: area.app; controller: area.tabs ? area.tabs.dialog : null }
}
