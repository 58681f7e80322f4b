import QtQuick
import QtQuick.Controls
import Tessik

// The layers popover's body inside a frosted menu: a header with
// multi-select and Add layer, then the layers top first, each with its drag
// handle, visibility, lock, name (renamed in place), row menu and opacity;
// in multi-select a list of tick rows with bulk show, hide and delete. Every
// change reaches the drawing through the panel at once.
Item {
    id: popover
    property color ink: "black"
    property color paper: "white"
    objectName: "inkLayersPopover"
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 20

    function inkAt(a) { return Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, a) }

    InkLayersPanel { id: panel }

    // A press between the controls stays in the popover.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    component IconButton: Rectangle {
        id: button
        property string icon: ""
        property string tip: ""
        property real alpha: 0.85
        property bool on: true
        signal tapped()
        width: 28; height: 28; radius: 14
        color: on && hover.hovered ? popover.inkAt(0.08) : "transparent"
        TintedIcon {
            anchors.centerIn: parent
            width: 16; height: 16
            name: button.icon
            color: popover.inkAt(button.on ? button.alpha : 0.3)
        }
        HoverHandler { id: hover }
        LazyToolTip { hovered: hover.hovered && button.tip !== ""; text: button.tip }
        TapHandler { enabled: button.on; onTapped: button.tapped() }
    }

    Column {
        id: column
        x: 12; y: 10
        width: parent.width - 24
        spacing: 6

        // Normal header.
        Row {
            visible: !panel.multiSelect
            width: parent.width
            height: 30
            spacing: 4
            Text {
                width: parent.width - (multiButton.visible ? multiButton.width + 4 : 0) - addButton.width - 4
                anchors.verticalCenter: parent.verticalCenter
                text: panel.texts.title
                color: popover.inkAt(0.65)
                font.pixelSize: 11
                font.weight: 700
                font.letterSpacing: 0.8
            }
            IconButton {
                id: multiButton
                objectName: "inkLayersMulti"
                visible: panel.rows.length > 1
                anchors.verticalCenter: parent.verticalCenter
                icon: "checklist"
                tip: panel.texts.multi
                onTapped: panel.enterMultiSelect()
            }
            Rectangle {
                id: addButton
                objectName: "inkLayersAdd"
                anchors.verticalCenter: parent.verticalCenter
                width: addRow.implicitWidth + 16; height: 28; radius: 14
                color: panel.canAdd && addHover.hovered ? popover.inkAt(0.08) : "transparent"
                border.width: 1
                border.color: popover.inkAt(0.2)
                Row {
                    id: addRow
                    anchors.centerIn: parent
                    spacing: 4
                    TintedIcon {
                        width: 14; height: 14
                        anchors.verticalCenter: parent.verticalCenter
                        name: "add"
                        color: popover.inkAt(panel.canAdd ? 1 : 0.55)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.texts.add + "  " + panel.addCounter
                        color: popover.inkAt(panel.canAdd ? 1 : 0.55)
                        font.pixelSize: 12
                    }
                }
                HoverHandler { id: addHover }
                LazyToolTip { hovered: addHover.hovered; text: panel.addTip }
                TapHandler { enabled: panel.canAdd; onTapped: panel.addLayer() }
            }
        }

        // Multi-select header.
        Row {
            visible: panel.multiSelect
            width: parent.width
            height: 30
            spacing: 4
            Rectangle {
                objectName: "inkLayersDone"
                anchors.verticalCenter: parent.verticalCenter
                width: doneRow.implicitWidth + 12; height: 28; radius: 14
                color: doneHover.hovered ? popover.inkAt(0.08) : "transparent"
                Row {
                    id: doneRow
                    anchors.centerIn: parent
                    spacing: 4
                    TintedIcon { width: 14; height: 14; name: "check"; color: popover.ink; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: panel.texts.done; color: popover.ink; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                }
                HoverHandler { id: doneHover }
                TapHandler { onTapped: panel.exitMultiSelect() }
            }
            Text {
                width: parent.width - 120 - 96
                anchors.verticalCenter: parent.verticalCenter
                text: panel.selectedText
                color: popover.inkAt(0.65)
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "inkLayersShowSelected"
                anchors.verticalCenter: parent.verticalCenter
                icon: "visibility"
                tip: panel.texts.showSelected
                on: panel.canBulkShow
                onTapped: panel.bulkSetVisible(true)
            }
            IconButton {
                objectName: "inkLayersHideSelected"
                anchors.verticalCenter: parent.verticalCenter
                icon: "visibility_off"
                tip: panel.texts.hideSelected
                on: panel.canBulkShow
                onTapped: panel.bulkSetVisible(false)
            }
            IconButton {
                objectName: "inkLayersDeleteSelected"
                anchors.verticalCenter: parent.verticalCenter
                icon: "delete_outline"
                tip: panel.texts.deleteSelected
                on: panel.canBulkDelete
                onTapped: panel.bulkDelete()
            }
        }

        Flickable {
            width: parent.width
            height: Math.min(280, list.implicitHeight)
            contentHeight: list.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            Column {
                id: list
                width: parent.width
                spacing: 2

                Repeater {
                    model: panel.rows
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "inkLayerRow_" + modelData.id
                        property bool menuOpen: false
                        width: list.width
                        height: panel.multiSelect ? 34 : (modelData.renaming ? 40 : 58)
                        radius: 8
                        color: panel.multiSelect ? (modelData.ticked ? popover.inkAt(0.1) : "transparent")
                                                 : (modelData.active ? popover.inkAt(0.08) : "transparent")
                        z: handle.dragging ? 10 : 0

                        TapHandler {
                            onTapped: {
                                if (panel.multiSelect) panel.toggleTicked(row.modelData.id)
                                else panel.activate(row.modelData.index)
                            }
                        }

                        // Multi-select row.
                        Row {
                            visible: panel.multiSelect
                            x: 6
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Rectangle {
                                width: 16; height: 16; radius: 3
                                anchors.verticalCenter: parent.verticalCenter
                                color: row.modelData.ticked ? popover.ink : "transparent"
                                border.width: 1.5
                                border.color: row.modelData.ticked ? popover.ink : popover.inkAt(0.55)
                                TintedIcon {
                                    visible: row.modelData.ticked
                                    anchors.centerIn: parent
                                    width: 12; height: 12
                                    name: "check"
                                    color: popover.paper
                                }
                            }
                            TintedIcon {
                                width: 14; height: 14
                                anchors.verticalCenter: parent.verticalCenter
                                name: row.modelData.visible ? "visibility" : "visibility_off"
                                color: popover.inkAt(row.modelData.visible ? 0.55 : 0.3)
                            }
                            Item { width: 2; height: 1 }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.name
                                color: popover.ink
                                font.pixelSize: 13
                                font.bold: row.modelData.ticked
                            }
                        }

                        // Normal row.
                        Item {
                            visible: !panel.multiSelect
                            anchors.fill: parent
                            anchors.leftMargin: 4
                            anchors.rightMargin: 4
                            Row {
                                id: line
                                y: 4
                                width: parent.width
                                height: 30
                                spacing: 2
                                TintedIcon {
                                    id: handleIcon
                                    width: 16; height: 16
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "drag_indicator"
                                    color: popover.inkAt(0.5)
                                    MouseArea {
                                        id: handle
                                        objectName: "inkLayerHandle_" + row.modelData.id
                                        property bool dragging: false
                                        property real startY: 0
                                        anchors.fill: parent
                                        anchors.margins: -6
                                        cursorShape: Qt.SizeVerCursor
                                        preventStealing: true
                                        onPressed: (mouse) => { startY = mapToItem(list, mouse.x, mouse.y).y; dragging = true }
                                        onReleased: (mouse) => {
                                            dragging = false
                                            const dy = mapToItem(list, mouse.x, mouse.y).y - startY
                                            const steps = Math.round(dy / (row.height + list.spacing))
                                            const to = Math.max(0, Math.min(panel.rows.length - 1, row.index + steps))
                                            // The list's drop index: past the row when moving down.
                                            if (to !== row.index) Qt.callLater(panel.reorder, row.index, to > row.index ? to + 1 : to)
                                        }
                                        onCanceled: dragging = false
                                    }
                                }
                                IconButton {
                                    objectName: "inkLayerVisible_" + row.modelData.id
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: row.modelData.visible ? "visibility" : "visibility_off"
                                    alpha: row.modelData.visible ? 0.85 : 0.4
                                    tip: row.modelData.visible ? panel.texts.hide : panel.texts.show
                                    onTapped: panel.toggleVisible(row.modelData.index)
                                }
                                IconButton {
                                    objectName: "inkLayerLock_" + row.modelData.id
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: row.modelData.locked ? "lock" : "lock_open"
                                    alpha: row.modelData.locked ? 1 : 0.55
                                    tip: row.modelData.locked ? panel.texts.unlock : panel.texts.lock
                                    onTapped: panel.toggleLocked(row.modelData.index)
                                }
                                Item {
                                    width: line.width - 16 - 3 * 28 - 28 - 5 * 2
                                    height: 30
                                    Text {
                                        visible: !row.modelData.renaming
                                        anchors.fill: parent
                                        anchors.leftMargin: 4
                                        verticalAlignment: Text.AlignVCenter
                                        text: row.modelData.name
                                        elide: Text.ElideRight
                                        color: popover.ink
                                        font.pixelSize: 13
                                        font.bold: row.modelData.active
                                    }
                                    TextField {
                                        id: nameField
                                        objectName: "inkLayerNameField"
                                        property bool submitted: false
                                        visible: row.modelData.renaming
                                        anchors.fill: parent
                                        font.pixelSize: 13
                                        padding: 6
                                        color: popover.ink
                                        background: Rectangle {
                                            radius: 4
                                            color: "transparent"
                                            border.width: nameField.activeFocus ? 1.2 : 1
                                            border.color: nameField.activeFocus ? popover.ink : popover.inkAt(0.35)
                                        }
                                        onVisibleChanged: if (visible) {
                                            text = row.modelData.name
                                            selectAll()
                                            submitted = false
                                            Qt.callLater(forceActiveFocus)
                                        }
                                        Keys.onEscapePressed: (event) => {
                                            if (!submitted) { submitted = true; panel.cancelRename() }
                                            event.accepted = true
                                        }
                                        onAccepted: if (!submitted) { submitted = true; panel.commitRename(text) }
                                        onActiveFocusChanged: if (!activeFocus && visible && !submitted) {
                                            submitted = true
                                            panel.commitRename(text)
                                        }
                                    }
                                }
                                IconButton {
                                    objectName: "inkLayerRename_" + row.modelData.id
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: row.modelData.renaming ? "check" : "edit_outlined"
                                    tip: panel.texts.rename
                                    onTapped: if (!row.modelData.renaming) panel.startRename(row.modelData.index)
                                }
                                IconButton {
                                    id: menuButton
                                    objectName: "inkLayerMenu_" + row.modelData.id
                                    anchors.verticalCenter: parent.verticalCenter
                                    opacity: row.modelData.canMerge || row.modelData.canDelete ? 1 : 0
                                    icon: "more_vert"
                                    tip: panel.texts.more
                                    on: !row.modelData.renaming && (row.modelData.canMerge || row.modelData.canDelete)
                                    onTapped: row.menuOpen = !row.menuOpen
                                }
                            }
                            // The row's menu, in place of its opacity line.
                            Row {
                                visible: row.menuOpen && !row.modelData.renaming
                                anchors.top: line.bottom
                                x: 20
                                height: 24
                                spacing: 6
                                Repeater {
                                    model: [
                                        { key: "MergeDown", label: panel.texts.mergeDown, icon: "merge", on: row.modelData.canMerge },
                                        { key: "Delete", label: panel.texts.delete, icon: "delete_outline", on: row.modelData.canDelete }
                                    ]
                                    delegate: Rectangle {
                                        id: action
                                        required property var modelData
                                        objectName: "inkLayer" + modelData.key
                                        visible: modelData.on
                                        width: actionRow.implicitWidth + 14; height: 24; radius: 12
                                        color: actionHover.hovered ? popover.inkAt(0.08) : "transparent"
                                        border.width: 1
                                        border.color: popover.inkAt(0.2)
                                        Row {
                                            id: actionRow
                                            anchors.centerIn: parent
                                            spacing: 4
                                            TintedIcon {
                                                width: 14; height: 14
                                                anchors.verticalCenter: parent.verticalCenter
                                                name: action.modelData.icon
                                                color: popover.inkAt(0.8)
                                            }
                                            Text {
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: action.modelData.label
                                                color: popover.ink
                                                font.pixelSize: 12
                                            }
                                        }
                                        HoverHandler { id: actionHover; cursorShape: Qt.PointingHandCursor }
                                        TapHandler {
                                            onTapped: {
                                                row.menuOpen = false
                                                if (action.modelData.key === "MergeDown") panel.mergeDown(row.modelData.index)
                                                else panel.deleteLayer(row.modelData.index)
                                            }
                                        }
                                    }
                                }
                            }
                            // Opacity.
                            Row {
                                visible: !row.modelData.renaming && !row.menuOpen
                                anchors.top: line.bottom
                                x: 20
                                width: parent.width - 20
                                height: 20
                                spacing: 6
                                TintedIcon {
                                    width: 12; height: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "opacity"
                                    color: popover.inkAt(0.55)
                                }
                                Slider {
                                    objectName: "inkLayerOpacity_" + row.modelData.id
                                    width: parent.width - 12 - 32 - 12
                                    height: 20
                                    from: 0; to: 1
                                    value: row.modelData.opacity
                                    onMoved: panel.setOpacity(row.modelData.index, value)
                                }
                                Text {
                                    width: 32
                                    anchors.verticalCenter: parent.verticalCenter
                                    horizontalAlignment: Text.AlignRight
                                    text: row.modelData.opacityText
                                    color: popover.inkAt(0.75)
                                    font.pixelSize: 11
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
