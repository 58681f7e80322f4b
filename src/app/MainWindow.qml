import QtQuick
import Tessik

// The main window. It stays hidden until the launch shows it; its close
// button goes through the page's quit road instead of closing at once.
Window {
    id: root
    required property NotesApp app
    required property HomePageState page

    title: app.title
    minimumWidth: 680
    minimumHeight: 480
    visible: false
    color: app.colors.surface
    Behavior on color { ColorAnimation { duration: 200 } }

    FrostBackdrop.source: home.backdrop

    onClosing: (close) => {
        close.accepted = false
        root.page.requestClose()
    }

    // The quit shortcut; every platform theme here maps Quit to Ctrl+Q but
    // the generic one, so it is named outright.
    Shortcut {
        sequence: "Ctrl+Q"
        // The value's name, not Qt.ApplicationShortcut: that is a script whose
        // first run builds the table of every Qt enumeration, millions of
        // instructions before the first frame.
        context: "ApplicationShortcut"
        onActivated: root.page.requestQuit()
    }

    HomePage {
        id: home
        // The window's size rather than its content item's, which stays
        // empty until the window shows: the page is laid out once, at the
        // size it is shown at, not at nothing and then again on show.
        width: root.width
        height: root.height
        app: root.app
        page: root.page
    }
}
