import QtQuick
import Tessik

// The nine slide layouts as tiles; a tap sets the current slide's layout.
Rectangle {
    id: picker
    objectName: "slideLayoutPicker"
    property var theme: ({})
    property string current: ""
    property var layouts: []
    property string fontFamily: Qt.application.font.family
    signal picked(string layout)
    readonly property color fg: theme.foreground
    readonly property color accent: theme.accent
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    height: tiles.height + 24
    color: Qt.tint(theme.background, tint(fg, 0.08))

    Flow {
        id: tiles
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 8
        Repeater {
            model: picker.layouts
            delegate: Rectangle {
                id: tile
                required property var modelData
                readonly property bool selected: modelData.name === picker.current
                readonly property color ink: selected ? picker.accent : picker.tint(picker.fg, 0.8)
                objectName: "layoutTile_" + modelData.name
                width: 96
                height: 60
                radius: 8
                color: selected ? picker.tint(picker.accent, 0.12) : "transparent"
                border.width: 1
                border.color: selected ? picker.tint(picker.accent, 0.6) : picker.tint(picker.fg, 0.18)
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: tile.modelData.icon; size: 22; color: tile.ink }
                    Text {
                        width: 88
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.modelData.label
                        elide: Text.ElideRight
                        font.family: picker.fontFamily
                        font.pixelSize: 11
                        color: tile.ink
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker.picked(tile.modelData.name)
                }
            }
        }
    }
}
