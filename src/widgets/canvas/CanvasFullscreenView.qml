import QtQuick
import QtQuick.Controls
import Tessik

// A whiteboard block's board over the whole window, over a dimmed note:
// the live board filling it, the rail of tools at its left and the leave
// button in the top right corner.
// Esc with nothing selected leaves too (the board calls back); the
// controller keeps the history and hands the board back on leaving.
Popup {
    id: fs
    objectName: "canvasFullscreen"
    required property CanvasFullscreenController controller
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0
    modal: true
    focus: true
    visible: true
    closePolicy: Popup.NoAutoClose
    enter: null
    exit: null

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    background: Rectangle { color: fs.controller.paperColor }
    contentItem: Item {
        InfiniteCanvasWidget {
            id: board
            objectName: "canvasFullscreenBoard"
            anchors.fill: parent
            Component.onCompleted: fs.controller.attachCanvas(board)
        }
        CanvasEdgePropertyPanel {
            canvas: board
            x: board.x + board.width - width - 12
            y: board.y + board.height - height - 12
            paper: fs.controller.paperColor
            ink: fs.controller.inkColor
        }
        CanvasSelectionToolbar {
            canvas: board
            paper: fs.controller.paperColor
            ink: fs.controller.inkColor
        }
        CanvasSideToolbar {
            canvas: board
            x: 8; y: 72
            height: Math.max(0, parent.height - 88)
            paper: fs.controller.paperColor
            ink: fs.controller.inkColor
            showUndoRedo: true
            canUndo: fs.controller.canUndo
            canRedo: fs.controller.canRedo
            onUndoRequested: fs.controller.undo()
            onRedoRequested: fs.controller.redo()
        }
        FullscreenToggleButton {
            objectName: "canvasFullscreenLeave"
            enter: false
            backgroundColor: fs.controller.paperColor
            foregroundColor: fs.controller.inkColor
            onPressed: fs.controller.requestClose()
        }
    }
}
