import QtQuick
import Tessik

// The page's content while a vault is open; the main frame (sidebar,
// library and editor area) takes this place.
Item {
    objectName: "mainContent"
    property NotesApp app
    property HomePageState page
}
