import QtQuick
import Tessik

// The editor area: the tab bar over the live pane of the active tab, or the
// one pane without tabs, or the empty state.
Item {
    id: area
    objectName: "editorArea"
    property NotesApp app
    property HomePageState page
    readonly property HomePageTabs tabs: page ? page.part("tabs") : null
    readonly property var slots: tabs ? tabs.editorArea : []
    signal newNote()
    onNewNote: {
        const layout = area.page ? area.page.part("layout") : null
        if (layout) layout.newNote()
    }

    Rectangle {
        id: tabBar
        objectName: "tabBar"
        visible: area.tabs !== null && area.tabs.tabsInUse
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: visible ? 40 : 0
        color: area.app ? area.app.colors.surfaceContainerHighest : "#EEEEEE"
        ListView {
            anchors.fill: parent
            orientation: ListView.Horizontal
            model: area.tabs ? area.tabs.tabTitles : []
            currentIndex: area.tabs ? area.tabs.activeTabIndex : -1
            delegate: Rectangle {
                objectName: "tab" + index
                width: 180
                height: 40
                readonly property bool active: index === (area.tabs ? area.tabs.activeTabIndex : -1)
                color: active ? (area.app ? area.app.colors.surface : "white") : "transparent"
                Text {
                    anchors.left: parent.left
                    anchors.right: close.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 12
                    text: modelData.length > 0 ? modelData : qsTr("Untitled")
                    elide: Text.ElideRight
                    font.family: area.app ? area.app.fontFamily : Qt.application.font.family
                    font.weight: parent.active ? Font.DemiBold : Font.Normal
                    color: area.app ? area.app.colors.onSurface : "black"
                }
                MouseArea { anchors.fill: parent; onClicked: area.tabs.activateTab(index) }
                Text {
                    id: close
                    objectName: "tabClose" + index
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u00D7"
                    font.pixelSize: 16
                    color: area.app ? area.app.colors.onSurfaceVariant : "gray"
                    MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: area.tabs.requestCloseTab(index) }
                }
            }
        }
    }

    Item {
        id: stack
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tabBar.bottom
        anchors.bottom: parent.bottom
        Repeater {
            model: area.slots
            delegate: Loader {
                anchors.fill: parent
                readonly property var slot: modelData
                // Only the active tab (or the one pane) is shown.
                visible: area.slots.length === 1 || index === area.tabs.activeTabIndex
                sourceComponent: slot.kind === "pane" ? paneView
                               : slot.kind === "loading" ? loadingView
                               : slot.kind === "placeholder" ? emptyView : null
                onLoaded: {
                    if (slot.kind !== "pane") return
                    item.paneState = slot.pane
                    if (visible) item.focusEditor()
                }
                // A new tab's pane often loads before it becomes the active one:
                // typing goes to it when it shows.
                onVisibleChanged: if (visible && item && slot.kind === "pane") item.focusEditor()
            }
        }
    }

    Component { id: paneView; EditorPane { fontFamily: area.app ? area.app.fontFamily : Qt.application.font.family; ink: area.app ? area.app.colors.onSurface : "black" } }
    Component { id: loadingView; Item { BusyIndicatorRing { anchors.centerIn: parent } } }
    Component {
        id: emptyView
        EditorEmptyState {
            vaultOpen: area.page && area.page.vaultFolder.length > 0
            libraryEmpty: !area.page || area.page.listedNoteCount === 0
            fontFamily: area.app ? area.app.fontFamily : Qt.application.font.family
            ink: area.app ? area.app.colors.onSurface : "black"
            accent: area.app ? area.app.colors.primary : "#5B7553"
            onNewNote: area.newNote()
        }
    }

    TabDialog { anchors.fill: parent; app: area.app; controller: area.tabs ? area.tabs.dialog : null }

    Text {
        objectName: "tabSnack"
        visible: area.tabs !== null && area.tabs.snack.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        text: area.tabs ? area.tabs.snack : ""
        font.family: area.app ? area.app.fontFamily : Qt.application.font.family
        color: area.app ? area.app.colors.onSurface : "black"
    }
}
