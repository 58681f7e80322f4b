import QtQuick
import Tessik

// A whiteboard block in a note: the board in a rounded frame (a preview
// until a double tap, then the live board), the empty-board guide, the
// edit hint, a read-only banner for a board that did not fully read, the
// bar over the selection, the rail of tools and the full-screen button of
// the live board, and the height grip under the
// frame. The controller holds every decision.
Item {
    id: root
    objectName: "canvasBlock"
    required property CanvasBlockController controller
    readonly property var tx: controller.texts
    readonly property color ink: controller.inkColor
    readonly property color paper: controller.paperColor
    readonly property string text: controller.summary
    implicitHeight: 8 + frame.height + 2 + grip.height + 8

    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    Rectangle {
        id: frame
        objectName: root.controller.active ? "canvasBlockActive" : "canvasBlockPreview"
        y: 8
        width: Math.floor(root.width)
        height: root.controller.frameHeight
        radius: 8
        color: root.paper
        border.width: root.controller.active ? 1.5 : 1
        border.color: root.controller.active ? root.at(root.ink, 0.45)
                                             : root.at(root.ink, root.controller.hovering ? 0.3 : 0)
        clip: true

        InfiniteCanvasWidget {
            id: board
            objectName: "canvasBlockBoard"
            x: 1; y: 1
            width: Math.floor(parent.width) - 2
            height: Math.floor(parent.height) - 2
            Component.onCompleted: root.controller.attachCanvas(board)
            onActiveFocusChanged: if (!activeFocus) root.controller.boardFocusLost()
        }
        CanvasEdgePropertyPanel {
            canvas: board
            x: board.x + board.width - width - 12
            y: board.y + board.height - height - 12
            paper: root.paper
            ink: root.ink
        }
        CanvasSelectionToolbar {
            canvas: board
            paper: root.paper
            ink: root.ink
        }
        CanvasSideToolbar {
            visible: root.controller.active
            canvas: board
            x: 8; y: 16
            height: Math.max(0, frame.height - 32)
            paper: root.paper
            ink: root.ink
        }
        FullscreenToggleButton {
            objectName: "canvasBlockFullscreen"
            visible: root.controller.active
            enter: true
            edgeTop: 8
            edgeRight: 8
            iconSize: 18
            backgroundColor: root.paper
            foregroundColor: root.ink
            onPressed: root.controller.openFullscreen()
        }
        HoverHandler { onHoveredChanged: root.controller.hovering = hovered }
        // A note dragged from the library lands on the live board as a reference card.
        DropArea {
            objectName: "canvasBlockNoteDrop"
            anchors.fill: parent
            keys: ["tessik/note"]
            onEntered: (drag) => { drag.accepted = root.controller.acceptsNoteDrop() }
            onDropped: (drop) => {
                if (!drop.source || !root.controller.acceptsNoteDrop()) return
                const p = board.mapFromItem(frame, drop.x, drop.y)
                root.controller.dropNote(p, drop.source.noteFile, drop.source.noteTitle)
                drop.accept(Qt.CopyAction)
            }
        }
        // A right click opens the block's menu, never the editor's.
        TapHandler {
            acceptedButtons: Qt.RightButton
            enabled: !root.controller.active
            onPressedChanged: {
                if (pressed) root.controller.secondaryPress(frame.mapToGlobal(point.position.x, point.position.y))
                else root.controller.pointerReleased()
            }
        }

        Item {
            objectName: "canvasBlockEmpty"
            visible: root.controller.empty && !root.controller.active
            anchors.fill: parent
            Rectangle {
                anchors.fill: parent
                anchors.margins: 6
                radius: 6
                color: "transparent"
                border.color: root.at(root.ink, 0.08)
            }
            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 6
                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "dashboard"; size: 28; color: root.at(root.ink, 0.3) }
                Text {
                    objectName: "canvasBlockEmptyTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.tx.emptyTitle
                    font.pixelSize: 14; font.weight: Font.Medium
                    color: root.at(root.ink, 0.55)
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.tx.emptyHint
                    font.pixelSize: 12
                    color: root.at(root.ink, 0.4)
                }
            }
        }
        Rectangle {
            objectName: "canvasBlockAiBusy"
            visible: root.controller.aiBusy
            anchors.centerIn: parent
            width: busyRow.implicitWidth + 32
            height: busyRow.implicitHeight + 20
            radius: 10
            color: root.paper
            border.color: root.at(root.ink, 0.15)
            Row {
                id: busyRow
                anchors.centerIn: parent
                spacing: 10
                BusyRing { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; color: root.ink; running: parent.parent.visible }
                Text { anchors.verticalCenter: parent.verticalCenter; text: root.tx.aiBusy; font.pixelSize: 13; color: root.ink }
            }
        }
        Rectangle {
            objectName: "canvasBlockEditHint"
            visible: root.controller.nodeCount > 0 && !root.controller.active && root.controller.hovering
                     && !root.controller.readOnly
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            width: hint.implicitWidth + 16
            height: hint.implicitHeight + 8
            radius: height / 2
            color: root.at(root.paper, 0.9)
            border.color: root.at(root.ink, 0.12)
            Text { id: hint; anchors.centerIn: parent; text: root.tx.editHint; font.pixelSize: 12; color: root.at(root.ink, 0.55) }
        }
        Rectangle {
            objectName: "canvasBlockReadOnly"
            visible: root.controller.readOnly
            anchors.left: parent.left; anchors.right: parent.right; anchors.top: parent.top
            anchors.margins: 8
            height: Math.max(banner.implicitHeight, repairButton.height) + 12
            radius: 4
            color: Qt.rgba(1, 0.6, 0, 0.12)
            border.color: Qt.rgba(1, 0.6, 0, 0.4)
            Text {
                id: banner
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24 - repairButton.width
                wrapMode: Text.Wrap
                text: root.controller.readOnlyBanner
                font.pixelSize: 12
                color: root.ink
            }
            Rectangle {
                id: repairButton
                objectName: "canvasBlockRepair"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: repairText.implicitWidth + 20
                height: repairText.implicitHeight + 10
                radius: height / 2
                color: repairMouse.containsMouse ? Qt.rgba(1, 0.6, 0, 0.35) : Qt.rgba(1, 0.6, 0, 0.22)
                Text {
                    id: repairText
                    anchors.centerIn: parent
                    text: root.controller.repairLabel
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: root.ink
                }
                MouseArea {
                    id: repairMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: root.controller.repair()
                }
            }
        }
    }

    Loader {
        active: root.controller.fullscreen !== null
        sourceComponent: CanvasFullscreenView { controller: root.controller.fullscreen }
    }

    Loader {
        active: root.controller.presentation !== null
        sourceComponent: CanvasPresentationView { controller: root.controller.presentation }
    }

    EdgeResizeHandle {
        id: grip
        objectName: "canvasBlockHeightHandle"
        axis: Qt.Horizontal
        color: root.ink
        active: root.controller.resizing
        thickness: root.controller.resizing ? 6 : 4
        hitExtent: 14
        x: (root.width - width) / 2
        y: frame.y + frame.height + 2
        opacity: root.controller.active || root.controller.hovering || root.controller.handleHovered || root.controller.resizing ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true
            acceptedButtons: Qt.LeftButton
            cursorShape: Qt.SizeVerCursor
            onContainsMouseChanged: root.controller.handleHovered = containsMouse
            onPressed: function(mouse) { root.controller.resizePress(mapToGlobal(mouse.x, mouse.y).y) }
            onPositionChanged: function(mouse) { if (pressed) root.controller.resizeMove(mapToGlobal(mouse.x, mouse.y).y) }
            onReleased: root.controller.resizeRelease()
            onCanceled: root.controller.resizeRelease()
        }
    }
}
