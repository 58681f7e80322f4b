import QtQuick
import Tessik

// The rail of tools at the left edge of an edited whiteboard: add a card,
// undo and redo (where the host keeps a history), align, fit to view, the
// default line style and snap to grid, with the node and edge counts at its
// foot, on a frosted ground. Every decision is the controller's; each button names itself in a
// tooltip to its right after the pointer rests on it.
Item {
    id: rail
    objectName: "canvasSideToolbar"
    required property InfiniteCanvasWidget canvas
    property color paper: "white"
    property color ink: "black"
    property bool showUndoRedo: false
    property bool canUndo: false
    property bool canRedo: false
    signal undoRequested()
    signal redoRequested()

    readonly property CanvasSideToolbarController ctl: CanvasSideToolbarController {
        canvas: rail.canvas
        showUndoRedo: rail.showUndoRedo
        canUndo: rail.canUndo
        canRedo: rail.canRedo
    }
    readonly property var tx: ctl.texts

    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    // A menu beside its button. While it is open the board counts a popup
    // as shown, so the keyboard moving to the menu does not end the editing.
    function menu(anchor, rows, choose) {
        rail.ctl.menuOpened()
        const m = FrostedMenus.showFrostedMenu(anchor, rows, rail.ink, rail.paper, { offset: Qt.point(44, 0), width: 200 })
        if (!m) {
            rail.ctl.menuClosed()
            return
        }
        m.finished.connect(function(value) {
            if (value !== undefined && value !== null) choose(String(value))
            rail.ctl.menuClosed()
        })
    }

    width: 40

    // The frosted ground clips what it holds to its corners; the buttons lie
    // over it, so their names can show beside the rail.
    FrostedChrome {
        anchors.fill: parent
        color: rail.paper
        opacityOfTint: 0.3
        blur: 8
        radius: 12
    }

    component Separator: Rectangle {
        x: 6; width: 28; height: 1
        color: rail.at(rail.ink, 0.22)
    }
    // A button's name to its right once the pointer has rested on it (the
    // controller times the wait); it takes no input and goes as the pointer leaves.
    component RailTip: Rectangle {
        id: tipBox
        objectName: "canvasSideTip"
        required property MouseArea host
        required property string key
        property string text: ""
        readonly property bool darkTheme: rail.ink.hslLightness > 0.5
        visible: rail.ctl.shownTip === key
        z: 1000
        radius: 4
        color: darkTheme ? Qt.rgba(1, 1, 1, 0.9) : Qt.rgba(0x61 / 255, 0x61 / 255, 0x61 / 255, 0.9)
        width: tipLabel.implicitWidth + 32
        height: tipLabel.implicitHeight + 8
        Text {
            id: tipLabel
            anchors.centerIn: parent
            text: tipBox.text
            font.pixelSize: 14
            color: tipBox.darkTheme ? "black" : "white"
        }
        Connections {
            target: tipBox.host
            function onContainsMouseChanged() { rail.ctl.hoverTip(tipBox.key, tipBox.host.containsMouse) }
        }
    }
    // A 36 by 36 button with its icon; dimmed and inert when not enabled,
    // tinted while its setting is on.
    component SideBtn: Item {
        id: btn
        property string icon: ""
        property string tip: ""
        property bool usable: true
        property bool active: false
        property bool plus: false
        signal tapped()
        x: 2; width: 36; height: 38
        Rectangle {
            y: 1; width: 36; height: 36; radius: 6
            color: btn.active ? rail.at(rail.ink, 0.12) : area.containsMouse && btn.usable ? rail.at(rail.ink, 0.06) : "transparent"
        }
        MaterialIcon {
            x: btn.plus ? 8 : 9; y: btn.plus ? 9 : 10
            name: btn.icon
            size: btn.plus ? 20 : 18
            color: rail.at(rail.ink, !btn.usable ? 0.28 : btn.plus ? 0.85 : btn.active ? 0.95 : 0.75)
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (btn.usable) btn.tapped()
        }
        RailTip { host: area; key: btn.objectName; text: btn.tip; x: btn.width + 6; y: (btn.height - height) / 2 }
    }

    // Presses between the buttons stay on the rail, off the board under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: function(w) { w.accepted = true } }

    // The tools scroll when the board is too short for them; snap and the
    // counts below stay in place.
    Flickable {
        id: toolScroll
        objectName: "canvasSideTools"
        y: 4
        width: 40
        height: Math.max(0, foot.y - 4 - y)
        contentHeight: tools.height
        clip: interactive
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        Column {
            id: tools
            width: 40
            SideBtn {
                id: addBtn
                objectName: "canvasSideAddNode"
                icon: "add"; plus: true; tip: rail.tx.addNode
                onTapped: rail.menu(addBtn, rail.ctl.addNodeEntries(), function(v) { rail.ctl.addNode(v) })
            }
            SideBtn {
                objectName: "canvasSideAddDecoration"
                icon: "edit_note"; tip: rail.tx.addDecoration
                onTapped: rail.ctl.addDecoration()
            }
            Item { visible: rail.showUndoRedo; width: 40; height: 9; Separator { y: 4 } }
            SideBtn {
                objectName: "canvasSideUndo"
                visible: rail.showUndoRedo
                icon: "undo"; tip: rail.tx.undo; usable: rail.canUndo
                onTapped: rail.undoRequested()
            }
            SideBtn {
                objectName: "canvasSideRedo"
                visible: rail.showUndoRedo
                icon: "redo"; tip: rail.tx.redo; usable: rail.canRedo
                onTapped: rail.redoRequested()
            }
            Item { width: 40; height: 9; Separator { y: 4 } }
            SideBtn {
                id: alignBtn
                objectName: "canvasSideAlign"
                icon: "align_horizontal_left"; tip: rail.tx.align; usable: rail.ctl.alignEnabled
                onTapped: rail.menu(alignBtn, rail.ctl.alignEntries(), function(v) { rail.ctl.align(v) })
            }
            SideBtn {
                objectName: "canvasSideFit"
                icon: "fit_screen"; tip: rail.tx.fit; usable: rail.ctl.fitEnabled
                onTapped: rail.ctl.fitToView()
            }
            SideBtn {
                id: styleBtn
                objectName: "canvasSideEdgeStyle"
                icon: "timeline"; tip: rail.tx.edgeStyle
                onTapped: rail.menu(styleBtn, rail.ctl.edgeStyleEntries(), function(v) { rail.ctl.chooseDefaultEdgeStyle(v) })
            }
        }
    }

    Column {
        id: foot
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        width: 40
        SideBtn {
            objectName: "canvasSideSnap"
            icon: "grid_4x4"; tip: rail.tx.snap; active: rail.ctl.snapToGrid
            onTapped: rail.ctl.toggleSnap()
        }
        Item {
            id: chip
            objectName: "canvasSideCount"
            property string text: rail.ctl.nodeCount + "\n" + rail.ctl.edgeCount
            x: 2; width: 36; height: 34
            Column {
                anchors.centerIn: parent
                Repeater {
                    model: [rail.ctl.nodeCount, rail.ctl.edgeCount]
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: modelData
                        font.pixelSize: 10
                        lineHeight: 1.1
                        color: rail.at(rail.ink, 0.55)
                    }
                }
            }
            MouseArea { id: chipHover; anchors.fill: parent; hoverEnabled: true }
            RailTip { host: chipHover; key: chip.objectName; text: rail.ctl.countTip; x: chip.width + 6; y: (chip.height - height) / 2 }
        }
    }
}
