import QtQuick
import Tessik

// The flat list: pinned notes first, then one group per day, newest first,
// each closed until its header is tapped.
ListView {
    id: list
    objectName: "flatList"
    property NotesApp app
    property HomeLayout layout
    property real bottomInset: 0
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    model: layout ? layout.flat : null
    bottomMargin: bottomInset
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollKeeper { view: list; layout: list.layout; key: "flat_list" }
    delegate: Item {
        id: row
        required property string kind
        required property string dayKey
        required property int noteCount
        required property bool open
        required property string title
        required property string file
        readonly property bool isNote: kind === "note" || kind === "pinnedNote"
        width: ListView.view.width
        height: isNote ? 40 : 36

        // A day's header (or the pinned block's).
        Rectangle {
            visible: !row.isNote
            objectName: row.kind === "day" ? "dayHeader_" + row.dayKey : "pinnedHeader"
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
                name: row.kind === "pinnedHeader" ? "pin" : (row.open ? "arrow-down" : "arrow-right")
                color: list.tint(list.app.colors.onSurface, 0.6)
            }
            Text {
                anchors.left: arrow.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: row.kind === "pinnedHeader" ? list.t("Pinned Notes", "置顶笔记") : row.dayKey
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
            TapHandler { enabled: row.kind === "day"; onTapped: list.layout.toggleDateGroup(row.dayKey) }
        }

        // A note of an open day, indented under its header.
        Rectangle {
            visible: row.isNote
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.bottomMargin: 8
            radius: 8
            color: noteHover.hovered ? list.tint(list.app.colors.onSurface, 0.06) : list.tint(list.app.colors.onSurface, 0.03)
            Text {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                verticalAlignment: Text.AlignVCenter
                text: row.title
                elide: Text.ElideRight
                font.family: list.app.fontFamily
                font.pixelSize: 14
                color: list.app.colors.onSurface
            }
            HoverHandler { id: noteHover }
            TapHandler { onTapped: list.layout.openNote(row.file) }
        }
    }
}
