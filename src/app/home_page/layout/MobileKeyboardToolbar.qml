import QtQuick
import Tessik

// The narrow layout's one-row formatting bar over the on-screen keyboard, or
// over the bottom navigation bar while the editor has the focus without one.
Rectangle {
    id: bar
    objectName: "mobileKeyboardToolbar"
    property NotesApp app
    property HomeLayout layout
    // {shown, bottom, compact, buttons: [{id, icon, tooltip, enabled}]}.
    property var decision: ({})
    readonly property bool compact: decision.compact === true
    readonly property color ink: app ? app.colors.onSurface : "black"
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    signal hideKeyboard()

    // Heading, Insert and More open their sheet for the active pane.
    function openSheet(kind) {
        const w = bar.Window.window ? bar.Window.window.width : bar.width
        const h = bar.Window.window ? bar.Window.window.height : 800
        const spec = bar.layout.keyboard.sheet(kind, w, h)
        if (!spec || (!spec.items && !spec.rows)) return
        bar.pendingKind = kind
        bar.pendingSpec = spec
        const s = FrostedSheets.showFrostedBottomSheet(sheetComponent, bar, bar.ink, bar.app.colors.surface, { showHandle: false })
        if (!s) return
        s.finished.connect(function(value) { if (value !== undefined && value !== null && value !== "") bar.layout.keyboard.sheetChosen(kind, value) })
    }
    property string pendingKind: ""
    property var pendingSpec: ({})
    Component {
        id: sheetComponent
        MobileKeyboardSheet { app: bar.app; kind: bar.pendingKind; spec: bar.pendingSpec }
    }

    visible: decision.shown === "keyboard"
    height: 42
    color: app ? app.colors.surface : "white"
    Rectangle { width: parent.width; height: 0.5; color: bar.tint(bar.ink, 0.10) }
    // A tap on the bar stays on it: a tap handler that only watches the press
    // left it to the handlers of whatever lies under the bar as well.
    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds }

    Row {
        id: row
        anchors.fill: parent
        Repeater {
            model: bar.decision.buttons || []
            delegate: Item {
                id: cell
                required property var modelData
                readonly property bool divider: modelData.id === ""
                readonly property bool space: modelData.id === "space"
                readonly property bool hide: modelData.id === "hideKeyboard"
                objectName: divider || space ? "" : "kbButton_" + modelData.id
                readonly property real fixedWidth: divider ? (bar.compact ? 1 : 5)
                    : hide ? 22 + 2 * (bar.compact ? 8 : 14)
                    : 20 + 2 * (bar.compact ? 6 : 10)
                width: space ? Math.max(0, bar.width - row.fixedTotal) : fixedWidth
                height: parent.height
                Rectangle {
                    visible: cell.divider
                    anchors.centerIn: parent
                    width: 1; height: 20
                    color: bar.tint(bar.ink, 0.15)
                }
                MaterialIcon {
                    visible: !cell.divider && !cell.space
                    anchors.centerIn: parent
                    name: cell.modelData.icon || ""
                    size: cell.hide ? 22 : 20
                    color: cell.hide ? bar.ink : bar.tint(bar.ink, cell.modelData.enabled ? 0.78 : 0.3)
                }
                HoverHandler { id: cellHover; enabled: !cell.divider && !cell.space }
                ToolTipText { shown: cellHover.hovered; text: cell.modelData.tooltip || "" }
                TapHandler {
                    enabled: !cell.divider && !cell.space
                    gesturePolicy: TapHandler.ReleaseWithinBounds
                    onTapped: {
                        if (cell.hide) bar.hideKeyboard()
                        else if (!cell.modelData.enabled) return
                        else if (["heading", "insert", "more"].indexOf(cell.modelData.id) >= 0) bar.openSheet(cell.modelData.id)
                        else bar.layout.keyboard.toolbarTap(cell.modelData.id)
                    }
                }
            }
        }
        // Everything but the flexible gap.
        readonly property real fixedTotal: {
            let w = 0
            for (let i = 0; i < children.length; ++i) {
                const c = children[i]
                if (c.fixedWidth !== undefined && !c.space) w += c.fixedWidth
            }
            return w
        }
    }
}
