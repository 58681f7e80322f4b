import QtQuick
import Tessik

// The counter, the progress dots and the screen's buttons along the bottom.
Item {
    id: chrome
    objectName: "slideChrome"
    property SlidesPresentationScreenState screenState: null
    property var theme: ({})
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    // In the full-screen route: no editing, and the button leaves full screen.
    property bool isFullscreen: false
    // The host can present the deck in a window of its own.
    property bool canPresentInWindow: false
    signal presentInWindow()
    property bool canEndPresentation: false
    signal endPresentation()
    signal toggleLayoutPicker()
    signal toggleMediaPanel()
    signal exportPdf()
    signal exportPptx()
    signal toggleFullscreen()
    // The buttons take the hover from the view beneath: a move over them is
    // still a move over the view, which keeps the bar shown. In the window's
    // coordinates.
    signal pointerMoved(point at)
    function t(en, zh) { return chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    readonly property color fg: theme.foreground
    readonly property color accent: theme.accent
    readonly property int count: screenState ? screenState.count : 0
    readonly property int current: screenState ? screenState.index : 0
    readonly property bool editing: screenState ? screenState.editing : false

    height: 36 + 36
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: chrome.tint(chrome.theme.background, 0.92) }
        }
    }
    Item {
        x: 24
        width: parent.width - 48
        y: 18
        height: 36
        Text {
            objectName: "slidesCounter"
            anchors.verticalCenter: parent.verticalCenter
            text: (chrome.current + 1) + " / " + chrome.count
            font.family: chrome.fontFamily
            font.pixelSize: 13
            font.weight: 600
            color: chrome.tint(chrome.fg, 0.7)
        }
        Row {
            anchors.centerIn: parent
            visible: chrome.count <= 24
            Repeater {
                model: chrome.count <= 24 ? chrome.count : 0
                delegate: Item {
                    required property int index
                    width: 17
                    height: 17
                    Rectangle {
                        anchors.centerIn: parent
                        width: 9
                        height: 9
                        radius: 4.5
                        color: parent.index === chrome.current ? chrome.accent : chrome.tint(chrome.fg, 0.25)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (chrome.screenState) chrome.screenState.index = parent.index
                    }
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Repeater {
                model: {
                    const out = []
                    if (chrome.screenState && chrome.screenState.canEdit && !chrome.isFullscreen) {
                        out.push({name: "slidesEditButton", icon: chrome.editing ? "edit_off" : "edit",
                                  tip: chrome.editing ? chrome.t("Done editing", "完成编辑") : chrome.t("Edit slides", "编辑幻灯片")})
                    }
                    if (chrome.editing) {
                        out.push({name: "slidesLayoutButton", icon: "dashboard", tip: chrome.t("Slide layout", "幻灯片版式")})
                        out.push({name: "slidesMediaButton", icon: "image", tip: chrome.t("Image", "图片")})
                    }
                    out.push({name: "slidesPresenterButton", icon: "co_present", tip: "Presenter view (P)"})
                    out.push({name: "slidesNotesButton", icon: "notes", tip: "Speaker notes (S)"})
                    out.push({name: "slidesPdfButton", icon: "picture_as_pdf", tip: chrome.t("Export PDF", "导出 PDF")})
                    out.push({name: "slidesPptxButton", icon: "slideshow", tip: chrome.t("Export PowerPoint", "导出 PowerPoint")})
                    if (chrome.canPresentInWindow)
                        out.push({name: "slidesWindowButton", icon: "open_in_new", tip: "Present in a separate window"})
                    out.push({name: "slidesFullscreenButton", icon: chrome.isFullscreen ? "fullscreen_exit" : "fullscreen", tip: "", size: 22})
                    if (chrome.canEndPresentation)
                        out.push({name: "slidesEndButton", icon: "close", tip: chrome.t("End of presentation", "演示结束"), size: 22})
                    return out
                }
                delegate: Item {
                    id: button
                    required property var modelData
                    objectName: modelData.name
                    width: 34
                    height: 34
                    Rectangle {
                        anchors.fill: parent
                        radius: 17
                        color: chrome.tint(chrome.fg, hover.containsMouse ? 0.08 : 0)
                    }
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: button.modelData.icon
                        size: button.modelData.size || 20
                        color: button.modelData.name === "slidesEditButton" && chrome.editing ? chrome.accent : chrome.tint(chrome.fg, 0.7)
                    }
                    ToolTipText { shown: hover.containsMouse && text.length > 0; text: button.modelData.tip }
                    MouseArea {
                        id: hover
                        anchors.fill: parent
                        hoverEnabled: true
                        // Followed by place, as the view's own area is.
                        onMouseXChanged: chrome.pointerMoved(mapToItem(null, mouseX, mouseY))
                        onMouseYChanged: chrome.pointerMoved(mapToItem(null, mouseX, mouseY))
                        onClicked: {
                            const n = button.modelData.name
                            if (!chrome.screenState) return
                            if (n === "slidesEditButton") chrome.screenState.toggleEdit()
                            else if (n === "slidesLayoutButton") chrome.toggleLayoutPicker()
                            else if (n === "slidesMediaButton") chrome.toggleMediaPanel()
                            else if (n === "slidesPresenterButton") chrome.screenState.togglePresenter()
                            else if (n === "slidesNotesButton") chrome.screenState.notesVisible = !chrome.screenState.notesVisible
                            else if (n === "slidesPdfButton") chrome.exportPdf()
                            else if (n === "slidesPptxButton") chrome.exportPptx()
                            else if (n === "slidesWindowButton") chrome.presentInWindow()
                            else if (n === "slidesFullscreenButton") chrome.toggleFullscreen()
                            else if (n === "slidesEndButton") chrome.endPresentation()
                        }
                    }
                }
            }
        }
    }
}
