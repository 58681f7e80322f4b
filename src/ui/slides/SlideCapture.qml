import QtQuick
import Tessik

// One slide in its read-only form for an export's picture: the canvas drawn
// three times over, on nothing of its own.
Item {
    id: capture
    property var slide: ({})
    property var theme: ({})
    property size canvas: Qt.size(1280, 720)
    property var decodedMedia: null
    property real ratio: 3
    width: canvas.width * ratio
    height: canvas.height * ratio
    SlideContent {
        transformOrigin: Item.TopLeft
        scale: capture.ratio
        slide: capture.slide
        theme: capture.theme
        canvas: capture.canvas
        decodedMedia: capture.decodedMedia
        editable: false
    }
}
