import QtQuick
import Tessik

// The bar over a whiteboard's selection: the count of selected cards, then
// colour, shape, style preset, emoji badge, collapse, copy, duplicate and delete, and
// behind More the border, pin, tidy, align, distribute and Create Group. It is placed, shown
// and hidden by its controller from the board's state at every change; each
// button names itself after the pointer rests on it.
Item {
    id: bar
    objectName: "canvasSelectionToolbar"
    required property InfiniteCanvasWidget canvas
    property color paper: "white"
    property color ink: "black"

    readonly property CanvasSelectionToolbarController ctl: CanvasSelectionToolbarController { canvas: bar.canvas }
    readonly property var tx: ctl.texts

    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    // A menu under the button; the bar stays over the selection meanwhile.
    function menu(anchor, rows, choose) {
        bar.ctl.menuOpened()
        const m = FrostedMenus.showFrostedMenu(anchor, rows, bar.ink, bar.paper, { width: 200 })
        if (!m) {
            bar.ctl.menuClosed()
            return
        }
        m.finished.connect(function(value) {
            if (value !== undefined && value !== null) choose(String(value))
            bar.ctl.menuClosed()
        })
    }

    visible: ctl.shown
    x: ctl.place.x
    y: ctl.place.y
    width: row.width + 8
    height: 36

    FrostedPanel {
        anchors.fill: parent
        radius: 10
        surface: bar.paper
        onSurface: bar.ink
    }
    // Presses on the bar stay off the board under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true; onWheel: function(w) { w.accepted = true } }

    component Sep: Rectangle { width: 1; height: 20; y: 8; color: bar.at(bar.ink, 0.15) }
    component Btn: Item {
        id: btn
        property string icon: ""
        property string tip: ""
        signal tapped()
        width: 32; height: 36
        Rectangle {
            x: 0; y: 2; width: 32; height: 32; radius: 6
            color: area.containsMouse ? bar.at(bar.ink, 0.08) : "transparent"
        }
        MaterialIcon { x: 7; y: 9; name: btn.icon; size: 18; color: bar.at(bar.ink, 0.8) }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: btn.tapped()
            onContainsMouseChanged: bar.ctl.hoverTip(btn.objectName, containsMouse)
        }
        Rectangle {
            objectName: "canvasSelectionTip"
            property string text: btn.tip
            visible: bar.ctl.shownTip === btn.objectName
            z: 1000
            x: (btn.width - width) / 2
            y: -height - 6
            radius: 4
            color: bar.ink.hslLightness > 0.5 ? Qt.rgba(1, 1, 1, 0.9) : Qt.rgba(0x61 / 255, 0x61 / 255, 0x61 / 255, 0.9)
            width: tipText.implicitWidth + 16
            height: tipText.implicitHeight + 8
            Text {
                id: tipText
                anchors.centerIn: parent
                text: btn.tip
                font.pixelSize: 12
                color: bar.ink.hslLightness > 0.5 ? "black" : "white"
            }
        }
    }

    Row {
        id: row
        x: 4
        Item {
            objectName: "canvasSelectionCount"
            property string text: String(bar.ctl.count)
            visible: bar.ctl.count > 1
            width: 28; height: 36
            Rectangle {
                anchors.centerIn: parent
                width: Math.max(20, countText.implicitWidth + 10); height: 20; radius: 10
                color: bar.at(bar.ink, 0.12)
                Text { id: countText; anchors.centerIn: parent; text: bar.ctl.count; font.pixelSize: 11; font.weight: Font.Medium; color: bar.ink }
            }
        }
        Btn {
            id: colorBtn
            objectName: "canvasSelColor"
            icon: "palette"; tip: bar.tx.color
            onTapped: bar.menu(colorBtn, bar.ctl.colorEntries(), function(v) { bar.ctl.chooseColor(v) })
        }
        Btn {
            id: shapeBtn
            objectName: "canvasSelShape"
            icon: "category"; tip: bar.tx.shape
            onTapped: bar.menu(shapeBtn, bar.ctl.shapeEntries(), function(v) { bar.ctl.chooseShape(v) })
        }
        Sep {}
        Btn {
            id: presetBtn
            objectName: "canvasSelPreset"
            icon: "style"; tip: bar.tx.preset
            onTapped: bar.menu(presetBtn, bar.ctl.presetEntries(), function(v) { bar.ctl.choosePreset(v) })
        }
        Btn {
            id: emojiBtn
            objectName: "canvasSelEmoji"
            icon: "emoji_emotions"; tip: bar.tx.emoji
            onTapped: {
                const p = emojiBtn.mapToGlobal(emojiBtn.width / 2, emojiBtn.height)
                bar.ctl.pickEmojiBadge(p)
            }
        }
        Sep {}
        Btn {
            objectName: "canvasSelCollapse"
            icon: bar.ctl.anyCollapsed ? "expand" : "compress"; tip: bar.tx.collapse
            onTapped: bar.ctl.toggleCollapse()
        }
        Sep {}
        Btn { objectName: "canvasSelCopy"; icon: "content_copy"; tip: bar.tx.copy; onTapped: bar.ctl.copy() }
        Btn { objectName: "canvasSelDuplicate"; icon: "copy_all"; tip: bar.tx.duplicate; onTapped: bar.ctl.duplicate() }
        Btn { objectName: "canvasSelDelete"; icon: "delete_outline"; tip: bar.tx["delete"]; onTapped: bar.ctl.remove() }
        Sep { visible: bar.ctl.expanded }
        Btn {
            id: borderBtn
            objectName: "canvasSelBorder"
            visible: bar.ctl.expanded
            icon: "border_style"; tip: bar.tx.border
            onTapped: bar.menu(borderBtn, bar.ctl.borderEntries(), function(v) { bar.ctl.chooseBorder(v) })
        }
        Btn {
            objectName: "canvasSelPin"
            visible: bar.ctl.expanded
            icon: bar.ctl.allPinned ? "push_pin" : "push_pin_outlined"; tip: bar.tx.pin
            onTapped: bar.ctl.togglePin()
        }
        Btn {
            objectName: "canvasSelTidy"
            visible: bar.ctl.expanded && bar.ctl.count > 1
            icon: "auto_fix_high"; tip: bar.tx.tidy
            onTapped: bar.ctl.tidy()
        }
        Btn {
            id: alignBtn
            objectName: "canvasSelAlign"
            visible: bar.ctl.expanded && bar.ctl.count > 1
            icon: "align_horizontal_left"; tip: bar.tx.align
            onTapped: bar.menu(alignBtn, bar.ctl.alignEntries(), function(v) { bar.ctl.align(v) })
        }
        Btn {
            id: distributeBtn
            objectName: "canvasSelDistribute"
            visible: bar.ctl.expanded && bar.ctl.count > 1
            icon: "space_bar"; tip: bar.tx.distribute
            onTapped: bar.menu(distributeBtn, bar.ctl.distributeEntries(), function(v) { bar.ctl.distribute(v) })
        }
        Btn {
            objectName: "canvasSelGroup"
            visible: bar.ctl.expanded && bar.ctl.count > 1
            icon: "group_work"; tip: bar.tx.group
            onTapped: bar.ctl.group()
        }
        Sep {}
        Btn {
            objectName: "canvasSelMore"
            icon: bar.ctl.expanded ? "chevron_left" : "chevron_right"; tip: bar.tx.more
            onTapped: bar.ctl.toggleExpanded()
        }
    }
}
