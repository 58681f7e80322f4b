import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The quick tag popover's panel over a transparent layer: header, selected
// chips, search field, candidates, suggestions and footer, in the colours of
// the note's paper. The state decides everything; this draws it.
Item {
    id: view
    required property TagQuickPopoverState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagQuickPopover"
    anchors.fill: parent

    // Where a dragged chip would land (its index), or -1.
    property int dragFrom: -1
    property int dropTarget: -1

    FrostedPanel {
        id: panel
        objectName: "tagQuickPopoverPanel"
        x: view.dialog.panelX
        y: view.dialog.anchoredTop ? view.dialog.panelTop
                                   : view.height - view.dialog.panelBottom - height
        width: view.dialog.panelWidth
        height: Math.min(body.wanted, view.dialog.panelMaxHeight)
        style: FrostStyles.copyWith(FrostStyles.dialog, 26, 0.4)
        radius: 12
        shadowAlpha: 0.12
        shadowBlur: 24
        shadowOffset: Qt.point(0, 8)
        surface: view.theme.surface
        onSurface: view.theme.onSurface
        borderColor: view.theme.outlineVariant

        // Once, on entry: fades in and grows from the edge nearest the anchor.
        opacity: 0
        scale: 0.96
        transformOrigin: view.dialog.compact ? Item.Bottom : (view.dialog.growsUp ? Item.BottomLeft : Item.TopLeft)
        ParallelAnimation {
            running: true
            NumberAnimation { target: panel; property: "opacity"; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
            NumberAnimation { target: panel; property: "scale"; from: 0.96; to: 1; duration: 200; easing.type: Easing.OutCubic }
        }

        // Presses on the panel never reach the layer behind it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

        Column {
            id: body
            width: panel.width
            readonly property real fixedHeight: header.height + selectedArea.height + searchRow.height
                                                + suggestions.height + footer.height + 8
            readonly property real wanted: fixedHeight + listArea.implicitHeight

            Item {
                id: header
                width: parent.width
                height: 40
                Text {
                    x: 16; anchors.verticalCenter: parent.verticalCenter
                    text: "TAGS"
                    font.pixelSize: 11; font.weight: Font.Bold; font.letterSpacing: 1.2
                    color: view.theme.alpha(view.theme.onSurface, 0.6)
                }
                Rectangle {
                    id: settingsButton
                    objectName: "tagQuickPopoverSettings"
                    anchors.right: parent.right; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28; height: 28; radius: 14
                    color: settingsHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon { anchors.centerIn: parent; name: "settings"; size: 18; color: view.theme.alpha(view.theme.onSurface, 0.7) }
                    HoverHandler { id: settingsHover }
                    TapHandler { onTapped: view.dialog.openTagCenter() }
                    ToolTip.visible: settingsHover.hovered
                    ToolTip.text: view.t("Tag Management Center", "标签管理中心")
                    ToolTip.delay: 500
                }
            }

            // The selected tags, reorderable by a held drag.
            Item {
                id: selectedArea
                objectName: "tagQuickPopoverSelected"
                width: parent.width
                visible: view.dialog.selectedTags.length > 0
                height: visible ? chipFlow.height + 13 : 0
                Flow {
                    id: chipFlow
                    x: 12; y: 4
                    width: parent.width - 24
                    spacing: 6
                    Repeater {
                        id: chipRepeater
                        model: view.dialog.selectedChips
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            readonly property int chipIndex: modelData.index
                            readonly property bool hovered: view.dragFrom >= 0 && view.dropTarget === chipIndex
                                                            && view.dragFrom !== chipIndex
                            objectName: "selectedChip_" + modelData.id
                            width: chipRow.implicitWidth + 12
                            height: 28
                            radius: 8
                            color: view.theme.alpha(view.theme.onSurface, 0.05)
                            opacity: view.dragFrom === chipIndex ? 0.3 : 1
                            transform: Translate {
                                x: chip.hovered ? 4 : 0
                                Behavior on x { NumberAnimation { duration: 150 } }
                            }
                            Rectangle {
                                visible: chip.hovered
                                width: 2; height: parent.height
                                color: view.theme.primary
                            }
                            Row {
                                id: chipRow
                                x: 4
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 3
                                MaterialIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "drag_indicator"; size: 14
                                    color: view.theme.alpha(view.theme.onSurface, 0.4)
                                }
                                ParentPrefix {
                                    id: chipPrefix
                                    anchors.verticalCenter: parent.verticalCenter
                                    info: chip.modelData
                                    tagId: chip.modelData.id
                                    ink: view.theme.onSurface
                                    // The chip's own press area handles the taps.
                                    tappable: false
                                }
                                QVTagChip {
                                    anchors.verticalCenter: parent.verticalCenter
                                    label: chip.modelData.id
                                    tagStyle: chip.modelData.style
                                    dense: true
                                    dark: view.theme.dark
                                }
                                MaterialIcon {
                                    id: closeIcon
                                    objectName: "removeChip_" + chip.modelData.id
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "close"; size: 14
                                    color: view.theme.alpha(view.theme.onSurface, 0.6)
                                }
                            }
                            MouseArea {
                                // Over the whole chip (the tag chip inside takes presses itself):
                                // a tap acts on what lies under it, a held press drags.
                                anchors.fill: parent
                                z: 1
                                pressAndHoldInterval: 150
                                function hits(item, mouse) {
                                    if (!item.visible) return false
                                    const p = mapToItem(item, mouse.x, mouse.y)
                                    return p.x >= -3 && p.y >= -3 && p.x <= item.width + 3 && p.y <= item.height + 3
                                }
                                onClicked: (mouse) => {
                                    if (view.dragFrom >= 0) return
                                    if (hits(closeIcon, mouse)) {
                                        view.dialog.removeSelected(chip.modelData.id)
                                    } else if (hits(chipPrefix.link, mouse) || hits(chipPrefix.chevronItem, mouse)) {
                                        const p = chipPrefix.mapToItem(view, chipPrefix.width, 0)
                                        view.dialog.openParentPicker(chip.modelData.id, p.x, p.y)
                                    }
                                }
                                preventStealing: true
                                onPressAndHold: (mouse) => {
                                    view.dragFrom = chip.chipIndex
                                    ghost.label = chip.modelData.id
                                    ghost.tagStyle = chip.modelData.style
                                    const p = mapToItem(view, mouse.x, mouse.y)
                                    ghost.x = p.x - ghost.width / 2
                                    ghost.y = p.y - ghost.height / 2
                                }
                                onPositionChanged: (mouse) => {
                                    if (view.dragFrom < 0) return
                                    const p = mapToItem(view, mouse.x, mouse.y)
                                    ghost.x = p.x - ghost.width / 2
                                    ghost.y = p.y - ghost.height / 2
                                    view.dropTarget = view.chipIndexAt(p.x, p.y)
                                }
                                onReleased: (mouse) => {
                                    // The move rebuilds the chips, this one with them: nothing
                                    // here may run after it.
                                    const from = view.dragFrom, to = view.dropTarget
                                    view.dragFrom = -1
                                    view.dropTarget = -1
                                    if (from >= 0 && to >= 0) view.dialog.moveSelected(from, to)
                                }
                                onCanceled: { view.dragFrom = -1; view.dropTarget = -1 }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "selectedMore"
                        visible: view.dialog.hiddenSelectedCount > 0
                        width: moreText.implicitWidth + 16; height: 28; radius: 8
                        color: view.theme.alpha(view.theme.onSurface, 0.08)
                        Text {
                            id: moreText
                            anchors.centerIn: parent
                            text: "+" + view.dialog.hiddenSelectedCount
                            font.pixelSize: 12; font.weight: Font.DemiBold
                            color: view.theme.onSurface
                        }
                        TapHandler { onTapped: view.dialog.setSelectedExpanded(true) }
                    }
                    Rectangle {
                        objectName: "selectedFold"
                        visible: view.dialog.selectedCollapsible
                        width: 28; height: 28; radius: 8
                        color: view.theme.alpha(view.theme.onSurface, 0.08)
                        MaterialIcon { anchors.centerIn: parent; name: "unfold_less"; size: 16; color: view.theme.onSurface }
                        TapHandler { onTapped: view.dialog.setSelectedExpanded(false) }
                    }
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    x: 12; width: parent.width - 24; height: 1
                    color: view.theme.alpha(view.theme.outlineVariant, 0.6)
                }
            }

            Item {
                id: searchRow
                width: parent.width
                height: 48
                Rectangle {
                    x: 12; y: 6
                    width: parent.width - 24; height: 36
                    radius: 10
                    color: view.theme.fieldFill
                    border.color: field.activeFocus ? view.theme.fieldFocusBorder : view.theme.fieldBorder
                    border.width: 1
                    MaterialIcon {
                        x: 10; anchors.verticalCenter: parent.verticalCenter
                        name: "search"; size: 18; color: view.theme.alpha(view.theme.onSurface, 0.55)
                    }
                    TextField {
                        id: field
                        objectName: "tagQuickPopoverSearch"
                        x: 34
                        width: parent.width - 40
                        anchors.verticalCenter: parent.verticalCenter
                        placeholderText: view.t("Search or type to create...", "搜索或输入以创建...")
                        placeholderTextColor: view.theme.alpha(view.theme.onSurface, 0.45)
                        color: view.theme.onSurface
                        selectionColor: view.theme.selection
                        font.pixelSize: 14
                        background: Item {}
                        focus: true
                        Component.onCompleted: Qt.callLater(forceActiveFocus)
                        onTextEdited: view.dialog.setQuery(text)
                        Keys.onReturnPressed: (event) => { if (text.trim().length > 0) view.dialog.createTag(text) }
                        Keys.onEnterPressed: (event) => { if (text.trim().length > 0) view.dialog.createTag(text) }
                        Connections {
                            target: view.dialog
                            function onClearField() { field.text = "" }
                        }
                    }
                }
            }

            Item {
                id: listArea
                width: parent.width
                readonly property real contentH: (createRow.visible ? createRow.height : 0) + list.contentHeight
                                                 + (noMatch.visible ? noMatch.height : 0)
                implicitHeight: contentH + 4
                height: Math.max(0, Math.min(implicitHeight, view.dialog.panelMaxHeight - body.fixedHeight))
                clip: true
                Rectangle {
                    id: createRow
                    objectName: "tagQuickPopoverCreate"
                    visible: view.dialog.showCreateRow
                    x: 8; width: parent.width - 16; height: visible ? 36 : 0
                    radius: 8
                    color: createHover.hovered ? view.theme.alpha(view.theme.primary, 0.08) : "transparent"
                    Row {
                        x: 10; anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        MaterialIcon { name: "add"; size: 18; color: view.theme.primary }
                        Text {
                            text: view.t("Create", "创建") + " \"" + view.dialog.query + "\""
                            font.pixelSize: 13; color: view.theme.onSurface
                        }
                    }
                    HoverHandler { id: createHover }
                    TapHandler { onTapped: view.dialog.createTag(view.dialog.query) }
                }
                Text {
                    id: noMatch
                    objectName: "tagQuickPopoverNoMatch"
                    visible: view.dialog.noMatches
                    height: visible ? 40 : 0
                    x: 16
                    verticalAlignment: Text.AlignVCenter
                    text: view.t("No matching results", "无匹配结果")
                    font.pixelSize: 13; font.italic: true
                    color: view.theme.alpha(view.theme.onSurface, 0.5)
                }
                ListView {
                    id: list
                    objectName: "tagQuickPopoverList"
                    y: createRow.height
                    width: parent.width
                    height: parent.height - y
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: view.dialog.candidates
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        objectName: "candidate_" + modelData.id
                        x: 8
                        width: list.width - 16
                        height: 34
                        radius: 8
                        color: modelData.selected ? view.theme.alpha(view.theme.primary, 0.06)
                                                  : (rowHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent")
                        Row {
                            x: 8; anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            Item {
                                width: 18; height: 18
                                anchors.verticalCenter: parent.verticalCenter
                                MaterialIcon {
                                    visible: row.modelData.selected
                                    anchors.centerIn: parent
                                    name: "check"; size: 18; color: view.theme.primary
                                }
                            }
                            ParentPrefix {
                                anchors.verticalCenter: parent.verticalCenter
                                info: row.modelData; tagId: row.modelData.id; tappable: false
                                ink: view.theme.onSurface
                            }
                            QVTagChip {
                                anchors.verticalCenter: parent.verticalCenter
                                label: row.modelData.id
                                tagStyle: row.modelData.style
                                dense: true
                                dark: view.theme.dark
                            }
                        }
                        HoverHandler { id: rowHover }
                        TapHandler { onTapped: view.dialog.toggleCandidate(row.modelData.id) }
                    }
                }
            }

            // Suggestions for the note, asked once.
            Item {
                id: suggestions
                objectName: "tagQuickPopoverSuggestions"
                width: parent.width
                visible: view.dialog.showSuggestions
                height: visible ? suggestColumn.height + 8 : 0
                Column {
                    id: suggestColumn
                    x: 12
                    width: parent.width - 24
                    spacing: 6
                    Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.outlineVariant, 0.6) }
                    Row {
                        spacing: 6
                        MaterialIcon { name: "auto_awesome"; size: 14; color: view.theme.alpha(view.dialog.accentColor, 0.7) }
                        Text {
                            text: view.t("Smart Suggestions", "智能推荐")
                            font.pixelSize: 12; font.weight: Font.DemiBold
                            color: view.theme.alpha(view.dialog.accentColor, 0.7)
                        }
                    }
                    Row {
                        visible: view.dialog.loadingSuggestions
                        spacing: 8
                        BusyRing { size: 14; color: view.dialog.accentColor }
                        Text {
                            text: view.t("Getting suggestions…", "正在获取建议…")
                            font.pixelSize: 12; color: view.theme.alpha(view.theme.onSurface, 0.6)
                        }
                    }
                    Flow {
                        visible: !view.dialog.loadingSuggestions
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: view.dialog.suggestionChips
                            delegate: Rectangle {
                                id: rec
                                required property var modelData
                                objectName: "suggestion_" + modelData.id
                                width: recRow.implicitWidth + 14; height: 26; radius: 13
                                color: view.theme.alpha(view.dialog.accentColor, 0.06)
                                border.color: view.theme.alpha(view.dialog.accentColor, 0.3)
                                border.width: 1
                                readonly property color sourceColor: modelData.ai ? (view.theme.dark ? "#B388FF" : "#7C4DFF")
                                                                                  : (view.theme.dark ? "#4DB6AC" : "#00897B")
                                Row {
                                    id: recRow
                                    x: 7; anchors.verticalCenter: parent.verticalCenter
                                    spacing: 4
                                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "add"; size: 13; color: view.dialog.accentColor }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: rec.modelData.label
                                        font.pixelSize: 12; color: view.theme.onSurface
                                    }
                                    Text {
                                        visible: rec.modelData.isNew
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: view.t("New tag", "新标签")
                                        font.pixelSize: 9; color: view.dialog.accentColor
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: rec.modelData.ai ? "AI" : "RULE"
                                        font.pixelSize: 8; font.weight: Font.Bold
                                        color: rec.sourceColor
                                    }
                                }
                                HoverHandler { id: recHover }
                                ToolTip.visible: recHover.hovered && rec.modelData.reason.length > 0
                                ToolTip.text: rec.modelData.reason
                                ToolTip.delay: 500
                                TapHandler { onTapped: view.dialog.acceptSuggestion(rec.modelData.id) }
                            }
                        }
                        Rectangle {
                            objectName: "suggestionMore"
                            visible: view.dialog.hiddenSuggestionCount > 0
                            width: sMore.implicitWidth + 14; height: 26; radius: 13
                            color: view.theme.alpha(view.dialog.accentColor, 0.1)
                            Text { id: sMore; anchors.centerIn: parent; text: "+" + view.dialog.hiddenSuggestionCount; font.pixelSize: 12; color: view.theme.onSurface }
                            TapHandler { onTapped: view.dialog.setSuggestionsExpanded(true) }
                        }
                        Rectangle {
                            objectName: "suggestionFold"
                            visible: view.dialog.suggestionsCollapsible
                            width: 26; height: 26; radius: 13
                            color: view.theme.alpha(view.dialog.accentColor, 0.1)
                            MaterialIcon { anchors.centerIn: parent; name: "unfold_less"; size: 14; color: view.theme.onSurface }
                            TapHandler { onTapped: view.dialog.setSuggestionsExpanded(false) }
                        }
                    }
                }
            }

            Item {
                id: footer
                width: parent.width
                height: 48
                Row {
                    anchors.right: parent.right; anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    DialogButton {
                        objectName: "tagQuickPopoverCancel"
                        theme: view.theme
                        text: view.t("Cancel", "取消")
                        minHeight: 34
                        onClicked: view.dialog.cancel()
                    }
                    DialogButton {
                        objectName: "tagQuickPopoverDone"
                        theme: view.theme
                        kind: "filled"
                        text: view.t("Done", "完成")
                        minHeight: 34
                        onClicked: view.dialog.apply()
                    }
                }
            }
        }

        // Resize grip.
        MouseArea {
            objectName: "tagQuickPopoverGrip"
            anchors.right: parent.right; anchors.bottom: parent.bottom
            width: 20; height: 20
            cursorShape: Qt.SizeFDiagCursor
            property point last
            onPressed: (mouse) => last = mapToItem(view, mouse.x, mouse.y)
            onPositionChanged: (mouse) => {
                const p = mapToItem(view, mouse.x, mouse.y)
                view.dialog.resizeBy(p.x - last.x, p.y - last.y)
                last = p
            }
            MaterialIcon {
                anchors.centerIn: parent
                name: "south_east"; size: 12
                color: view.theme.alpha(view.theme.onSurface, 0.3)
            }
        }
    }

    // The copy of a dragged chip that follows the pointer.
    QVTagChip {
        id: ghost
        objectName: "selectedChipGhost"
        visible: view.dragFrom >= 0
        z: 10
        dense: true
        selected: true
        dark: view.theme.dark
        opacity: 0.9
    }

    function chipIndexAt(x, y) {
        for (let i = 0; i < chipRepeater.count; ++i) {
            const c = chipRepeater.itemAt(i)
            if (!c) continue
            const p = c.mapFromItem(view, x, y)
            if (p.x >= 0 && p.y >= 0 && p.x <= c.width && p.y <= c.height) return c.chipIndex
        }
        return -1
    }

    // A parent picker for one selected tag, over its own dismissing layer.
    Item {
        anchors.fill: parent
        visible: view.dialog.pickerTagId.length > 0
        z: 20
        MouseArea { anchors.fill: parent; onClicked: view.dialog.closeParentPicker() }
        FrostedPanel {
            id: picker
            objectName: "tagParentPicker"
            x: view.dialog.pickerX
            y: view.dialog.pickerY
            width: 260
            height: Math.min(400, pickerColumn.implicitHeight + 16)
            style: FrostStyles.menu
            radius: 12
            surface: view.theme.surface
            onSurface: view.theme.onSurface
            borderColor: view.theme.outlineVariant
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
            Flickable {
                anchors.fill: parent
                anchors.margins: 8
                contentHeight: pickerColumn.implicitHeight
                clip: true
                Column {
                    id: pickerColumn
                    width: parent.width
                    Text {
                        height: 28; verticalAlignment: Text.AlignVCenter
                        leftPadding: 6
                        text: view.t("Parents", "所属").toUpperCase()
                        font.pixelSize: 11; font.weight: Font.Bold
                        color: view.theme.alpha(view.theme.onSurface, 0.6)
                    }
                    Text {
                        visible: view.dialog.pickerRows.length === 0
                        leftPadding: 6; height: 30; verticalAlignment: Text.AlignVCenter
                        text: view.t("No available parent tags", "没有可用的父标签")
                        font.pixelSize: 12; font.italic: true
                        color: view.theme.alpha(view.theme.onSurface, 0.5)
                    }
                    Repeater {
                        model: view.dialog.pickerRows
                        delegate: Item {
                            id: prow
                            required property var modelData
                            objectName: "parentRow_" + modelData.id
                            width: pickerColumn.width
                            height: 32
                            readonly property bool blocked: modelData.cycle && !modelData.checked
                            CheckBox {
                                id: box
                                x: 0; anchors.verticalCenter: parent.verticalCenter
                                checked: prow.modelData.checked
                                enabled: !prow.blocked
                                onToggled: view.dialog.toggleParent(prow.modelData.id)
                            }
                            Text {
                                x: box.width + 2; anchors.verticalCenter: parent.verticalCenter
                                text: prow.modelData.id
                                font.pixelSize: 13
                                color: view.theme.alpha(view.theme.onSurface, prow.blocked ? 0.3 : 1)
                            }
                            MaterialIcon {
                                id: warn
                                visible: prow.blocked
                                anchors.right: parent.right; anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                name: "warning_amber"; size: 16; color: view.theme.error
                                HoverHandler { id: warnHover }
                                ToolTip.visible: warnHover.hovered
                                ToolTip.text: view.t("Would create a cycle", "会形成循环")
                            }
                            TapHandler {
                                enabled: !prow.blocked
                                onTapped: view.dialog.toggleParent(prow.modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "tagQuickPopoverSnack"
        visible: view.dialog.snackText.length > 0
        z: 30
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom; anchors.bottomMargin: 24
        width: snackLabel.implicitWidth + 32; height: 40; radius: 8
        color: view.theme.dark ? "#E6E6E6" : "#323232"
        Text {
            id: snackLabel
            anchors.centerIn: parent
            text: view.dialog.snackText
            font.pixelSize: 13
            color: view.theme.dark ? "#202020" : "#FFFFFF"
        }
    }

    // The first parent, "⁺N" and a chevron before a tag's chip; the link
    // and the chevron open the parent picker.
    component ParentPrefix: Row {
        id: prefix
        required property var info
        required property string tagId
        required property color ink
        property bool tappable: true
        readonly property Item link: more
        readonly property Item chevronItem: chevron
        signal pickerRequested(Item from)
        visible: info.firstParent.length > 0
        spacing: 2
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: prefix.info.firstParent
            font.pixelSize: 11
            color: Qt.rgba(prefix.ink.r, prefix.ink.g, prefix.ink.b, prefix.ink.a * 0.5)
        }
        Text {
            id: more
            objectName: "parentsLink_" + prefix.tagId
            visible: prefix.info.moreParents > 0
            text: "\u207A" + prefix.info.moreParents
            font.pixelSize: 10
            font.underline: prefix.tappable
            color: Qt.rgba(prefix.ink.r, prefix.ink.g, prefix.ink.b, prefix.ink.a * 0.6)
            HoverHandler { id: moreHover }
            ToolTip.visible: moreHover.hovered
            ToolTip.text: prefix.info.parentsTip
            TapHandler { enabled: prefix.tappable; onTapped: prefix.pickerRequested(more) }
        }
        MaterialIcon {
            id: chevron
            objectName: "parentsChevron_" + prefix.tagId
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"; size: 12
            color: Qt.rgba(prefix.ink.r, prefix.ink.g, prefix.ink.b, prefix.ink.a * 0.4)
            TapHandler { enabled: prefix.tappable; onTapped: prefix.pickerRequested(chevron) }
        }
    }
}
