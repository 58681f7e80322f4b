import QtQuick
import QtQuick.Controls
import Tessik

// The menu of a multi-selection: the batch actions on every selected note.
Menu {
    id: menu
    objectName: "multiSelectMenu"
    property var library: null
    property var entries: []
    function openAt(x, y, parentItem) {
        entries = library ? library.multiMenuItems() : []
        popup(parentItem, x, y)
    }

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            required property var modelData
            readonly property bool divider: modelData.id === ""
            objectName: divider ? "" : "multiMenu_" + modelData.id
            text: divider ? "" : modelData.text
            enabled: !divider
            height: divider ? 9 : implicitHeight
            palette.windowText: modelData.danger ? "#D32F2F" : palette.windowText
            onTriggered: if (menu.library) menu.library.multiMenuAction(modelData.id)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
