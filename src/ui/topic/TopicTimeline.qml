import QtQuick
import Tessik

// One topic's notes on a timeline of five calendar periods. Each period is a
// header row and a row per note, made only while in sight; the note rows
// together draw the period's card and its stretch of the rail.
ListView {
    id: timeline
    objectName: "topicTimeline"
    property NotesApp app
    property HomeLayout layout
    readonly property TopicTimelineModel source: layout ? layout.tagViews.topicTimeline : null
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    readonly property real entryWidth: width - 60
    readonly property color railInk: tint(app.colors.primary, 0.2)
    readonly property color dividerInk: tint(app.colors.onSurface, 0.06)
    readonly property color cardEdge: tint(app.colors.onSurface, 0.08)
    readonly property color dateInk: tint(app.colors.onSurface, 0.5)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Rows past the view are made after the first frame, not before it.
    cacheBuffer: 0
    Connections {
        target: timeline.Window.window
        enabled: timeline.cacheBuffer === 0
        function onFrameSwapped() { Qt.callLater(() => { timeline.cacheBuffer = 320 }) }
    }
    topMargin: 8
    model: timeline.source ? timeline.source.rows : null
    // A model reset puts a list back at its top; the periods grouped again
    // (an edited note) keep the place the list was scrolled to.
    property real heldY: 0
    Connections {
        target: timeline.model
        ignoreUnknownSignals: true
        function onModelAboutToBeReset() { timeline.heldY = timeline.contentY }
        function onModelReset() {
            Qt.callLater(() => {
                timeline.forceLayout()
                timeline.contentY = timeline.heldY
                timeline.returnToBounds()
            })
        }
    }

    Text {
        objectName: "topicTimelineEmpty"
        anchors.centerIn: parent
        visible: timeline.count === 0
        text: timeline.t("No notes yet, start writing~", "暂无笔记，去记几条吧~")
        font.family: timeline.app.fontFamily; font.pixelSize: 14
        color: timeline.tint(timeline.app.colors.onSurface, 0.6)
    }

    // The rail runs from below a period's dot for 52 px a note and 40 more;
    // a row draws the part of it that crosses the row.
    function railTop(rowTop) { return Math.max(0, 22 - rowTop) }
    function railEnd(rowTop, notes) { return 62 + 52 * notes - rowTop }

    delegate: Item {
        id: row
        required property string kind
        required property int group
        required property int noteIndex
        required property bool last
        required property int noteCount
        required property string label
        required property string summary
        required property bool hasSummary
        required property bool summarizing
        required property string buttonText
        required property string file
        required property string title
        required property string date
        required property color roleColor
        readonly property bool header: kind === "header"
        width: timeline.width
        height: header ? (headerPart.item ? headerPart.item.height : 34) : 52 + (last ? 20 : 0)
        // Where the row starts within its period, and so where its rail is.
        readonly property real rowTop: header ? 0 : 34 + (hasSummary ? summaryHeight.height + 6 : 0) + 52 * noteIndex
        readonly property real railEnd: timeline.railEnd(rowTop, noteCount)
        Rectangle {
            x: 23
            y: timeline.railTop(row.rowTop)
            width: 2
            // The last row lets the rail run on past it.
            height: Math.max(0, (row.last ? row.railEnd : Math.min(row.railEnd, row.height)) - y)
            color: timeline.railInk
        }
        // The height of the period's summary box, for a note row's place.
        Loader {
            id: summaryHeight
            active: !row.header && row.hasSummary
            visible: false
            sourceComponent: Item {
                height: measured.implicitHeight + 14
                Text { id: measured; width: timeline.entryWidth - 40; text: row.summary; wrapMode: Text.Wrap; font.italic: true; font.family: timeline.app.fontFamily; font.pixelSize: 12 }
            }
        }
        Loader {
            id: headerPart
            active: row.header
            sourceComponent: Item {
                objectName: "timelineGroup_" + row.group
                width: row.width
                // With the gap above the period's card.
                height: entry.implicitHeight + 6
                Rectangle { x: 19; y: 9; width: 10; height: 10; radius: 5; color: timeline.app.colors.primary; border.width: 2; border.color: timeline.app.colors.surface }
                Column {
                    id: entry
                    x: 48
                    width: timeline.entryWidth
                    spacing: 6
                    Item {
                        width: parent.width
                        height: 28
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Text { objectName: "timelineLabel_" + row.group; text: row.label; font.family: timeline.app.fontFamily; font.pixelSize: 14; font.weight: Font.Bold; color: timeline.app.colors.onSurface }
                            Text { anchors.verticalCenter: parent.verticalCenter; text: row.noteCount; font.pixelSize: 12; color: timeline.dateInk }
                        }
                        BusyIndicatorRing { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; visible: timeline.source.aiConfigured && row.summarizing }
                        Rectangle {
                            objectName: "timelineSummarize_" + row.group
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: timeline.source.aiConfigured && !row.summarizing
                            width: sumRow.implicitWidth + 12; height: 24; radius: 6
                            color: sumHover.hovered ? timeline.tint(timeline.app.colors.primary, 0.08) : "transparent"
                            Row {
                                id: sumRow
                                anchors.centerIn: parent
                                spacing: 4
                                LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 13; height: 13; name: "auto_awesome"; color: timeline.app.colors.primary }
                                Text { anchors.verticalCenter: parent.verticalCenter; text: row.buttonText; font.pixelSize: 11; color: timeline.app.colors.primary }
                            }
                            HoverHandler { id: sumHover }
                            TapHandler { onTapped: timeline.source.summarize(row.group) }
                        }
                    }
                    Rectangle {
                        visible: row.hasSummary
                        width: parent.width
                        height: visible ? summaryText.implicitHeight + 14 : 0
                        radius: 8
                        color: timeline.tint(timeline.app.colors.primary, 0.06)
                        Row {
                            x: 8; y: 7
                            spacing: 6
                            LayoutIcon { width: 13; height: 13; name: "auto_awesome"; color: timeline.app.colors.primary }
                            Text { id: summaryText; objectName: "timelineSummary_" + row.group; width: timeline.entryWidth - 40; text: row.summary; wrapMode: Text.Wrap; font.italic: true; font.family: timeline.app.fontFamily; font.pixelSize: 12; color: timeline.tint(timeline.app.colors.onSurface, 0.8) }
                        }
                    }
                }
            }
        }
        Loader {
            active: !row.header
            x: 48
            sourceComponent: Item {
                objectName: "timelineNote_" + row.group + "_" + row.noteIndex
                width: timeline.entryWidth
                height: 52
                // This row's slice of the period's rounded card.
                Item {
                    anchors.fill: parent
                    clip: true
                    Rectangle {
                        y: row.noteIndex === 0 ? 0 : -12
                        width: parent.width
                        height: parent.height - y + (row.last ? 0 : 12)
                        radius: 10
                        color: timeline.app.colors.surface
                        border.width: 1
                        border.color: timeline.cardEdge
                    }
                }
                Rectangle { visible: row.noteIndex > 0; x: 14; width: parent.width - 24; height: 1; color: timeline.dividerInk }
                Rectangle { x: 6; anchors.verticalCenter: parent.verticalCenter; width: 3; height: 44; radius: 1.5; color: row.roleColor }
                Column {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 26
                    Text { width: parent.width; text: row.title.length ? row.title : timeline.t("(Untitled)", "(无标题)"); elide: Text.ElideRight; font.family: timeline.app.fontFamily; font.pixelSize: 13; color: timeline.app.colors.onSurface }
                    Text { text: row.date; font.pixelSize: 11; color: timeline.dateInk }
                }
                TapHandler { onTapped: timeline.source.openNote(row.file) }
            }
        }
    }
}
