import QtQuick
import Tessik

// The narrow layout's bar while a whiteboard is edited: the compact canvas
// mode bar bound to the board, or an empty strip in the paper colour once
// the board is gone. "More" opens the sheet of further commands, and from
// it the sheet of the default line style.
Item {
    id: strip
    objectName: "mobileCanvasBar"
    property NotesApp app
    property HomeLayout layout
    readonly property MobileCanvasBar mode: layout ? layout.canvasBar : null
    readonly property color paper: mode ? mode.paper : "white"
    readonly property color ink: mode ? mode.ink : "black"
    function at(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    height: 44

    Rectangle {
        objectName: "mobileCanvasBarPlaceholder"
        anchors.fill: parent
        visible: !strip.mode || !strip.mode.present
        color: strip.paper
    }
    CanvasModeBar {
        anchors.fill: parent
        visible: strip.mode !== null && strip.mode.present
        controller: strip.mode ? strip.mode.bar : null
        paper: strip.paper
        ink: strip.ink
    }
    Connections {
        target: strip.mode
        function onMoreSheetRequested() { strip.openSheet("more") }
    }

    property string pendingKind: ""
    property var pendingRows: []
    // Each sheet reads the board as it is when it opens; a tile's action
    // runs once its sheet has closed.
    function openSheet(kind) {
        if (!strip.mode) return
        strip.pendingKind = kind
        strip.pendingRows = kind === "more" ? strip.mode.moreTiles() : strip.mode.lineStyleRows()
        strip.mode.sheetShown(true)
        const s = FrostedSheets.showFrostedBottomSheet(sheetComponent, strip, strip.ink, strip.paper, { showHandle: false })
        if (!s) {
            strip.mode.sheetShown(false)
            return
        }
        s.finished.connect(function(value) {
            strip.mode.sheetShown(false)
            if (value === undefined || value === null || value === "") return
            if (kind === "more" && value === "lineStyle") strip.openSheet("lineStyle")
            else if (kind === "more") strip.mode.moreChosen(value)
            else strip.mode.lineStyleChosen(value)
        })
    }
    Component {
        id: sheetComponent
        Column {
            id: content
            property var sheet
            // Taken once: the next sheet opens while this one is still closing.
            property string kind: ""
            property var rows: []
            Component.onCompleted: {
                kind = strip.pendingKind
                rows = strip.pendingRows
            }
            objectName: "canvasSheet_" + kind
            width: parent ? parent.width : 360
            Item { width: 1; height: 8 }
            Flickable {
                width: content.width
                height: Math.min(list.height, (strip.Window.window ? strip.Window.window.height : 800) * 0.7)
                contentHeight: list.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: list
                    width: content.width
                    Repeater {
                        model: content.rows
                        delegate: Item {
                            id: tile
                            required property var modelData
                            readonly property bool divider: modelData.id === ""
                            readonly property bool enabled: modelData.enabled !== false
                            objectName: divider ? "" : "canvasSheetTile_" + modelData.id
                            property string text: modelData.label || ""
                            width: list.width
                            height: divider ? 1 : 48
                            Rectangle {
                                visible: tile.divider
                                anchors.fill: parent
                                color: strip.at(strip.ink, 0.12)
                            }
                            MaterialIcon {
                                visible: !tile.divider
                                x: 20
                                anchors.verticalCenter: parent.verticalCenter
                                name: tile.modelData.icon || ""
                                size: 22
                                color: strip.at(strip.ink, tile.enabled ? 0.75 : 0.28)
                            }
                            Text {
                                visible: !tile.divider
                                x: 62
                                width: parent.width - 62 - 48
                                anchors.verticalCenter: parent.verticalCenter
                                text: tile.text
                                elide: Text.ElideRight
                                font.pixelSize: 15
                                color: tile.enabled ? strip.ink : strip.at(strip.ink, 0.4)
                            }
                            MaterialIcon {
                                visible: tile.modelData.checked === true
                                anchors.right: parent.right
                                anchors.rightMargin: 20
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check"
                                size: 18
                                color: strip.at(strip.ink, 0.75)
                            }
                            TapHandler {
                                enabled: !tile.divider && tile.enabled
                                gesturePolicy: TapHandler.WithinBounds
                                onTapped: if (content.sheet) content.sheet.close(tile.modelData.id)
                            }
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
        }
    }
}
