import QtQuick
import Tessik
// One row of a tag view as a drag source and a drop target. A press held
// 150 ms lifts the tag's chip; a row accepts a dragged tag by the test of
// `acceptor.accepts` with the Control/Command state of the last move over it, and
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
    // Its accepts(draggedId, rowTagId, ctrlHeld) -> bool decides; without one
    // any other tag is accepted.
    property QtObject acceptor: null
    function accepts(dragged, row, ctrl) { return acceptor ? acceptor.accepts(dragged, row, ctrl) : dragged !== row }
    default property alias content: holder.data
    signal dropped(string draggedId, bool appendMode)
    // The event's own keys, not the keyboard's state now: a busy application
    // handles a quick move or release after the keys have changed.
    function ctrlOf(modifiers) {
        return (modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
    }
    signal tapped()
    signal secondaryClicked(point globalPosition)

    property bool isDragOver: false
    property bool isCtrlHeld: false
    // The lifted chip while this row's tag is dragged, else null.
    property Item ghost: null
    // Whether the drop highlight still shows, fading out or not.
    property bool highlightShown: false
    readonly property bool dragging: ghost !== null

    // The drop target and its highlight exist while any tag is lifted, and
    // until the highlight has faded out after it.
    Loader {
        id: dropLayer
        anchors.fill: parent
        active: TagDragSession.active || wrapper.highlightShown
        sourceComponent: Item {
            Rectangle {
                id: highlight
                objectName: "tagDropHighlight_" + wrapper.tagId
                anchors.fill: parent
                radius: 8
                visible: opacity > 0
                opacity: wrapper.isDragOver ? 1 : 0
                color: Qt.rgba(wrapper.tint.r, wrapper.tint.g, wrapper.tint.b, 0.15)
                border.width: 2
                border.color: wrapper.tint
                Behavior on opacity { NumberAnimation { duration: 150 } }
                onOpacityChanged: wrapper.highlightShown = opacity > 0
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
                    const ctrl = !!drag.source && drag.source.ctrl === true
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
        // A drag that ends elsewhere leaves no row lit.
        onActiveChanged: if (!active) wrapper.isDragOver = false
    }
    function lift(mouse) {
        TagDragSession.begin()
        ghost = ghostComponent.createObject(wrapper.dragLayer)
        const p = press.mapToItem(wrapper.dragLayer, mouse.x, mouse.y)
        // The chip keeps where the row sat under the pointer.
        press.grab = Qt.point(mouse.x, mouse.y)
        ghost.x = p.x - press.grab.x
        ghost.y = p.y - press.grab.y
        ghost.Drag.hotSpot = press.grab
        ghost.ctrl = wrapper.ctrlOf(mouse.modifiers)
        ghost.Drag.active = true
    }
    function settle() {
        if (ghost === null) return
        const g = ghost
        ghost = null
        g.Drag.active = false
        g.destroy()
        TagDragSession.end()
    }
    Component.onDestruction: settle()
    // Below the row's content, so its buttons take their own presses.
    MouseArea {
        id: press
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 150
        propagateComposedEvents: true
        property point grab
        onPressAndHold: (mouse) => {
            // A right button held (or a busy window's late release) is still
            // a right click: its menu follows on release.
            if (mouse.button !== Qt.LeftButton) {
                mouse.accepted = false
                return
            }
            if (wrapper.ghost !== null) return
            wrapper.lift(mouse)
        }
        onPositionChanged: (mouse) => {
            const ghost = wrapper.ghost
            if (ghost === null) return
            ghost.ctrl = wrapper.ctrlOf(mouse.modifiers)
            const p = mapToItem(wrapper.dragLayer, mouse.x, mouse.y)
            ghost.x = p.x - grab.x
            ghost.y = p.y - grab.y
        }
        onReleased: (mouse) => {
            const ghost = wrapper.ghost
            if (ghost === null) return
            // The keys held as the tag is let go decide the drop's mode.
            ghost.ctrl = wrapper.ctrlOf(mouse.modifiers)
            ghost.Drag.drop()
            wrapper.settle()
        }
        onCanceled: wrapper.settle()
        onClicked: (mouse) => {
            if (wrapper.ghost !== null) return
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
    // The lifted chip, drawn over the view while the drag runs: made at the
    // lift, so a view of many rows pays for none until then.
    Component {
        id: ghostComponent
        Item {
            id: ghost
            objectName: "tagDragGhost"
            z: 1000
            width: lifted.width * 1.05
            height: lifted.height * 1.05
            Drag.keys: ["tessik/tag"]
            Drag.dragType: Drag.Internal
            Drag.mimeData: { "tessik/tag": wrapper.tagId }
            property string tagId: wrapper.tagId
            // Control or Command with the source's last pointer event.
            property bool ctrl: false
            Rectangle {
                anchors.fill: parent
                anchors.margins: -4
                radius: 8
                color: "transparent"
                border.color: Qt.rgba(0, 0, 0, 0.12)
            }
            QVTagChip {
                id: lifted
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
}
