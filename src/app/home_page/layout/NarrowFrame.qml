import QtQuick
import Tessik

// The narrow form of the main frame: the list pane and the editor pane
// sliding over each other, the floating bottom bar and the keyboard's
// formatting bar. Made only while the window is narrow.
Item {
    id: narrowFrame
    objectName: "narrowFrame"
    required property MainFrame frame
    readonly property Item listPaneSlot: listPaneSlot
    readonly property Item editorPaneSlot: editorPaneSlot
    readonly property Item bottomBar: bottomBar
    clip: true
    // 1 = list pane in front, 0 = editor pane in front; drags move
    // it directly, and it then settles on the sidebar flag.
    property real pane: 0
    readonly property real target: frame.layout && !frame.layout.frame.sidebarCollapsed ? 1 : 0
    readonly property bool landscape: width > height
    Component.onCompleted: pane = target
    onTargetChanged: settle()
    function settle() {
        paneAnimation.stop()
        // Hidden: no slide, which would draw frames nobody sees.
        if (!visible) {
            pane = target
            return
        }
        paneAnimation.to = target
        paneAnimation.start()
    }
    NumberAnimation {
        id: paneAnimation
        target: narrowFrame
        property: "pane"
        duration: 280
    }

    Item {
        id: editorPane
        objectName: "editorPane"
        width: parent.width
        height: parent.height
        x: frame.easeOutCubic(narrowFrame.pane) * width
        layer.enabled: paneAnimation.running
        Item {
            id: editorPaneSlot
            anchors.fill: parent
            anchors.leftMargin: narrowFrame.landscape ? 6 : 12
            anchors.rightMargin: narrowFrame.landscape ? 6 : 12
            anchors.topMargin: narrowFrame.landscape ? 4 : 12
            anchors.bottomMargin: narrowFrame.landscape ? 4 : 12
        }
        // Swipes from the edges while the editor pane is in front.
        MouseArea {
            objectName: "edgeSwipeArea"
            anchors.fill: parent
            enabled: frame.layout && frame.layout.frame.sidebarCollapsed && !frame.wide
            propagateComposedEvents: true
            property bool fromLeft: false
            property bool fromRight: false
            property real lastX: 0
            property real lastT: 0
            property real velocity: 0
            onPressed: mouse => {
                const gx = mapToItem(null, mouse.x, 0).x
                fromLeft = frame.layout.frame.leftEdgeSwipeStart(gx)
                fromRight = frame.layout.frame.rightEdgeSwipeStart(gx, narrowFrame.width)
                mouse.accepted = fromLeft || fromRight
                lastX = gx; lastT = Date.now(); velocity = 0
            }
            onPositionChanged: mouse => {
                const gx = mapToItem(null, mouse.x, 0).x
                const dx = gx - lastX, now = Date.now()
                if (now > lastT) velocity = dx * 1000 / (now - lastT)
                lastX = gx; lastT = now
                if (fromLeft && dx > 0) {
                    paneAnimation.stop()
                    narrowFrame.pane = Math.max(0, Math.min(1, narrowFrame.pane + dx / narrowFrame.width))
                }
            }
            onReleased: {
                const opens = frame.layout.frame.edgeSwipeEnded(fromLeft, fromRight, velocity, narrowFrame.pane)
                if (!opens) narrowFrame.settle()
                fromLeft = false; fromRight = false
            }
        }
    }
    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: "black"
        opacity: frame.layout ? frame.layout.frame.scrimOpacity(narrowFrame.pane) : 0
        visible: opacity > 0
        // A mouse area, not a tap handler: a tap on a view over
        // it (the bottom bar) must not reach it as well.
        MouseArea { anchors.fill: parent; onClicked: frame.layout.frame.setSidebarCollapsed(true) }
    }
    Rectangle {
        id: listPane
        objectName: "listPane"
        width: parent.width
        height: parent.height
        x: (frame.easeOutCubic(narrowFrame.pane) - 1) * width
        color: frame.app.colors.surface
        layer.enabled: paneAnimation.running
        Rectangle {
            anchors.left: parent.right
            width: 8
            height: parent.height
            visible: narrowFrame.pane > 0
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.18) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Item {
            id: listPaneSlot
            anchors.fill: parent
            anchors.leftMargin: narrowFrame.landscape ? 6 : 12
            anchors.rightMargin: narrowFrame.landscape ? 6 : 12
            anchors.topMargin: narrowFrame.landscape ? 4 : 12
        }
        // More, in the narrow layout: the vaults, tools and help.
        Loader {
            anchors.fill: listPaneSlot
            active: !frame.wide && frame.layout && frame.layout.activity === "more"
            sourceComponent: MobileMorePanel {
                readonly property var vaultPart: frame.page ? frame.page.part("vault") : null
                app: frame.app
                currentVaultPath: frame.page && frame.page.vaultFolder ? frame.page.vaultFolder : ""
                otherVaultPaths: vaultPart ? vaultPart.recentVaults : []
                focusMode: frame.layout.frame.focusMode
                toolboxAvailable: frame.layout.toolboxAvailable
                graphAvailable: frame.layout.graphAvailable
                onOpenGraph: frame.layout.selectActivity("graph")
                bottomInset: bottomBar.visible ? bottomBar.height : 0
                onOpenVault: path => vaultPart.openRecentVault(path)
                onOpenOtherVault: vaultPart.switchVault()
                onNewVault: vaultPart.createVault()
                onOpenToolbox: frame.layout.toggleToolbox()
                onOpenVaultCenter: frame.page.part("maintenance").openCenter("")
                onOpenSettings: frame.page.part("settings").openSettings()
                onToggleFocusMode: frame.layout.frame.toggleFocusMode()
                onOpenUserGuide: frame.page.part("help").openUserGuide()
                onOpenAbout: frame.page.part("settings").openAbout()
            }
        }
        // The close strip along the pane's right edge: a drag to the left
        // slides the pane away. A drag handler holds a press only once it
        // moves, so taps reach the rows and buttons under the strip.
        Item {
            objectName: "listPaneCloseStrip"
            anchors.right: parent.right
            width: 40
            height: parent.height
            DragHandler {
                id: closeDrag
                target: null
                yAxis.enabled: false
                property real lastX: 0
                onActiveChanged: {
                    if (active) {
                        lastX = centroid.scenePosition.x
                        paneAnimation.stop()
                    } else {
                        frame.layout.frame.listPaneReleased(narrowFrame.pane, centroid.velocity.x)
                        narrowFrame.settle()
                    }
                }
                onCentroidChanged: {
                    if (!active) return
                    const gx = centroid.scenePosition.x
                    narrowFrame.pane = Math.max(0, Math.min(1, narrowFrame.pane + (gx - lastX) / narrowFrame.width))
                    lastX = gx
                }
            }
        }
    }
    // The formatting bar while the editor is being typed in.
    MobileKeyboardToolbar {
        id: keyboardToolbar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: decision.bottom || 0
        z: 2
        app: frame.app
        layout: frame.layout
        // The narrow flag, focus mode and the open chat are read here so that the bar follows them.
        decision: frame.layout && !frame.wide
                  && frame.layout.frame.narrowLayout + frame.layout.frame.focusMode + frame.layout.keyboard.chatOpen
                     + frame.layout.canvasBar.held >= 0
            ? frame.layout.keyboard.toolbar(frame.keyboardInset, frame.width, frame.height,
                                           narrowFrame.Window.activeFocusItem)
            : ({})
        onHideKeyboard: frame.forceActiveFocus()
    }
    // In the bar's place while a whiteboard is edited; it takes the bottom
    // edge, so the navigation stands aside meanwhile.
    MobileCanvasModeBar {
        id: canvasBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: keyboardToolbar.decision.bottom || 0
        z: 3
        visible: keyboardToolbar.decision.shown === "canvas"
        app: frame.app
        layout: frame.layout
    }
    // The floating navigation, while no on-screen keyboard is up.
    TessikMobileBottomBar {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        readonly property bool collapsed: frame.layout ? frame.layout.frame.sidebarCollapsed : true
        readonly property string current: frame.layout ? frame.layout.activity : "library"
        readonly property bool strip: frame.layout
            ? frame.layout.frame.mobileAccessoryShown(collapsed, current, frame.layout.signalsBar.noteCount || 0) : false
        visible: frame.layout !== null && !frame.layout.frame.focusMode && Qt.inputMethod.keyboardRectangle.height <= 50
                 && !canvasBar.visible
        height: frame.layout ? frame.layout.frame.mobileBarHeight(strip) : 72
        app: frame.app
        selected: frame.layout ? ["library", "calendar", "tags", "topics", "more"].filter(
            n => frame.layout.frame.mobileItemSelected(n, current, collapsed)) : []
        accessory: strip ? signalsStrip : null
        onTapped: item => frame.layout.navTap(item)
        Component {
            id: signalsStrip
            SignalsBar { app: frame.app; layout: frame.layout; embedded: true }
        }
    }
}
