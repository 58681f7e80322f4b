import QtQuick
import Tessik

// The chat panel: its title bar (the floating panel's drag handle), the
// quick actions, the conversation or its empty state, the composer, and the
// saved conversations as a side rail when wide or as a page in its place.
Item {
    id: panel
    objectName: "aiChatPanel"
    required property NotesApp app
    required property AiChatLayerState layerState
    required property QtObject controller
    required property color ink
    required property color paper
    property bool historyOpen: false
    readonly property bool wide: layerState.wide
    readonly property bool lightPaper: (0.2126 * paper.r + 0.7152 * paper.g + 0.0722 * paper.b) >= 0.5
    readonly property color accent: lightPaper ? "#FFA726" : "#FFD54F"
    function t(en, zh) { return app && app.chinese ? zh : en }
    function mix(f) { return Qt.rgba(paper.r + (ink.r - paper.r) * f, paper.g + (ink.g - paper.g) * f,
                                     paper.b + (ink.b - paper.b) * f, 1) }
    function alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    AiChatHistoryModel { id: history; controller: panel.controller; onPicked: panel.historyOpen = false }

    // ---- Title bar --------------------------------------------------------------
    Item {
        id: titleBar
        objectName: "aiChatTitleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 44
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SizeAllCursor
            property point last
            property bool dragged: false
            onPressed: (mouse) => { last = mapToGlobal(mouse.x, mouse.y); dragged = false }
            onPositionChanged: (mouse) => {
                const p = mapToGlobal(mouse.x, mouse.y)
                if (!dragged && Math.abs(p.x - last.x) < 3 && Math.abs(p.y - last.y) < 3) return
                dragged = true
                panel.layerState.moveBy(p.x - last.x, p.y - last.y)
                last = p
            }
            onReleased: if (dragged) panel.layerState.moveEnd()
            onCanceled: dragged = false
        }
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            AiChatIconButton {
                visible: panel.historyOpen && !panel.wide
                objectName: "aiChatBack"
                icon: "arrow_back"; tip: panel.t("Back", "返回"); ink: panel.ink; accent: panel.accent
                onClicked: panel.historyOpen = false
            }
            MaterialIcon {
                visible: !panel.historyOpen
                anchors.verticalCenter: parent.verticalCenter
                name: "auto_awesome"; size: 18; color: panel.accent
            }
            Text {
                objectName: "aiChatTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: panel.historyOpen ? panel.t("Chat History", "对话历史") : panel.t("AI Assistant", "AI 助手")
                color: panel.ink
                font.pixelSize: 14
                font.weight: Font.DemiBold
                font.family: (panel.app ? panel.app.fontFamily : "")
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            AiChatIconButton {
                visible: !panel.historyOpen
                objectName: "aiChatActionsToggle"
                icon: "bolt"; tip: panel.t("Actions", "动作"); ink: panel.ink; accent: panel.accent
                active: (panel.controller ? panel.controller.actionsExpanded : 0)
                onClicked: panel.controller.actionsExpanded = !(panel.controller ? panel.controller.actionsExpanded : 0)
            }
            AiChatIconButton {
                visible: !panel.historyOpen && !panel.wide
                objectName: "aiChatHistoryButton"
                icon: "history"; tip: panel.t("Chat History", "对话历史"); ink: panel.ink; accent: panel.accent
                onClicked: { history.reload(); panel.historyOpen = true }
            }
            AiChatIconButton {
                visible: !panel.historyOpen && !(panel.controller ? panel.controller.empty : 0)
                objectName: "aiChatNewChat"
                icon: "add_comment"; prominent: true; ink: panel.ink; accent: panel.accent
                tip: panel.t("New chat (current one saved to history)", "开始新对话（当前对话自动存入历史）")
                onClicked: { panel.controller.startNewSession(); history.reload() }
            }
            AiChatIconButton {
                objectName: "aiChatMinimize"
                icon: "remove"; tip: panel.t("Minimize", "最小化"); ink: panel.ink; accent: panel.accent
                onClicked: panel.layerState.minimize()
            }
            AiChatIconButton {
                objectName: "aiChatClose"
                icon: "close"; tip: panel.t("Close", "关闭"); ink: panel.ink; accent: panel.accent
                onClicked: panel.layerState.close()
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: panel.alpha(panel.ink, 0.08) }
    }

    // ---- Body ---------------------------------------------------------------------
    Item {
        id: body
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: rail.visible ? rail.left : parent.right
        anchors.bottom: parent.bottom

        AiChatHistoryView {
            anchors.fill: parent
            visible: panel.historyOpen && !panel.wide
            app: panel.app; model: history; ink: panel.ink; paper: panel.paper
        }

        Item {
            anchors.fill: parent
            visible: !(panel.historyOpen && !panel.wide)

            AiChatActionsBar {
                id: actions
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                app: panel.app; controller: panel.controller; ink: panel.ink; paper: panel.paper
                collapsed: !(panel.controller ? panel.controller.actionsExpanded : 0)
            }

            ListView {
                id: list
                objectName: "aiChatMessages"
                anchors.top: actions.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: input.top
                anchors.margins: 8
                clip: true
                spacing: 10
                model: AiChatMessageModel { id: messageModel; controller: panel.controller; textColor: panel.ink }
                // The newest message stays in sight while the answer grows.
                onCountChanged: Qt.callLater(positionViewAtEnd)
                onContentHeightChanged: if (atYEnd || messageModel.count > 0 && contentHeight > height) Qt.callLater(positionViewAtEnd)
                delegate: AiChatMessageView {
                    width: ListView.view.width
                    app: panel.app; ink: panel.ink; paper: panel.paper
                    messages: messageModel
                    composer: input
                }
            }

            // The greeting of an empty conversation.
            Column {
                objectName: "aiChatEmptyState"
                visible: (panel.controller ? panel.controller.empty : 0)
                anchors.centerIn: list
                width: Math.min(list.width - 24, 360)
                spacing: 10
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48; height: 48; radius: 14
                    color: panel.alpha(panel.accent, 0.16)
                    MaterialIcon { anchors.centerIn: parent; name: "auto_awesome"; size: 26; color: panel.accent }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: panel.t("AI Assistant", "AI 助手")
                    color: panel.ink; font.pixelSize: 16; font.weight: Font.DemiBold; font.family: (panel.app ? panel.app.fontFamily : "")
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: panel.t("Ask a question or use quick actions above", "提问或使用上方的快捷动作")
                    color: panel.mix(0.6); font.pixelSize: 13; font.family: (panel.app ? panel.app.fontFamily : "")
                }
                Flow {
                    visible: (panel.controller ? panel.controller.hasNote : 0)
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, implicitWidth)
                    spacing: 6
                    Repeater {
                        model: [
                            { id: "continueWriting", icon: "arrow_forward", en: "Continue Writing", zh: "续写" },
                            { id: "summarize", icon: "summarize", en: "Summarize", zh: "总结" },
                            { id: "extractKeyPoints", icon: "format_list_bulleted", en: "AI: Extract Key Points", zh: "AI: 提取要点" }
                        ]
                        delegate: AiChatPill {
                            required property var modelData
                            objectName: "aiChatStarter_" + modelData.id
                            app: panel.app; ink: panel.ink; paper: panel.paper
                            icon: modelData.icon
                            label: panel.t(modelData.en, modelData.zh)
                            onClicked: panel.controller.runQuickAction(modelData.id)
                        }
                    }
                }
            }

            AiChatInput {
                id: input
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                app: panel.app; controller: panel.controller; ink: panel.ink; paper: panel.paper
                // A card that waits does not take an Enter meant for this field.
                cardWaiting: messageModel.waitingApproval
            }
        }
    }

    // ---- The history as a side rail of a wide panel --------------------------------
    Item {
        id: rail
        objectName: "aiChatHistoryRail"
        visible: panel.wide
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        property real dragWidth: -1
        width: Math.min(dragWidth > 0 ? dragWidth : (panel.controller ? panel.controller.historyRailWidth : 0), panel.width - 240)
        Rectangle { anchors.left: parent.left; width: 1; height: parent.height; color: panel.alpha(panel.ink, 0.08) }
        AiChatHistoryView {
            anchors.fill: parent
            anchors.leftMargin: 1
            app: panel.app; model: history; ink: panel.ink; paper: panel.paper
        }
        // Its width drags between 200 and 400 and is kept when let go.
        MouseArea {
            objectName: "aiChatRailHandle"
            width: 6
            height: parent.height
            x: -3
            cursorShape: Qt.SizeHorCursor
            preventStealing: true
            property real startX
            property real startWidth
            onPressed: (mouse) => { startX = mapToGlobal(mouse.x, 0).x; startWidth = rail.width }
            onPositionChanged: (mouse) => {
                rail.dragWidth = Math.max(200, Math.min(400, startWidth - (mapToGlobal(mouse.x, 0).x - startX)))
            }
            onReleased: { panel.controller.historyRailWidth = rail.dragWidth; rail.dragWidth = -1 }
        }
    }
}
