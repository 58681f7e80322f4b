import QtQuick
import Tessik

// What the speaker sees: the slide large, its notes, the elapsed time, the
// counter and the next slide, in fixed dark colours.
Rectangle {
    id: body
    objectName: "slidesPresenter"
    property SlidesPresentationScreenState screenState: null
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    property var sourceTitle: function(id) { return "" }
    signal exit()
    signal openSource(string noteId)
    function t(en, zh) { return chinese ? zh : en }

    readonly property color labelGreen: "#8FB996"
    readonly property color ink: "#E9EAEC"
    readonly property color grey: "#8B9298"
    readonly property int count: screenState ? screenState.count : 0
    readonly property int current: screenState ? screenState.index : 0
    readonly property var slide: screenState ? (screenState.revision, screenState.slide(current)) : ({})
    readonly property bool last: current >= count - 1
    readonly property var nextSlide: screenState && !last ? (screenState.revision, screenState.slide(current + 1)) : ({})
    readonly property size canvas: screenState ? screenState.canvas : Qt.size(1280, 720)
    readonly property var theme: screenState ? screenState.theme : ({})
    function go(delta) {
        if (!screenState || count === 0) return
        const to = Math.max(0, Math.min(count - 1, current + delta))
        if (to !== current) screenState.index = to
    }
    color: "#111316"

    Item {
        id: top
        width: parent.width
        height: parent.height * 56 / 100
        ScaledSlide {
            objectName: "presenterSlide"
            x: 28
            y: 24
            width: parent.width - 56
            height: parent.height - 38
            screenState: body.screenState
            slideIndex: body.current
            slide: body.slide
            theme: body.theme
            canvas: body.canvas
            chinese: body.chinese
            fontFamily: body.fontFamily
        }
        Row {
            anchors.fill: parent
            MouseArea { objectName: "presenterTapPrevious"; width: parent.width / 3; height: parent.height; onClicked: body.go(-1) }
            Item { width: parent.width / 3; height: parent.height }
            MouseArea { objectName: "presenterTapNext"; width: parent.width / 3; height: parent.height; onClicked: body.go(1) }
        }
        Item {
            objectName: "presenterExit"
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 8
            width: 36
            height: 36
            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 20; color: body.grey }
            ToolTipText { shown: exitArea.containsMouse; text: "Exit presenter view (P / Esc)" }
            MouseArea { id: exitArea; anchors.fill: parent; hoverEnabled: true; onClicked: body.exit() }
        }
    }
    Rectangle {
        id: band
        y: top.height
        width: parent.width
        height: parent.height - top.height
        color: "#181B1F"
        Row {
            x: 32
            y: 22
            width: parent.width - 60
            height: parent.height - 48
            spacing: 28
            Flickable {
                id: notesColumn
                width: parent.width - 300 - 28
                height: parent.height
                contentHeight: notes.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: notes
                    width: parent.width
                    Text {
                        text: body.t("Speaker notes", "演讲备注").toUpperCase()
                        color: body.labelGreen
                        font.family: body.fontFamily
                        font.pixelSize: 11
                        font.weight: 700
                        font.letterSpacing: 1.6
                    }
                    Item { width: 1; height: 12 }
                    Text {
                        objectName: "presenterNotes"
                        width: parent.width
                        readonly property string trimmed: (body.slide.speakerNotes || "").trim()
                        text: trimmed.length > 0 ? trimmed : "—"
                        wrapMode: Text.Wrap
                        color: body.ink
                        font.family: body.fontFamily
                        font.pixelSize: 22
                        lineHeight: 1.5
                    }
                    Item { width: 1; height: chips.visible ? 14 : 0 }
                    SourceChips {
                        id: chips
                        visible: (body.slide.sourceNoteIds || []).length > 0
                        width: parent.width
                        noteIds: body.slide.sourceNoteIds || []
                        foreground: body.ink
                        accent: body.labelGreen
                        chinese: body.chinese
                        fontFamily: body.fontFamily
                        sourceTitle: body.sourceTitle
                        labelOf: function(id, title) { return body.screenState ? body.screenState.sourceLabel(id, title) : id }
                        onOpenSource: (id) => body.openSource(id)
                    }
                }
            }
            Column {
                width: 300
                height: parent.height
                TimerStrip {
                    width: parent.width
                    elapsed: body.screenState ? body.screenState.elapsedText : "00:00"
                    counter: (body.current + 1) + " / " + body.count
                    accent: body.labelGreen
                    ink: body.ink
                    muted: body.grey
                    fontFamily: body.fontFamily
                    onReset: if (body.screenState) body.screenState.resetStopwatch()
                }
                Item { width: 1; height: 16 }
                Text {
                    text: body.t("Next up", "下一页").toUpperCase()
                    color: body.grey
                    font.family: body.fontFamily
                    font.pixelSize: 10
                    font.weight: 700
                    font.letterSpacing: 1.4
                }
                Item { width: 1; height: 8 }
                Rectangle {
                    id: nextBox
                    objectName: "presenterNext"
                    readonly property real room: parent.height - 36 - 16 - 8 - 16
                    width: Math.min(parent.width, room * body.canvas.width / body.canvas.height)
                    height: width * body.canvas.height / body.canvas.width
                    radius: 8
                    clip: true
                    color: Qt.rgba(0, 0, 0, 0.3)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.08)
                    ScaledSlide {
                        anchors.fill: parent
                        visible: !body.last
                        screenState: body.screenState
                        slideIndex: body.current + 1
                        slide: body.nextSlide
                        theme: body.theme
                        canvas: body.canvas
                        chinese: body.chinese
                        fontFamily: body.fontFamily
                    }
                    Text {
                        objectName: "presenterEnd"
                        visible: body.last
                        anchors.centerIn: parent
                        text: body.t("End of presentation", "演示结束")
                        color: body.grey
                        font.family: body.fontFamily
                        font.pixelSize: 13
                        font.letterSpacing: 1.0
                    }
                }
            }
        }
    }
}
