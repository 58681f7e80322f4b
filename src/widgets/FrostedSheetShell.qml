import QtQuick
import Tessik

// The frosted body of a bottom sheet: rounded top corners, a grab handle and
// the content. A draggable sheet fills its height and scrolls the content
// itself; a fixed sheet is as tall as its content, which shrinks when there
// is not room.
FrostedPanel {
    id: shell
    required property FrostedBottomSheetController controller
    required property Item content
    readonly property real handleHeight: controller.showHandle ? 16 : 0
    // What the content asks for: its implicit height, else the height it was built with.
    readonly property real naturalHeight: content ? (content.implicitHeight > 0 ? content.implicitHeight : builtHeight) : 0
    property real builtHeight: 0

    style: FrostStyles.sheet
    surface: controller.surface
    onSurface: controller.onSurface
    topLeftRadius: 18
    topRightRadius: 18
    bottomRightRadius: 0
    bottomLeftRadius: 0
    shadowOffset: Qt.point(0, -2)
    shadowBlur: 16
    shadowAlpha: 0.12
    height: controller.sheetHeight

    Binding {
        target: shell.controller; property: "contentHeight"
        value: shell.controller.draggable ? shell.naturalHeight : shell.handleHeight + shell.naturalHeight
    }
    Binding { target: shell.controller; property: "viewportHeight"; value: contentArea.height }

    // Drags that the content does not take move or resize the sheet.
    FrostedSheetDragArea {
        anchors.fill: parent
        controller: shell.controller
    }

    Item {
        objectName: "sheetHandleArea"
        visible: shell.controller.showHandle
        width: parent.width
        height: shell.handleHeight
        Rectangle {
            objectName: "sheetHandle"
            x: (parent.width - width) / 2
            y: 8
            width: 36
            height: 4
            radius: 2
            color: Qt.rgba(shell.onSurface.r, shell.onSurface.g, shell.onSurface.b, 0.25)
        }
    }

    Item {
        id: contentArea
        objectName: "sheetContentArea"
        y: shell.handleHeight
        width: parent.width
        height: Math.max(0, shell.height - shell.handleHeight)
        clip: true
    }

    Component.onCompleted: {
        if (!content)
            return
        builtHeight = content.height
        content.parent = contentArea
        content.x = 0
        content.width = Qt.binding(function() { return contentArea.width })
        if (controller.draggable) {
            content.y = Qt.binding(function() { return -shell.controller.contentOffset })
            content.height = Qt.binding(function() { return Math.max(shell.naturalHeight, contentArea.height) })
        } else {
            content.y = 0
            content.height = Qt.binding(function() { return Math.min(shell.naturalHeight, contentArea.height) })
        }
    }
}
