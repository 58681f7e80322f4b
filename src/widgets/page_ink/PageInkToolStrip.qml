import QtQuick
import Tessik

// The floating strip of the page's handwriting in pen mode: a handle to drag
// it (double-click resets it), its orientation, the drawing tools and
// erasers, colour and width, undo, redo, clear with its question, and Done.
// It sits inside the layer and takes every press on it.
Item {
    id: strip
    objectName: "pageInkStrip"
    required property PageInkLayer inkLayer
    readonly property color ink: inkLayer.inkColor
    readonly property bool vertical: inkLayer.vertical
    readonly property bool erasing: inkLayer.tool === "eraserVector" || inkLayer.tool === "eraserPixel"

    x: Math.max(0, inkLayer.width - width - inkLayer.stripRightTop.x)
    y: inkLayer.stripRightTop.y
    width: inkLayer.confirmingClear ? confirm.width : panel.width
    height: inkLayer.confirmingClear ? confirm.height : panel.height
    // Measured after the change settles: the place it gives moves the strip.
    function measure() { inkLayer.stripMeasured(width, height) }
    onWidthChanged: Qt.callLater(measure)
    onHeightChanged: Qt.callLater(measure)
    Component.onCompleted: Qt.callLater(measure)

    function inkAt(alpha) { return Qt.rgba(ink.r, ink.g, ink.b, alpha) }

    // Presses on the strip never reach the page below.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onWheel: function(w) { w.accepted = true }
    }

    FrostedPanel {
        id: panel
        visible: !strip.inkLayer.confirmingClear
        style: FrostStyles.copyWith(FrostStyles.floating, 26, 0.4)
        surface: strip.inkLayer.paperColor
        onSurface: strip.ink
        radius: 12
        borderColor: strip.inkAt(0.18)
        shadowAlpha: 0.10
        shadowBlur: 12
        shadowOffset: Qt.point(0, 2)
        leftPadding: strip.vertical ? 2 : 4
        rightPadding: leftPadding
        topPadding: strip.vertical ? 4 : 2
        bottomPadding: topPadding
        width: flow.width + leftPadding + rightPadding
        height: flow.height + topPadding + bottomPadding

        Grid {
            id: flow
            flow: strip.vertical ? Grid.TopToBottom : Grid.LeftToRight
            rows: strip.vertical ? -1 : 1
            columns: strip.vertical ? 1 : -1
            spacing: 2
            horizontalItemAlignment: Grid.AlignHCenter
            verticalItemAlignment: Grid.AlignVCenter

            Item {
                id: handle
                objectName: "pageInkDragHandle"
                width: 28; height: 28
                TintedIcon { anchors.centerIn: parent; width: 20; height: 20; name: "drag_indicator"; color: strip.inkAt(0.5) }
                MouseArea {
                    id: dragArea
                    anchors.fill: parent
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    hoverEnabled: true
                    preventStealing: true
                    property point last
                    property bool moved: false
                    onPressed: function(m) { last = mapToItem(strip.inkLayer, m.x, m.y); moved = false }
                    onPositionChanged: function(m) {
                        if (!pressed) return
                        const p = mapToItem(strip.inkLayer, m.x, m.y)
                        strip.inkLayer.dragStrip(p.x - last.x, p.y - last.y)
                        last = p
                        moved = true
                    }
                    onReleased: if (moved) strip.inkLayer.endStripDrag()
                    onDoubleClicked: strip.inkLayer.resetStrip()
                }
                LazyToolTip { hovered: dragArea.containsMouse && !dragArea.pressed; text: strip.inkLayer.text("drag") }
            }
            PageInkStripButton {
                objectName: "pageInkOrientation"
                owner: strip
                icon: strip.vertical ? "swap_horiz" : "swap_vert"
                tip: strip.inkLayer.text("orientation")
                onClicked: strip.inkLayer.toggleOrientation()
            }
            Item { width: strip.vertical ? 1 : 4; height: strip.vertical ? 4 : 1 }
            Repeater {
                model: [
                    { key: "pen", icon: "edit_outlined" },
                    { key: "pencil", icon: "create_outlined" },
                    { key: "marker", icon: "brush_outlined" },
                    { key: "highlighter", icon: "border_color" }
                ]
                PageInkStripButton {
                    required property var modelData
                    objectName: "pageInkTool_" + modelData.key
                    owner: strip
                    icon: modelData.icon
                    tip: strip.inkLayer.text(modelData.key)
                    selected: strip.inkLayer.tool === modelData.key
                    onClicked: strip.inkLayer.selectTool(modelData.key)
                }
            }
            Item { width: strip.vertical ? 1 : 8; height: strip.vertical ? 8 : 1 }
            Repeater {
                model: [
                    { key: "eraserVector", icon: "auto_fix_off" },
                    { key: "eraserPixel", icon: "cleaning_services_outlined" }
                ]
                PageInkStripButton {
                    required property var modelData
                    objectName: "pageInkTool_" + modelData.key
                    owner: strip
                    icon: modelData.icon
                    tip: strip.inkLayer.text(modelData.key)
                    selected: strip.inkLayer.tool === modelData.key
                    onClicked: strip.inkLayer.selectTool(modelData.key)
                }
            }
            Item { visible: !strip.erasing; width: strip.vertical ? 1 : 8; height: strip.vertical ? 8 : 1 }
            PageInkStripButton {
                id: colorChip
                objectName: "pageInkColor"
                visible: !strip.erasing
                owner: strip
                tip: strip.inkLayer.text("color")
                onClicked: strip.inkLayer.openColorPopover(colorChip)
                Rectangle {
                    anchors.centerIn: parent
                    width: 18; height: 18; radius: 9
                    color: strip.inkLayer.activeColor
                    border.width: 1
                    border.color: strip.inkAt(0.3)
                }
            }
            PageInkStripButton {
                id: widthChip
                objectName: "pageInkWidth"
                visible: !strip.erasing
                owner: strip
                icon: "line_weight"
                tip: strip.inkLayer.text("width")
                onClicked: strip.inkLayer.openWidthPopover(widthChip)
            }
            Item { width: strip.vertical ? 1 : 8; height: strip.vertical ? 8 : 1 }
            PageInkStripButton {
                objectName: "pageInkUndo"
                owner: strip
                icon: "undo_rounded"
                tip: strip.inkLayer.text("undo")
                enabled: strip.inkLayer.canUndo
                onClicked: strip.inkLayer.undo()
            }
            PageInkStripButton {
                objectName: "pageInkRedo"
                owner: strip
                icon: "redo_rounded"
                tip: strip.inkLayer.text("redo")
                enabled: strip.inkLayer.canRedo
                onClicked: strip.inkLayer.redo()
            }
            PageInkStripButton {
                objectName: "pageInkClear"
                owner: strip
                icon: "delete_sweep_outlined"
                tip: strip.inkLayer.text("clear")
                enabled: strip.inkLayer.strokeCount > 0
                onClicked: strip.inkLayer.askClear()
            }
            Item { width: strip.vertical ? 1 : 8; height: strip.vertical ? 8 : 1 }
            PageInkStripButton {
                objectName: "pageInkDone"
                owner: strip
                icon: "check_circle_outline"
                tip: strip.inkLayer.text("done")
                onClicked: strip.inkLayer.done()
            }
        }
    }

    // The question in place of the buttons: clearing can be undone.
    FrostedPanel {
        id: confirm
        objectName: "pageInkClearConfirm"
        visible: strip.inkLayer.confirmingClear
        style: FrostStyles.copyWith(FrostStyles.floating, 30, 0.62)
        surface: strip.inkLayer.paperColor
        onSurface: strip.ink
        radius: 14
        borderColor: strip.inkAt(0.18)
        shadowAlpha: 0.12
        shadowBlur: 16
        shadowOffset: Qt.point(0, 4)
        leftPadding: 14; topPadding: 10; rightPadding: 10; bottomPadding: 10
        width: confirmRow.width + leftPadding + rightPadding
        height: confirmRow.height + topPadding + bottomPadding

        Row {
            id: confirmRow
            spacing: 14
            Row {
                spacing: 10
                anchors.verticalCenter: parent.verticalCenter
                TintedIcon { width: 20; height: 20; name: "delete_sweep_outlined"; color: strip.inkAt(0.75); anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "pageInkClearQuestion"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(200, implicitWidth)
                    text: strip.inkLayer.text("clearQuestion")
                    color: strip.inkAt(0.92)
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    lineHeight: 1.25
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: [
                        { key: "cancel", primary: false },
                        { key: "clearConfirm", primary: true }
                    ]
                    Rectangle {
                        required property var modelData
                        objectName: modelData.primary ? "pageInkClearYes" : "pageInkClearNo"
                        width: label.implicitWidth + 28
                        height: label.implicitHeight + 16
                        radius: 9
                        color: modelData.primary ? strip.inkAt(0.92) : "transparent"
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: strip.inkLayer.text(parent.modelData.key)
                            font.pixelSize: 13
                            font.weight: parent.modelData.primary ? Font.DemiBold : Font.Medium
                            color: parent.modelData.primary ? strip.inkLayer.paperColor : strip.inkAt(0.7)
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: parent.modelData.primary ? strip.inkLayer.confirmClear() : strip.inkLayer.cancelClear()
                        }
                    }
                }
            }
        }
    }
}
