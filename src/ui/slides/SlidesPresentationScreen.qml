import QtQuick
import Tessik

// A deck note over the whole editor area: its slides in the cinema view,
// edited in place, the deck written back into the note.
Item {
    id: screen
    objectName: "slidesScreen"
    property string noteId: ""
    property string noteTitle: ""
    property string paperColorHex: ""
    property bool canEdit: true
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    property var sourceTitle: function(id) { return "" }
    signal openSource(string noteId)
    // The language the deck's chat answers in (empty: from the settings).
    property string aiLanguageCode: ""
    // What the host offers: a window of its own for the deck, what Escape
    // does last, and, while the deck is presented in that window, the
    // speaker's console in place of the slides with the exit that ends it.
    property bool canPresentInWindow: false
    signal presentInWindow()
    property bool canClose: false
    signal closeRequested()
    property bool canEndPresentation: false
    signal endPresentation()
    property bool consoleMode: false
    property bool canEndWindowPresentation: false
    signal endWindowPresentation()
    // The host's slide (an object with an integer "value"), followed both ways.
    property QtObject hostIndex: null
    readonly property alias screenState: deckState
    function t(en, zh) { return chinese ? zh : en }
    function focusView() {
        if (consoleView.item) consoleView.item.forceActiveFocus()
        else if (cinema.item) cinema.item.forceActiveFocus()
    }

    // The loading and empty views' paper: white unless the note gives one.
    readonly property color paper: /^#[0-9A-Fa-f]{6}$/.test(paperColorHex) ? paperColorHex : "white"
    // WCAG's luminance: a dark paper takes white ink.
    readonly property bool darkPaper: {
        const lin = (c) => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
        const l = 0.2126 * lin(paper.r) + 0.7152 * lin(paper.g) + 0.0722 * lin(paper.b)
        return (l + 0.05) * (l + 0.05) <= 0.15
    }

    SlidesPresentationScreenState {
        id: deckState
        noteTitle: screen.noteTitle
        canEdit: screen.canEdit && !screen.consoleMode
        paperColorHex: screen.paperColorHex
        aiLanguageCode: screen.aiLanguageCode
    }
    onNoteIdChanged: deckState.noteId = noteId
    Component.onCompleted: {
        deckState.noteId = noteId
        if (hostIndex) deckState.index = hostIndex.value
    }
    onHostIndexChanged: if (hostIndex) deckState.index = hostIndex.value
    Connections {
        target: screen.hostIndex
        function onValueChanged() { if (screen.hostIndex) deckState.index = screen.hostIndex.value }
    }
    Connections {
        target: deckState
        function onIndexChanged() {
            // Not while the deck is read: the host's slide waits for it.
            if (screen.hostIndex && !deckState.loading && screen.hostIndex.value !== deckState.index)
                screen.hostIndex.value = deckState.index
        }
    }
    // Presenting elsewhere: edits end (and are written) here.
    onConsoleModeChanged: if (consoleMode && deckState.editing) deckState.toggleEdit()

    Rectangle {
        anchors.fill: parent
        visible: deckState.loading || !deckState.hasDeck
        color: screen.paper
    }
    SlideProgressRing {
        objectName: "slidesLoadingRing"
        visible: deckState.loading
        anchors.centerIn: parent
        width: 22
        height: 22
        color: Qt.rgba(0.5, 0.5, 0.5, 0.5)
    }
    Column {
        objectName: "slidesEmpty"
        visible: !deckState.loading && !deckState.hasDeck
        anchors.centerIn: parent
        spacing: 16
        readonly property color ink: screen.darkPaper ? "white" : Qt.rgba(0, 0, 0, 0.87)
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "slideshow"
            size: 40
            color: Qt.rgba(parent.ink.r, parent.ink.g, parent.ink.b, 0.4)
        }
        Text {
            text: screen.t("This presentation has no slides yet.", "此演示文稿暂无幻灯片。")
            font.family: screen.fontFamily
            font.pixelSize: 15
            color: Qt.rgba(parent.ink.r, parent.ink.g, parent.ink.b, 0.6)
        }
    }
    // Presenting full screen: a route over the whole window above everything
    // of the host; it shares the slide, the panels and the modes.
    property bool fullscreen: false
    function enterFullscreen() {
        if (deckState.loading || !deckState.hasDeck) return
        // Leaving edit mode writes the deck at once.
        if (deckState.editing) deckState.toggleEdit()
        fullscreen = true
    }
    function closeFullscreen() {
        fullscreen = false
        focusView()
    }
    function exportDeck(format) { deckState.exportDeck(format, screen) }
    Loader {
        id: route
        objectName: "slidesFullscreenRoute"
        parent: screen.Window.window ? screen.Window.window.contentItem : screen
        anchors.fill: parent
        z: 100000
        active: screen.fullscreen && deckState.hasDeck && !screen.consoleMode
        sourceComponent: Rectangle {
            color: deckState.theme.background || "white"
            opacity: 0
            NumberAnimation on opacity { to: 1; duration: 180 }
            CinemaView {
                objectName: "slidesFullscreenCinema"
                anchors.fill: parent
                isFullscreen: true
                screenState: deckState
                paperColorHex: screen.paperColorHex
                chinese: screen.chinese
                fontFamily: screen.fontFamily
                sourceTitle: screen.sourceTitle
                onOpenSource: (id) => screen.openSource(id)
                canPresentInWindow: screen.canPresentInWindow
                onPresentInWindow: screen.presentInWindow()
                canEndPresentation: screen.canEndPresentation
                onEndPresentation: { screen.closeFullscreen(); screen.endPresentation() }
                onCloseFullscreen: screen.closeFullscreen()
                onExportPdf: screen.exportDeck("pdf")
                onExportPptx: screen.exportDeck("pptx")
            }
        }
        onLoaded: item.children[0].forceActiveFocus()
    }
    Loader {
        id: consoleView
        anchors.fill: parent
        active: screen.consoleMode && !deckState.loading && deckState.hasDeck
        sourceComponent: ConsoleView {
            screenState: deckState
            chinese: screen.chinese
            fontFamily: screen.fontFamily
            sourceTitle: screen.sourceTitle
            canExit: screen.canEndWindowPresentation
            onExit: screen.endWindowPresentation()
            onOpenSource: (id) => screen.openSource(id)
        }
    }
    Loader {
        id: cinema
        anchors.fill: parent
        active: !screen.consoleMode && !deckState.loading && deckState.hasDeck
        sourceComponent: CinemaView {
            screenState: deckState
            canPresentInWindow: screen.canPresentInWindow
            onPresentInWindow: screen.presentInWindow()
            canClose: screen.canClose
            onCloseRequested: screen.closeRequested()
            canEndPresentation: screen.canEndPresentation
            onEndPresentation: screen.endPresentation()
            paperColorHex: screen.paperColorHex
            chinese: screen.chinese
            fontFamily: screen.fontFamily
            sourceTitle: screen.sourceTitle
            onOpenSource: (id) => screen.openSource(id)
            onEnterFullscreen: screen.enterFullscreen()
            onExportPdf: screen.exportDeck("pdf")
            onExportPptx: screen.exportDeck("pptx")
        }
    }
}
