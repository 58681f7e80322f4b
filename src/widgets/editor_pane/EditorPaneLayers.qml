import QtQuick
import Tessik

// What lies around and over the note's page: the outline beside it in wide
// windows (a drawer otherwise), the toolbox with its edge handle, the mini
// header, and the note's title while in focus mode.
Item {
    id: layers
    objectName: "paneLayers"
    property EditorPaneState paneState: null
    property color ink: "#1B1C18"
    property color paper: "white"
    // The ink that reads on the note's paper (the app's ink where the paper is transparent).
    property color paperInk: ink
    property string fontFamily: Qt.application.font.family
    property bool focusMode: false
    property real windowWidth: 0
    property bool chinese: false
    // The body's page, scrolled sideways with Shift+wheel.
    property Flickable pageScroll: null
    // Where the note's text view starts, below the toolbar and symbol strip.
    property real bodyTop: 0
    signal toggleFocusModeRequested()

    readonly property bool rich: paneState !== null && paneState.richMode
    readonly property var sidePart: paneState ? paneState.part("sidePanel") : null
    readonly property var toolboxPart: paneState ? paneState.part("toolbox") : null
    readonly property bool wide: windowWidth > 900
    readonly property bool sidePanelShown: wide && sidePart !== null && sidePart.showSidePanel
    // Width the body leaves free on its right.
    readonly property real sidePanelWidth: sidePanelShown ? 280 : 0
    readonly property bool outlineDrawerOpen: sidePart !== null && sidePart.outlineDrawerOpen
    readonly property bool toolboxOpen: toolboxPart !== null && toolboxPart.controller.isOpen

    function t(en, zh) { return chinese ? zh : en }

    onWideChanged: if (wide && sidePart) sidePart.outlineDrawerOpen = false

    // After the frame the toolbox learns the pane's width: narrowing past
    // 500 closes it, one opened in a narrow pane fills it.
    function reportWidthToToolbox() { if (toolboxPart) toolboxPart.controller.paneLaidOut(width) }
    onWidthChanged: Qt.callLater(reportWidthToToolbox)
    Component.onCompleted: Qt.callLater(reportWidthToToolbox)

    // Shift+wheel moves a page wider than the pane sideways.
    Item {
        anchors.fill: parent
        anchors.rightMargin: layers.sidePanelWidth
        // Its handler makes it take every button, but no press lands here:
        // the note header under it still owns its taps.
        readonly property bool passesPresses: true
        WheelHandler {
            objectName: "shiftWheel"
            target: null
            enabled: layers.pageScroll !== null && layers.pageScroll.scrolls
            acceptedModifiers: Qt.ShiftModifier
            onWheel: function(event) {
                const f = layers.pageScroll
                const d = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
                const max = Math.max(0, f.contentWidth - f.width)
                f.contentX = Math.max(0, Math.min(max, f.contentX - d))
            }
        }
    }

    // The outline beside the note, loaded from its file when first shown and
    // kept from then on.
    Loader {
        id: sidePanel
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 280
        readonly property var wantedController: layers.wide && layers.sidePart ? layers.sidePart.outlinePanel : null
        property bool wanted: false
        readonly property bool needed: layers.sidePanelShown && wantedController !== null
        onNeededChanged: if (needed) wanted = true
        active: wanted || needed
        Component.onCompleted: setSource("../outline_panel/OutlinePanel.qml", {
            objectName: "outlineSidePanel",
            visible: Qt.binding(() => sidePanel.needed),
            controller: Qt.binding(() => sidePanel.wantedController),
            fontFamily: Qt.binding(() => layers.fontFamily),
            t: layers.t
        })
    }

    // The tag assistant's bubble, at the lower right above the host's inset.
    // Sized by the bubble; the bubble keeps itself inside `stack` when dragged.
    Loader {
        id: tagAssistant
        objectName: "tagAssistantLoader"
        x: layers.width - layers.sidePanelWidth - width - 24
        y: layers.height - height - 24 - (layers.paneState ? layers.paneState.bottomInset : 0)
        active: layers.paneState !== null && layers.paneState.tagAssistant.shown
        Component.onCompleted: setSource("SmartTagAssistantBubble.qml", {
            stackWidth: Qt.binding(() => layers.width - layers.sidePanelWidth),
            stackHeight: Qt.binding(() => layers.height),
            restX: Qt.binding(() => tagAssistant.x),
            restY: Qt.binding(() => tagAssistant.y),
            assistant: Qt.binding(() => layers.paneState ? layers.paneState.tagAssistant : null),
            // It sits on the paper: the app's light ink of the dark look is unreadable on a white page.
            ink: Qt.binding(() => layers.paperInk),
            paper: Qt.binding(() => layers.paper),
            fontFamily: Qt.binding(() => layers.fontFamily)
        })
    }

    ToolboxDrawer {
        id: toolbox
        anchors.fill: parent
        visible: layers.rich && shown > 0
        paneState: layers.paneState
        chinese: layers.chinese
        chromeDisabled: layers.paneState !== null && layers.paneState.part("pen").chromeDisabled
        ink: layers.ink
        fontFamily: layers.fontFamily
    }
    // In pen mode the dimmed panel takes no clicks, and neither does the
    // handwriting under it: a press there ends here.
    MouseArea {
        objectName: "toolboxPenShield"
        visible: toolbox.visible && toolbox.chromeDisabled
        x: toolbox.panelLeft
        width: Math.max(0, layers.width - toolbox.panelLeft)
        height: toolbox.height
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
    }

    EditorEdgeHandle {
        objectName: "editorEdgeHandle"
        visible: layers.rich && layers.windowWidth >= 600
        // Beside the toolbox's panel, and above its barrier.
        anchors.right: parent.right
        anchors.rightMargin: toolbox.visible ? layers.width - toolbox.panelLeft
                                             : (layers.sidePanelWidth > 0 ? layers.sidePanelWidth : 0)
        anchors.verticalCenter: parent.verticalCenter
        controller: layers.paneState ? layers.paneState.edgeHandle : null
        readonly property string keys: layers.paneState ? layers.paneState.shortcutText("view.toggleToolbox") : ""
        toolboxTooltip: layers.t("Toolbox", "工具箱") + (keys.length > 0 ? " (" + keys + ")" : "")
    }

    // The focus mode's title chip; a tap leaves focus mode.
    Rectangle {
        id: floatingTitle
        objectName: "floatingTitle"
        visible: layers.focusMode
        x: 56
        y: 12
        height: 30
        width: Math.min(300, chipRow.implicitWidth + 20)
        radius: 15
        color: Qt.rgba(layers.ink.r, layers.ink.g, layers.ink.b, chipHover.hovered ? 0.08 : 0.05)
        Row {
            id: chipRow
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 10
            spacing: 6
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "description"; size: 16; color: layers.ink; opacity: 0.55 }
            Text {
                objectName: "floatingTitleText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 300 - 20 - 16 - 16 - 12)
                text: layers.paneState ? layers.paneState.focusTitle : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 13
                font.family: layers.fontFamily
                color: layers.ink
                opacity: 0.55
            }
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "fullscreen_exit"; size: 16; color: layers.ink; opacity: 0.55 }
        }
        HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: layers.toggleFocusModeRequested() }
        ToolTipText { x: 0; y: floatingTitle.height + 6; shown: chipHover.hovered; waitMs: 500; text: layers.paneState ? layers.paneState.focusTitle : "" }
    }

    MiniHeaderBar {
        visible: layers.paneState !== null && layers.paneState.modernLayout && layers.rich && !layers.focusMode
                 && layers.paneState.showMiniHeader
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: -layers.sidePanelWidth / 2
        // Over the text, never over the toolbar's buttons.
        y: layers.bodyTop + 4
        title: layers.paneState ? layers.paneState.focusTitle : ""
        pinned: layers.paneState !== null && layers.paneState.pinned
        locked: layers.paneState !== null && layers.paneState.part("noteLock").noteLocked
        ink: layers.ink
        paper: layers.paper
        fontFamily: layers.fontFamily
        onTitleTapped: layers.paneState.scrollToTop()
        onPinTapped: layers.paneState.part("properties").handleTogglePin()
        onLockTapped: layers.paneState.part("noteLock").toggleNoteLock()
    }

    // The outline as a drawer from the right in windows up to 900 wide.
    Item {
        id: outlineDrawer
        objectName: "outlineDrawer"
        anchors.fill: parent
        visible: layers.outlineDrawerOpen && !layers.wide
        // The scrim is transparent; a tap beside the drawer closes it.
        MouseArea { anchors.fill: parent; onClicked: layers.sidePart.outlineDrawerOpen = false }
        // Loaded from its file when the drawer first opens.
        Loader {
            id: drawerPanel
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: Math.min(280, parent.width)
            property bool wanted: false
            onVisibleChanged: if (visible) wanted = true
            active: wanted || visible
            Component.onCompleted: setSource("../outline_panel/OutlinePanel.qml", {
                objectName: "outlineDrawerPanel",
                controller: Qt.binding(() => !layers.wide && layers.sidePart ? layers.sidePart.outlinePanel : null),
                fontFamily: Qt.binding(() => layers.fontFamily),
                t: layers.t
            })
            // Presses on the panel stay in the drawer.
            MouseArea { anchors.fill: parent; z: -1 }
        }
    }
}
