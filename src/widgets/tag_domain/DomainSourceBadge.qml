import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Where the proposal came from: a sparkle for the AI, a rule icon otherwise.
Rectangle {
    id: badge
    required property DialogTheme theme
    property string label: ""
    property bool ai: false
    objectName: "domainSourceBadge"
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    radius: 12
    color: ai ? theme.primaryContainer : theme.surfaceContainerHighest
    readonly property color ink: ai ? theme.onPrimaryContainer : theme.onSurfaceVariant

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        MaterialIcon { name: badge.ai ? "auto_awesome" : "rule"; size: 14; color: badge.ink; anchors.verticalCenter: parent.verticalCenter }
        Label {
            text: badge.label
            color: badge.ink
            font.pixelSize: 12
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
