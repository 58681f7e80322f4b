import QtQuick
import Tessik

// The toolbox drawer over the pane's right side: the note's headings and
// tasks, each a jump in the editor. While the chrome is locked (pen mode)
// it is dimmed and takes no input.
Rectangle {
    id: drawer
    objectName: "toolboxDrawer"
    property EditorPaneState paneState: null
    readonly property ToolboxController controller: paneState ? paneState.toolbox : null
    property bool chromeDisabled: false
    property color ink: "#1B1C18"
    property string fontFamily: Qt.application.font.family
    readonly property bool open: controller !== null && controller.isOpen

    function t(en, zh) { return paneState ? paneState.bilingualText(en, zh) : en }

    width: Math.min(320, parent ? parent.width : 320)
    // How far it has slid in, 0 to 1; only opening and closing animate.
    property real shown: open ? 1 : 0
    Behavior on shown { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    x: (parent ? parent.width : 0) - width * shown
    visible: shown > 0
    color: paneState && paneState.paperColor.length > 0 ? paneState.paperColor : "white"
    enabled: !chromeDisabled
    opacity: chromeDisabled ? 0.45 : 1
    Behavior on opacity { NumberAnimation { duration: 150 } }

    // Clicks on the drawer stay in it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(w) { w.accepted = true } }

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Qt.rgba(drawer.ink.r, drawer.ink.g, drawer.ink.b, 0.1)
    }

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
            text: drawer.t("Toolbox", "工具箱")
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.family: drawer.fontFamily
            color: drawer.ink
        }
        Item {
            objectName: "toolboxClose"
            width: 32; height: 32
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 18; color: drawer.ink; opacity: closeHover.hovered ? 0.8 : 0.45 }
            HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: if (drawer.controller) drawer.controller.close() }
        }
    }

    Flickable {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: column.implicitHeight + 16
        Column {
            id: column
            width: parent.width
            Text {
                leftPadding: 16
                topPadding: 4
                bottomPadding: 4
                text: drawer.t("Outline", "大纲")
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.family: drawer.fontFamily
                color: drawer.ink
                opacity: 0.7
            }
            Repeater {
                model: drawer.paneState ? drawer.paneState.outline : []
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
                        font.family: drawer.fontFamily
                        color: drawer.ink
                        opacity: headingHover.hovered ? 1 : 0.8
                    }
                    HoverHandler { id: headingHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: drawer.paneState.jumpToOutlineItem(modelData.index) }
                }
            }
            Text {
                visible: drawer.paneState !== null && drawer.paneState.outline.length === 0
                leftPadding: 16
                topPadding: 4
                bottomPadding: 8
                text: drawer.t("No headings yet", "还没有标题")
                font.pixelSize: 13
                font.family: drawer.fontFamily
                color: drawer.ink
                opacity: 0.45
            }
            Text {
                visible: taskRepeater.count > 0
                leftPadding: 16
                topPadding: 12
                bottomPadding: 4
                text: drawer.t("Tasks", "任务")
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.family: drawer.fontFamily
                color: drawer.ink
                opacity: 0.7
            }
            Repeater {
                id: taskRepeater
                model: drawer.paneState ? drawer.paneState.outlineTaskList : []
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
                            color: drawer.ink
                            opacity: 0.55
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 22
                            text: modelData.text
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            font.strikeout: modelData.checked
                            font.family: drawer.fontFamily
                            color: drawer.ink
                            opacity: modelData.checked ? 0.5 : 0.8
                        }
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: drawer.paneState.jumpToTask(modelData.text) }
                }
            }
        }
    }
}
