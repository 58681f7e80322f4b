import QtQuick
import Tessik

// Under a tag view: while tags are filtered, the matching notes as tiles
// with a button that clears the filter; then room to scroll past the end.
Column {
    id: results
    objectName: "tagFilterResults"
    property NotesApp app
    property HomeLayout layout
    readonly property var info: layout ? layout.tagViews.tagFilterResults : ({})
    readonly property bool filtering: info.notes !== undefined
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    spacing: 4
    topPadding: filtering ? 8 : 0

    Item {
        visible: results.filtering
        width: results.width
        height: 30
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            LayoutIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16; height: 16
                name: "filter"
                color: results.app.colors.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: results.t("Filter Results", "筛选结果")
                font.family: results.app.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: results.app.colors.onSurface
            }
            Rectangle {
                objectName: "tagFilterCount"
                anchors.verticalCenter: parent.verticalCenter
                height: 18; radius: 9
                width: countText.implicitWidth + 12
                color: results.tint(results.app.colors.primary, 0.12)
                Text {
                    id: countText
                    anchors.centerIn: parent
                    text: results.info.count || ""
                    font.family: results.app.fontFamily
                    font.pixelSize: 11
                    color: results.app.colors.primary
                }
            }
        }
        Rectangle {
            objectName: "tagFilterClear"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 26; radius: 8
            width: clearRow.implicitWidth + 12
            color: clearHover.hovered ? results.tint(results.app.colors.primary, 0.08) : "transparent"
            Row {
                id: clearRow
                anchors.centerIn: parent
                spacing: 4
                LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; name: "clear_all"; color: results.app.colors.primary }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: results.t("Clear", "清除")
                    font.family: results.app.fontFamily
                    font.pixelSize: 12
                    color: results.app.colors.primary
                }
            }
            HoverHandler { id: clearHover }
            TapHandler { onTapped: results.layout.tagViews.clearTagFilter() }
        }
    }
    Text {
        objectName: "tagFilterNoMatch"
        visible: results.filtering && results.info.notes.length === 0
        width: results.width
        horizontalAlignment: Text.AlignHCenter
        topPadding: 12
        bottomPadding: 12
        text: results.t("No matching notes", "没有匹配的笔记")
        font.family: results.app.fontFamily
        font.pixelSize: 12
        color: results.tint(results.app.colors.onSurface, 0.55)
    }
    Repeater {
        model: results.filtering ? results.info.notes : []
        delegate: Rectangle {
            id: tile
            required property var modelData
            required property int index
            objectName: "tagFilterNote_" + index
            width: results.width
            height: Math.max(40, tileBody.implicitHeight + 12)
            radius: 8
            color: modelData.current ? results.tint(results.app.colors.primary, 0.10)
                 : tileHover.hovered ? results.tint(results.app.colors.onSurface, 0.06)
                 : results.tint(results.app.colors.onSurface, 0.03)
            Rectangle {
                id: badge
                x: 8; y: 6
                width: 28; height: 28; radius: 14
                color: results.tint(results.app.colors.onSurface, 0.06)
                MaterialIcon { anchors.centerIn: parent; name: tile.modelData.icon; size: 16; color: results.tint(results.app.colors.onSurface, 0.55) }
            }
            Column {
                id: tileBody
                anchors.left: badge.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 8
                y: 6
                spacing: 3
                Item {
                    width: parent.width
                    height: 22
                    Text {
                        anchors.left: parent.left
                        anchors.right: marks.left
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.modelData.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: results.app.fontFamily
                        font.pixelSize: 14
                        font.strikeout: tile.modelData.completed
                        color: results.tint(results.app.colors.onSurface, tile.modelData.completed ? 0.4 : 0.9)
                    }
                    NoteMarkers {
                        id: marks
                        app: results.app
                        anchors.right: time.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        pinned: tile.modelData.pinned
                        locked: tile.modelData.locked
                    }
                    Text {
                        id: time
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.modelData.timeText
                        font.family: results.app.fontFamily
                        font.pixelSize: 11
                        color: results.tint(results.app.colors.onSurface, 0.4)
                    }
                }
                Flow {
                    visible: tile.modelData.chips.length > 0
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: tile.modelData.chips
                        delegate: QVTagChip {
                            required property var modelData
                            label: modelData.label
                            tagStyle: modelData.tagStyle
                            dense: true
                            isCompleted: modelData.isCompleted
                            deadline: modelData.deadline !== undefined ? modelData.deadline : new Date(NaN)
                            dark: results.app.dark
                        }
                    }
                    Text {
                        visible: tile.modelData.tagOverflow > 0
                        text: "+" + tile.modelData.tagOverflow
                        font.family: results.app.fontFamily
                        font.pixelSize: 11
                        color: results.tint(results.app.colors.onSurface, 0.6)
                    }
                }
            }
            HoverHandler { id: tileHover }
            TapHandler { onTapped: results.layout.openNote(tile.modelData.file) }
        }
    }
    Item { width: 1; height: 40 }
}
