import QtQuick
import Tessik

// A titled card of the settings center: a faint surface fill, the title in
// the primary colour, the rows one under the other.
Rectangle {
    id: card
    required property DialogTheme theme
    property string title: ""
    default property alias rows: column.data
    width: parent ? parent.width : 400
    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: theme.alpha(theme.onSurface, 0.035)
    border.width: 1
    border.color: theme.alpha(theme.onSurface, 0.06)
    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 6
        Text {
            visible: card.title.length > 0
            text: card.title
            color: card.theme.primary
            font.pixelSize: 16
            font.weight: Font.DemiBold
            font.family: card.theme.fontFamily
            bottomPadding: 4
        }
    }
}
