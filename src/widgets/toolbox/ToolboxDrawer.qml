import QtQuick
import Tessik

// The toolbox over the pane: a faint barrier that closes it on a tap, and
// the panel sliding in from the right edge with its tabs: the note's
// headings and tasks, each a jump in the editor, and the templates to insert.
// While the chrome is locked (pen mode) it is dimmed and takes no input.
Item {
    id: overlay
    objectName: "toolboxOverlay"
    property EditorPaneState paneState: null
    readonly property var toolboxPart: paneState ? paneState.part("toolbox") : null
    readonly property var propertiesPart: paneState ? paneState.part("properties") : null
    readonly property ToolboxController controller: toolboxPart ? toolboxPart.controller : null
    property bool chromeDisabled: false
    property color ink: "#1B1C18"
    property string fontFamily: Qt.application.font.family
    readonly property bool open: controller !== null && controller.isOpen
    readonly property color paper: paneState && paneState.paperColor.length > 0 ? paneState.paperColor : "white"
    // Under 500 the panel fills the pane on a barrier of the paper colour.
    readonly property bool narrow: width < 500
    // Where the panel's left edge lies now, for what sits beside it.
    readonly property real panelLeft: drawer.x

    // Followed as a property, so that a language switched while the pane is
    // shown reaches the tab tooltips too.
    property bool chinese: false
    function t(en, zh) { return chinese ? zh : en }
    // The tabs that are built, by their numbers; any other shows the outline.
    readonly property var tabs: [
        { tab: 0, icon: "format_list_bulleted", en: "Outline", zh: "大纲" },
        { tab: 1, icon: "info_outline", en: "Properties", zh: "属性" },
        { tab: 2, icon: "link", en: "Links", zh: "链接" },
        { tab: 3, icon: "grid_view", en: "Insert template", zh: "插入模板" },
        { tab: 4, icon: "palette", en: "Style", zh: "样式" }
    ]
    readonly property int shownTab: controller !== null && tabs.some(t => t.tab === controller.tab) ? controller.tab : 0
    // Selected icons in the paper's high-contrast ink.
    readonly property color accent: propertiesPart ? propertiesPart.propertiesTab.accent : ink
    // The tab bar's ink follows the paper: white on dark paper, black on light.
    readonly property color paperInk: propertiesPart ? propertiesPart.propertiesTab.ink : ink

    // How far the panel has slid in, 0 to 1: 250 ms in, 200 ms out.
    property real shown: open ? 1 : 0
    Behavior on shown {
        NumberAnimation {
            duration: overlay.open ? 250 : 200
            easing.type: overlay.open ? Easing.OutCubic : Easing.InCubic
        }
    }
    visible: shown > 0
    enabled: !chromeDisabled
    opacity: chromeDisabled ? 0.45 : 1
    Behavior on opacity { NumberAnimation { duration: 150 } }

    onOpenChanged: {
        if (open) {
            drawer.forceActiveFocus()
        } else if (drawer.activeFocus && paneState) {
            paneState.focusEditor()
        }
    }

    Rectangle {
        id: barrier
        objectName: "toolboxBarrier"
        anchors.fill: parent
        color: overlay.narrow ? overlay.paper : Qt.rgba(0, 0, 0, 0.05)
        opacity: overlay.shown
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: if (overlay.controller) overlay.controller.close()
        }
    }

    FocusScope {
        id: drawer
        objectName: "toolboxDrawer"
        width: overlay.narrow ? overlay.width : 380
        height: overlay.height
        x: overlay.width - width * overlay.shown
        // The slide moves the painted panel; its pages are not drawn again.
        layer.enabled: overlay.shown > 0 && overlay.shown < 1

        Keys.onPressed: function(event) {
            const toggle = event.key === Qt.Key_Semicolon && (event.modifiers & Qt.ControlModifier)
            if (event.key === Qt.Key_Escape || toggle) {
                if (overlay.controller) overlay.controller.close()
                event.accepted = true
            }
        }

        Rectangle {
            anchors.fill: parent
            visible: overlay.narrow
            color: overlay.paper
        }
        FrostedPanel {
            objectName: "toolboxSurface"
            anchors.fill: parent
            visible: !overlay.narrow
            style: FrostStyles.floating
            surface: overlay.paper
            onSurface: overlay.ink
            radius: 0
            shadowOffset: Qt.point(-4, 0)
            shadowBlur: 16
            shadowAlpha: 0.12
        }

        // Clicks and the wheel on the panel stay in it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(w) { w.accepted = true } }

        Item {
            id: tabBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 36
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 8
                height: parent.height
                Repeater {
                    model: overlay.tabs
                    delegate: Item {
                        objectName: "toolboxTab_" + modelData.tab
                        readonly property bool selected: overlay.shownTab === modelData.tab
                        width: 48
                        height: tabBar.height
                        MaterialIcon {
                            anchors.centerIn: parent
                            name: modelData.icon
                            size: 18
                            color: parent.selected ? overlay.accent : overlay.paperInk
                            opacity: parent.selected ? 1 : 0.5
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            visible: parent.selected
                            color: overlay.accent
                        }
                        HoverHandler { id: tabHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: if (overlay.controller) overlay.controller.switchTab(modelData.tab) }
                        ToolTipText { objectName: "toolboxTabTip_" + modelData.tab; text: overlay.t(modelData.en, modelData.zh); shown: tabHover.hovered; y: parent.height + 6 }
                    }
                }
            }
            // Only the full-width panel has a close button; otherwise the
            // barrier, Escape and the edge handle close it.
            Item {
                objectName: "toolboxClose"
                visible: overlay.narrow
                width: 32; height: 32
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 22; color: overlay.paperInk }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: if (overlay.controller) overlay.controller.close() }
            }
        }

        // Each tab loads from its file when first shown: a note opened with
        // the toolbox closed never compiles them.
        Loader {
            objectName: "toolboxPropertiesPage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            active: overlay.shownTab === 1 && overlay.shown > 0
            visible: active
            Component.onCompleted: setSource("tabs/PropertiesTab.qml", {
                state: Qt.binding(() => overlay.propertiesPart ? overlay.propertiesPart.propertiesTab : null),
                fontFamily: Qt.binding(() => overlay.fontFamily)
            })
        }

        Loader {
            objectName: "linksTabLoader"
            anchors.top: tabBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            active: overlay.shownTab === 2 && overlay.shown > 0
            Component.onCompleted: setSource("tabs/LinksTab.qml", {
                state: Qt.binding(() => overlay.paneState ? overlay.paneState.part("linksTab").linksTab : null),
                fontFamily: Qt.binding(() => overlay.fontFamily)
            })
        }
        Loader {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            active: overlay.shownTab === 3 && overlay.shown > 0
            visible: active
            Component.onCompleted: setSource("TemplatesTab.qml", {
                state: Qt.binding(() => overlay.paneState ? overlay.paneState.part("templates").templatesTab : null),
                fontFamily: Qt.binding(() => overlay.fontFamily)
            })
        }

        Loader {
            objectName: "toolboxStylePage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            active: overlay.shownTab === 4 && overlay.shown > 0
            visible: active
            Component.onCompleted: setSource("tabs/StyleTab.qml", {
                state: Qt.binding(() => overlay.paneState ? overlay.paneState.part("style").pageTab : null),
                fontFamily: Qt.binding(() => overlay.fontFamily)
            })
        }

        Loader {
            id: outlinePage
            objectName: "toolboxOutlinePage"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            active: overlay.shownTab === 0 && overlay.shown > 0
            visible: active
            Component.onCompleted: setSource("tabs/OutlineTab.qml", {
                state: Qt.binding(() => overlay.toolboxPart ? overlay.toolboxPart.outlineTab : null),
                fontFamily: Qt.binding(() => overlay.fontFamily)
            })
            // Pulling the outline 60 px to the right closes the toolbox; a
            // new drag starts the count again.
            DragHandler {
                target: null
                xAxis.enabled: true
                yAxis.enabled: false
                onTranslationChanged: if (active && translation.x >= 60 && overlay.controller) overlay.controller.close()
            }
        }
    }
}
