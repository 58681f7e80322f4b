import QtQuick
import Tessik

// The notes of the tag filter under a tag view, with a button that clears it.
Column {
    id: results
    objectName: "tagFilterResults"
    property NotesApp app
    property HomeLayout layout
    readonly property var info: layout ? layout.tagFilterResults : ({})
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    visible: info.notes !== undefined
    spacing: 4
    topPadding: 8

    Row {
        width: results.width
        height: 28
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: results.t("Filter Results", "筛选结果")
            font.family: results.app.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: results.app.colors.onSurface
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: results.info.count || ""
            font.family: results.app.fontFamily
            font.pixelSize: 12
            color: results.tint(results.app.colors.onSurface, 0.55)
        }
        Item { width: 1; height: 1 }
        Text {
            objectName: "tagFilterClear"
            anchors.verticalCenter: parent.verticalCenter
            text: results.t("Clear", "清除")
            font.family: results.app.fontFamily
            font.pixelSize: 12
            color: results.app.colors.primary
            TapHandler { onTapped: results.layout.clearTagFilter() }
        }
    }
    Text {
        visible: results.info.notes !== undefined && results.info.notes.length === 0
        text: results.t("No matching notes", "没有匹配的笔记")
        font.family: results.app.fontFamily
        font.pixelSize: 12
        color: results.tint(results.app.colors.onSurface, 0.55)
    }
    Repeater {
        model: results.info.notes || []
        delegate: Rectangle {
            required property var modelData
            required property int index
            objectName: "tagFilterNote_" + index
            width: results.width
            height: 32
            radius: 6
            color: rowHover.hovered ? results.tint(results.app.colors.primary, 0.06) : "transparent"
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 8
                width: parent.width - 16
                text: parent.modelData.title
                elide: Text.ElideRight
                font.family: results.app.fontFamily
                font.pixelSize: 13
                color: results.app.colors.onSurface
            }
            HoverHandler { id: rowHover }
            TapHandler { onTapped: results.layout.openNote(parent.modelData.file) }
        }
    }
}
