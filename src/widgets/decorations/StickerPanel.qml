import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The sticker picker over the page. StickerPanelState orders the tabs and
// answers the pick; this draws them in the page's paper and ink.
DialogFrame {
    id: view
    required property StickerPanelState dialog
    readonly property var t: dialog.texts
    readonly property color ink: dialog.inkColor
    readonly property color muted: dialog.mutedColor
    objectName: "stickerPanel"
    controller: dialog
    narrowForm: "fullscreen"
    maxContentWidth: 640 - 2 * contentPadding
    maxPanelHeight: dialog.panelMaxHeight
    contentPadding: 16
    wideInsetH: 24
    radius: 12
    titleGap: 10
    actionsGap: 0
    surfaceColor: dialog.paperColor
    shadowInk: ink
    panelOffsetX: dialog.offsetX
    panelOffsetY: dialog.offsetY

    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    title: Column {
        width: view.contentWidth
        spacing: 8
        // The grabber of the full-screen form.
        Rectangle {
            visible: view.fullScreen
            anchors.horizontalCenter: parent.horizontalCenter
            width: 36
            height: 4
            radius: 2
            color: view.tint(view.ink, 0.3)
        }
        Item {
            width: parent.width
            height: 32
            Row {
                id: heading
                objectName: "stickerPanelHeader"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DialogIcons.glyph("note_alt_outlined")
                    font.family: DialogIcons.fontFamily
                    font.pixelSize: 20
                    color: view.ink
                }
                Text {
                    objectName: "stickerPanelTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, view.contentWidth - 80)
                    text: view.t.title
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: view.ink
                }
                HoverHandler { cursorShape: view.dialog.wide ? Qt.SizeAllCursor : Qt.ArrowCursor }
                DragHandler {
                    enabled: view.dialog.wide
                    target: null
                    property point last: Qt.point(0, 0)
                    onActiveChanged: last = centroid.scenePosition
                    onCentroidChanged: {
                        if (!active) return
                        const p = centroid.scenePosition
                        view.dialog.dragBy(p.x - last.x, p.y - last.y)
                        last = p
                    }
                }
            }
            Rectangle {
                id: closeButton
                objectName: "stickerPanelClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: closeHover.hovered ? view.tint(view.ink, 0.08) : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: DialogIcons.glyph("close")
                    font.family: DialogIcons.fontFamily
                    font.pixelSize: 20
                    color: view.muted
                }
                HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.close() }
                ToolTip.visible: closeHover.hovered
                ToolTip.delay: 500
                ToolTip.text: view.t.close
            }
        }
        // One chip per tab, wrapped into rows.
        Flow {
            objectName: "stickerPanelChips"
            width: parent.width
            spacing: 6
            Repeater {
                model: view.dialog.tabs
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    readonly property bool chosen: modelData.id === view.dialog.selectedTab
                    readonly property bool checked: chosen
                    objectName: "stickerTab_" + modelData.id
                    width: chipRow.implicitWidth + 20
                    height: 30
                    radius: 15
                    color: chosen ? view.tint(view.ink, 0.10) : chipHover.hovered ? view.tint(view.ink, 0.06) : "transparent"
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 5
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: DialogIcons.glyph(chip.modelData.icon)
                            font.family: DialogIcons.fontFamily
                            font.pixelSize: 16
                            color: chip.chosen ? view.ink : view.muted
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.label
                            font.pixelSize: 13
                            font.weight: chip.chosen ? Font.DemiBold : Font.Normal
                            color: chip.chosen ? view.ink : view.muted
                        }
                    }
                    HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: view.dialog.selectTab(chip.modelData.id) }
                }
            }
        }
    }

    // The chosen tab's tiles, wrapped into rows.
    Item {
        width: view.contentWidth
        implicitHeight: view.fullScreen ? Math.max(grid.height, 200) : Math.max(grid.height + 8, 240)
        Flow {
            id: grid
            objectName: "stickerGrid"
            width: parent.width
            spacing: 8
            Repeater {
                model: view.dialog.tiles
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "stickerTile_" + modelData.resourceId
                    width: 56
                    height: 56
                    radius: 10
                    color: tileHover.hovered ? view.tint(view.ink, 0.06) : "transparent"
                    border.width: 1
                    border.color: view.tint(view.ink, 0.12)
                    Rectangle {
                        visible: tile.modelData.sticky
                        anchors.centerIn: parent
                        width: 36
                        height: 36
                        radius: 3
                        color: tile.modelData.color
                        border.width: 1
                        border.color: Qt.rgba(0, 0, 0, 0.12)
                    }
                    DecorationPreviewItem {
                        visible: !tile.modelData.sticky
                        anchors.fill: parent
                        anchors.margins: 6
                        resourceId: tile.modelData.sticky ? "" : tile.modelData.resourceId
                        paperColorHex: view.dialog.paperColorHex
                    }
                    HoverHandler { id: tileHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: view.dialog.pick(tile.modelData.resourceId) }
                }
            }
        }
    }
    // The bottom of the full-screen form fades into the paper.
    Rectangle {
        parent: view.bodyFlick
        visible: view.fullScreen
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 20
        gradient: Gradient {
            GradientStop { position: 0; color: view.tint(view.dialog.paperColor, 0) }
            GradientStop { position: 1; color: view.dialog.paperColor }
        }
    }
}
