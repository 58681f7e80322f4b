import QtQuick
import Tessik

// The 18 × 18 box a row shows in multi-select mode; the row's tap toggles it.
Rectangle {
    id: box
    property NotesApp app
    property bool checked: false
    width: 18; height: 18
    radius: 4
    // Without the application until a loader binds it.
    color: checked && app ? app.colors.primary : "transparent"
    border.width: checked ? 0 : 1.5
    border.color: app ? Qt.rgba(app.colors.onSurface.r, app.colors.onSurface.g, app.colors.onSurface.b, 0.5) : "transparent"
    MaterialIcon { anchors.centerIn: parent; visible: box.checked; name: "check"; size: 14; color: box.app ? box.app.colors.onPrimary : "transparent" }
}
