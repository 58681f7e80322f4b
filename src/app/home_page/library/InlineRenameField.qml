import QtQuick
import Tessik

// A note's title in place, edited: Enter renames, Escape or a press
// elsewhere leaves it as it was. Shown over the title while the library's
// rename is on this row's note.
Rectangle {
    id: field
    objectName: "inlineRenameField"
    property NotesApp app
    property var library: null
    property string file: ""
    property int pixelSize: 14
    readonly property bool active: library !== null && file.length > 0 && library.inlineRenamePath === file
    readonly property alias input: input
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    visible: active
    radius: 6
    // Opaque: the title it replaces lies under it.
    color: Qt.tint(app.colors.surface, tint(app.colors.onSurface, 0.06))
    border.width: input.activeFocus ? 1 : 0
    border.color: app.colors.primary
    implicitHeight: input.implicitHeight + 6

    onActiveChanged: {
        if (!active) return
        const typedUpTo = library.inlineRenameCursor
        input.text = library.inlineRenameText
        // After the frame that shows it, so the whole title is selected in sight.
        Qt.callLater(() => {
            if (!field.active) return
            input.forceActiveFocus()
            if (typedUpTo < 0) input.selectAll()
            else input.cursorPosition = typedUpTo
        })
    }
    function focusLeft(taker) {
        for (let up = field.parent; up !== null; up = up.parent) {
            if (up !== taker) continue
            input.forceActiveFocus()
            return
        }
        library.cancelInlineRename()
    }
    // A row built again while the rename waits takes the field back.
    Component.onCompleted: if (active) activeChanged()

    TextInput {
        id: input
        objectName: "inlineRenameInput"
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        font.family: field.app.fontFamily
        font.pixelSize: field.pixelSize
        color: field.app.colors.onSurface
        selectionColor: field.tint(field.app.colors.primary, 0.3)
        selectedTextColor: field.app.colors.onSurface
        selectByMouse: true
        // The title selected whole stays so while the field takes the focus
        // back from a refresh (below), so the first key still replaces it.
        persistentSelection: true
        onTextEdited: field.library.keepInlineRenameTyping(text, cursorPosition)
        Keys.onReturnPressed: field.library.submitInlineRename(field.file, text)
        Keys.onEnterPressed: field.library.submitInlineRename(field.file, text)
        Keys.onEscapePressed: field.library.cancelInlineRename()
        // A press elsewhere takes the focus: nothing is renamed. A refresh
        // builds the list's rows again, as a save landing does, and the
        // focus falls back to the list for a moment: the field takes it back
        // and the typing goes on.
        onActiveFocusChanged: if (!activeFocus && field.active) field.focusLeft(Window.activeFocusItem)
    }
}
