import QtQuick
import Tessik

// The note's word count and how far down it the view is. Takes no input.
Text {
    id: status
    objectName: "editorStatusBar"
    property EditorPaneState paneState: null
    property color ink: "#1B1C18"
    property string fontFamily: Qt.application.font.family
    property bool narrow: false
    readonly property int words: paneState ? paneState.wordCount : 0
    readonly property int percent: paneState ? Math.round(paneState.readingPosition * 100) : 0
    text: paneState ? paneState.bilingualText(words + (words === 1 ? " word" : " words"), words + " 字")
                      + (narrow ? "" : "  ·  " + percent + "%") : ""
    font.pixelSize: 12
    font.family: fontFamily
    color: ink
    opacity: 0.45
    enabled: false
}
