import QtQuick
import Tessik

// One topic's notes on a timeline of five calendar periods.
ListView {
    id: timeline
    objectName: "topicTimeline"
    property NotesApp app
    property HomeLayout layout
    readonly property TopicTimelineModel source: layout ? layout.topicTimeline : null
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: 8
    model: timeline.source ? timeline.source.groups : []

    Text {
        objectName: "topicTimelineEmpty"
        anchors.centerIn: parent
        visible: timeline.count === 0
        text: timeline.t("No notes yet, start writing~", "暂无笔记，去记几条吧~")
        font.family: timeline.app.fontFamily; font.pixelSize: 14
        color: timeline.tint(timeline.app.colors.onSurface, 0.6)
    }

    delegate: Item {
        id: group
        required property var modelData
        required property int index
        objectName: "timelineGroup_" + index
        width: timeline.width
        height: entry.implicitHeight + 20
        Item {
            id: rail
            width: 48
            height: parent.height
            Rectangle { x: 19; y: 9; width: 10; height: 10; radius: 5; color: timeline.app.colors.primary; border.width: 2; border.color: timeline.app.colors.surface }
            Rectangle { x: 23; y: 22; width: 2; height: 52 * group.modelData.count + 40; color: timeline.tint(timeline.app.colors.primary, 0.2) }
        }
        Column {
            id: entry
            x: 48
            width: parent.width - 60
            spacing: 6
            Item {
                width: parent.width
                height: 28
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text { objectName: "timelineLabel_" + group.index; text: group.modelData.label; font.family: timeline.app.fontFamily; font.pixelSize: 14; font.weight: Font.Bold; color: timeline.app.colors.onSurface }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: group.modelData.count; font.pixelSize: 12; color: timeline.tint(timeline.app.colors.onSurface, 0.5) }
                }
                BusyIndicatorRing { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; visible: timeline.source.aiConfigured && group.modelData.summarizing }
                Rectangle {
                    objectName: "timelineSummarize_" + group.index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: timeline.source.aiConfigured && !group.modelData.summarizing
                    width: sumRow.implicitWidth + 12; height: 24; radius: 6
                    color: sumHover.hovered ? timeline.tint(timeline.app.colors.primary, 0.08) : "transparent"
                    Row {
                        id: sumRow
                        anchors.centerIn: parent
                        spacing: 4
                        LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 13; height: 13; name: "auto_awesome"; color: timeline.app.colors.primary }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: group.modelData.buttonText; font.pixelSize: 11; color: timeline.app.colors.primary }
                    }
                    HoverHandler { id: sumHover }
                    TapHandler { onTapped: timeline.source.summarize(group.index) }
                }
            }
            Rectangle {
                visible: group.modelData.hasSummary
                width: parent.width
                height: visible ? summaryText.implicitHeight + 14 : 0
                radius: 8
                color: timeline.tint(timeline.app.colors.primary, 0.06)
                Row {
                    x: 8; y: 7
                    spacing: 6
                    LayoutIcon { width: 13; height: 13; name: "auto_awesome"; color: timeline.app.colors.primary }
                    Text { id: summaryText; objectName: "timelineSummary_" + group.index; width: entry.width - 40; text: group.modelData.summary; wrapMode: Text.Wrap; font.italic: true; font.family: timeline.app.fontFamily; font.pixelSize: 12; color: timeline.tint(timeline.app.colors.onSurface, 0.8) }
                }
            }
            Rectangle {
                width: parent.width
                height: notesColumn.implicitHeight
                radius: 10
                clip: true
                color: timeline.app.colors.surface
                border.width: 1
                border.color: timeline.tint(timeline.app.colors.onSurface, 0.08)
                Column {
                    id: notesColumn
                    width: parent.width
                    Repeater {
                        model: group.modelData.notes
                        delegate: Item {
                            id: noteRow
                            required property var modelData
                            required property int index
                            objectName: "timelineNote_" + group.index + "_" + index
                            width: notesColumn.width
                            height: 52
                            Rectangle { visible: noteRow.index > 0; x: 14; width: parent.width - 24; height: 1; color: timeline.tint(timeline.app.colors.onSurface, 0.06) }
                            Rectangle { x: 6; anchors.verticalCenter: parent.verticalCenter; width: 3; height: 44; radius: 1.5; color: noteRow.modelData.roleColor }
                            Column {
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 26
                                Text { width: parent.width; text: noteRow.modelData.title.length ? noteRow.modelData.title : timeline.t("(Untitled)", "(无标题)"); elide: Text.ElideRight; font.family: timeline.app.fontFamily; font.pixelSize: 13; color: timeline.app.colors.onSurface }
                                Text { text: noteRow.modelData.date; font.pixelSize: 11; color: timeline.tint(timeline.app.colors.onSurface, 0.5) }
                            }
                            TapHandler { onTapped: timeline.source.openNote(noteRow.modelData.file) }
                        }
                    }
                }
            }
        }
    }
}
