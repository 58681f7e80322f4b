import QtQuick
import Tessik

// The word count and how far the page is scrolled. Takes no pointer input.
Text {
    id: bar
    objectName: "editorStatusBar"
    property alias wordCount: barModel.wordCount
    property alias percent: barModel.percent
    property alias paperColorHex: barModel.paperColorHex
    property alias screenWidth: barModel.screenWidth
    property alias compact: barModel.compact
    property alias chinese: barModel.chinese
    property string fontFamily: Qt.application.font.family
    EditorStatusBarModel { id: barModel }
    text: barModel.text
    color: barModel.color
    font.pixelSize: barModel.fontSize
    font.family: bar.fontFamily
    font.letterSpacing: 0.2
    lineHeight: 1.0
    wrapMode: Text.NoWrap
    elide: Text.ElideRight
    enabled: false
    Accessible.name: barModel.tooltip
}
