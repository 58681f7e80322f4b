import QtQuick
import Tessik

// The titles list: one compact tile per note, built only while in sight; a
// combined keyword and semantic search lists its two sections under headers.
ListView {
    id: list
    objectName: "titlesList"
    property NotesApp app
    // The page's sync part: the conflict mark opens the note's comparison.
    property QtObject sync: null
    property HomeLayout layout
    property var library: null
    property real topInset: 0
    property real bottomInset: 0
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    // The rows' inks, worked out once for the list instead of in every row.
    readonly property string fontFamily: app.fontFamily
    readonly property color accent: app.colors.primary
    readonly property color ink: app.colors.onSurface
    readonly property color titleInk: tint(ink, 0.9)
    readonly property color currentTitleInk: tint(ink, 0.95)
    readonly property color doneTitleInk: tint(ink, 0.4)
    readonly property color iconInk: tint(ink, 0.55)
    readonly property color timeInk: tint(ink, 0.4)
    readonly property color flashedFill: tint(accent, 0.25)
    readonly property color currentFill: tint(accent, 0.10)
    readonly property color selectedFill: tint(accent, 0.12)
    readonly property color hoverFill: tint(ink, 0.05)
    // The titles' four fonts: one font binding a row, where a binding per
    // font part wrote the row's whole font once for each part.
    readonly property font titleFont: Qt.font({family: fontFamily, pixelSize: 14})
    readonly property font currentTitleFont: Qt.font({family: fontFamily, pixelSize: 14, weight: Font.Medium})
    readonly property font doneTitleFont: Qt.font({family: fontFamily, pixelSize: 14, strikeout: true})
    readonly property font currentDoneTitleFont: Qt.font({family: fontFamily, pixelSize: 14, weight: Font.Medium, strikeout: true})

    model: layout ? layout.titles : null
    // What the rows' parts show besides their tile: one object for the
    // list instead of a binding a row for each.
    TitleTileLook {
        id: tileLook
        titles: list.layout ? list.layout.titles : null
        accent: list.accent
        iconInk: list.iconInk
        timeInk: list.timeInk
        fontFamily: list.fontFamily
        iconsShown: !list.multiSelect
    }
    spacing: 4
    topMargin: topInset + 4
    bottomMargin: bottomInset + 4
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollKeeper { view: list; layout: list.layout; key: "titles_list" }
    reuseItems: true
    // Rows past the view are made after the first frame, not before it.
    cacheBuffer: 0
    Connections {
        target: list.Window.window
        enabled: list.cacheBuffer === 0
        function onFrameSwapped() { Qt.callLater(() => { list.cacheBuffer = 320 }) }
    }
    interactive: !dragSelect.holdsList
    DragSelectHandler { id: dragSelect; view: list; library: list.library }

    // A note's row dragged sideways out of the list: a chip with its title
    // follows the pointer and can be dropped on a live whiteboard as a
    // reference card. One handler for the list, not one a row.
    DragHandler {
        id: noteDrag
        enabled: !list.multiSelect
        yAxis.enabled: false
        target: null
        property Item row: null
        onActiveChanged: {
            if (active) {
                const p = list.contentItem.mapFromItem(null, centroid.scenePressPosition.x, centroid.scenePressPosition.y)
                const r = list.itemAt(p.x, p.y)
                row = r && r.isNoteRow ? r : null
                if (!row) return
                noteChip.noteFile = row.file
                noteChip.noteTitle = row.noteTitle
                noteChip.follow(centroid.scenePosition)
                noteChip.Drag.active = true
            } else if (row) {
                noteChip.Drag.drop()
                noteChip.Drag.active = false
                row = null
            }
        }
        onCentroidChanged: if (active && row) noteChip.follow(centroid.scenePosition)
    }
    Rectangle {
        id: noteChip
        objectName: "noteDragChip"
        property string noteFile: ""
        property string noteTitle: ""
        function follow(scenePos) {
            const p = parent.mapFromItem(null, scenePos.x, scenePos.y)
            x = p.x - 12
            y = p.y - height / 2
        }
        parent: list.Window.window ? list.Window.window.contentItem : list
        visible: Drag.active
        z: 1000
        width: Math.min(220, chipText.implicitWidth + 24)
        height: 28
        radius: 14
        color: list.app.colors.surface
        border.color: list.tint(list.accent, 0.6)
        Drag.keys: ["tessik/note"]
        Drag.dragType: Drag.Internal
        Drag.hotSpot.x: 12
        Drag.hotSpot.y: height / 2
        Drag.supportedActions: Qt.CopyAction
        Text {
            id: chipText
            anchors.centerIn: parent
            width: parent.width - 24
            elide: Text.ElideRight
            text: noteChip.noteTitle
            font.family: list.fontFamily
            font.pixelSize: 13
            color: list.titleInk
        }
    }

    readonly property bool multiSelect: library !== null && library.multiSelect
    // The note menus open at the pointer, over the whole window, hosted by
    // the list: a refresh builds the rows again while a menu is open.
    function openMenu(file, pinned, x, y, item) {
        if (library) library.showNoteContextMenu(file, list, item.mapToGlobal(x, y), app.colors.onSurface, app.colors.surface)
    }
    function tap(file, modifiers) {
        if (library) library.tapNote(file, modifiers)
        else layout.openNote(file)
    }

    // A row's occasional part, from its file while in use: the list's own
    // load then leaves the file out. `bound` names each property with the
    // function its binding reads.
    function fill(loader, file, bound) {
        if (!loader.active) {
            loader.source = ""
            return
        }
        const url = Qt.resolvedUrl(file)
        if (loader.item && String(loader.source) === String(url)) return
        const initial = {}
        for (const name in bound) initial[name] = bound[name]()
        loader.setSource(url, initial)
        if (loader.item) for (const name in bound) loader.item[name] = Qt.binding(bound[name])
    }

    // One rename field for the list, laid over the title of the renamed
    // note's row while that row is made; a loader in every row cost each
    // row its making and bindings.
    readonly property string renamingFile: library ? library.inlineRenamePath : ""
    property Item renameHost: null
    function hostRename(title, renaming) {
        if (renaming) {
            renameHost = title
        } else if (renameHost === title) {
            // The row now shows another note: the field goes without
            // taking its lost focus for a cancelled rename.
            if (renameField.item) renameField.item.file = ""
            renameHost = null
        }
    }
    Loader {
        id: renameField
        parent: list.renameHost ? list.renameHost.parent : list
        // Placed from the title's geometry: anchors to it would be set
        // before the parent changes.
        x: list.renameHost ? list.renameHost.x : 0
        width: list.renameHost ? list.renameHost.width : 0
        anchors.verticalCenter: parent.verticalCenter
        height: 26
        active: list.renameHost !== null && list.renamingFile.length > 0
        onActiveChanged: list.fill(renameField, "../library/InlineRenameField.qml",
                                   {app: () => list.app, library: () => list.library, file: () => list.renamingFile})
    }

    // A row's occasional parts (a section header, the select box, the
    // marks) are made on the rows that show them, under `name` on the row:
    // an idle loader for each in every row cost each row its making. They
    // read their roles from the row's model object, `entry`, which stays
    // the row's while the row lives and goes (null) just before it.
    function placeParts(row, shown, entry, title) {
        placePart(row, "sectionHeader", shown & 1, sectionHeaderPart, entry)
        placePart(row, "selectBox", shown & 2, selectBoxPart, entry)
        placePart(row, "marks", shown & 4, marksPart, entry)
        hostRename(title, (shown & 8) !== 0)
    }
    function placePart(row, name, shown, part, entry) {
        const made = row[name]
        if (shown && !made) {
            row[name] = part.createObject(row, {row: row, entry: entry})
        } else if (!shown && made) {
            row[name] = null
            made.visible = false
            made.destroy()
        }
    }
    Component {
        id: sectionHeaderPart
        Row {
            required property var row
            required property QtObject entry
            x: 8
            width: row.width - 8
            height: row.height
            spacing: 6
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: entry && entry.rowKind === "keywordHeader" ? "sort_by_alpha" : "psychology"
                size: 14
                color: list.tint(list.app.colors.primary, 0.7)
            }
            Text {
                id: sectionText
                anchors.verticalCenter: parent.verticalCenter
                text: entry ? entry.sectionLabel + " (" + entry.sectionCount + ")" : ""
                font.family: list.app.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: list.tint(list.app.colors.onSurface, 0.7)
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, row.width - sectionText.implicitWidth - 48)
                height: 1
                color: list.tint(list.app.colors.onSurface, 0.12)
            }
        }
    }

    // The select box, while notes are being selected; bound as it loads,
    // before it shows.
    Component {
        id: selectBoxPart
        Loader {
            required property var row
            required property QtObject entry
            x: 7
            anchors.verticalCenter: parent.verticalCenter
            source: "../library/SelectBox.qml"
            onLoaded: {
                item.app = Qt.binding(() => list.app)
                item.checked = Qt.binding(() => entry !== null && entry.selected)
            }
        }
    }
    // The marks, on a row that has some: most rows have none. They start
    // with none, so nothing shows before their bindings are set.
    Component {
        id: marksPart
        Loader {
            required property var row
            required property QtObject entry
            anchors.right: parent.right
            // Past the time's box (8 + 56 px).
            anchors.rightMargin: 76
            anchors.verticalCenter: parent.verticalCenter
            source: "../library/NoteMarkers.qml"
            onLoaded: {
                item.app = Qt.binding(() => list.app)
                item.pinned = Qt.binding(() => entry !== null && entry.pinned)
                item.locked = Qt.binding(() => entry !== null && entry.locked)
                item.hidden = Qt.binding(() => entry !== null && entry.hidden)
                item.conflict = Qt.binding(() => entry !== null && entry.conflict)
                item.conflictTapped.connect(() => { if (list.sync) list.sync.showConflictFor(row.file) })
            }
        }
    }

    delegate: Rectangle {
        id: row
        // The roles as the row's model object gives them. Required, each
        // row's making looked every role of the model up by name on the row
        // and bound each it had: a tenth of a long list's first frame. Only
        // what the parts and handlers read is a property of the row; the
        // row's own bindings read the rest from the model.
        readonly property string file: model.file
        readonly property string noteTitle: model.title
        readonly property bool current: model.current
        // A note's row, or a combined search's section header.
        readonly property bool isNoteRow: model.rowKind === "note"
        objectName: isNoteRow ? "titleTile" + model.index : model.rowKind
        width: list.width
        height: isNoteRow ? 34 : 28

        // What the row shows beside its title: 1 a combined search's section
        // header (its label, count and a rule), 2 the select box, 4 the
        // marks, 8 the rename field over the title. One binding and one
        // handler for the four.
        readonly property int shownParts: (isNoteRow ? 0 : 1) | (isNoteRow && list.multiSelect ? 2 : 0)
                                          | (model.pinned || model.locked || model.hidden || model.conflict ? 4 : 0)
                                          | (isNoteRow && list.renamingFile === file ? 8 : 0)
        onShownPartsChanged: list.placeParts(row, shownParts, model, titleText)
        property Item sectionHeader: null
        property Item selectBox: null
        property Item marks: null

        // The row is its own tile: a header row shows none, its parts given
        // no text, and its handlers do nothing.
        radius: 8
        color: !row.isNoteRow ? "transparent"
             : model.flashed ? list.flashedFill
             : row.current ? list.currentFill
             : (list.multiSelect && model.selected) ? list.selectedFill
             : (tileHover.hovered ? list.hoverFill : "transparent")
        Behavior on color { ColorAnimation { duration: 150 } }
        // The current row's bar, the kind icon and the time, read from the
        // row's tile.
        TitleTileParts {
            anchors.fill: parent
            look: tileLook
            row: index
        }
        Text {
            id: titleText
            objectName: "tileTitle"
            // From 32 px to clear of the marks, past the time's box (8 + 56
            // px): a width where two anchors and a margin were three bindings.
            x: 32
            width: row.width - 112 - (row.marks ? row.marks.width : 0)
            anchors.verticalCenter: parent.verticalCenter
            // Matches are marked in rich text, which cannot elide: it clips.
            textFormat: model.titleHtml.length > 0 ? Text.RichText : Text.PlainText
            text: model.titleHtml.length > 0 ? model.titleHtml : model.title
            elide: Text.ElideRight
            clip: model.titleHtml.length > 0
            maximumLineCount: 1
            font: model.completed ? (row.current ? list.currentDoneTitleFont : list.doneTitleFont)
                                : row.current ? list.currentTitleFont : list.titleFont
            color: model.completed ? list.doneTitleInk : row.current ? list.currentTitleInk : list.titleInk
        }
        HoverHandler { id: tileHover }
        // One handler for both buttons: a second for the right button
        // cost every row its making.
        TapHandler {
            id: tileTap
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onTapped: (eventPoint, button) => {
                if (!row.isNoteRow) return
                if (button === Qt.RightButton)
                    list.openMenu(row.file, model.pinned, eventPoint.position.x, eventPoint.position.y, row)
                else
                    list.tap(row.file, tileTap.point.modifiers)
            }
            onLongPressed: {
                // A right button held opens the menu as it is let go.
                if (!row.isNoteRow || (tileTap.point.pressedButtons & Qt.RightButton)) return
                if (list.library && list.library.longPressNote(row.file, list.Window.width)) return
                list.openMenu(row.file, model.pinned, tileTap.point.position.x, tileTap.point.position.y, row)
            }
        }
    }
}
