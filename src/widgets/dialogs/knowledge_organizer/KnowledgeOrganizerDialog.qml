import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The knowledge organizer: a movable frosted dialog from 600 on, a full page
// below. KnowledgeOrganizerState scans, keeps the review and applies; this
// draws it.
Item {
    id: view
    required property KnowledgeOrganizerState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var tx: dialog.texts
    property real dragX: 0
    property real dragY: 0
    objectName: "knowledgeOrganizer"
    anchors.fill: parent

    component Chip: Rectangle {
        id: chip
        property string label
        property string icon: ""
        property bool busy: false
        property bool destructive: false
        signal clicked()
        height: 30; radius: 15
        width: chipRow.implicitWidth + 20
        color: "transparent"
        border.width: 1
        border.color: destructive ? view.theme.alpha(view.theme.error, 0.4) : view.theme.outlineVariant
        Row {
            id: chipRow
            anchors.centerIn: parent; spacing: 6
            BusyRing { visible: chip.busy; size: 14; lineWidth: 2; color: view.theme.primary; anchors.verticalCenter: parent.verticalCenter }
            MaterialIcon { visible: !chip.busy && chip.icon !== ""; name: chip.icon; size: 16; anchors.verticalCenter: parent.verticalCenter
                color: chip.destructive ? view.theme.error : view.theme.onSurfaceVariant }
            Text { text: chip.label; font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter
                color: chip.destructive ? view.theme.error : view.theme.onSurfaceVariant }
        }
        TapHandler { enabled: !chip.busy; onTapped: chip.clicked() }
    }

    // Hover tips drawn inside the dialog itself.
    component Tip: Rectangle {
        property string text
        property bool shown: false
        visible: shown && text !== ""
        z: 100
        y: parent.height + 4
        anchors.horizontalCenter: parent.horizontalCenter
        width: tipText.implicitWidth + 12; height: tipText.implicitHeight + 8; radius: 4
        color: view.theme.tipFill
        border.color: view.theme.outlineVariant
        Text { id: tipText; anchors.centerIn: parent; text: parent.text; font.pixelSize: 11; color: view.theme.onSurface }
    }

    component SmallButton: Rectangle {
        id: small
        property string label
        property color tint: view.theme.primary
        property bool selected: false
        signal clicked()
        height: 26; radius: 6
        width: smallText.implicitWidth + 18
        color: selected ? view.theme.alpha(tint, 0.14) : "transparent"
        border.width: 1
        border.color: selected ? tint : view.theme.outlineVariant
        Text { id: smallText; anchors.centerIn: parent; text: small.label; font.pixelSize: 12; color: small.selected ? small.tint : view.theme.onSurfaceVariant }
        TapHandler { onTapped: small.clicked() }
    }

    component ModeMenu: Rectangle {
        id: menuButton
        property string label
        property string tip
        property var entries: []   // {value, label, info, current}
        signal chosen(string value)
        height: 30; radius: 8
        width: modeText.implicitWidth + 34
        color: view.theme.alpha(view.theme.onSurface, 0.06)
        Text { id: modeText; x: 10; anchors.verticalCenter: parent.verticalCenter; text: menuButton.label; font.pixelSize: 12; color: view.theme.onSurface }
        MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 6; anchors.verticalCenter: parent.verticalCenter; name: "expand_more"; size: 16; color: view.theme.onSurfaceVariant }
        Tip { text: menuButton.tip; shown: modeHover.hovered && !popup.opened }
        HoverHandler { id: modeHover }
        TapHandler { onTapped: popup.opened = !popup.opened }
        // Drawn inside the dialog, not as a window popup.
        Rectangle {
            id: popup
            property bool opened: false
            visible: opened
            z: 200
            y: menuButton.height + 4
            x: menuButton.width - width
            width: popupColumn.width + 12; height: popupColumn.height + 12
            radius: 10; color: view.theme.surfaceContainerHigh; border.color: view.theme.outlineVariant
            Column {
                id: popupColumn
                x: 6; y: 6; spacing: 2
                Repeater {
                    model: menuButton.entries
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "organizerMenu_" + modelData.value
                        width: 300; height: entryColumn.implicitHeight + 12; radius: 6
                        color: entryHover.hovered ? view.theme.alpha(view.theme.primary, 0.08) : "transparent"
                        HoverHandler { id: entryHover }
                        Column {
                            id: entryColumn
                            x: 10; y: 6; width: parent.width - 20; spacing: 2
                            Text { text: modelData.label; font.pixelSize: 13; font.bold: modelData.current; color: view.theme.onSurface }
                            Text { visible: modelData.info !== ""; width: parent.width; wrapMode: Text.Wrap; text: modelData.info; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                        }
                        TapHandler { onTapped: { popup.opened = false; menuButton.chosen(modelData.value) } }
                    }
                }
            }
        }
    }

    Item {
        id: frame
        objectName: "knowledgeOrganizerFrame"
        readonly property bool wide: view.dialog.wide
        width: wide ? Math.min(view.dialog.dialogWidth, view.width) : view.width
        height: wide ? view.dialog.dialogHeight : view.height
        x: wide ? (view.width - width) / 2 + view.dragX : 0
        y: wide ? (view.height - height) / 2 + view.dragY : 0

        FrostedPanel {
            anchors.fill: parent
            visible: frame.wide
            style: FrostStyles.dialog
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { anchors.fill: parent; visible: !frame.wide; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

        // The page's app bar below 600.
        Rectangle {
            id: appBar
            visible: !frame.wide
            width: parent.width; height: visible ? 52 : 0
            color: view.theme.surfaceContainerHigh
            MaterialIcon {
                objectName: "organizerPageBack"
                x: 12; anchors.verticalCenter: parent.verticalCenter; name: "arrow_back"; size: 22; color: view.theme.onSurface
                TapHandler { onTapped: view.dialog.close() }
            }
            Text { x: 48; anchors.verticalCenter: parent.verticalCenter; text: view.tx.title; font.pixelSize: 18; font.weight: Font.DemiBold; color: view.theme.onSurface }
        }

        Item {
            id: header
            objectName: "organizerHeader"
            z: 10  // its menus open over the content
            x: 16; y: appBar.height + 10
            width: parent.width - 32; height: 40
            DragHandler {
                enabled: frame.wide
                target: null
                cursorShape: Qt.SizeAllCursor
                property real startX: 0
                property real startY: 0
                onActiveChanged: if (active) { startX = view.dragX; startY = view.dragY }
                onTranslationChanged: if (active) { view.dragX = startX + translation.x; view.dragY = startY + translation.y }
            }
            Row {
                anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter; spacing: 8
                MaterialIcon {
                    objectName: "organizerBack"
                    visible: view.dialog.viewMode !== "overview"
                    name: "arrow_back"; size: 20; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter
                    Tip { text: view.tx.back; shown: backHover.hovered }
                    HoverHandler { id: backHover }
                    TapHandler { onTapped: view.dialog.back() }
                }
                MaterialIcon { name: "auto_awesome"; size: 20; color: view.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                Text { visible: frame.wide; text: view.tx.title; font.pixelSize: 16; font.weight: Font.DemiBold; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; spacing: 6
                ModeMenu {
                    objectName: "organizerScanMode"
                    visible: !view.dialog.scanning
                    label: view.tx.modeLabel; tip: view.tx.modeLabel
                    entries: [{ value: "incremental", label: view.tx.modeIncremental, info: view.tx.modeIncrementalInfo, current: view.dialog.scanMode === "incremental" },
                              { value: "fullRebuild", label: view.tx.modeFull, info: view.tx.modeFullInfo, current: view.dialog.scanMode === "fullRebuild" }]
                    onChosen: (v) => view.dialog.setScanMode(v)
                }
                ModeMenu {
                    objectName: "organizerGranularity"
                    visible: !view.dialog.scanning && view.dialog.scanMode === "fullRebuild"
                    label: view.tx.granularityLabel; tip: view.tx.granularityTip
                    entries: [{ value: "concise", label: view.tx.concise, info: view.tx.conciseInfo, current: view.dialog.granularity === "concise" },
                              { value: "moderate", label: view.tx.moderate, info: view.tx.moderateInfo, current: view.dialog.granularity === "moderate" },
                              { value: "detailed", label: view.tx.detailed, info: view.tx.detailedInfo, current: view.dialog.granularity === "detailed" }]
                    onChosen: (v) => view.dialog.setGranularity(v)
                }
                ModeMenu {
                    objectName: "organizerTitleMode"
                    visible: !view.dialog.scanning && view.dialog.scanMode === "fullRebuild"
                    label: view.tx.titleModeLabel; tip: view.tx.titleModeTip
                    entries: [{ value: "problem", label: view.tx.problemTitles, info: "", current: !view.dialog.allTitles },
                              { value: "all", label: view.tx.allTitles, info: "", current: view.dialog.allTitles }]
                    onChosen: (v) => view.dialog.setAllTitles(v === "all")
                }
                Rectangle {
                    objectName: "organizerStart"
                    visible: !view.dialog.scanning
                    width: 32; height: 32; radius: 16; color: view.theme.primaryContainer
                    MaterialIcon { anchors.centerIn: parent; name: view.dialog.hasScanned ? "refresh" : "play_arrow"; size: 20; color: view.theme.onPrimaryContainer }
                    Tip { objectName: "organizerStartTip"; text: view.tx.startTip; shown: startHover.hovered }
                    HoverHandler { id: startHover }
                    TapHandler { onTapped: view.dialog.startScan() }
                }
                MaterialIcon {
                    objectName: "organizerClose"
                    visible: frame.wide
                    name: "close"; size: 22; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter
                    TapHandler { onTapped: view.dialog.close() }
                }
            }
        }

        Rectangle {
            id: banner
            objectName: "organizerStatus"
            property string text: view.dialog.statusMessage
            visible: text.length > 0
            readonly property color tint: view.dialog.statusIsError ? view.theme.error : view.theme.primary
            x: 0; y: header.y + header.height + 6
            width: parent.width; height: visible ? 36 : 0
            color: view.theme.alpha(tint, 0.12)
            MaterialIcon { x: 16; anchors.verticalCenter: parent.verticalCenter; name: view.dialog.statusIsError ? "error" : "check_circle"; size: 18; color: banner.tint }
            Text { x: 42; width: parent.width - 84; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: banner.text; font.pixelSize: 13; color: banner.tint }
            MaterialIcon {
                anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter; name: "close"; size: 16; color: banner.tint
                TapHandler { onTapped: view.dialog.dismissStatus() }
            }
        }

        readonly property bool overviewBars: !view.dialog.scanning && view.dialog.viewMode === "overview"

        Item {
            id: content
            x: 16; y: banner.y + banner.height + 6
            width: parent.width - 32
            height: (maintenanceBar.visible ? maintenanceBar.y : bottomBar.visible ? bottomBar.y : parent.height - 12) - y - 6

            // Scanning
            Column {
                objectName: "organizerScanning"
                visible: view.dialog.scanning
                anchors.centerIn: parent; width: Math.min(parent.width, 420); spacing: 14
                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "auto_awesome"; size: 40; color: view.theme.primary }
                ProgressBar {
                    width: parent.width; height: 6
                    from: 0; to: 1
                    indeterminate: view.dialog.progressFraction < 0
                    value: Math.max(0, view.dialog.progressFraction)
                    background: Rectangle { radius: 3; color: view.theme.alpha(view.theme.primary, 0.15) }
                    contentItem: Item {
                        Rectangle { width: parent.width * (view.dialog.progressFraction < 0 ? 0.3 : view.dialog.progressFraction); height: parent.height; radius: 3; color: view.theme.primary }
                    }
                }
                Text { objectName: "organizerProgress"; anchors.horizontalCenter: parent.horizontalCenter; text: view.tx.progress; font.pixelSize: 13; color: view.theme.onSurface }
                Text {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                    text: view.tx.tip; font.pixelSize: 12; font.italic: true; color: view.theme.onSurfaceVariant
                    Behavior on text { SequentialAnimation { NumberAnimation { target: parent; property: "opacity"; to: 0; duration: 1 } NumberAnimation { target: parent; property: "opacity"; to: 1; duration: 400 } } }
                }
            }

            // Overview before a scan and after an apply
            Column {
                objectName: "organizerIntro"
                visible: !view.dialog.scanning && view.dialog.viewMode === "overview" && !view.dialog.hasReport
                anchors.centerIn: parent; width: Math.min(parent.width, 460); spacing: 10
                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "auto_awesome"; size: 44; color: view.theme.primary }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: view.tx.introHeading; font.pixelSize: 18; font.weight: Font.DemiBold; color: view.theme.onSurface }
                Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: view.tx.introDescription; font.pixelSize: 13; color: view.theme.onSurfaceVariant }
                Text { objectName: "organizerIntroCount"; width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: view.tx.introCount; font.pixelSize: 13
                    color: view.tx.introAllComplete ? view.theme.primary : view.theme.onSurfaceVariant }
            }

            // Overview with a report
            Flickable {
                id: overview
                visible: !view.dialog.scanning && view.dialog.viewMode === "overview" && view.dialog.hasReport
                anchors.fill: parent; clip: true
                contentHeight: overviewColumn.height
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: overviewColumn
                    width: overview.width; spacing: 8
                    Rectangle {
                        visible: (view.tx.locked || "") !== ""
                        width: parent.width; height: 36; radius: 8; color: view.theme.alpha(view.theme.error, 0.1)
                        MaterialIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; name: "lock"; size: 18; color: view.theme.error }
                        Text { x: 38; anchors.verticalCenter: parent.verticalCenter; text: view.tx.locked || ""; font.pixelSize: 13; color: view.theme.error }
                    }
                    Repeater {
                        model: view.dialog.cards
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "organizerCard_" + modelData.id
                            width: overviewColumn.width; height: 60; radius: 12
                            color: modelData.warning ? view.theme.alpha("#E0A000", 0.14) : view.theme.alpha(view.theme.onSurface, 0.05)
                            MaterialIcon { x: 14; anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 24; color: modelData.warning ? "#B07800" : view.theme.primary }
                            Column {
                                x: 50; width: parent.width - 90; anchors.verticalCenter: parent.verticalCenter; spacing: 2
                                Text { width: parent.width; elide: Text.ElideRight; text: modelData.title; font.pixelSize: 14; font.bold: true; color: view.theme.onSurface }
                                Text { width: parent.width; elide: Text.ElideRight; text: modelData.subtitle; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                            }
                            MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; name: "chevron_right"; size: 22; color: view.theme.onSurfaceVariant }
                            TapHandler { onTapped: view.dialog.openView(modelData.view) }
                        }
                    }
                    Column {
                        visible: view.tx.everythingGood === true
                        width: parent.width; topPadding: 30; spacing: 8
                        MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "check_circle"; size: 40; color: view.theme.primary }
                        Text { objectName: "organizerAllGood"; anchors.horizontalCenter: parent.horizontalCenter; text: view.tx.goodLabel; font.pixelSize: 15; color: view.theme.onSurface }
                    }
                }
            }

            // Drill-downs, the per-note tags and the taxonomy
            Item {
                id: drill
                readonly property bool tilesView: ["titleDrillDown", "wikilinkDrillDown", "styleDrillDown"].indexOf(view.dialog.viewMode) >= 0
                readonly property bool tagsView: view.dialog.viewMode === "tagDrillDown"
                readonly property bool taxonomyView: view.dialog.viewMode === "taxonomyReview"
                visible: !view.dialog.scanning && (tilesView || tagsView || taxonomyView)
                anchors.fill: parent
                Item {
                    id: drillHeader
                    width: parent.width; height: 34
                    Text { objectName: "organizerDrillHeader"; anchors.verticalCenter: parent.verticalCenter; text: view.tx.drillHeader; font.pixelSize: 14; font.bold: true; color: view.theme.onSurface }
                    Text {
                        anchors.right: selectAll.left; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter
                        text: view.tx.allSelected; font.pixelSize: 12; color: view.theme.primary
                    }
                    Text {
                        id: selectAll
                        objectName: "organizerSelectAll"
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                        text: view.tx.selectAll; font.pixelSize: 13; color: view.theme.primary
                        TapHandler { onTapped: view.dialog.selectAll() }
                    }
                }
                Flickable {
                    id: drillList
                    y: drillHeader.height + 4
                    width: parent.width; height: backHint.y - y - 6
                    clip: true; contentHeight: drillColumn.height; boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: drillColumn
                        width: drillList.width; spacing: 6
                        Repeater {
                            model: drill.tilesView ? view.dialog.tiles : []
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                required property int index
                                objectName: "organizerTile_" + index
                                readonly property string status: modelData.status
                                width: drillColumn.width; height: tileColumn.implicitHeight + 16; radius: 10
                                color: status === "accepted" ? view.theme.alpha(view.theme.primaryContainer, 0.7)
                                     : status === "rejected" ? view.theme.alpha(view.theme.onSurface, 0.06) : "transparent"
                                border.width: status === "pending" ? 1 : 0; border.color: view.theme.outlineVariant
                                Column {
                                    id: tileColumn
                                    x: 12; y: 8; width: parent.width - 24; spacing: 4
                                    Text { width: parent.width; elide: Text.ElideRight; text: tile.modelData.main; font.pixelSize: 14; font.strikeout: tile.status === "rejected"
                                        color: tile.status === "rejected" ? view.theme.onSurfaceVariant : view.theme.onSurface }
                                    Text { width: parent.width; visible: text !== ""; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; text: tile.modelData.reason; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                                    Row {
                                        spacing: 8
                                        Text { anchors.verticalCenter: parent.verticalCenter; text: tile.modelData.confidence; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                                        SmallButton { objectName: "organizerAccept_" + tile.index; label: view.tx.accept; tint: view.theme.primary; selected: tile.status === "accepted"
                                            onClicked: view.dialog.setStatus(tile.modelData.kind, tile.modelData.index, "accepted") }
                                        SmallButton { objectName: "organizerReject_" + tile.index; label: view.tx.reject; tint: view.theme.error; selected: tile.status === "rejected"
                                            onClicked: view.dialog.setStatus(tile.modelData.kind, tile.modelData.index, "rejected") }
                                    }
                                }
                            }
                        }
                        Repeater {
                            model: drill.tagsView ? view.dialog.noteCards : []
                            delegate: Rectangle {
                                id: noteCard
                                required property var modelData
                                width: drillColumn.width; height: noteColumn.implicitHeight + 16; radius: 10
                                color: view.theme.alpha(view.theme.onSurface, 0.04)
                                Column {
                                    id: noteColumn
                                    x: 12; y: 8; width: parent.width - 24; spacing: 6
                                    Row { spacing: 6
                                        MaterialIcon { name: "description"; size: 16; color: view.theme.onSurfaceVariant }
                                        Text { width: noteColumn.width - 22; elide: Text.ElideRight; text: noteCard.modelData.title; font.pixelSize: 14; font.bold: true; color: view.theme.onSurface } }
                                    Flow { width: parent.width; spacing: 4; visible: noteCard.modelData.current.length > 0
                                        Repeater { model: noteCard.modelData.current
                                            delegate: Rectangle { required property string modelData; height: 22; radius: 6; width: curText.implicitWidth + 12; color: view.theme.alpha(view.theme.onSurface, 0.08)
                                                Text { id: curText; anchors.centerIn: parent; text: parent.modelData; font.pixelSize: 11; color: view.theme.onSurfaceVariant } } } }
                                    Repeater {
                                        model: [{ list: noteCard.modelData.existing, isNew: false }, { list: noteCard.modelData.created, isNew: true }]
                                        delegate: Flow {
                                            required property var modelData
                                            width: noteColumn.width; spacing: 4; visible: modelData.list.length > 0
                                            Repeater {
                                                model: parent.modelData.list
                                                delegate: Rectangle {
                                                    id: tagChip
                                                    required property var modelData
                                                    readonly property bool isNew: parent.modelData ? parent.modelData.isNew : false
                                                    objectName: "organizerTagChip_" + modelData.index
                                                    height: 26; radius: 8; width: tagChipRow.implicitWidth + 14
                                                    color: modelData.status === "accepted" ? view.theme.primaryContainer
                                                         : modelData.status === "rejected" ? view.theme.alpha(view.theme.onSurface, 0.06) : "transparent"
                                                    border.width: modelData.status === "pending" ? 1 : 0; border.color: view.theme.outlineVariant
                                                    Row { id: tagChipRow; anchors.centerIn: parent; spacing: 4
                                                        MaterialIcon { name: tagChip.modelData.status === "accepted" ? "check" : "add"; size: 14; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                                        Text { text: tagChip.modelData.name; font.pixelSize: 12; font.strikeout: tagChip.modelData.status === "rejected"; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                                        Text { visible: tagChip.isNew; text: view.tx.newBadge; font.pixelSize: 9; color: view.theme.secondary; anchors.verticalCenter: parent.verticalCenter } }
                                                    TapHandler { onTapped: view.dialog.toggleChip(tagChip.modelData.index) }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        Repeater {
                            model: drill.taxonomyView ? view.dialog.taxonomyRows : []
                            delegate: Rectangle {
                                id: nodeCard
                                required property var modelData
                                objectName: "organizerNode_" + modelData.index
                                x: 20 * modelData.depth
                                width: drillColumn.width - x; height: 38; radius: 8
                                color: modelData.accepted ? view.theme.alpha(view.theme.primaryContainer, 0.7) : view.theme.alpha(view.theme.onSurface, 0.06)
                                TapHandler { onTapped: view.dialog.toggleNode(nodeCard.modelData.index) }
                                Row {
                                    x: 8; anchors.verticalCenter: parent.verticalCenter; spacing: 6
                                    CheckBox { checked: nodeCard.modelData.accepted; padding: 0; anchors.verticalCenter: parent.verticalCenter
                                        onToggled: view.dialog.setNodeAccepted(nodeCard.modelData.index, checked) }
                                    MaterialIcon { name: nodeCard.modelData.root ? "folder" : "sell"; size: 16; opacity: nodeCard.modelData.accepted ? 1 : 0.5; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                    Text { text: nodeCard.modelData.name; font.pixelSize: 13; font.bold: nodeCard.modelData.root; font.strikeout: !nodeCard.modelData.accepted
                                        color: nodeCard.modelData.accepted ? view.theme.onSurface : view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                                    Text { visible: nodeCard.modelData.existing; text: "existing"; font.pixelSize: 10; color: view.theme.secondary; anchors.verticalCenter: parent.verticalCenter }
                                    Text { visible: nodeCard.modelData.count > 0; text: nodeCard.modelData.count; font.pixelSize: 10; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                                }
                                Row {
                                    anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; spacing: 8
                                    MaterialIcon { objectName: "organizerRename_" + nodeCard.modelData.index; name: "edit"; size: 16; color: view.theme.onSurfaceVariant
                                        TapHandler { onTapped: view.dialog.beginRename(nodeCard.modelData.index) } }
                                    MaterialIcon { name: "close"; size: 16; color: view.theme.onSurfaceVariant
                                        TapHandler { onTapped: view.dialog.rejectBranch(nodeCard.modelData.index) } }
                                }
                            }
                        }
                    }
                }
                Item {
                    id: backHint
                    y: parent.height - height
                    width: parent.width; height: 36
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "info"; size: 16; color: view.theme.onSurfaceVariant }
                    Text { x: 22; width: parent.width - 110; anchors.verticalCenter: parent.verticalCenter; elide: Text.ElideRight; text: view.tx.backHint; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                    DialogButton { objectName: "organizerBackToOverview"; theme: view.theme; kind: "text"; iconName: "arrow_back"; text: view.tx.back
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; onClicked: view.dialog.back() }
                }
            }

            // Apply result
            Flickable {
                id: result
                visible: !view.dialog.scanning && view.dialog.viewMode === "applyResult"
                anchors.fill: parent; clip: true; contentHeight: resultColumn.height; boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: resultColumn
                    width: result.width; spacing: 10; topPadding: 16
                    MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: view.tx.resultIcon || "info"; size: 48
                        color: view.tx.resultIcon === "error" ? view.theme.error : view.tx.resultIcon === "check_circle" ? view.theme.primary : view.theme.onSurfaceVariant }
                    Text { objectName: "organizerResultHeadline"; anchors.horizontalCenter: parent.horizontalCenter; text: view.tx.resultHeadline || ""; font.pixelSize: 17; font.weight: Font.DemiBold
                        color: view.tx.resultIcon === "error" ? view.theme.error : view.theme.onSurface }
                    Rectangle { visible: (view.tx.resultError || "") !== ""; width: parent.width; height: errText.implicitHeight + 16; radius: 8; color: view.theme.alpha(view.theme.error, 0.1)
                        Text { id: errText; x: 10; y: 8; width: parent.width - 20; wrapMode: Text.Wrap; text: view.tx.resultError || ""; font.pixelSize: 12; color: view.theme.error } }
                    Repeater {
                        model: view.dialog.resultRows
                        delegate: Rectangle {
                            required property var modelData
                            width: resultColumn.width; height: 40; radius: 8; color: view.theme.alpha(view.theme.onSurface, 0.04)
                            opacity: modelData.count > 0 ? 1 : 0.45
                            MaterialIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 18; color: view.theme.primary }
                            Text { x: 40; anchors.verticalCenter: parent.verticalCenter; text: modelData.label; font.pixelSize: 13; color: view.theme.onSurface }
                            Rectangle { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; width: 32; height: 22; radius: 11; color: view.theme.primaryContainer
                                Text { anchors.centerIn: parent; text: modelData.count; font.pixelSize: 12; color: view.theme.onPrimaryContainer } }
                        }
                    }
                    Rectangle { visible: (view.tx.skipped || "") !== ""; width: parent.width; height: 34; radius: 8; color: view.theme.alpha(view.theme.onSurface, 0.06)
                        MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: "skip_next"; size: 16; color: view.theme.onSurfaceVariant }
                        Text { x: 34; anchors.verticalCenter: parent.verticalCenter; text: view.tx.skipped || ""; font.pixelSize: 12; color: view.theme.onSurfaceVariant } }
                    Text { visible: (view.tx.undoNote || "") !== ""; anchors.horizontalCenter: parent.horizontalCenter; text: view.tx.undoNote || ""; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                    Rectangle { width: parent.width; height: remText.implicitHeight + 16; radius: 8; color: view.theme.alpha(view.theme.primary, 0.08)
                        MaterialIcon { x: 10; y: 8; name: view.tx.showRescan ? "lightbulb" : "check_circle"; size: 16; color: view.theme.primary }
                        Text { id: remText; x: 34; y: 8; width: parent.width - 44; wrapMode: Text.Wrap; text: view.tx.remaining; font.pixelSize: 12; color: view.theme.onSurface } }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter; spacing: 10
                        DialogButton { objectName: "organizerRescan"; visible: view.tx.showRescan === true; theme: view.theme; kind: "outlined"; iconName: "refresh"; text: view.tx.rescan
                            onClicked: view.dialog.rescanRemaining() }
                        DialogButton { objectName: "organizerDone"; theme: view.theme; kind: "filled"; text: view.tx.done; onClicked: view.dialog.close() }
                    }
                }
            }
        }

        Rectangle {
            id: maintenanceBar
            objectName: "organizerMaintenance"
            visible: frame.overviewBars
            y: (bottomBar.visible ? bottomBar.y : parent.height - 8) - height
            width: parent.width; height: visible ? 44 : 0
            color: "transparent"
            Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
            Row {
                x: 16; anchors.verticalCenter: parent.verticalCenter; spacing: 8
                Text { anchors.verticalCenter: parent.verticalCenter; text: view.tx.maintenance; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                Chip { objectName: "organizerCleanDuplicates"; label: view.tx.cleanDuplicates; icon: "cleaning_services"; busy: view.dialog.applying; onClicked: view.dialog.cleanDuplicates() }
                Chip { objectName: "organizerDeleteAll"; label: view.tx.deleteAll; icon: "delete_sweep"; destructive: true; busy: view.dialog.applying; onClicked: view.dialog.deleteAllTags() }
            }
        }

        Rectangle {
            id: bottomBar
            objectName: "organizerBottomBar"
            visible: frame.overviewBars && view.dialog.hasReport
            y: parent.height - height - 8
            width: parent.width; height: visible ? 52 : 0
            color: "transparent"
            Text { objectName: "organizerSelection"; x: 16; anchors.verticalCenter: parent.verticalCenter; text: view.tx.selection || ""; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
            DialogButton {
                objectName: "organizerApply"
                theme: view.theme; kind: "filled"
                anchors.right: parent.right; anchors.rightMargin: 16; anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.applying ? "" : (view.tx.applyLabel || "")
                busy: view.dialog.applying
                enabled: view.dialog.canApply
                onClicked: view.dialog.apply()
            }
        }

        // The rename field of a taxonomy node.
        Rectangle {
            objectName: "organizerRenameBox"
            visible: view.dialog.renamingIndex >= 0
            anchors.fill: parent; radius: frame.wide ? 16 : 0; color: view.theme.alpha("#000000", 0.3)
            TapHandler {}
            Rectangle {
                anchors.centerIn: parent; width: 320; height: 150; radius: 14; color: view.theme.surface
                Text { x: 18; y: 14; text: view.tx.modify; font.pixelSize: 16; font.weight: Font.DemiBold; color: view.theme.onSurface }
                TextField {
                    id: renameField
                    objectName: "organizerRenameField"
                    x: 18; y: 46; width: parent.width - 36
                    onVisibleChanged: if (visible) { forceActiveFocus(); selectAll() }
                    onAccepted: view.dialog.finishRename(text)
                }
                Row {
                    anchors.right: parent.right; anchors.rightMargin: 12; anchors.bottom: parent.bottom; anchors.bottomMargin: 10; spacing: 6
                    DialogButton { theme: view.theme; kind: "text"; text: view.tx.cancel; onClicked: view.dialog.cancelRename() }
                    DialogButton { objectName: "organizerRenameOk"; theme: view.theme; kind: "filled"; text: view.tx.ok; onClicked: view.dialog.finishRename(renameField.text) }
                }
            }
            onVisibleChanged: {
                if (!visible) return
                const rows = view.dialog.taxonomyRows
                for (let i = 0; i < rows.length; ++i) if (rows[i].index === view.dialog.renamingIndex) { renameField.text = rows[i].name; renameField.placeholderText = rows[i].name }
            }
        }

        // Clean Duplicate Tags
        Rectangle {
            objectName: "organizerCleanDialog"
            visible: view.dialog.cleanOpen
            anchors.fill: parent; radius: frame.wide ? 16 : 0; color: view.theme.alpha("#000000", 0.3)
            TapHandler {}
            Rectangle {
                id: cleanBox
                anchors.centerIn: parent
                width: Math.min(420 + 36, parent.width - 24)
                height: Math.min(Math.max(300, view.height * 0.6), 500, parent.height - 24)
                radius: 14; color: view.theme.surface
                Text { id: cleanTitle; x: 18; y: 14; text: view.tx.cleanDuplicates; font.pixelSize: 16; font.weight: Font.DemiBold; color: view.theme.onSurface }
                Flickable {
                    id: cleanList
                    x: 18; y: 46; width: parent.width - 36; height: parent.height - y - 56
                    clip: true; contentHeight: cleanColumn.height; boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: cleanColumn
                        width: cleanList.width; spacing: 4
                        Text { width: parent.width; wrapMode: Text.Wrap; text: view.tx.cleanIntro; font.pixelSize: 12; color: view.theme.onSurfaceVariant; bottomPadding: 6 }
                        Repeater {
                            model: view.dialog.cleanGroups
                            delegate: Column {
                                id: group
                                required property var modelData
                                width: cleanColumn.width
                                Text { text: group.modelData.key; font.pixelSize: 13; font.bold: true; color: view.theme.onSurface; topPadding: 4 }
                                Repeater {
                                    model: group.modelData.rows
                                    delegate: Item {
                                        id: cleanRow
                                        required property var modelData
                                        objectName: "organizerCleanRow_" + modelData.id
                                        width: group.width; height: 30
                                        CheckBox { id: cleanCheck; padding: 0; anchors.verticalCenter: parent.verticalCenter; checked: cleanRow.modelData.selected
                                            onToggled: view.dialog.setCleanSelected(cleanRow.modelData.id, checked) }
                                        Text { x: 36; anchors.verticalCenter: parent.verticalCenter; text: cleanRow.modelData.name; font.pixelSize: 13; font.strikeout: cleanRow.modelData.selected
                                            color: cleanRow.modelData.selected ? view.theme.onSurfaceVariant : view.theme.onSurface }
                                        Text { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: cleanRow.modelData.count; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                                    }
                                }
                            }
                        }
                    }
                }
                Row {
                    anchors.right: parent.right; anchors.rightMargin: 12; anchors.bottom: parent.bottom; anchors.bottomMargin: 10; spacing: 6
                    DialogButton { objectName: "organizerCleanCancel"; theme: view.theme; kind: "text"; text: view.tx.cancel; onClicked: view.dialog.cancelClean() }
                    DialogButton { objectName: "organizerCleanDelete"; theme: view.theme; kind: "filled"; accent: view.theme.error; onAccent: view.theme.onError
                        text: view.tx.cleanDelete; enabled: view.dialog.canConfirmClean; onClicked: view.dialog.confirmClean() }
                }
            }
        }

        // Delete All Tags
        Rectangle {
            objectName: "organizerDeleteAllDialog"
            visible: view.dialog.confirmDeleteOpen
            anchors.fill: parent; radius: frame.wide ? 16 : 0; color: view.theme.alpha("#000000", 0.3)
            TapHandler {}
            Rectangle {
                anchors.centerIn: parent; width: Math.min(380, parent.width - 24); height: delText.implicitHeight + 110; radius: 14; color: view.theme.surface
                Text { x: 18; y: 14; text: view.tx.deleteAll; font.pixelSize: 16; font.weight: Font.DemiBold; color: view.theme.onSurface }
                Text { id: delText; x: 18; y: 46; width: parent.width - 36; wrapMode: Text.Wrap; text: view.tx.deleteAllText; font.pixelSize: 13; color: view.theme.onSurface }
                Row {
                    anchors.right: parent.right; anchors.rightMargin: 12; anchors.bottom: parent.bottom; anchors.bottomMargin: 10; spacing: 6
                    DialogButton { theme: view.theme; kind: "text"; text: view.tx.cancel; onClicked: view.dialog.cancelDeleteAll() }
                    DialogButton { objectName: "organizerDeleteAllConfirm"; theme: view.theme; kind: "filled"; accent: view.theme.error; onAccent: view.theme.onError
                        text: view.tx.delete; onClicked: view.dialog.confirmDeleteAll() }
                }
            }
        }
    }
}
