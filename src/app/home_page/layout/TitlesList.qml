import QtQuick
import Tessik

// The titles list: one compact tile per note, built only while in sight.
ListView {
    id: list
    objectName: "titlesList"
    property NotesApp app
    property HomeLayout layout
    property real topInset: 0
    property real bottomInset: 0
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    model: layout ? layout.titles : null
    spacing: 4
    topMargin: topInset + 4
    bottomMargin: bottomInset + 4
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollKeeper { view: list; layout: list.layout; key: "titles_list" }
    reuseItems: true
    delegate: Rectangle {
        id: tile
        required property int index
        objectName: "titleTile" + index
        required property string title
        required property bool pinned
        required property string file
        required property bool current
        width: ListView.view.width
        height: 34
        radius: 8
        color: current ? list.tint(list.app.colors.primary, 0.12)
                       : (tileHover.hovered ? list.tint(list.app.colors.onSurface, 0.05) : "transparent")
        LayoutIcon {
            id: pin
            visible: tile.pinned
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14
            name: "pin"
            color: list.app.colors.primary
        }
        Text {
            anchors.left: tile.pinned ? pin.right : parent.left
            anchors.leftMargin: tile.pinned ? 6 : 10
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: tile.title
            elide: Text.ElideRight
            font.family: list.app.fontFamily
            font.pixelSize: 14
            color: list.app.colors.onSurface
        }
        HoverHandler { id: tileHover }
        TapHandler { onTapped: list.layout.openNote(tile.file) }
    }
}
