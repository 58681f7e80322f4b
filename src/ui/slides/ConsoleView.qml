import QtQuick
import Tessik

// The speaker's console while the deck is presented in a window of its own:
// the presenter layout with the slide keys. It moves the shared slide, which
// the window follows; Escape ends the presentation when the host can.
FocusScope {
    id: console
    objectName: "slidesConsole"
    property SlidesPresentationScreenState screenState: null
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    property var sourceTitle: function(id) { return "" }
    property bool canExit: false
    signal exit()
    signal openSource(string noteId)

    readonly property int count: screenState ? screenState.count : 0
    readonly property int current: screenState ? screenState.index : 0
    function goTo(i) {
        if (!screenState || count === 0) return
        screenState.index = Math.max(0, Math.min(count - 1, i))
    }
    function handleKey(key) {
        switch (key) {
        case Qt.Key_Right: case Qt.Key_Down: case Qt.Key_Space: case Qt.Key_PageDown: goTo(current + 1); return true
        case Qt.Key_Left: case Qt.Key_Up: case Qt.Key_PageUp: goTo(current - 1); return true
        case Qt.Key_Home: goTo(0); return true
        case Qt.Key_End: goTo(count - 1); return true
        case Qt.Key_Escape: if (canExit) { exit(); return true } return false
        }
        return false
    }
    focus: true
    Keys.onPressed: (event) => { event.accepted = handleKey(event.key) }
    Component.onCompleted: {
        forceActiveFocus()
        if (screenState) screenState.setConsoleShown(true)
    }
    Component.onDestruction: if (screenState) screenState.setConsoleShown(false)

    PresenterBody {
        anchors.fill: parent
        screenState: console.screenState
        chinese: console.chinese
        fontFamily: console.fontFamily
        sourceTitle: console.sourceTitle
        onExit: if (console.canExit) console.exit()
        onOpenSource: (id) => console.openSource(id)
    }
}
