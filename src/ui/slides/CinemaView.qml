import QtQuick
import Tessik

// One slide at a time, scaled to the view on the note's paper. Keys, taps on
// the left and right thirds and the progress dots move through the deck;
// in edit mode the slide is edited in place and the filmstrip, the layout
// picker and the media panel join the bottom bar.
Item {
    id: view
    objectName: "slidesCinema"
    property SlidesPresentationScreenState screenState: null
    property string paperColorHex: ""
    property bool chinese: false
    property string fontFamily: Qt.application.font.family
    property var sourceTitle: function(id) { return "" }
    // The instance in the full-screen route: F, Escape and the chrome's
    // button close the route; without it F opens one.
    property bool isFullscreen: false
    // Given by the host: a separate window, and what Escape does last.
    property bool canPresentInWindow: false
    property bool canClose: false
    property bool canEndPresentation: false
    signal endPresentation()
    signal presentInWindow()
    signal closeRequested()
    signal openSource(string noteId)
    signal enterFullscreen()
    signal closeFullscreen()
    signal exportPdf()
    signal exportPptx()
    function t(en, zh) { return chinese ? zh : en }

    readonly property var theme: screenState ? screenState.theme : ({})
    readonly property bool editing: screenState ? screenState.editing : false
    readonly property bool presenting: screenState ? screenState.presenterMode : false
    readonly property int count: screenState ? screenState.count : 0
    readonly property int current: screenState ? screenState.index : 0
    readonly property var currentSlide: screenState ? (screenState.revision, screenState.slide(current)) : ({})
    property bool layoutPickerOpen: false
    property bool mediaPanelOpen: false
    property int confirmDelete: -1

    function goTo(i) { if (screenState) screenState.index = i }
    // Hover also comes and goes when the items under a resting pointer change
    // (the bar fading out hands the pointer to the view beneath): only a new
    // place is a move, else the bar would come back each time it hid.
    property point pointerAt: Qt.point(-1, -1)
    function pointerMoved(at) {
        if (at.x === pointerAt.x && at.y === pointerAt.y) return
        pointerAt = at
        if (screenState) screenState.bumpChrome()
    }
    function go(delta) { goTo(current + delta) }
    function closePanels() { layoutPickerOpen = false; mediaPanelOpen = false }
    onEditingChanged: if (!editing) closePanels()
    // The layout's keys are the view's: it keeps the keyboard when the
    // presenter layout comes or goes.
    onPresentingChanged: if (visible) forceActiveFocus()

    focus: true
    Component.onCompleted: { forceActiveFocus(); if (screenState) screenState.bumpChrome() }

    function handleKey(key) {
        if (view.editing) {
            if (key === Qt.Key_PageDown) { go(1); return true }
            if (key === Qt.Key_PageUp) { go(-1); return true }
            if (key === Qt.Key_Escape) { if (screenState) screenState.toggleEdit(); view.forceActiveFocus(); return true }
            return false
        }
        switch (key) {
        case Qt.Key_Right: case Qt.Key_Down: case Qt.Key_Space: case Qt.Key_PageDown: go(1); return true
        case Qt.Key_Left: case Qt.Key_Up: case Qt.Key_PageUp: go(-1); return true
        case Qt.Key_Home: goTo(0); return true
        case Qt.Key_End: goTo(count - 1); return true
        case Qt.Key_S: if (screenState) screenState.notesVisible = !screenState.notesVisible; return true
        case Qt.Key_P: if (screenState) screenState.togglePresenter(); return true
        case Qt.Key_F: if (isFullscreen) closeFullscreen(); else enterFullscreen(); return true
        case Qt.Key_Escape:
            if (presenting) { screenState.presenterMode = false; return true }
            if (isFullscreen) { closeFullscreen(); return true }
            if (canClose) { closeRequested(); return true }
            return false
        }
        return false
    }
    Keys.onPressed: (event) => { event.accepted = handleKey(event.key) }

    Rectangle {
        anchors.fill: parent
        color: view.paperColorHex.trim().length > 0 ? view.paperColorHex : (view.theme.background || "white")
    }

    ScaledSlide {
        id: mainSlide
        objectName: "slideMain"
        visible: !view.presenting
        anchors.fill: parent
        anchors.bottomMargin: view.editing ? bottom.height + chrome.height : 0
        screenState: view.screenState
        slideIndex: view.current
        slide: view.currentSlide
        theme: view.theme
        canvas: view.screenState ? view.screenState.canvas : Qt.size(1280, 720)
        editable: view.editing
        chinese: view.chinese
        fontFamily: view.fontFamily
        onViewKey: (key) => view.handleKey(key)
    }

    // Taps on the left and right thirds turn the slides while presenting; a
    // press anywhere on the slide gives the view the keys back (from the
    // chat, say).
    Row {
        anchors.fill: parent
        visible: !view.editing && !view.presenting
        MouseArea { objectName: "slideTapPrevious"; width: parent.width / 3; height: parent.height; onPressed: view.forceActiveFocus(); onClicked: view.go(-1) }
        MouseArea { width: parent.width / 3; height: parent.height; onPressed: view.forceActiveFocus() }
        MouseArea { objectName: "slideTapNext"; width: parent.width / 3; height: parent.height; onPressed: view.forceActiveFocus(); onClicked: view.go(1) }
    }
    // Any movement shows the bottom bar again. The place is followed, not
    // entered and positionChanged: an area shown again under the pointer
    // counts itself hovered without an event, and the next move then reaches
    // it as an enter that emits neither.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onMouseXChanged: view.pointerMoved(mapToItem(null, mouseX, mouseY))
        onMouseYChanged: view.pointerMoved(mapToItem(null, mouseX, mouseY))
    }
    // A tap beside an open panel closes it and reaches nothing else.
    MouseArea {
        anchors.fill: parent
        visible: view.editing && (view.layoutPickerOpen || view.mediaPanelOpen)
        onClicked: view.closePanels()
    }

    PresenterBody {
        anchors.fill: parent
        visible: view.presenting
        screenState: view.screenState
        chinese: view.chinese
        fontFamily: view.fontFamily
        sourceTitle: view.sourceTitle
        onExit: view.screenState.presenterMode = false
        onOpenSource: (id) => { if (view.isFullscreen) view.closeFullscreen(); view.openSource(id) }
    }
    Column {
        id: bottom
        visible: !view.presenting
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: chrome.top
        Loader {
            width: parent.width
            active: view.editing && view.mediaPanelOpen
            visible: active
            sourceComponent: MediaPanel {
                screenState: view.screenState
                theme: view.theme
                slide: view.currentSlide
                chinese: view.chinese
                fontFamily: view.fontFamily
                onImportRequested: view.screenState.importMedia()
                onPicked: (name) => { view.screenState.pickMedia(name); view.mediaPanelOpen = false }
                onRemoved: { view.screenState.removeMedia(); view.mediaPanelOpen = false }
                onFitChosen: (fit) => view.screenState.setMediaFit(fit)
            }
        }
        Loader {
            width: parent.width
            active: view.editing && view.layoutPickerOpen
            visible: active
            sourceComponent: LayoutPicker {
                theme: view.theme
                current: view.currentSlide.layout || ""
                layouts: view.screenState ? view.screenState.layouts() : []
                fontFamily: view.fontFamily
                onPicked: (layout) => { view.screenState.setCurrentLayout(layout); view.layoutPickerOpen = false }
            }
        }
        Loader {
            width: parent.width
            active: view.editing
            visible: active
            sourceComponent: FilmstripBar {
                screenState: view.screenState
                theme: view.theme
                chinese: view.chinese
                fontFamily: view.fontFamily
                onDeleteRequested: (i) => view.confirmDelete = i
            }
        }
    }
    BottomChrome {
        id: chrome
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        screenState: view.screenState
        theme: view.theme
        chinese: view.chinese
        fontFamily: view.fontFamily
        // Anchored, not in the column above, and shown the moment a move asks
        // for it: a press that comes with the move that shows the bar reaches
        // its button. In the column while hidden it sat a bar's height lower
        // until the next frame, and the press went to the slide beneath.
        visible: !view.presenting && (opacity > 0 || !view.screenState || view.screenState.chromeVisible)
        enabled: view.screenState ? view.screenState.chromeVisible : true
        opacity: view.screenState && view.screenState.chromeVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
        isFullscreen: view.isFullscreen
        canPresentInWindow: view.canPresentInWindow
        canEndPresentation: view.canEndPresentation
        onEndPresentation: view.endPresentation()
        onPresentInWindow: {
            if (view.isFullscreen) view.closeFullscreen()
            view.presentInWindow()
        }
        onExportPdf: view.exportPdf()
        onExportPptx: view.exportPptx()
        onPointerMoved: (at) => view.pointerMoved(at)
        onToggleFullscreen: if (view.isFullscreen) view.closeFullscreen(); else view.enterFullscreen()
        onToggleLayoutPicker: { view.layoutPickerOpen = !view.layoutPickerOpen; view.mediaPanelOpen = false }
        onToggleMediaPanel: { view.mediaPanelOpen = !view.mediaPanelOpen; view.layoutPickerOpen = false }
    }
    Connections {
        target: view.screenState
        function onImportDone() { view.mediaPanelOpen = false }
    }

    // The chat about the deck, at the right edge: only where the screen offers it.
    EditorEdgeHandle {
        objectName: "slidesAiHandle"
        visible: !view.isFullscreen && !view.presenting && view.screenState !== null && view.screenState.aiOffered
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        controller: view.screenState ? view.screenState.edgeHandle : null
    }

    NotesPanel {
        visible: view.screenState ? view.screenState.notesVisible && !view.presenting : false
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        theme: view.theme
        notes: view.currentSlide.speakerNotes || ""
        sourceNoteIds: view.currentSlide.sourceNoteIds || []
        editable: view.editing
        chinese: view.chinese
        fontFamily: view.fontFamily
        sourceTitle: view.sourceTitle
        labelOf: function(id, title) { return view.screenState ? view.screenState.sourceLabel(id, title) : id }
        onClosed: view.screenState.notesVisible = false
        onChanged: (text) => { if (view.editing) view.screenState.setSpeakerNotes(view.current, text) }
        onOpenSource: (id) => { if (view.isFullscreen) view.closeFullscreen(); view.openSource(id) }
    }

    // A write that failed, or a deck changed elsewhere too.
    Rectangle {
        visible: view.screenState && view.screenState.status.length > 0
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, statusText.implicitWidth + 32)
        height: statusText.height + 16
        radius: 8
        color: "#F2303030"
        Text {
            id: statusText
            objectName: "slidesStatus"
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            text: view.screenState ? view.screenState.status : ""
            wrapMode: Text.Wrap
            color: "white"
            font.family: view.fontFamily
            font.pixelSize: 13
        }
    }

    // Asks before a slide goes.
    Rectangle {
        visible: view.confirmDelete >= 0
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        MouseArea { anchors.fill: parent; onClicked: view.confirmDelete = -1 }
        Rectangle {
            objectName: "slideDeleteDialog"
            anchors.centerIn: parent
            width: 360
            height: dialogColumn.height + 40
            radius: 12
            color: view.theme.background || "white"
            Column {
                id: dialogColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 12
                Text {
                    text: view.t("Delete slide", "删除幻灯片")
                    font.family: view.fontFamily
                    font.pixelSize: 18
                    font.weight: 600
                    color: view.theme.foreground || "black"
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: view.t("This slide will be removed from the presentation. This can't be undone.",
                                 "这张幻灯片将从演示文稿中移除，且无法撤销。")
                    font.family: view.fontFamily
                    font.pixelSize: 14
                    color: view.theme.muted || "gray"
                }
                Row {
                    anchors.right: parent.right
                    spacing: 16
                    Text {
                        objectName: "slideDeleteCancel"
                        text: view.t("Cancel", "取消")
                        font.family: view.fontFamily
                        font.pixelSize: 14
                        color: view.theme.muted || "gray"
                        MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: view.confirmDelete = -1 }
                    }
                    Text {
                        objectName: "slideDeleteConfirm"
                        text: view.t("Delete", "删除")
                        font.family: view.fontFamily
                        font.pixelSize: 14
                        color: "#D9534F"
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            onClicked: { view.screenState.deleteSlide(view.confirmDelete); view.confirmDelete = -1 }
                        }
                    }
                }
            }
        }
    }
}
