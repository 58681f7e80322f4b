import QtQuick
import Tessik

// The slides of a deck card over the editor pane's window, read-only.
Rectangle {
    id: deck
    property Item pane: null
    color: pane.paper.a > 0 ? pane.paper : "white"
    SlidesPresentationScreen {
        id: deckScreen
        anchors.fill: parent
        noteId: deck.pane.paneState ? deck.pane.paneState.noteId : ""
        noteTitle: deck.pane.paneState ? deck.pane.paneState.title : ""
        paperColorHex: deck.pane.paneState ? deck.pane.paneState.paperColor : ""
        canEdit: false
        chinese: deck.pane.chinese
        fontFamily: deck.pane.fontFamily
        canClose: true
        onCloseRequested: if (deck.pane.paneState) deck.pane.paneState.closeEmbeddedDeck()
        canEndPresentation: true
        onEndPresentation: if (deck.pane.paneState) deck.pane.paneState.closeEmbeddedDeck()
        Component.onCompleted: focusView()
    }
}
