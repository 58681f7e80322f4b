import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A round icon button of the style editor, with its tooltip.
AbstractButton {
    id: button
    required property DialogTheme theme
    property string glyphName: ""
    property string tip: ""
    property real glyphSize: 18
    property color ink: theme.onSurfaceVariant
    implicitWidth: 36
    implicitHeight: 36
    hoverEnabled: true
    background: Rectangle {
        radius: width / 2
        color: button.hovered ? button.theme.alpha(button.theme.onSurface, 0.08) : "transparent"
    }
    contentItem: MaterialIcon { name: button.glyphName; size: button.glyphSize; color: button.ink }
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
}
