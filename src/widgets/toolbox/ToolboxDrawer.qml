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
    readonly property ToolboxController controller: paneState ? paneState.toolbox : null
    property bool chromeDisabled: false
    property color ink: "#1B1C18"
    property string fontFamily: Qt.application.font.family
    readonly property bool open: controller !== null && controller.isOpen
    readonly property color paper: paneState && paneState.paperColor.length > 0 ? paneState.paperColor : "white"
    // Under 500 the panel fills the pane on a barrier of the paper colour.
    readonly property bool narrow: width < 500
    // Where the panel's left edge lies now, for what sits beside it.
    readonly property real panelLeft: drawer.x

    function t(en, zh) { return paneState ? paneState.bilingualText(en, zh) : en }
    // The tabs that are built, by their numbers; any other shows the outline.
    readonly property var tabs: [
        { tab: 0, icon: "format_list_bulleted", en: "Outline", zh: "大纲" },
        { tab: 3, icon: "grid_view", en: "Insert template", zh: "插入模板" }
    ]
    readonly property int shownTab: controller !== null && controller.tab === 3 ? 3 : 0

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
            id: head
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 44
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: overlay.t("Toolbox", "工具箱")
                font.pixelSize: 14
                font.weight: Font.DemiBold
                font.family: overlay.fontFamily
                color: overlay.ink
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
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 22; color: overlay.ink }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: if (overlay.controller) overlay.controller.close() }
            }
        }

        Row {
            id: tabBar
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.top: head.bottom
            height: 36
            Repeater {
                model: overlay.tabs
                delegate: Item {
                    objectName: "toolboxTab_" + modelData.tab
                    readonly property bool selected: overlay.shownTab === modelData.tab
                    width: 44
                    height: tabBar.height
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: modelData.icon
                        size: 18
                        color: overlay.ink
                        opacity: parent.selected ? 1 : 0.5
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 2
                        visible: parent.selected
                        color: overlay.ink
                    }
                    HoverHandler { id: tabHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: if (overlay.controller) overlay.controller.tab = modelData.tab }
                    ToolTipText { text: overlay.t(modelData.en, modelData.zh); shown: tabHover.hovered; y: parent.height + 6 }
                }
            }
        }

        Loader {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            active: overlay.shownTab === 3 && overlay.shown > 0
            visible: active
            sourceComponent: TemplatesTab {
                state: overlay.paneState ? overlay.paneState.templatesTab : null
                fontFamily: overlay.fontFamily
            }
        }

        Flickable {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: tabBar.bottom
            anchors.bottom: parent.bottom
            visible: overlay.shownTab === 0
            clip: true
            contentHeight: column.implicitHeight + 16
            Column {
                id: column
                width: parent.width
                Text {
                    leftPadding: 16
                    topPadding: 4
                    bottomPadding: 4
                    text: overlay.t("Outline", "大纲")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.family: overlay.fontFamily
                    color: overlay.ink
                    opacity: 0.7
                }
                Repeater {
                    model: overlay.paneState ? overlay.paneState.outline : []
                    delegate: Item {
                        objectName: "toolboxHeading" + index
                        width: column.width
                        height: 30
                        Text {
                            anchors.fill: parent
                            verticalAlignment: Text.AlignVCenter
                            leftPadding: 16 + (modelData.level - 1) * 14
                            rightPadding: 12
                            text: modelData.text
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.weight: modelData.level <= 1 ? Font.DemiBold : Font.Normal
                            font.family: overlay.fontFamily
                            color: overlay.ink
                            opacity: headingHover.hovered ? 1 : 0.8
                        }
                        HoverHandler { id: headingHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: overlay.paneState.jumpToOutlineItem(modelData.index) }
                    }
                }
                Text {
                    visible: overlay.paneState !== null && overlay.paneState.outline.length === 0
                    leftPadding: 16
                    topPadding: 4
                    bottomPadding: 8
                    text: overlay.t("No headings yet", "还没有标题")
                    font.pixelSize: 13
                    font.family: overlay.fontFamily
                    color: overlay.ink
                    opacity: 0.45
                }
                Text {
                    visible: taskRepeater.count > 0
                    leftPadding: 16
                    topPadding: 12
                    bottomPadding: 4
                    text: overlay.t("Tasks", "任务")
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    font.family: overlay.fontFamily
                    color: overlay.ink
                    opacity: 0.7
                }
                Repeater {
                    id: taskRepeater
                    model: overlay.paneState ? overlay.paneState.outlineTaskList : []
                    delegate: Item {
                        objectName: "toolboxTask" + index
                        width: column.width
                        height: 28
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 16 + modelData.indent * 14
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: modelData.checked ? "check_box" : "check_box_outline_blank"
                                size: 16
                                color: overlay.ink
                                opacity: 0.55
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 22
                                text: modelData.text
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                font.strikeout: modelData.checked
                                font.family: overlay.fontFamily
                                color: overlay.ink
                                opacity: modelData.checked ? 0.5 : 0.8
                            }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: overlay.paneState.jumpToTask(modelData.text) }
                    }
                }
            }
        }
    }
}
