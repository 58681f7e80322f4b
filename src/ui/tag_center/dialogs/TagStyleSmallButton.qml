import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The small outlined and text buttons inside the style editor's sections.
AbstractButton {
    id: button
    required property DialogTheme theme
    property string glyphName: ""
    property bool outlined: true
    implicitHeight: 28
    implicitWidth: content.implicitWidth + 20
    hoverEnabled: true
    background: Rectangle {
        radius: 14
        color: button.hovered ? button.theme.alpha(button.theme.primary, 0.08) : "transparent"
        border.width: button.outlined ? 1 : 0
        border.color: button.theme.outline
    }
    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon {
                visible: button.glyphName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: button.glyphName; size: 16
                color: button.theme.primary
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font.pixelSize: button.outlined ? 11 : 13
                color: button.theme.primary
            }
        }
    }
}
