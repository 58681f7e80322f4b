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
        // The suggestions row: the suggester's picks among existing stickers.
        Item {
            id: suggestRow
            objectName: "stickerSuggestions"
            visible: view.dialog.suggestionsShown
            readonly property string status: view.dialog.suggestStatus
            width: parent.width
            height: visible ? Math.max(30, suggestFlow.implicitHeight) : 0
            Rectangle {
                id: pickButton
                objectName: "stickerSuggestPick"
                visible: suggestRow.status === "idle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(pickRow.implicitWidth + 20, parent.width)
                height: 28
                radius: 14
                color: view.tint(view.ink, pickHover.hovered ? 0.10 : 0.06)
                Row {
                    id: pickRow
                    anchors.centerIn: parent
                    spacing: 5
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: DialogIcons.glyph("lightbulb_outline")
                        font.family: DialogIcons.fontFamily
                        font.pixelSize: 16
                        color: view.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, suggestRow.width - 50)
                        text: view.t.aiPick
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: view.ink
                    }
                }
                HoverHandler { id: pickHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.runSuggest() }
                ToolTip.visible: pickHover.hovered
                ToolTip.delay: 400
                ToolTip.text: view.t.aiPickTip
            }
            Row {
                objectName: "stickerSuggestLoading"
                visible: suggestRow.status === "loading"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                BusyRing {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 18
                    running: parent.visible
                    color: view.tint(view.ink, 0.7)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.t.suggesting
                    font.pixelSize: 13
                    color: view.muted
                }
            }
            Flow {
                id: suggestFlow
                objectName: "stickerSuggestResults"
                visible: suggestRow.status === "results"
                width: parent.width - 36
                spacing: 6
                Text {
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    text: DialogIcons.glyph("lightbulb_outline")
                    font.family: DialogIcons.fontFamily
                    font.pixelSize: 16
                    color: view.tint(view.ink, 0.7)
                }
                Repeater {
                    model: view.dialog.suggestions
                    delegate: Rectangle {
                        id: suggestTile
                        required property var modelData
                        objectName: "stickerSuggestion_" + modelData.resourceId
                        width: 34
                        height: 34
                        radius: 8
                        color: view.tint(view.ink, suggestHover.hovered ? 0.10 : 0.05)
                        Rectangle {
                            visible: suggestTile.modelData.sticky
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            radius: 2
                            color: suggestTile.modelData.color
                            border.width: 1
                            border.color: Qt.rgba(0, 0, 0, 0.12)
                        }
                        DecorationPreviewItem {
                            visible: !suggestTile.modelData.sticky
                            anchors.centerIn: parent
                            width: 30
                            height: 30
                            resourceId: suggestTile.modelData.sticky ? "" : suggestTile.modelData.resourceId
                            paperColorHex: view.dialog.paperColorHex
                        }
                        HoverHandler { id: suggestHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: view.dialog.pickSuggestion(suggestTile.modelData.resourceId) }
                        ToolTip.visible: suggestHover.hovered && suggestTile.modelData.reason.length > 0
                        ToolTip.delay: 300
                        ToolTip.text: suggestTile.modelData.reason
                    }
                }
            }
            Row {
                objectName: "stickerSuggestError"
                visible: suggestRow.status === "error"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DialogIcons.glyph("error_outline")
                    font.family: DialogIcons.fontFamily
                    font.pixelSize: 16
                    color: view.muted
                }
                Text {
                    objectName: "stickerSuggestErrorText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.t.suggestFailed
                    font.pixelSize: 13
                    color: view.muted
                }
                Rectangle {
                    objectName: "stickerSuggestRetry"
                    anchors.verticalCenter: parent.verticalCenter
                    width: retryText.implicitWidth + 16
                    height: 26
                    radius: 6
                    color: retryHover.hovered ? view.tint(view.ink, 0.08) : "transparent"
                    Text {
                        id: retryText
                        anchors.centerIn: parent
                        text: view.t.retry
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: view.ink
                    }
                    HoverHandler { id: retryHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: view.dialog.runSuggest() }
                }
            }
            Rectangle {
                objectName: "stickerSuggestDismiss"
                visible: suggestRow.status === "results" || suggestRow.status === "error"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                radius: 14
                color: dismissHover.hovered ? view.tint(view.ink, 0.08) : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: DialogIcons.glyph("close")
                    font.family: DialogIcons.fontFamily
                    font.pixelSize: 18
                    color: view.muted
                }
                HoverHandler { id: dismissHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.dismissSuggestions() }
                ToolTip.visible: dismissHover.hovered
                ToolTip.delay: 400
                ToolTip.text: view.t.dismissSuggestions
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

    // The chosen tab's tiles, wrapped into rows; the library tab has its own section.
    Item {
        readonly property bool libraryShown: view.dialog.selectedTab === "__library__"
        width: view.contentWidth
        implicitHeight: Math.max(libraryShown ? librarySection.implicitHeight : grid.height + 8, view.fullScreen ? 200 : 240)
        Flow {
            id: grid
            objectName: "stickerGrid"
            visible: !parent.libraryShown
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
        Column {
            id: librarySection
            objectName: "stickerLibrary"
            visible: parent.libraryShown
            width: parent.width
            spacing: 12
            Row {
                spacing: 8
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DialogIcons.glyph("collections_bookmark_outlined")
                    font.family: DialogIcons.fontFamily
                    font.pixelSize: 18
                    color: view.ink
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.t.libraryName
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: view.ink
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipText.implicitWidth + 14
                    height: 20
                    radius: 10
                    color: view.tint(view.ink, 0.06)
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: view.t.libraryChip
                        font.pixelSize: 11
                        color: view.muted
                    }
                }
            }
            // Off: why, and nothing to press.
            Text {
                objectName: "stickerLibraryOff"
                visible: view.dialog.libraryNote.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                text: view.dialog.libraryNote
                font.pixelSize: 13
                color: view.muted
            }
            // Empty: an invitation and the two buttons.
            Column {
                objectName: "stickerLibraryEmpty"
                visible: view.dialog.libraryNote.length === 0 && view.dialog.libraryItems.length === 0
                width: parent.width
                spacing: 10
                Row {
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: DialogIcons.glyph("upload")
                        font.family: DialogIcons.fontFamily
                        font.pixelSize: 20
                        color: view.muted
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.t.libraryEmpty
                        font.pixelSize: 13
                        color: view.muted
                    }
                }
                Row {
                    spacing: 8
                    Repeater {
                        model: [{ id: "Add", label: view.dialog.adding ? view.t.uploading : view.t.add, busy: view.dialog.adding },
                                { id: "Paste", label: view.t.paste, busy: view.dialog.pasting }]
                               .concat(view.dialog.aiGenerateShown ? [{ id: "Ai", label: view.t.aiGenerate, busy: view.dialog.aiGenerating }] : [])
                        delegate: Rectangle {
                            id: button
                            required property var modelData
                            objectName: "stickerLibraryButton" + modelData.id
                            width: buttonText.implicitWidth + 24
                            height: 30
                            radius: 8
                            color: buttonHover.hovered && !modelData.busy ? view.tint(view.ink, 0.10) : view.tint(view.ink, 0.06)
                            Text {
                                id: buttonText
                                anchors.centerIn: parent
                                text: button.modelData.label
                                font.pixelSize: 13
                                color: button.modelData.busy ? view.muted : view.ink
                            }
                            HoverHandler { id: buttonHover; cursorShape: button.modelData.busy ? Qt.WaitCursor : Qt.PointingHandCursor }
                            TapHandler {
                                enabled: !button.modelData.busy
                                onTapped: button.modelData.id === "Add" ? view.dialog.addFromFile()
                                          : button.modelData.id === "Ai" ? view.dialog.openAiGenerate(view)
                                          : view.dialog.pasteFromClipboard()
                            }
                        }
                    }
                }
            }
            Flow {
                objectName: "stickerLibraryGrid"
                visible: view.dialog.libraryNote.length === 0 && view.dialog.libraryItems.length > 0
                width: parent.width
                spacing: 12
                Repeater {
                    model: view.dialog.libraryItems
                    delegate: Rectangle {
                        id: thumb
                        required property string modelData
                        objectName: "stickerLibraryItem_" + modelData
                        width: 56
                        height: 56
                        radius: 10
                        color: thumbHover.hovered ? view.tint(view.ink, 0.06) : "transparent"
                        border.width: 1
                        border.color: view.tint(view.ink, 0.12)
                        DecorationPreviewItem {
                            anchors.fill: parent
                            anchors.margins: 4
                            resourceId: thumb.modelData
                            paperColorHex: view.dialog.paperColorHex
                        }
                        HoverHandler { id: thumbHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: view.dialog.pick(thumb.modelData) }
                        // The remove badge over the top-right corner while the pointer is over the tile.
                        Rectangle {
                            objectName: "stickerLibraryRemove_" + thumb.modelData
                            visible: thumbHover.hovered || badgeHover.hovered
                            x: parent.width - width / 2 - 4
                            y: -width / 2 + 4
                            width: 20
                            height: 20
                            radius: 10
                            color: badgeHover.hovered ? "#D32F2F" : view.tint(view.ink, 0.75)
                            Text {
                                anchors.centerIn: parent
                                text: DialogIcons.glyph("close")
                                font.family: DialogIcons.fontFamily
                                font.pixelSize: 14
                                color: "white"
                            }
                            HoverHandler { id: badgeHover; cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: view.dialog.removeLibraryItem(thumb.modelData, view) }
                        }
                    }
                }
                Repeater {
                    model: [{ id: "Add", icon: "add", tip: view.t.add, busy: view.dialog.adding },
                            { id: "Paste", icon: "content_paste", tip: view.t.paste, busy: view.dialog.pasting }]
                           .concat(view.dialog.aiGenerateShown ? [{ id: "Ai", icon: "brush", tip: view.t.aiGenerate, busy: view.dialog.aiGenerating }] : [])
                    delegate: Rectangle {
                        id: action
                        required property var modelData
                        objectName: "stickerLibraryTile" + modelData.id
                        width: 56
                        height: 56
                        radius: 10
                        color: actionHover.hovered && !modelData.busy ? view.tint(view.ink, 0.06) : "transparent"
                        border.width: 1
                        border.color: view.tint(view.ink, 0.12)
                        Text {
                            anchors.centerIn: parent
                            text: DialogIcons.glyph(action.modelData.busy ? "hourglass_empty" : action.modelData.icon)
                            font.family: DialogIcons.fontFamily
                            font.pixelSize: 22
                            color: action.modelData.busy ? view.muted : view.ink
                        }
                        HoverHandler { id: actionHover; cursorShape: action.modelData.busy ? Qt.WaitCursor : Qt.PointingHandCursor }
                        TapHandler {
                            enabled: !action.modelData.busy
                            onTapped: action.modelData.id === "Add" ? view.dialog.addFromFile()
                                      : action.modelData.id === "Ai" ? view.dialog.openAiGenerate(view)
                                      : view.dialog.pasteFromClipboard()
                        }
                        ToolTip.visible: actionHover.hovered
                        ToolTip.delay: 400
                        ToolTip.text: action.modelData.tip
                    }
                }
            }
            Row {
                objectName: "stickerLibraryError"
                visible: view.dialog.libraryError.length > 0
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: DialogIcons.glyph("error_outline")
                    font.family: DialogIcons.fontFamily
                    font.pixelSize: 16
                    color: view.muted
                }
                Text {
                    objectName: "stickerLibraryErrorText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.dialog.libraryError
                    font.pixelSize: 13
                    color: view.muted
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
