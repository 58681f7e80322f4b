import QtQuick
import QtQuick.Controls
import Tessik

// The note menu of a library row: pin, duplicate and trash, each on the
// note the row shows.
Menu {
    id: menu
    property NotesApp app
    property var library: null
    property string file: ""
    property bool pinned: false
    function t(en, zh) { return app && app.chinese ? zh : en }
    function openFor(rowFile, rowPinned, x, y, parentItem) {
        file = rowFile
        pinned = rowPinned
        popup(parentItem, x, y)
    }

    MenuItem {
        objectName: "menuPin"
        text: menu.pinned ? menu.t("Unpin", "取消置顶") : menu.t("Pin", "置顶")
        onTriggered: menu.library.togglePinOf(menu.file)
    }
    MenuItem {
        objectName: "menuDuplicate"
        text: menu.t("Duplicate", "复制笔记")
        onTriggered: menu.library.duplicate(menu.file)
    }
    MenuItem {
        objectName: "menuTrash"
        text: menu.t("Move to Trash", "移到回收站")
        onTriggered: menu.library.trashNote(menu.file)
    }
}
