import QtQuick
import Tessik

// Drag selection over a list's note rows: the press on a row, every other
// row the pointer then crosses, and the release go to the library, which
// selects or deselects them in multi-select mode. Rows mark themselves with
// `isNoteRow` and give their `file`.
PointHandler {
    id: handler
    required property ListView view
    property var library: null
    property string lastFile: ""
    // A mouse drag in multi-select mode selects instead of scrolling the list.
    readonly property bool holdsList: active && library !== null && library.multiSelect
                                      && point.device ? point.device.type === PointerDevice.Mouse : false
    acceptedButtons: Qt.LeftButton

    function fileAt(scenePos) {
        const p = view.contentItem.mapFromItem(null, scenePos.x, scenePos.y)
        const row = view.itemAt(p.x, p.y)
        return row && row.isNoteRow ? row.file : ""
    }
    onActiveChanged: {
        if (!library) return
        if (active) {
            lastFile = fileAt(point.scenePosition)
            if (lastFile.length > 0) library.pressOnNote(lastFile)
        } else {
            lastFile = ""
            library.releasedNote()
        }
    }
    onPointChanged: {
        if (!active || !library) return
        const file = fileAt(point.scenePosition)
        if (file.length > 0 && file !== lastFile) {
            lastFile = file
            library.enteredNote(file)
        }
    }
}
