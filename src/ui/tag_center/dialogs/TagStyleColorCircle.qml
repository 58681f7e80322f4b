import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A round colour choice with its selection ring and check.
AbstractButton {
    id: circle
    required property DialogTheme theme
    property color fill: "transparent"
    property color check: "white"
    property bool selected: false
    property real diameter: 28
    property real ring: 2.5
    property real checkSize: 14
    property bool none: false
    property string tip: ""
    implicitWidth: diameter
    implicitHeight: diameter
    hoverEnabled: true
    background: Rectangle {
        radius: width / 2
        color: circle.none ? "transparent" : circle.fill
        border.width: circle.selected ? circle.ring : (circle.none ? 1 : 0)
        border.color: circle.selected ? circle.theme.primary : circle.theme.outline
    }
    contentItem: MaterialIcon {
        visible: circle.none || circle.selected
        name: circle.none ? "block" : "check"
        size: circle.checkSize
        color: circle.none ? circle.theme.outline : circle.check
    }
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
}
