import QtQuick

// The strip between the sidebar and the editor area: a drag changes the
// sidebar width as it goes, the end of the drag saves it.
Item {
    id: handle
    objectName: "sidebarResizeHandle"
    property color dividerColor: "gray"
    signal dragged(real dx)
    signal dragEnded()
    implicitWidth: 6

    Rectangle {
        objectName: "sidebarResizeLine"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: handle.dividerColor
        opacity: area.containsMouse || area.pressed ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 140 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SplitHCursor
        property real lastX: 0
        onPressed: mouse => lastX = mapToItem(null, mouse.x, 0).x
        onPositionChanged: mouse => {
            if (!pressed) return
            const x = mapToItem(null, mouse.x, 0).x
            const dx = x - lastX
            lastX = x
            if (dx !== 0) handle.dragged(dx)
        }
        onReleased: handle.dragEnded()
        onCanceled: handle.dragEnded()
    }
}
