import QtQuick
import Tessik

// The slides as thumbnails while editing: a tap selects one, a drag moves
// it, the corner button asks to delete it, the tile at the end adds one.
Rectangle {
    id: strip
    objectName: "slideFilmstrip"
    property SlidesPresentationScreenState screenState: null
    property var theme: ({})
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    signal deleteRequested(int index)
    function t(en, zh) { return chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    readonly property color fg: theme.foreground
    readonly property color accent: theme.accent
    readonly property size canvas: screenState ? screenState.canvas : Qt.size(1280, 720)
    readonly property real thumbWidth: 70 * canvas.width / canvas.height
    readonly property int count: screenState ? screenState.count : 0
    readonly property int current: screenState ? screenState.index : 0

    height: 98
    color: Qt.tint(theme.background, tint(fg, 0.08))

    ListView {
        id: list
        anchors.left: parent.left
        anchors.right: addTile.left
        anchors.rightMargin: 2
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        leftMargin: 10
        rightMargin: 10
        orientation: ListView.Horizontal
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        objectName: "filmstripList"
        model: strip.count
        // Rebuilt from the deck: each change of it is a new row of slides.
        property int revision: strip.screenState ? strip.screenState.revision : 0
        delegate: Item {
            id: thumb
            required property int index
            readonly property var slideData: (list.revision, strip.screenState ? strip.screenState.slide(index) : ({}))
            objectName: "filmstripThumb_" + index
            width: strip.thumbWidth + 10
            height: 70
            Rectangle {
                id: frame
                x: 5
                width: strip.thumbWidth
                height: 70
                radius: 6
                clip: true
                color: strip.theme.background
                border.width: thumb.index === strip.current ? 2.5 : 1
                border.color: thumb.index === strip.current ? strip.accent : strip.tint(strip.fg, 0.2)
                ScaledSlide {
                    anchors.fill: parent
                    anchors.margins: frame.border.width
                    screenState: strip.screenState
                    slideIndex: thumb.index
                    slide: thumb.slideData
                    theme: strip.theme
                    canvas: strip.canvas
                    fontFamily: strip.fontFamily
                    chinese: strip.chinese
                }
                Rectangle {
                    x: 4
                    y: parent.height - height - 3
                    width: number.width + 10
                    height: number.height + 2
                    radius: 4
                    color: strip.tint(strip.theme.background, 0.7)
                    Text {
                        id: number
                        anchors.centerIn: parent
                        text: thumb.index + 1
                        font.family: strip.fontFamily
                        font.pixelSize: 10
                        color: strip.fg
                    }
                }
                MaterialIcon { x: 2; y: 2; name: "drag_indicator"; size: 14; color: strip.tint(strip.fg, 0.45) }
            }
            MouseArea {
                id: press
                anchors.fill: frame
                property real startX: 0
                property bool dragging: false
                onPressed: (mouse) => { startX = mouse.x; dragging = false }
                onPositionChanged: (mouse) => { if (Math.abs(mouse.x - startX) > 6) dragging = true }
                onReleased: (mouse) => {
                    if (!dragging) return
                    // The drop gap: positions counted before the slide is taken out.
                    const inList = mapToItem(list.contentItem, mouse.x, mouse.y)
                    const gap = Math.max(0, Math.min(strip.count, Math.round((inList.x) / thumb.width)))
                    if (strip.screenState) strip.screenState.reorderSlide(thumb.index, gap)
                }
                onClicked: if (!dragging && strip.screenState) strip.screenState.index = thumb.index
            }
            Rectangle {
                visible: strip.count > 1
                objectName: "filmstripDelete_" + thumb.index
                x: frame.x + frame.width - width + 6
                y: -6
                width: 21
                height: 21
                radius: 10.5
                color: strip.theme.background
                border.width: 1
                border.color: strip.tint(strip.fg, 0.2)
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 13; color: strip.tint(strip.fg, 0.7) }
                MouseArea {
                    anchors.fill: parent
                    onClicked: strip.deleteRequested(thumb.index)
                }
            }
        }
    }
    // A wheel turn over the strip moves it sideways: the vertical turn when
    // there is one, else the horizontal, clamped to the strip, no animation.
    function wheelBy(delta) {
        if (list.width <= 0) return false
        const first = list.originX - list.leftMargin
        const last = Math.max(first, list.originX + list.contentWidth + list.rightMargin - list.width)
        const to = Math.max(first, Math.min(last, list.contentX + delta))
        if (to === list.contentX) return false
        list.contentX = to
        return true
    }
    MouseArea {
        objectName: "filmstripWheel"
        anchors.fill: list
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => {
            const px = wheel.pixelDelta, angle = wheel.angleDelta
            // Pixels where the device gives them (trackpads), else a notch is 50.
            const dy = px.y !== 0 ? -px.y : -angle.y * 50 / 120
            const dx = px.x !== 0 ? -px.x : -angle.x * 50 / 120
            strip.wheelBy(dy !== 0 ? dy : dx)
        }
    }
    Rectangle {
        id: addTile
        objectName: "filmstripAddSlide"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: strip.thumbWidth
        height: 70
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: strip.tint(strip.fg, 0.25)
        MaterialIcon { anchors.centerIn: parent; name: "add"; size: 24; color: strip.tint(strip.fg, 0.6) }
        MouseArea {
            anchors.fill: parent
            onClicked: if (strip.screenState) strip.screenState.addSlide()
        }
    }
}
