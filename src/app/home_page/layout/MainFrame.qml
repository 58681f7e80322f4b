import QtQuick
import Tessik

// The main frame around an open vault. From 635 px: activity bar, the
// explorer column as a resizable sidebar, and the editor area. Below: the
// list pane and the editor pane sliding over each other.
Item {
    id: frame
    objectName: "mainFrame"
    property NotesApp app
    property HomePageState page
    readonly property HomeLayout layout: page ? page.part("layout") : null
    // Wide until laid out, so a window that opens wide never makes the narrow parts.
    readonly property bool wide: layout && width > 0 ? layout.frame.isWide(width) : true
    // The on-screen keyboard's height; a harness without one sets it.
    property real keyboardInset: Qt.inputMethod.keyboardRectangle.height
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function easeOutCubic(t) { return 1 - Math.pow(1 - t, 3) }

    // The narrow flag follows the width after the frame.
    onWidthChanged: Qt.callLater(frame.applyWidth)
    Component.onCompleted: Qt.callLater(frame.applyWidth)
    onLayoutChanged: Qt.callLater(frame.applyWidth)
    function applyWidth() { if (frame.layout && frame.width > 0) frame.layout.frame.frameLaidOut(frame.width) }

    // Built once the page and the application are handed over.
    Loader {
        anchors.fill: parent
        active: frame.layout !== null && frame.app !== null
        sourceComponent: Item {
            // ---- the two pieces both forms place ----
            ExplorerColumn {
                id: explorer
                objectName: "explorerColumn"
                parent: frame.wide || !narrowFrame.listPaneSlot ? sidebarSlot : narrowFrame.listPaneSlot
                anchors.fill: parent
                app: frame.app
                page: frame.page
                layout: frame.layout
                visible: frame.layout !== null && (frame.wide || frame.layout.activity !== "more")
                bottomInset: frame.wide || !narrowFrame.bottomBar || !narrowFrame.bottomBar.visible ? 0 : narrowFrame.bottomBar.height
            }
            Loader {
                id: editorArea
                objectName: "editorArea"
                parent: frame.wide || !narrowFrame.editorPaneSlot ? editorSlot : narrowFrame.editorPaneSlot
                anchors.fill: parent
                readonly property url view: frame.page ? frame.page.screens.viewFor("editorArea") : ""
                source: view
                onLoaded: {
                    if (item.hasOwnProperty("app")) item.app = frame.app
                    if (item.hasOwnProperty("page")) item.page = frame.page
                }
            }

            // ---- wide ----
            Row {
                id: wideFrame
                objectName: "wideFrame"
                visible: frame.wide
                anchors.fill: parent
                ActivityBar {
                    id: activityBar
                    height: parent.height
                    app: frame.app
                    currentItem: frame.layout ? frame.layout.activity : "library"
                    // Graph opens the graph page once the home page offers it.
                    items: frame.layout && frame.layout.graphAvailable ? ["library", "calendar", "tags", "topics", "graph"]
                                                                       : ["library", "calendar", "tags", "topics"]
                    onItemSelected: item => frame.layout.selectActivity(item)
                    readonly property var vaultPart: frame.page ? frame.page.part("vault") : null
                    switchVaultAvailable: vaultPart !== null
                    vaultLabel: vaultPart ? vaultPart.vaultLabel : ""
                    onSwitchVault: vaultPart.openSwitcher()
                    onOpenSettings: frame.page.part("settings").openSettings()
                    onOpenVaultCenter: frame.page.part("maintenance").openCenter("")
                    onOpenAbout: frame.page.part("settings").openAbout()
                    onOpenUserGuide: frame.page.part("help").openUserGuide()
                    onOpenFeatureTour: frame.page.part("help").openFeatureTour()
                    onOpenShortcuts: frame.page.part("help").openShortcutSheet()
                    updateAvailable: frame.page ? frame.page.part("settings").updateAvailable : false
                }
                Item {
                    objectName: "sidebar"
                    visible: frame.layout && !frame.layout.frame.sidebarCollapsed
                    width: visible ? frame.layout.frame.sidebarWidth : 0
                    height: parent.height
                    Item {
                        id: sidebarSlot
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.topMargin: 12
                        anchors.rightMargin: 12
                    }
                }
                SidebarResizeHandle {
                    visible: frame.layout && !frame.layout.frame.sidebarCollapsed
                    width: visible ? 6 : 0
                    height: parent.height
                    dividerColor: frame.tint(frame.app.colors.outline, 0.5)
                    onDragged: dx => frame.layout.frame.sidebarDragUpdate(dx)
                    onDragEnded: frame.layout.frame.sidebarDragEnd()
                }
                Item {
                    id: editorOuter
                    width: parent.width - x
                    height: parent.height
                    Item {
                        id: editorSlot
                        anchors.fill: parent
                        anchors.margins: 12
                    }
                    // The collapse toggle along the editor area's left edge.
                    Item {
                        objectName: "sidebarCollapseToggle"
                        width: 24
                        height: parent.height
                        HoverHandler { id: toggleHover }
                        // A soft shadow under the tab.
                        Rectangle {
                            x: tab.x + 1; y: tab.y + 2
                            width: tab.width; height: tab.height; radius: tab.radius
                            opacity: tab.opacity * 0.5
                            color: Qt.rgba(0, 0, 0, 0.12)
                        }
                        Rectangle {
                            id: tab
                            objectName: "sidebarCollapseTab"
                            x: 2
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20; height: 44; radius: 10
                            opacity: toggleHover.hovered ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                            color: frame.app.colors.surface
                            border.width: 1
                            border.color: frame.tint(frame.app.colors.onSurface, 0.08)
                            LayoutIcon {
                                anchors.centerIn: parent
                                width: 14; height: 14
                                name: frame.layout && frame.layout.frame.sidebarCollapsed ? "chevron-right" : "chevron-left"
                                color: frame.tint(frame.app.colors.onSurface, 0.7)
                            }
                            TapHandler { onTapped: frame.layout.frame.toggleSidebar() }
                        }
                    }
                }
            }

            // ---- narrow: its own file, loaded (and compiled) only when the window is narrow ----
            Loader {
                id: narrowFrame
                anchors.fill: parent
                active: !frame.wide
                Component.onCompleted: setSource(Qt.resolvedUrl("NarrowFrame.qml"), {frame: frame})
                readonly property Item listPaneSlot: item ? item.listPaneSlot : null
                readonly property Item editorPaneSlot: item ? item.editorPaneSlot : null
                readonly property Item bottomBar: item ? item.bottomBar : null
            }
        }
    }

    // Over everything of the frame: shown, or fading, it is drawn whole.
    WholeRepaint { anchors.fill: parent }
}
