import QtQuick
import Tessik

// The flat list: pinned notes first, then one group per day, newest first,
// each closed until its header is tapped.
ListView {
    id: list
    objectName: "flatList"
    property NotesApp app
    // The page's sync part: the conflict mark opens the note's comparison.
    property QtObject sync: null
    property HomeLayout layout
    property var library: null
    property real bottomInset: 0
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    model: layout ? layout.flat : null
    bottomMargin: bottomInset
    boundsBehavior: Flickable.StopAtBounds
    clip: true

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
    ScrollKeeper { view: list; layout: list.layout; key: "flat_list" }
    interactive: !dragSelect.holdsList
    DragSelectHandler { id: dragSelect; view: list; library: list.library }
    delegate: Item {
        id: row
        required property string kind
        required property string dayKey
        required property int noteCount
        required property bool open
        required property bool cardCollapsed
        required property bool cardExpanded
        required property string title
        required property string titleHtml
        required property string file
        required property bool pinned
        required property bool current
        required property string excerpt
        required property string excerptHtml
        required property var tags
        required property var tagChips
        required property int tagOverflow
        required property string icon
        required property string iconTint
        required property string iconColor
        required property string badgeColor
        required property bool locked
        required property bool hidden
        required property bool conflict
        required property string priorityDot
        required property bool completed
        required property string timeText
        required property string scoreText
        required property bool selected
        required property bool flashed
        readonly property bool isNote: kind === "note" || kind === "pinnedNote"
        readonly property bool isNoteRow: isNote
        readonly property bool hasTags: tags.length > 0 || tagOverflow > 0
        width: ListView.view.width
        height: isNote ? noteTile.height + 8 : 36

        readonly property bool pinnedPart: kind === "pinnedHeader" || kind === "pinnedNote" || kind === "pinnedFooter"
        PinnedCard {
            anchors.fill: parent
            visible: row.pinnedPart
            app: list.app
            part: row.kind === "pinnedHeader" ? "header" : row.kind === "pinnedFooter" ? "footer" : "row"
            totalCount: row.noteCount
            isHidden: row.cardCollapsed
            isExpanded: row.cardExpanded
            onToggleHidden: list.layout.togglePinnedCardCollapsed()
            onToggleExpanded: list.layout.togglePinnedCardExpanded()
        }
        // A day's header.
        Rectangle {
            visible: row.kind === "day"
            objectName: "dayHeader_" + row.dayKey
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: 2
            radius: 8
            color: row.open ? list.tint(list.app.colors.primary, 0.08) : "transparent"
            LayoutIcon {
                id: arrow
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                name: row.open ? "arrow-down" : "arrow-right"
                color: list.tint(list.app.colors.onSurface, 0.6)
            }
            Text {
                anchors.left: arrow.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: row.dayKey
                font.family: list.app.fontFamily
                font.pixelSize: 13
                font.bold: true
                color: list.app.colors.onSurface
            }
            Rectangle {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 18; radius: 9
                width: countText.implicitWidth + 12
                color: list.tint(list.app.colors.onSurface, 0.08)
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: row.noteCount
                    font.pixelSize: 11
                    color: list.tint(list.app.colors.onSurface, 0.7)
                }
            }
            TapHandler { onTapped: list.layout.toggleDateGroup(row.dayKey) }
        }

        // A note of an open day (or of the pinned block), indented under its header.
        Rectangle {
            id: noteTile
            objectName: "noteTile_" + row.title
            visible: row.isNote
            x: row.pinnedPart ? 8 : 12
            width: parent.width - (row.pinnedPart ? 16 : 12)
            height: Math.max(row.excerpt.length > 0 ? 72 : (row.hasTags ? 48 : 40), body.implicitHeight + 12)
            radius: 8
            color: row.flashed ? list.tint(list.app.colors.primary, 0.25)
                 : row.current ? list.tint(list.app.colors.primary, 0.10)
                 : (list.multiSelect && row.selected) ? list.tint(list.app.colors.primary, 0.12)
                 : (noteHover.hovered ? list.tint(list.app.colors.onSurface, 0.06) : list.tint(list.app.colors.onSurface, 0.03))
            Behavior on color { ColorAnimation { duration: 150 } }
            Rectangle {
                visible: row.current
                width: 2; height: parent.height - 8
                anchors.verticalCenter: parent.verticalCenter
                color: list.app.colors.primary
            }
            // The leading badge: the kind (or task state) on a disc.
            // The select box and the rename field are made only while in use.
            Loader {
                x: 13; y: 13
                active: list.multiSelect
                sourceComponent: SelectBox { app: list.app; checked: row.selected }
            }
            Rectangle {
                id: badge
                objectName: "leadingBadge"
                visible: !list.multiSelect
                x: 8; y: 8
                width: 28; height: 28; radius: 14
                readonly property color tintColor: row.iconTint === "primary" ? list.app.colors.primary
                                                 : row.iconTint === "tertiary" ? list.app.colors.tertiary
                                                 : row.iconColor.length > 0 ? row.iconColor
                                                 : list.tint(list.app.colors.onSurface, 0.55)
                color: row.iconTint.length > 0 ? list.tint(tintColor, 0.10)
                     : row.badgeColor.length > 0 ? row.badgeColor : list.tint(list.app.colors.onSurface, 0.06)
                MaterialIcon { anchors.centerIn: parent; name: row.icon; size: 16; color: badge.tintColor }
                Rectangle {
                    visible: row.priorityDot.length > 0
                    width: 8; height: 8; radius: 4
                    x: -1; y: -1
                    color: row.priorityDot === "urgent" ? list.app.colors.error : "#FF9800"
                }
            }
            Column {
                id: body
                anchors.left: badge.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 8
                y: 6
                spacing: 3
                Item {
                    width: parent.width
                    height: 22
                    Loader {
                        anchors.left: parent.left
                        anchors.right: marks.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        height: 24
                        z: 1
                        active: list.library !== null && row.isNote && list.library.inlineRenamePath === row.file
                        sourceComponent: InlineRenameField { app: list.app; library: list.library; file: row.file }
                    }
                    Text {
                        anchors.left: parent.left
                        anchors.right: marks.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: row.titleHtml.length > 0 ? Text.RichText : Text.PlainText
                        text: row.titleHtml.length > 0 ? row.titleHtml : row.title
                        elide: Text.ElideRight
                        clip: row.titleHtml.length > 0
                        maximumLineCount: 1
                        font.family: list.app.fontFamily
                        font.pixelSize: 14
                        font.weight: row.current ? Font.Medium : Font.Normal
                        font.strikeout: row.completed
                        color: list.tint(list.app.colors.onSurface, row.completed ? 0.4 : (row.current ? 0.95 : 0.9))
                    }
                    NoteMarkers {
                        id: marks
                        app: list.app
                        anchors.right: end.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        pinned: row.pinned
                        locked: row.locked
                        hidden: row.hidden
                        conflict: row.conflict
                        onConflictTapped: if (list.sync) list.sync.showConflictFor(row.file)
                    }
                    Text {
                        id: end
                        objectName: "tileEnd_" + row.title
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.scoreText.length > 0 ? row.scoreText : row.timeText
                        font.family: list.app.fontFamily
                        font.pixelSize: 11
                        color: row.scoreText.length > 0 ? list.app.colors.primary : list.tint(list.app.colors.onSurface, 0.4)
                    }
                }
                Flow {
                    objectName: "tagChips"
                    visible: row.hasTags
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: row.tagChips
                        delegate: QVTagChip {
                            required property var modelData
                            objectName: "tileTagChip_" + row.title + "_" + modelData.label
                            label: modelData.label
                            tagStyle: modelData.tagStyle
                            dense: true
                            isCompleted: modelData.isCompleted
                            deadline: modelData.deadline !== undefined ? modelData.deadline : new Date(NaN)
                            dark: list.app.dark
                        }
                    }
                    Rectangle {
                        objectName: "tileTagMore_" + row.title
                        visible: row.tagOverflow > 0
                        height: 18; radius: 9
                        width: moreText.implicitWidth + 12
                        color: list.tint(list.app.colors.onSurface, 0.08)
                        Text {
                            id: moreText
                            anchors.centerIn: parent
                            text: "+" + row.tagOverflow
                            font.family: list.app.fontFamily
                            font.pixelSize: 11
                            color: list.tint(list.app.colors.onSurface, 0.7)
                        }
                    }
                }
                Text {
                    objectName: "excerpt"
                    visible: row.excerpt.length > 0
                    width: parent.width
                    textFormat: row.excerptHtml.length > 0 ? Text.RichText : Text.PlainText
                    text: row.excerptHtml.length > 0 ? row.excerptHtml : row.excerpt
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: list.app.fontFamily
                    font.pixelSize: 12
                    color: list.tint(list.app.colors.onSurface, 0.6)
                }
            }
            HoverHandler { id: noteHover }
            TapHandler {
                onTapped: list.tap(row.file, point.modifiers)
                onLongPressed: {
                    if (list.library && list.library.longPressNote(row.file, list.Window.width)) return
                    list.openMenu(row.file, row.pinned, point.position.x, point.position.y, noteTile)
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: eventPoint => list.openMenu(row.file, row.pinned, eventPoint.position.x, eventPoint.position.y, noteTile)
            }
        }
    }
}
