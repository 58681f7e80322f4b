import QtQuick
import Tessik

// The date tree: the pinned card, then years, months and days, newest first,
// each closed until tapped; an open day lists its notes.
ListView {
    id: list
    objectName: "dateTreeList"
    property NotesApp app
    // The page's sync part: the conflict mark opens the note's comparison.
    property QtObject sync: null
    property HomeLayout layout
    property var library: null
    property real bottomInset: 0
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    model: layout ? layout.dateTree : null
    bottomMargin: bottomInset
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollKeeper { view: list; layout: list.layout; key: "date_tree" }
    footer: Item { width: 1; height: 40 }

    delegate: Item {
        id: row
        required property string kind
        required property string rowKey
        required property string label
        required property string badge
        required property string countText
        required property bool open
        required property bool monthEnd
        required property int noteCount
        required property bool cardCollapsed
        required property bool cardExpanded
        required property string title
        required property string file
        required property bool pinned
        required property bool current
        required property bool locked
        required property bool hidden
        required property bool conflict
        required property string timeText
        required property string scoreText
        readonly property bool pinnedPart: kind === "pinnedHeader" || kind === "pinnedNote" || kind === "pinnedFooter"
        readonly property bool isNote: kind === "note" || kind === "pinnedNote"
        width: ListView.view.width
        // An open month's last row carries the month's 8 px gap below it.
        readonly property real gap: monthEnd ? 8 : 0
        height: gap + (kind === "year" ? 40 : kind === "month" ? 34 : kind === "day" ? 32 : isNote ? 44 : kind === "pinnedFooter" ? 48 : 36)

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

        // Year and month rows.
        Item {
            objectName: "dateTreeRow_" + row.rowKey
            visible: row.kind === "year" || row.kind === "month"
            x: row.kind === "month" ? 12 : 0
            width: parent.width - x
            height: parent.height
            LayoutIcon {
                id: fold
                x: 2
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                name: row.open ? "arrow-down" : "arrow-right"
                color: list.tint(list.app.colors.onSurface, 0.6)
            }
            Rectangle {
                id: monthBadge
                visible: row.kind === "month"
                anchors.left: fold.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                height: 20; radius: 6
                width: badgeText.implicitWidth + 12
                color: list.tint(list.app.colors.primary, 0.12)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: row.badge
                    font.family: list.app.fontFamily
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: list.app.colors.primary
                }
            }
            Text {
                anchors.left: row.kind === "month" ? monthBadge.right : fold.right
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                font.family: list.app.fontFamily
                font.pixelSize: row.kind === "year" ? 18 : 13
                font.bold: row.kind === "year"
                color: list.tint(list.app.colors.onSurface, row.kind === "year" ? 0.9 : 0.7)
            }
            TapHandler { onTapped: list.layout.toggleDateTreeRow(row.rowKey) }
        }

        // A day: a bar, tinted while open, with its count at the right end.
        Rectangle {
            objectName: "dateTreeRow_" + row.rowKey
            visible: row.kind === "day"
            x: 24
            y: (parent.height - row.gap - height) / 2
            width: parent.width - x
            height: 28
            radius: 8
            // Tinted while open, nothing behind it while closed.
            color: row.open ? list.tint(list.app.colors.primaryContainer, 0.3) : "transparent"
            LayoutIcon {
                id: dayArrow
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 14; height: 14
                name: row.open ? "arrow-down" : "arrow-right"
                color: list.tint(list.app.colors.onSurface, 0.6)
            }
            Text {
                anchors.left: dayArrow.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                font.family: list.app.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: list.app.colors.onSurface
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: row.countText
                font.family: list.app.fontFamily
                font.pixelSize: 11
                color: list.tint(list.app.colors.onSurface, 0.55)
            }
            TapHandler { onTapped: list.layout.toggleDateTreeRow(row.rowKey) }
        }

        Rectangle {
            id: noteTile
            objectName: (row.pinnedPart ? "noteTile_" : "dateTreeNote_") + row.title
            visible: row.isNote
            x: row.pinnedPart ? 8 : 36
            y: 2
            width: parent.width - x - (row.pinnedPart ? 8 : 0)
            height: 40
            radius: 8
            color: row.current ? list.tint(list.app.colors.primary, 0.10)
                 : noteHover.hovered ? list.tint(list.app.colors.onSurface, 0.06) : list.tint(list.app.colors.onSurface, 0.03)
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.right: marks.left
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                elide: Text.ElideRight
                font.family: list.app.fontFamily
                font.pixelSize: 13
                color: list.tint(list.app.colors.onSurface, 0.9)
            }
            NoteMarkers {
                id: marks
                app: list.app
                anchors.right: end.left
                anchors.rightMargin: 8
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
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: row.scoreText.length > 0 ? row.scoreText : row.timeText
                font.pixelSize: 11
                color: row.scoreText.length > 0 ? list.app.colors.primary : list.tint(list.app.colors.onSurface, 0.4)
            }
            HoverHandler { id: noteHover }
            TapHandler {
                onTapped: {
                    if (list.library) list.library.tapNote(row.file, point.modifiers)
                    else list.layout.openNote(row.file)
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: eventPoint => {
                    if (list.library)
                        list.library.showNoteContextMenu(row.file, list, noteTile.mapToGlobal(eventPoint.position.x, eventPoint.position.y),
                                                         list.app.colors.onSurface, list.app.colors.surface)
                }
            }
        }
    }
}
