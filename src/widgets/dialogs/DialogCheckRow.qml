import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A checkbox with its label; a tap anywhere on the row asks to toggle.
AbstractButton {
    id: row
    required property DialogTheme theme
    property bool checkedState: false
    property string label: ""
    property bool boxEnabled: true
    signal toggleRequested()
    width: parent ? parent.width : 300
    implicitHeight: Math.max(36, labelItem.implicitHeight + 12)
    enabled: boxEnabled
    focusPolicy: Qt.StrongFocus
    onClicked: toggleRequested()

    background: Rectangle {
        radius: 8
        color: row.hovered ? row.theme.alpha(row.theme.onSurface, 0.05) : "transparent"
    }
    contentItem: Item {
        Rectangle {
            id: box
            objectName: "checkBox"
            width: 20
            height: 20
            radius: 4
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            color: row.checkedState ? (row.enabled ? row.theme.primary : row.theme.alpha(row.theme.onSurface, 0.38)) : "transparent"
            border.width: row.checkedState ? 0 : 2
            border.color: row.enabled ? row.theme.onSurfaceVariant : row.theme.alpha(row.theme.onSurface, 0.38)
            MaterialIcon {
                anchors.centerIn: parent
                visible: row.checkedState
                name: "check"
                size: 16
                color: row.theme.onPrimary
            }
        }
        Label {
            id: labelItem
            x: 38
            width: parent.width - 42
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            wrapMode: Text.Wrap
            font.pixelSize: 14
            color: row.enabled ? row.theme.onSurface : row.theme.alpha(row.theme.onSurface, 0.6)
        }
    }
}
