import QtQuick
import Tessik

// A glyph of the Material Icons font by its icon name.
Text {
    property string name: ""
    property real size: 20
    text: DialogIcons.glyph(name)
    font.family: DialogIcons.fontFamily
    font.pixelSize: size
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    renderType: Text.QtRendering
}
