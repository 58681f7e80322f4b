import QtQuick
import Tessik
// One row of a tag view as a drag source and a drop target. A press held
// 150 ms lifts the tag's chip; a row accepts a dragged tag by the test of
// `accepts` with the Control/Command state of the last move over it, and
// lights up in the row tag's colour while an accepted drag hovers.
Item {
    id: wrapper
    required property string tagId
    required property string tagName
    property var tagStyle: ({})
    property color tint: "#6750A4"
    property bool dark: false
    // The item the lifted chip is drawn in (the view's top item).
    required property Item dragLayer
    // (draggedId, rowTagId, ctrlHeld) -> bool
    property var accepts: function(dragged, row, ctrl) { return dragged !== row }
    property var ctrlHeldNow: function() { return false }
    default property alias content: holder.data
    signal dropped(string draggedId, bool appendMode)
    // An event's own keys count first: the keyboard may have moved on by the
    // time the event is handled.
    function ctrlOf(modifiers) {
        return (modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0 || ctrlHeldNow()
    }
    signal tapped()
    signal secondaryClicked(point globalPosition)

    property bool isDragOver: false
    property bool isCtrlHeld: false
    readonly property bool dragging: ghost.Drag.active
    implicitHeight: holder.childrenRect.height

    Rectangle {
        objectName: "tagDropHighlight_" + wrapper.tagId
        anchors.fill: parent
        radius: 8
        visible: opacity > 0
        opacity: wrapper.isDragOver ? 1 : 0
        color: Qt.rgba(wrapper.tint.r, wrapper.tint.g, wrapper.tint.b, 0.15)
        border.width: 2
        border.color: wrapper.tint
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    // Below the row's content, so its buttons take their own presses.
    MouseArea {
        id: press
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 150
        propagateComposedEvents: true
        property point grab
        onPressAndHold: (mouse) => {
            if (mouse.button !== Qt.LeftButton) return
            const p = mapToItem(wrapper.dragLayer, mouse.x, mouse.y)
            // The chip keeps where the row sat under the pointer.
            grab = Qt.point(mouse.x, mouse.y)
            ghost.x = p.x - grab.x
            ghost.y = p.y - grab.y
            ghost.Drag.hotSpot = grab
            ghost.ctrl = wrapper.ctrlOf(mouse.modifiers)
            ghost.Drag.active = true
        }
        onPositionChanged: (mouse) => {
            if (!ghost.Drag.active) return
            ghost.ctrl = wrapper.ctrlOf(mouse.modifiers)
            const p = mapToItem(wrapper.dragLayer, mouse.x, mouse.y)
            ghost.x = p.x - grab.x
            ghost.y = p.y - grab.y
        }
        onReleased: (mouse) => {
            if (!ghost.Drag.active) return
            // The keys held as the tag is let go decide the drop's mode.
            ghost.ctrl = wrapper.ctrlOf(mouse.modifiers)
            ghost.Drag.drop()
            ghost.Drag.active = false
        }
        onCanceled: ghost.Drag.active = false
        onClicked: (mouse) => {
            if (ghost.Drag.active) return
            if (mouse.button === Qt.RightButton) wrapper.secondaryClicked(mapToGlobal(mouse.x, mouse.y))
            else wrapper.tapped()
        }
    }
    Item {
        id: holder
        width: parent.width
        height: parent.height
        opacity: wrapper.dragging ? 0.4 : 1
    }
    // The lifted chip, drawn over the view while the drag runs. Its chip is
    // made at the lift: a view of many rows pays for none until then.
    Item {
        id: ghost
        objectName: "tagDragGhost"
        parent: wrapper.dragLayer
        visible: Drag.active
        z: 1000
        width: lifted.item ? lifted.item.width * 1.05 : 0
        height: lifted.item ? lifted.item.height * 1.05 : 0
        Drag.keys: ["tessik/tag"]
        Drag.dragType: Drag.Internal
        Drag.mimeData: { "tessik/tag": wrapper.tagId }
        property string tagId: wrapper.tagId
        // Control or Command with the source's last pointer event.
        property bool ctrl: false
        Rectangle {
            visible: lifted.active
            anchors.fill: parent
            anchors.margins: -4
            radius: 8
            color: "transparent"
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
        Loader {
            id: lifted
            active: ghost.Drag.active
            sourceComponent: QVTagChip {
                scale: 1.05
                transformOrigin: Item.TopLeft
                opacity: 0.9
                label: wrapper.tagName
                tagStyle: wrapper.tagStyle
                dark: wrapper.dark
                dense: true
            }
        }
    }
    DropArea {
        anchors.fill: parent
        keys: ["tessik/tag"]
        onEntered: (drag) => {
            const dragged = drag.source ? drag.source.tagId : ""
            if (!wrapper.accepts(dragged, wrapper.tagId, wrapper.isCtrlHeld)) {
                drag.accepted = false
                return
            }
            wrapper.isDragOver = true
        }
        onPositionChanged: (drag) => {
            const ctrl = drag.source ? drag.source.ctrl === true : wrapper.ctrlHeldNow()
            if (ctrl !== wrapper.isCtrlHeld) wrapper.isCtrlHeld = ctrl
        }
        onExited: wrapper.isDragOver = false
        onDropped: (drop) => {
            wrapper.isDragOver = false
            const dragged = drop.source ? drop.source.tagId : ""
            if (dragged === "" || dragged === wrapper.tagId) return
            drop.accept()
            wrapper.dropped(dragged, drop.source.ctrl === true)
        }
    }
}
