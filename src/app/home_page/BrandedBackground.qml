import QtQuick
import Tessik

// The plain fill under the splashes and gates: the surface in dark themes,
// the lowest surface container in light ones.
Rectangle {
    property NotesApp app
    color: !app ? "white" : app.dark ? app.colors.surface : (app.colors.surfaceContainerLowest || app.colors.surface)
}
