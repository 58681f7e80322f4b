import QtQuick
import Tessik

// The editor area: the tab bar over the live pane of the active tab, or the
// one pane without tabs, or the empty state.
Item {
    id: area
    objectName: "editorArea"
    property NotesApp app
    property HomePageState page
    readonly property HomePageTabs tabs: page ? page.part("tabs") : null
    signal newNote()
    onNewNote: {
        const layout = area.page ? area.page.part("layout") : null
        if (layout) layout.newNote()
    }

    // Made while tabs are in use.
    Loader {
        id: tabBar
        active: area.tabs !== null && area.tabs.tabsInUse
        visible: active
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: active ? 36 : 0
        sourceComponent: EditorTabBar {
            app: area.app
            page: area.page
            tabs: area.tabs
            overlay: area
            onNewNote: area.newNote()
            onNewCanvasNote: {
                const library = area.page ? area.page.part("library") : null
                if (library) library.newCanvasNote()
            }
        }
    }

    Item {
        id: stack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tabBar.bottom
        anchors.bottom: parent.bottom
        // Keyed by note: a pane's view stays while other tabs open, close or move.
        Repeater {
            model: area.tabs ? area.tabs.editorSlots : null
            delegate: Loader {
                id: slotView
                required property int index
                required property string kind
                required property QtObject pane
                required property bool busy
                required property string noteId
                required property string title
                required property string paperColorHex
                anchors.fill: parent
                // Only the active tab (or the one pane) is shown.
                visible: area.tabs && (!area.tabs.tabsInUse || index === area.tabs.activeTabIndex)
                sourceComponent: kind === "deck" ? area.deckView()
                               : kind === "pane" ? area.paneView()
                               : kind === "loading" ? loadingView
                               : kind === "placeholder" ? emptyView : null
                onLoaded: {
                    if (kind === "loading") item.busy = Qt.binding(() => slotView.busy)
                    if (kind === "deck") {
                        item.chinese = Qt.binding(() => area.app ? area.app.chinese : false)
                        item.fontFamily = Qt.binding(() => area.app ? area.app.fontFamily : Qt.application.font.family)
                        item.noteTitle = Qt.binding(() => slotView.title)
                        item.noteId = Qt.binding(() => slotView.noteId)
                        item.paperColorHex = Qt.binding(() => slotView.paperColorHex)
                        item.aiLanguageCode = Qt.binding(() => area.app ? area.app.aiLanguageCode : "")
                        item.sourceTitle = (id) => area.tabs ? area.tabs.sourceNoteTitle(id) : ""
                        item.openSource.connect((id) => { if (area.tabs) area.tabs.openSourceNote(id) })
                        const decks = area.page ? area.page.part("decks") : null
                        if (decks) {
                            // While the deck shows in its own window, the console is here.
                            const shown = item
                            const follow = () => {
                                // The slot may be gone by the time a console ends.
                                try { if (!shown || slotView.item !== shown) return } catch (e) { return }
                                item.consoleMode = decks.inConsole(slotView.noteId)
                                item.hostIndex = item.consoleMode ? decks.consoleIndexFor(slotView.noteId) : null
                                item.canPresentInWindow = !item.consoleMode && decks.canPresentInWindow()
                                if (slotView.visible) item.focusView()
                            }
                            follow()
                            item.canEndWindowPresentation = true
                            item.presentInWindow.connect(() => decks.presentInWindow(slotView.noteId, item.screenState.index))
                            item.endWindowPresentation.connect(() => decks.endDeckPresentation(slotView.noteId))
                            decks.consoleChanged.connect((id) => { try { if (id === slotView.noteId) follow() } catch (e) {} })
                        }
                        if (visible) item.focusView()
                        return
                    }
                    if (kind !== "pane") return
                    item.app = Qt.binding(() => area.app)
                    item.layout = Qt.binding(() => area.layout)
                    item.paneState = pane
                    if (visible && area.takesKeyboard(pane)) item.focusEditor()
                }
                onPaneChanged: if (item && kind === "pane") item.paneState = pane
                // A new tab's pane often loads before it becomes the active one:
                // typing goes to it when it shows.
                onVisibleChanged: {
                    if (!visible || !item) return
                    if (kind === "deck") item.focusView()
                    else if (kind === "pane" && area.takesKeyboard(pane)) item.focusEditor()
                }
            }
        }
    }

    // The note a vault's start reopens shows late, when the user may already
    // type in a field or a note of their own: it leaves the keyboard there.
    function takesKeyboard(pane) {
        return !area.tabs || !area.tabs.openedByStart(pane) || !area.tabs.isTextField(Window.activeFocusItem)
    }

    readonly property var layout: page ? page.part("layout") : null
    // Made on the first open note (a plain object, so that making it
    // notifies no binding).
    readonly property var made: ({})
    function paneView() {
        if (!made.pane) made.pane = Qt.createComponent("EditorAreaPane.qml")
        return made.pane
    }
    function deckView() {
        if (!made.deck) made.deck = Qt.createComponent("../../ui/slides/SlidesPresentationScreen.qml")
        return made.deck
    }
    // The ring and the empty state load from their files when first shown:
    // a frame that opens on the note list never compiles them.
    // The ring turns only while the body is being read: waiting for a
    // password, or after one was refused, it stands still and draws nothing.
    Component {
        id: loadingView
        Item {
            id: loadingSlot
            objectName: "loadingSlot"
            property bool busy: false
            Loader {
                anchors.centerIn: parent
                source: "BusyIndicatorRing.qml"
                onLoaded: item.running = Qt.binding(() => loadingSlot.busy)
            }
        }
    }
    Component {
        id: emptyView
        Loader {
            // Each property of the empty state with the function its binding reads.
            readonly property var bound: ({
                vaultOpen: () => area.page && area.page.vaultFolder.length > 0,
                libraryEmpty: () => !area.page || area.page.listedNoteCount === 0,
                fontFamily: () => area.app ? area.app.fontFamily : Qt.application.font.family,
                ink: () => area.app ? area.app.colors.onSurface : "black",
                accent: () => area.app ? area.app.colors.primary : "#5B7553",
                chinese: () => area.app ? area.app.chinese : false
            })
            Component.onCompleted: {
                const initial = {}
                for (const name in bound) initial[name] = bound[name]()
                setSource(Qt.resolvedUrl("../../widgets/editor_empty_state/EditorEmptyState.qml"), initial)
                if (!item) return
                for (const name in bound) item[name] = Qt.binding(bound[name])
                item.newNote.connect(area.newNote)
            }
        }
    }

    // Made (and compiled) while one of its questions is open. Its barrier
    // covers the whole window: a click on the note list or the side bar
    // answers as a click on the barrier does, instead of changing the note
    // that "current note" in the question means.
    Loader {
        parent: area.Window.contentItem ? area.Window.contentItem : area
        anchors.fill: parent
        z: 900
        active: area.tabs !== null && area.tabs.dialog !== null && area.tabs.dialog.open
        onActiveChanged: show()
        Component.onCompleted: show()
        function show() {
            if (!active) {
                source = ""
                return
            }
            setSource(Qt.resolvedUrl("TabDialog.qml"), {app: area.app, controller: area.tabs.dialog})
            if (item) {
                item.app = Qt.binding(() => area.app)
                item.controller = Qt.binding(() => area.tabs ? area.tabs.dialog : null)
            }
        }
    }
}
