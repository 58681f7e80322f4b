import QtQuick
import Tessik
// The bar above the roots: a tag dropped here loses its manual parents. Its
// idle face is the hint of how dragging works.
Rectangle {
    id: zone
    required property DialogTheme theme
    property bool chinese: false
    signal dropped(string draggedId)
    property bool isDragOver: false
    objectName: "tagRootDropZone"
    height: 40
    radius: 8
    color: isDragOver ? theme.alpha(theme.primaryContainer, 0.5) : theme.alpha(theme.surfaceContainerHighest, 0.3)
    border.width: isDragOver ? 2 : 1
    border.color: isDragOver ? theme.primary : theme.alpha(theme.outlineVariant, 0.3)
    Behavior on color { ColorAnimation { duration: 150 } }
    Row {
        anchors.centerIn: parent
        spacing: 8
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "vertical_align_top"; size: 18
            color: zone.isDragOver ? zone.theme.primary : zone.theme.outline
        }
        Text {
            objectName: "tagRootDropZoneText"
            anchors.verticalCenter: parent.verticalCenter
            text: zone.isDragOver ? (zone.chinese ? "放开设为顶级标签" : "Drop to set as root tag")
                                  : (zone.chinese ? "拖拽调整顺序 · Ctrl+拖拽设置所属" : "Drag to reorder · Ctrl+drag to set membership")
            font.pixelSize: 12
            color: zone.isDragOver ? zone.theme.primary : zone.theme.outline
        }
    }
    DropArea {
        anchors.fill: parent
        keys: ["tessik/tag"]
        onEntered: zone.isDragOver = true
        onPositionChanged: if (!zone.isDragOver) zone.isDragOver = true
        onExited: zone.isDragOver = false
        onDropped: (drop) => {
            zone.isDragOver = false
            const dragged = drop.source ? drop.source.tagId : ""
            if (dragged === "") return
            drop.accept()
            zone.dropped(dragged)
        }
    }
}
