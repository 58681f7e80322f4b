import QtQuick
import QtQuick.Window
import Tessik

// A deck presented in a window of its own: the slides screen presenting,
// without editing, on the slide the main window's console shows.
Window {
    id: window
    objectName: "slidesWindow"
    required property NotesApp app
    required property SlidesWindowState state
    visible: true
    color: "#000000"

    onClosing: (close) => {
        close.accepted = false
        window.state.requestClose()
    }
    Connections {
        target: window.app
        function onThemeChanged() { window.state.platformBrightnessChanged() }
    }

    Rectangle {
        anchors.fill: parent
        color: window.app.colors.surface !== undefined ? window.app.colors.surface : "#F9FAF3"
        Behavior on color { ColorAnimation { duration: 200 } }
    }
    SlidesPresentationScreen {
        id: screen
        anchors.fill: parent
        noteId: window.state.noteId
        noteTitle: window.state.title
        paperColorHex: window.app.editorPaperColorHex
        canEdit: false
        chinese: window.app.chinese
        fontFamily: window.app.fontFamily
        sourceTitle: function(id) { return (window.state.titlesRevision, window.state.sourceTitle(id)) }
        canClose: true
        onCloseRequested: window.state.requestClose()
        onOpenSource: (id) => window.state.openSource(id)
        Component.onCompleted: {
            screenState.index = window.state.slideIndex
            focusView()
        }
    }
    Connections {
        target: window.state
        function onSlideIndexChanged() { screen.screenState.index = window.state.slideIndex }
    }
    Connections {
        target: screen.screenState
        function onIndexChanged() {
            if (!screen.screenState.loading) window.state.showSlide(screen.screenState.index)
        }
    }
}
