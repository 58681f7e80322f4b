import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// One proposed domain: icon, name (double click renames), tag count and the
// tags as small chips in the domain's colour.
Rectangle {
    id: root
    required property DialogTheme theme
    required property var domain
    signal renameAsked()
    objectName: "domainCard_" + domain.label
    height: column.implicitHeight + 24
    radius: 12
    color: "transparent"
    border.width: 1
    border.color: domain.border

    Column {
        id: column
        x: 12; y: 12
        width: root.width - 24
        spacing: 10

        RowLayout {
            width: parent.width
            spacing: 8
            MaterialIcon { name: root.domain.icon; size: 20; color: root.domain.color }
            Label {
                id: nameLabel
                objectName: "domainCardName"
                Layout.fillWidth: true
                text: root.domain.label
                elide: Text.ElideRight
                color: root.theme.onSurface
                font.pixelSize: 15
                font.weight: Font.DemiBold
                MouseArea {
                    anchors.fill: parent
                    onDoubleClicked: root.renameAsked()
                }
            }
            Rectangle {
                objectName: "domainCardCount"
                implicitWidth: Math.max(24, countText.implicitWidth + 14)
                implicitHeight: 22
                radius: 11
                color: root.domain.tint
                Label {
                    id: countText
                    anchors.centerIn: parent
                    text: root.domain.count
                    color: root.domain.color
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
        }

        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: root.domain.tags
                Rectangle {
                    required property string modelData
                    implicitWidth: chipText.implicitWidth + 16
                    implicitHeight: 24
                    radius: 12
                    color: root.domain.tint
                    Label {
                        id: chipText
                        anchors.centerIn: parent
                        text: parent.modelData
                        color: root.domain.color
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
