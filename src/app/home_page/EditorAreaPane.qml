import QtQuick
import Tessik

// The editor area's pane. The area loads this file by name when a note
// first opens, so a main frame with no note open does not compile the
// editor's QML (most of the area's) before its first frame.
EditorPane {
    property NotesApp app: null
    property var layout: null
    fontFamily: app ? app.fontFamily : Qt.application.font.family
    ink: app ? app.colors.onSurface : "black"
    accent: app ? app.colors.primary : "#3F6837"
    focusMode: layout ? layout.frame.focusMode : false
    chinese: app ? app.chinese : false
    onToggleFocusModeRequested: if (layout) layout.frame.toggleFocusMode()
}
