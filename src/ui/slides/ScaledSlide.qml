import QtQuick
import Tessik

// A slide shrunk uniformly into the box it is given and centred there.
Item {
    id: box
    property SlidesPresentationScreenState screenState: null
    property int slideIndex: 0
    property var slide: ({})
    property var theme: ({})
    property size canvas: Qt.size(1280, 720)
    property bool editable: false
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    readonly property real factor: {
        const sw = width / canvas.width
        const sh = height / canvas.height
        return isFinite(sw) && isFinite(sh) ? Math.min(sw, sh) : sh
    }
    readonly property alias content: content
    signal viewKey(int key)

    SlideContent {
        id: content
        objectName: box.objectName.length > 0 ? box.objectName + "Canvas" : ""
        screenState: box.screenState
        slideIndex: box.slideIndex
        slide: box.slide
        theme: box.theme
        canvas: box.canvas
        editable: box.editable
        chinese: box.chinese
        fontFamily: box.fontFamily
        transformOrigin: Item.TopLeft
        scale: box.factor
        x: (box.width - box.canvas.width * box.factor) / 2
        y: (box.height - box.canvas.height * box.factor) / 2
        onViewKey: (key) => box.viewKey(key)
    }
}
