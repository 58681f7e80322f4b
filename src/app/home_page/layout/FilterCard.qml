import QtQuick
import Tessik

// A card of the filter view: icon, title (with an accent dot and border
// while its filter is active) and its chips.
Rectangle {
    id: card
    property NotesApp app
    property string icon
    property string title
    property bool active: false
    default property alias chips: chipFlow.data
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    width: parent ? parent.width : 200
    height: cardColumn.implicitHeight + 16
    radius: 10
    color: tint(app.colors.onSurface, 0.04)
    border.width: active ? 1.5 : 0
    border.color: app.colors.primary
    Column {
        id: cardColumn
        x: 10; y: 8
        width: parent.width - 20
        spacing: 6
        Row {
            spacing: 6
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: card.icon; size: 14; color: card.tint(card.app.colors.onSurface, 0.6) }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                font.family: card.app.fontFamily
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: card.tint(card.app.colors.onSurface, 0.7)
            }
            Rectangle {
                visible: card.active
                anchors.verticalCenter: parent.verticalCenter
                width: 6; height: 6; radius: 3
                color: card.app.colors.primary
            }
        }
        Flow {
            id: chipFlow
            width: parent.width
            spacing: 6
        }
    }
}
