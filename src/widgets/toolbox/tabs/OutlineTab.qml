import QtQuick
import Tessik

// The Outline tab: headings nested by level with a level filter and
// collapsing, or the note's to-do items; a tap jumps there in the editor.
Item {
    id: tab
    objectName: "outlineTab"
    property OutlineTabState state: null
    property string fontFamily: Qt.application.font.family
    readonly property color ink: state ? state.ink : "black"
    readonly property color accent: state ? state.accent : "black"
    function t(en, zh) { return state ? state.bilingualText(en, zh) : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Item {
        id: toolbar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 40
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Row {
                spacing: 4
                Repeater {
                    model: [{ tasks: false, en: "Headings", zh: "标题", icon: "format_list_bulleted" },
                            { tasks: true, en: "Tasks", zh: "任务", icon: "check_box" }]
                    delegate: Rectangle {
                        objectName: "outlineSegment_" + (modelData.tasks ? "tasks" : "headings")
                        readonly property bool selected: tab.state !== null && tab.state.showTasks === modelData.tasks
                        height: 26
                        width: segRow.implicitWidth + 14
                        radius: 6
                        color: selected ? tab.tint(tab.accent, 0.12) : "transparent"
                        border.width: selected ? 1 : 0
                        border.color: tab.tint(tab.accent, 0.4)
                        Row {
                            id: segRow
                            anchors.centerIn: parent
                            spacing: 4
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 14; color: parent.parent.selected ? tab.accent : tab.tint(tab.ink, 0.6) }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: tab.t(modelData.en, modelData.zh)
                                font.pixelSize: 12
                                font.weight: parent.parent.selected ? Font.DemiBold : Font.Normal
                                font.family: tab.fontFamily
                                color: parent.parent.selected ? tab.accent : tab.tint(tab.ink, 0.6)
                            }
                        }
                        TapHandler { onTapped: tab.state.showTasks = modelData.tasks }
                    }
                }
            }
            Rectangle {
                objectName: "outlineCounter"
                anchors.verticalCenter: parent.verticalCenter
                height: 20
                width: counter.implicitWidth + 12
                radius: 10
                color: tab.tint(tab.ink, 0.06)
                Text { id: counter; anchors.centerIn: parent; text: tab.state ? tab.state.counterText : ""; font.pixelSize: 11; font.family: tab.fontFamily; color: tab.tint(tab.ink, 0.7) }
            }
            Rectangle {
                id: filterButton
                objectName: "outlineLevelFilter"
                visible: tab.state !== null && !tab.state.showTasks
                anchors.verticalCenter: parent.verticalCenter
                height: 24
                width: filterRow.implicitWidth + 10
                radius: 6
                color: filterHover.hovered ? tab.tint(tab.ink, 0.06) : "transparent"
                Row {
                    id: filterRow
                    anchors.centerIn: parent
                    Text { anchors.verticalCenter: parent.verticalCenter; text: tab.state ? tab.state.filterLabel : ""; font.pixelSize: 12; font.family: tab.fontFamily; color: tab.tint(tab.ink, 0.7) }
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_drop_down"; size: 16; color: tab.tint(tab.ink, 0.6) }
                }
                HoverHandler { id: filterHover; cursorShape: Qt.PointingHandCursor }
                ToolTipText { text: tab.t("Show Level", "显示层级"); shown: filterHover.hovered; y: parent.height + 6 }
                TapHandler {
                    onTapped: {
                        const m = FrostedMenus.showFrostedMenu(filterButton, tab.state.filterEntries(), tab.ink, tab.state.dark ? "#303030" : "#FFFFFF", { width: 160 })
                        if (m) m.finished.connect(function(v) { if (v !== undefined && v !== null) tab.state.levelFilter = v })
                    }
                }
            }
        }
        Item {
            objectName: "outlineCollapseAll"
            visible: tab.state !== null && !tab.state.showTasks
            width: 28; height: 28
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon { anchors.centerIn: parent; name: tab.state && tab.state.anyCollapsed ? "arrow_drop_down" : "expand_less"; size: 16; color: tab.tint(tab.ink, 0.6) }
            HoverHandler { id: collapseHover; cursorShape: Qt.PointingHandCursor }
            ToolTipText {
                text: tab.state && tab.state.anyCollapsed ? tab.t("Expand All", "全部展开") : tab.t("Collapse All", "全部折叠")
                shown: collapseHover.hovered
                y: parent.height + 6
            }
            TapHandler { onTapped: tab.state.collapseOrExpandAll() }
        }
    }
    Rectangle { id: divider; anchors.top: toolbar.bottom; width: parent.width; height: 1; color: tab.tint(tab.ink, 0.08) }

    // The empty states.
    Column {
        objectName: "outlineEmpty"
        visible: tab.state !== null && tab.state.emptyState !== "none"
        anchors.top: divider.bottom
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        readonly property string kind: tab.state ? tab.state.emptyState : "none"
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: parent.kind === "noTasks" ? "check_box_outline_blank" : parent.kind === "noMatch" ? "info_outline" : "title"
            size: 36
            color: tab.tint(tab.ink, 0.2)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.kind === "noTasks" ? tab.t("No Tasks", "暂无任务")
                : parent.kind === "noMatch" ? tab.t("No Matching Headings", "无匹配标题") : tab.t("No Headings", "暂无标题")
            font.pixelSize: 14
            font.family: tab.fontFamily
            color: tab.tint(tab.ink, 0.7)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: parent.kind === "noTasks" ? tab.t("Add to-do items to track tasks", "添加待办事项来跟踪任务")
                : parent.kind === "noMatch" ? tab.t("No headings match current filter", "当前筛选条件下没有标题")
                : tab.t("Add headings to build an outline", "添加标题来构建大纲")
            font.pixelSize: 12
            font.family: tab.fontFamily
            color: tab.tint(tab.ink, 0.45)
        }
    }

    ListView {
        id: headingList
        objectName: "outlineHeadingList"
        visible: tab.state !== null && !tab.state.showTasks
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: tab.state ? tab.state.rows : []
        delegate: Item {
            objectName: "toolboxHeading" + index
            width: headingList.width
            height: 32
            Rectangle { anchors.fill: parent; visible: modelData.active; color: tab.tint(tab.accent, 0.08) }
            Rectangle { width: 3; height: 18; anchors.verticalCenter: parent.verticalCenter; color: tab.accent; visible: modelData.active }
            Repeater {
                model: modelData.depth
                delegate: Rectangle { x: 3 + 8 + 16 * index; width: 1; height: 18; anchors.verticalCenter: parent.verticalCenter; color: Qt.rgba(tab.ink.r, tab.ink.g, tab.ink.b, 20 / 255) }
            }
            Row {
                x: 3 + 16 * modelData.depth + 8
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 8
                spacing: 4
                Item {
                    width: 20; height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    MaterialIcon {
                        anchors.centerIn: parent
                        visible: modelData.hasChildren
                        name: "chevron_right"
                        size: 16
                        color: tab.tint(tab.ink, 0.5)
                        rotation: modelData.collapsed ? 0 : 90
                        Behavior on rotation { NumberAnimation { duration: 150 } }
                    }
                    TapHandler { enabled: modelData.hasChildren; onTapped: tab.state.toggleCollapsed(modelData.position) }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22; height: 16; radius: 4
                    color: tab.tint(modelData.color, tab.state && tab.state.dark ? 0.25 : 0.12)
                    Text { anchors.centerIn: parent; text: "H" + modelData.level; font.pixelSize: 9; font.weight: Font.DemiBold; color: modelData.color }
                }
                Text {
                    objectName: "outlineHeadingText" + index
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 50
                    text: modelData.text
                    elide: Text.ElideRight
                    font.pixelSize: modelData.level === 1 ? 14 : modelData.level === 2 ? 13 : modelData.level === 3 ? 12.5 : 12
                    font.weight: modelData.active ? Font.DemiBold : modelData.level <= 2 ? Font.Medium : Font.Normal
                    font.family: tab.fontFamily
                    color: modelData.active ? tab.accent : tab.tint(tab.ink, 0.85)
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: tab.state.jumpToHeading(modelData.position) }
        }
    }

    ListView {
        id: taskList
        objectName: "outlineTaskList"
        visible: tab.state !== null && tab.state.showTasks
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: tab.state ? tab.state.taskRows : []
        delegate: Item {
            objectName: "toolboxTask" + index
            width: taskList.width
            height: Math.max(30, taskText.implicitHeight + 10)
            Row {
                x: 16 * modelData.indent + 12
                width: parent.width - x - 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                MaterialIcon {
                    name: modelData.done ? "check_box" : "check_box_outline_blank"
                    size: 16
                    color: modelData.done ? (tab.state && tab.state.dark ? "#81C784" : "#43A047") : tab.tint(tab.ink, 0.3)
                }
                Text {
                    id: taskText
                    width: parent.width - 22
                    text: modelData.text
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    font.strikeout: modelData.done
                    font.family: tab.fontFamily
                    color: tab.tint(tab.ink, modelData.done ? 0.4 : 0.85)
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: tab.state.jumpToTask(modelData.text) }
        }
    }
}
