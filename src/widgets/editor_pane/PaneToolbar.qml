import QtQuick
import Tessik

// The formatting strip above the note, for either editing mode. What it
// shows comes from the pane's toolbar state, one entry per control; it
// scrolls sideways when the window is too narrow for it.
Item {
    id: bar
    objectName: "paneToolbar"
    property PaneToolbarState toolbar: null

    // Ctrl+/: the AI menu centred in the window (30 % to 70 % across, from 20 % down).
    function aiEntries() {
        return bar.toolbar.menuEntries("ai").map(function(e) {
            if (e.divider) return FrostedMenus.divider()
            return FrostedMenus.entry({ value: e.value, label: e.label, icon: e.icon || "",
                                        enabled: e.enabled !== false, checked: e.checked === true })
        })
    }
    Connections {
        target: bar.toolbar
        function onAiPopoverRequested() {
            const w = bar.Window.window
            if (!w) return
            const menuWidth = 280
            const origin = w.contentItem.mapToGlobal(0, 0)
            const m = FrostedMenus.showFrostedMenu(bar, bar.aiEntries(), Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.85), bar.paper,
                                                   { width: menuWidth, menuMaxHeight: w.height * 0.6,
                                                     globalPosition: Qt.point(origin.x + (w.width - menuWidth) / 2, origin.y + w.height * 0.2) })
            if (!m) return
            m.finished.connect(function(value) {
                if (value !== undefined && value !== null) bar.toolbar.choose("ai", value)
            })
        }
    }
    property color ink: "#1B1C18"
    property color paper: "white"
    // The AI button's tint while one of its switches is on.
    property color accent: "#3F6837"
    // Narrow below 600: larger touch targets, a flat strip across the pane.
    readonly property bool narrow: Window.width > 0 && Window.width < 600
    readonly property color base: Qt.rgba(ink.r, ink.g, ink.b, 0.55)
    readonly property real buttonSize: narrow ? 44 : 36

    implicitHeight: narrow ? 48 : 44 + 4

    Rectangle {
        objectName: "paneToolbarBackground"
        anchors.fill: parent
        anchors.leftMargin: bar.narrow ? 0 : 4
        anchors.rightMargin: bar.narrow ? 0 : 4
        anchors.bottomMargin: bar.narrow ? 0 : 4
        radius: bar.narrow ? 0 : 12
        color: bar.narrow ? Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.01) : "transparent"
        Rectangle {
            visible: bar.narrow
            width: parent.width; height: 1
            color: Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.06)
        }

        Flickable {
            id: strip
            objectName: "paneToolbarStrip"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            contentWidth: row.width + 32
            contentHeight: height
            interactive: contentWidth > width

            Row {
                id: row
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: bar.toolbar ? bar.toolbar.buttons : []
                    delegate: Item {
                        id: cell
                        required property var modelData
                        readonly property bool dimmed: modelData.dimmed
                        objectName: "toolbar_" + modelData.id
                        // What the item map reads of a button: on or off, and its tooltip.
                        readonly property bool checked: modelData.active
                        readonly property string text: modelData.tooltip
                        width: (modelData.gapBefore ? 6 : 0) + control.width
                        height: bar.buttonSize
                        opacity: dimmed ? 0.45 : 1
                        Behavior on opacity { NumberAnimation { duration: 150 } }

                        Item {
                            id: control
                            x: cell.modelData.gapBefore ? 6 : 0
                            width: cell.modelData.kind === "menu" ? 36 : bar.buttonSize
                            height: bar.buttonSize
                            anchors.verticalCenter: parent.verticalCenter

                            // A plain or active button.
                            Rectangle {
                                visible: cell.modelData.kind === "button"
                                anchors.fill: parent
                                anchors.leftMargin: cell.modelData.active ? 1 : 0
                                anchors.rightMargin: cell.modelData.active ? 1 : 0
                                radius: 6
                                color: cell.modelData.active ? Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.14)
                                     : hover.hovered && cell.modelData.enabled ? Qt.rgba(bar.base.r, bar.base.g, bar.base.b, 0.06 * bar.base.a)
                                     : "transparent"
                            }
                            MaterialIcon {
                                visible: cell.modelData.kind === "button"
                                anchors.centerIn: parent
                                name: cell.modelData.icon
                                size: 20
                                color: !cell.modelData.enabled ? Qt.rgba(bar.base.r, bar.base.g, bar.base.b, 0.3 * bar.base.a)
                                     : cell.modelData.active ? bar.ink : bar.base
                            }
                            HoverHandler { id: hover }
                            // An item, not a handler: a tap on a panel lying over
                            // the strip (the toolbox's tab bar) stays with it.
                            MouseArea {
                                id: hit
                                objectName: "toolbarHit_" + cell.modelData.id
                                anchors.fill: parent
                                z: 1
                                enabled: cell.modelData.enabled && !cell.dimmed
                                onClicked: {
                                    if (cell.modelData.kind === "menu") menuButton.openMenu()
                                    else bar.toolbar.press(cell.modelData.id, hitPress.at)
                                }
                            }
                            PressTime { id: hitPress; target: hit }
                            ToolTipText {
                                y: control.height + 4
                                waitMs: 800
                                shown: hover.hovered && !(cell.modelData.kind === "menu" && menuButton.menuOpen)
                                text: cell.modelData.tooltip
                            }

                            FrostedMenuButton {
                                id: menuButton
                                objectName: "toolbarMenu_" + cell.modelData.id
                                visible: cell.modelData.kind === "menu"
                                // Opened by the strip's own press area above.
                                enabled: false
                                anchors.fill: parent
                                icon: cell.modelData.icon
                                surface: bar.paper
                                onSurface: cell.modelData.id === "heading" ? bar.ink
                                         : cell.modelData.id === "ai" && cell.modelData.active ? bar.accent
                                         : Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.7)
                                menuWidth: cell.modelData.menuWidth > 0 ? cell.modelData.menuWidth : 220
                                itemBuilder: function() {
                                    const id = cell.modelData.id
                                    return bar.toolbar.menuEntries(id).map(function(e) {
                                        if (e.divider) return FrostedMenus.divider()
                                        const fields = { value: e.value, label: e.label, icon: e.icon || "",
                                                         enabled: e.enabled !== false, checked: e.checked === true }
                                        if (e.fontSize) {
                                            fields.textStyle = Qt.font({ pixelSize: e.fontSize, weight: e.fontWeight })
                                            fields.hasTextStyle = true
                                        }
                                        return FrostedMenus.entry(fields)
                                    })
                                }
                                onSelected: function(value) { bar.toolbar.choose(cell.modelData.id, value) }
                            }
                        }
                    }
                }
            }
        }
    }
}
