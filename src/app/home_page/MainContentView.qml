import QtQuick
import Tessik

// The page's content while a vault is open; the main frame (sidebar and
// library) joins the editor area here.
Item {
    id: content
    objectName: "mainContent"
    property NotesApp app
    property HomePageState page

    EditorArea {
        anchors.fill: parent
        app: content.app
        page: content.page
        onWidthChanged: if (tabs) tabs.narrow = width < 635
    }
}
