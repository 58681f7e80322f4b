import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A choice chip: one of a row of exclusive choices.
AbstractButton {
    id: chip
    required property DialogTheme theme
    property bool selected: false
    implicitHeight: 32
    implicitWidth: chipLabel.implicitWidth + (selected ? 40 : 24)
    hoverEnabled: true
    background: Rectangle {
        radius: 8
        color: chip.selected ? chip.theme.secondaryContainer
                             : (chip.hovered ? chip.theme.alpha(chip.theme.onSurface, 0.06) : "transparent")
        border.width: chip.selected ? 0 : 1
        border.color: chip.theme.outlineVariant
    }
    contentItem: Item {
        Row {
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon {
                visible: chip.selected
                anchors.verticalCenter: parent.verticalCenter
                name: "check"; size: 14
                color: chip.theme.onSecondaryContainer
            }
            Label {
                id: chipLabel
                anchors.verticalCenter: parent.verticalCenter
                text: chip.text
                font.pixelSize: 13
                color: chip.selected ? chip.theme.onSecondaryContainer : chip.theme.onSurfaceVariant
            }
        }
    }
}
