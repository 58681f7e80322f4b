import QtQuick
import Tessik

// The editor's floating pieces over the window: context menu and submenu,
// selection toolbar, header field menu, slash menu, link menus and the card
// over a hovered link. Places and rows come
// from the model; taps go back to it.
Item {
    id: overlay
    required property EditorMenusModel model
    anchors.fill: parent
    z: 1000

    readonly property color ink: model.ink
    readonly property color paper: model.paper
    function inkAt(alpha) { return Qt.rgba(ink.r, ink.g, ink.b, alpha) }

    component Glyph: MaterialIcon {
        property color tint
        size: 18
        color: tint
    }

    // One row of the context menu and its submenus.
    component MenuRowView: Item {
        id: rowView
        property var row
        property string prefix
        // Rows of other menus hand their taps elsewhere.
        property var tap: null
        property real rowHeight: 38
        objectName: prefix + row.id
        width: parent ? parent.width : 0
        height: row.kind === "gap" ? row.gap : row.kind === "caption" ? captionText.implicitHeight + 8 : rowHeight
        readonly property color tint: !row.enabled ? overlay.inkAt(0.3) : row.danger ? "#D32F2F" : overlay.inkAt(0.85)
        Rectangle {
            anchors.fill: parent
            visible: rowArea.containsMouse && row.enabled && (row.kind === "action" || row.kind === "submenu")
            color: overlay.inkAt(0.08)
        }
        Text {
            id: captionText
            visible: row.kind === "caption"
            x: 16; y: 6
            text: row.label
            font.pixelSize: 11
            color: overlay.inkAt(0.7)
        }
        Row {
            visible: row.kind === "action" || row.kind === "submenu"
            x: 16; spacing: 12
            anchors.verticalCenter: parent.verticalCenter
            Glyph { name: row.icon; tint: rowView.tint }
            Text {
                text: row.label
                color: rowView.tint
                font.pixelSize: 14
                font.weight: row.selected ? 600 : 500
                width: rowView.width - 32 - 30 - (row.kind === "submenu" || row.selected ? 20 : 0)
                elide: Text.ElideRight
            }
            Text { visible: row.kind === "submenu"; text: "\u203A"; color: rowView.tint; font.pixelSize: 16 }
            Text { visible: row.selected; text: "\u2713"; color: rowView.tint; font.pixelSize: 14 }
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            enabled: row.kind === "action" || row.kind === "submenu"
            onClicked: {
                if (!row.enabled) return
                if (row.kind === "submenu") overlay.model.openSubmenu(row.id)
                else if (rowView.tap) rowView.tap(row.id)
                else overlay.model.tapContextRow(row.id)
            }
        }
    }

    component Swatch: Rectangle {
        property var swatch
        property string applyPrefix
        property var onApply
        objectName: "swatch_" + applyPrefix + swatch.hex
        width: 22; height: 22; radius: 11
        color: "#" + swatch.hex
        border.width: swatch.active ? 2 : 0.5
        border.color: overlay.inkAt(swatch.active ? 0.6 : 0.25)
        Text {
            anchors.centerIn: parent
            visible: swatch.active
            text: "\u2713"
            font.pixelSize: 13
            color: swatch.light ? Qt.rgba(0, 0, 0, 0.54) : "white"
        }
        MouseArea { id: swatchArea; anchors.fill: parent; hoverEnabled: true; onClicked: onApply(swatch.hex) }
        ToolTipText { text: swatch.name; shown: swatchArea.containsMouse }
    }

    component ColorPanelView: Column {
        property var panel
        property string applyPrefix
        property var onApply
        spacing: 3
        Text {
            visible: panel.recent !== undefined && panel.recent.length > 0
            text: panel.recentCaption || ""
            font.pixelSize: 10
            color: overlay.inkAt(0.5)
        }
        Flow {
            width: 260; spacing: 3
            visible: panel.recent !== undefined && panel.recent.length > 0
            Repeater {
                model: panel.recent || []
                Swatch { swatch: modelData; applyPrefix: parent.parent.applyPrefix; onApply: parent.parent.onApply }
            }
        }
        Rectangle {
            visible: panel.recent !== undefined && panel.recent.length > 0
            width: 120; height: 1; color: overlay.inkAt(0.1)
        }
        Flow {
            width: 260; spacing: 3
            Repeater {
                model: panel.warm || []
                Swatch { swatch: modelData; applyPrefix: parent.parent.applyPrefix; onApply: parent.parent.onApply }
            }
        }
        Flow {
            width: 260; spacing: 3
            Repeater {
                model: panel.cool || []
                Swatch { swatch: modelData; applyPrefix: parent.parent.applyPrefix; onApply: parent.parent.onApply }
            }
            Rectangle {
                objectName: "swatchClear_" + parent.parent.applyPrefix
                width: 22; height: 22; radius: 4
                color: overlay.paper
                border.width: 0.5; border.color: overlay.inkAt(0.25)
                Text { anchors.centerIn: parent; text: "\u00D7"; font.pixelSize: 14; color: overlay.inkAt(0.6) }
                MouseArea { anchors.fill: parent; onClicked: parent.parent.parent.onApply("") }
            }
        }
    }

    // ---- Context menu -------------------------------------------------------
    MouseArea {
        objectName: "contextMenuScrim"
        anchors.fill: parent
        visible: overlay.model.contextMenuVisible
        acceptedButtons: Qt.AllButtons
        onPressed: overlay.model.closeAllMenus()
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 1 / 255) }
    }

    FrostedPanel {
        objectName: "contextMenu"
        visible: overlay.model.contextMenuVisible
        x: overlay.model.contextMenuBox.x
        y: overlay.model.contextMenuBox.y
        width: overlay.model.contextMenuBox.width
        height: Math.min(mainColumn.implicitHeight, overlay.model.contextMenuBox.height)
        style: FrostStyles.menu
        surface: overlay.paper
        onSurface: overlay.ink
        radius: 12
        Flickable {
            width: parent.width; height: parent.height
            contentHeight: mainColumn.implicitHeight
            interactive: overlay.model.contextMenuScrolls
            clip: true
            Column {
                id: mainColumn
                width: parent.width
                Repeater {
                    model: overlay.model.contextRows
                    MenuRowView { row: modelData; prefix: "contextRow_" }
                }
            }
        }
    }

    FrostedPanel {
        objectName: "contextSubmenu"
        visible: overlay.model.submenu.length > 0
        x: overlay.model.submenuBox.x
        y: overlay.model.submenuBox.y
        width: overlay.model.submenuBox.width
        height: Math.min(subColumn.implicitHeight, overlay.model.submenuBox.height)
        style: FrostStyles.menu
        surface: overlay.paper
        onSurface: overlay.ink
        radius: 12
        Flickable {
            width: parent.width; height: parent.height
            contentHeight: subColumn.implicitHeight
            clip: true
            Column {
                id: subColumn
                width: parent.width
                Text {
                    x: 16; topPadding: 8; bottomPadding: 8
                    text: overlay.model.submenuTitle
                    font.pixelSize: 12
                    color: overlay.inkAt(0.85)
                }
                Item { width: 1; height: 7 }
                Repeater {
                    model: overlay.model.submenuRows
                    Column {
                        width: subColumn.width
                        MenuRowView { row: modelData; prefix: "submenuRow_" }
                        ColorPanelView {
                            x: 10
                            visible: modelData.id === "highlightPanel" || modelData.id === "textColorPanel"
                            panel: modelData.id === "highlightPanel" ? (overlay.model.formatPanel.highlight || {})
                                 : modelData.id === "textColorPanel" ? (overlay.model.formatPanel.textColor || {}) : ({})
                            applyPrefix: modelData.id === "highlightPanel" ? "highlight:" : "textColor:"
                            onApply: function(hex) { overlay.model.tapContextRow(applyPrefix + hex) }
                        }
                        Row {
                            x: 10
                            visible: modelData.id === "fontSizeRow"
                            Repeater {
                                model: modelData.id === "fontSizeRow" ? (overlay.model.formatPanel.sizes || []) : []
                                Rectangle {
                                    objectName: "sizeSegment_" + modelData.scale
                                    width: (subColumn.width - 20) / 4 - 3; height: segLabel.implicitHeight + 6
                                    radius: 4
                                    color: modelData.active ? overlay.inkAt(0.12) : "transparent"
                                    border.width: 0.5; border.color: overlay.inkAt(0.25)
                                    Text {
                                        id: segLabel
                                        anchors.centerIn: parent
                                        width: parent.width - 4
                                        horizontalAlignment: Text.AlignHCenter
                                        elide: Text.ElideRight
                                        text: modelData.label
                                        font.pixelSize: 11
                                        font.weight: modelData.active ? 800 : 600
                                        color: overlay.ink
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: overlay.model.tapContextRow("fontScale:" + modelData.scale)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // ---- Selection toolbar --------------------------------------------------
    component ToolbarButtonView: Item {
        id: button
        property var button_
        objectName: "toolbarButton_" + button_.id
        width: button_.id === "fontSize" ? sizeBox.width + 4 : 36
        height: 36
        Rectangle {
            anchors.fill: parent
            radius: 6
            visible: button_.active
            color: overlay.inkAt(0.14)
        }
        Glyph {
            visible: button_.id !== "fontSize"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: button_.id === "highlight" || button_.id === "textColor" ? -3 : 0
            name: button_.icon
            tint: button_.active ? overlay.ink : overlay.inkAt(0.85)
        }
        Rectangle {
            visible: button_.id === "highlight" || button_.id === "textColor"
            width: 16; height: 3
            anchors.horizontalCenter: parent.horizontalCenter
            y: 27
            color: button_.barHex.length === 6 ? "#" + button_.barHex : "transparent"
        }
        Rectangle {
            id: sizeBox
            visible: button_.id === "fontSize"
            anchors.centerIn: parent
            width: sizeText.implicitWidth + 22; height: 28
            radius: 4
            color: "transparent"
            border.width: 0.5; border.color: overlay.inkAt(0.3)
            Text {
                id: sizeText
                x: 6; anchors.verticalCenter: parent.verticalCenter
                text: overlay.model.fontSizeLabel + " \u25BE"
                font.pixelSize: 13
                color: overlay.ink
            }
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                if (button_.id === "fontSize") {
                    sizeMenu.visible = !sizeMenu.visible
                    overlay.model.setFontSizeMenuOpen(sizeMenu.visible)
                } else {
                    overlay.model.tapToolbar(button_.id, buttonPress.at)
                }
            }
        }
        PressTime { id: buttonPress; target: buttonArea }
        ToolTipText { text: button_.tooltip; shown: buttonArea.containsMouse }
    }

    FrostedPanel {
        id: toolbar
        objectName: "selectionToolbar"
        visible: overlay.model.toolbarVisible
        x: overlay.model.toolbarBox.x
        y: overlay.model.toolbarBox.y
        width: Math.min(toolbarColumn.implicitWidth + 12, overlay.model.toolbarBox.width)
        height: toolbarColumn.implicitHeight + 8
        style: FrostStyles.menu
        surface: overlay.paper
        onSurface: overlay.ink
        radius: 8
        shadowAlpha: 0.12
        shadowBlur: 16
        shadowOffset: Qt.point(0, 4)
        Column {
            id: toolbarColumn
            x: 6; y: 4
            Row {
                Repeater {
                    model: overlay.model.toolbarFirstRow
                    Row {
                        Item { width: modelData.gapBefore; height: 1 }
                        ToolbarButtonView { button_: modelData }
                    }
                }
            }
            Row {
                visible: overlay.model.toolbarSecondRow.length > 0
                Repeater {
                    model: overlay.model.toolbarSecondRow
                    Row {
                        Item { width: modelData.gapBefore; height: 1 }
                        ToolbarButtonView { button_: modelData }
                    }
                }
            }
            ColorPanelView {
                visible: overlay.model.toolbarPanel === "highlight" || overlay.model.toolbarPanel === "textColor"
                panel: overlay.model.toolbarColorPanel
                applyPrefix: overlay.model.toolbarPanel + ":"
                onApply: function(hex) { overlay.model.tapToolbar(applyPrefix + hex) }
            }
            Row {
                objectName: "toolbarAiPanel"
                visible: overlay.model.toolbarPanel === "ai"
                Repeater {
                    model: overlay.model.toolbarAiButtons
                    ToolbarButtonView { button_: modelData }
                }
            }
            Row {
                visible: overlay.model.toolbarPanel === "align"
                Repeater {
                    model: ["left", "center", "right", "justify"]
                    ToolbarButtonView {
                        button_: ({ id: "align:" + modelData, icon: "align_" + modelData, tooltip: modelData,
                                    active: false, gapBefore: 0, barHex: "" })
                    }
                }
            }
        }
    }

    Rectangle {
        id: sizeMenu
        objectName: "fontSizeMenu"
        visible: false
        onVisibleChanged: if (!overlay.model.toolbarVisible) visible = false
        x: toolbar.x + 6
        y: toolbar.y + 42
        width: 72
        height: Math.min(sizeColumn.implicitHeight, 320)
        color: overlay.paper
        radius: 6
        border.width: 1; border.color: overlay.inkAt(0.12)
        Flickable {
            anchors.fill: parent
            contentHeight: sizeColumn.implicitHeight
            clip: true
            Column {
                id: sizeColumn
                width: parent.width
                Repeater {
                    model: overlay.model.fontSizeChoices
                    Item {
                        objectName: "fontSize_" + modelData.label
                        width: sizeColumn.width; height: 32
                        Text {
                            anchors.centerIn: parent
                            text: modelData.label
                            font.pixelSize: 13
                            font.bold: modelData.bold
                            color: overlay.ink
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: { sizeMenu.visible = false; overlay.model.chooseFontSize(modelData.size) }
                        }
                    }
                }
                Rectangle { width: sizeColumn.width; height: 1; color: overlay.inkAt(0.12) }
                Item {
                    objectName: "fontSize_custom"
                    width: sizeColumn.width; height: 32
                    Text { anchors.centerIn: parent; text: "..."; color: overlay.inkAt(0.6) }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: { sizeMenu.visible = false; overlay.model.chooseFontSize(-1) }
                    }
                }
            }
        }
    }

    // The custom size: 8 to 96; anything else keeps it open.
    Connections {
        target: overlay.model
        function onCustomFontSizeRequested() {
            sizeInput.text = overlay.model.fontSizeLabel.split(".")[0]
            customSize.visible = true
            sizeInput.forceActiveFocus()
            sizeInput.selectAll()
        }
    }

    Rectangle {
        id: customSize
        objectName: "customFontSizeDialog"
        visible: false
        anchors.centerIn: parent
        width: 240; height: 140
        color: overlay.paper
        radius: 8
        border.width: 1; border.color: overlay.inkAt(0.12)
        function submit() { if (overlay.model.submitCustomFontSize(sizeInput.text)) visible = false }
        function cancel() { visible = false; overlay.model.setFontSizeMenuOpen(false) }
        Column {
            x: 16; y: 14; spacing: 10
            Text { text: overlay.model.customSizeTitle; font.pixelSize: 15; font.weight: 600; color: overlay.ink }
            Row {
                spacing: 6
                Rectangle {
                    width: 150; height: 28; color: "transparent"
                    border.width: 1; border.color: overlay.inkAt(0.3)
                    TextInput {
                        id: sizeInput
                        objectName: "customFontSizeInput"
                        anchors.fill: parent; anchors.margins: 5
                        color: overlay.ink
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onAccepted: customSize.submit()
                        Text {
                            visible: sizeInput.text.length === 0
                            text: "8 - 96"; color: overlay.inkAt(0.4)
                        }
                    }
                }
                Text { text: "px"; color: overlay.inkAt(0.7); anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                spacing: 16
                Text {
                    text: overlay.model.cancelText; color: overlay.inkAt(0.7)
                    MouseArea { anchors.fill: parent; onClicked: customSize.cancel() }
                }
                Text {
                    objectName: "customFontSizeOk"
                    text: overlay.model.okText; color: overlay.ink
                    MouseArea { anchors.fill: parent; onClicked: customSize.submit() }
                }
            }
        }
    }

    Connections {
        target: overlay.model
        function onStartNumberRequested(initialText) {
            startInput.text = initialText
            startDialog.visible = true
            startInput.forceActiveFocus()
            startInput.selectAll()
        }
    }

    MouseArea {
        anchors.fill: parent
        visible: startDialog.visible
        onPressed: { startDialog.visible = false; overlay.model.cancelStartNumber() }
    }

    Rectangle {
        id: startDialog
        objectName: "startNumberDialog"
        visible: false
        anchors.centerIn: parent
        width: 260; height: 150
        color: overlay.paper
        radius: 12
        border.width: 1; border.color: overlay.inkAt(0.15)
        readonly property var texts: overlay.model.startNumberTexts
        MouseArea { anchors.fill: parent }
        Column {
            x: 16; y: 14; spacing: 8
            Text { text: startDialog.texts.title; font.pixelSize: 15; font.weight: 600; color: overlay.ink }
            Text { text: startDialog.texts.label; font.pixelSize: 12; color: overlay.inkAt(0.7) }
            Rectangle {
                width: 220; height: 26; color: "transparent"
                Rectangle {
                    anchors.bottom: parent.bottom; width: parent.width; height: 1
                    color: startInput.activeFocus ? overlay.ink : overlay.inkAt(0.3)
                }
                TextInput {
                    id: startInput
                    objectName: "startNumberInput"
                    anchors.fill: parent; anchors.margins: 4
                    color: overlay.ink
                    inputMethodHints: Qt.ImhDigitsOnly
                    onAccepted: if (overlay.model.submitStartNumber(text, true)) startDialog.visible = false
                    Text { visible: startInput.text.length === 0; text: "1"; color: overlay.inkAt(0.4) }
                }
            }
            Row {
                spacing: 20
                Text {
                    text: startDialog.texts.cancel; color: overlay.inkAt(0.7)
                    MouseArea {
                        anchors.fill: parent
                        onClicked: { startDialog.visible = false; overlay.model.cancelStartNumber() }
                    }
                }
                Text {
                    objectName: "startNumberOk"
                    text: startDialog.texts.ok; color: overlay.ink
                    MouseArea {
                        anchors.fill: parent
                        onClicked: { overlay.model.submitStartNumber(startInput.text, false); startDialog.visible = false }
                    }
                }
            }
        }
    }

    // ---- Header field menu ----------------------------------------------------
    MouseArea {
        anchors.fill: parent
        visible: overlay.model.headerMenuVisible
        // Closes the menu and lets the press through to what is beneath.
        onPressed: function(mouse) { overlay.model.closeHeaderMenu(); mouse.accepted = false }
    }

    Rectangle {
        objectName: "headerFieldMenu"
        visible: overlay.model.headerMenuVisible
        x: overlay.model.headerMenuBox.x
        y: overlay.model.headerMenuBox.y
        width: overlay.model.headerMenuBox.width
        height: overlay.model.headerMenuBox.height
        radius: 10
        color: overlay.paper
        border.width: 0.5; border.color: overlay.inkAt(0.1)
        Column {
            y: 4
            width: parent.width
            Repeater {
                model: overlay.model.headerMenuRows
                Item {
                    objectName: "headerRow_" + modelData.id
                    width: parent.width; height: 42
                    Row {
                        x: 14; spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        Glyph { name: modelData.icon; tint: overlay.inkAt(0.85) }
                        Text { text: modelData.label; font.pixelSize: 14; font.weight: 500; color: overlay.inkAt(0.85) }
                    }
                    MouseArea { anchors.fill: parent; onClicked: overlay.model.tapHeaderRow(modelData.id) }
                }
            }
        }
    }

    // ---- Slash menu -------------------------------------------------------------
    FrostedPanel {
        objectName: "slashMenu"
        visible: overlay.model.slashVisible
        x: overlay.model.slashPosition.x
        y: overlay.model.slashPosition.y
        width: 248
        height: Math.min(slashList.contentHeight + 12, 340)
        style: FrostStyles.menu
        surface: overlay.paper
        onSurface: overlay.ink
        radius: 12
        ListView {
            id: slashList
            x: 0; y: 6
            width: parent.width; height: parent.height - 12
            clip: true
            model: overlay.model.slashItems
            currentIndex: overlay.model.slashHighlighted
            highlightMoveDuration: 120
            preferredHighlightBegin: height / 2 - 20
            preferredHighlightEnd: height / 2 + 20
            highlightRangeMode: ListView.ApplyRange
            delegate: Item {
                objectName: "slashRow_" + modelData.id
                width: slashList.width
                height: 38 + modelData.gapAfter
                Rectangle {
                    width: parent.width; height: 38
                    color: index === overlay.model.slashHighlighted ? overlay.inkAt(0.1) : "transparent"
                }
                Row {
                    x: 12; y: 9; spacing: 10
                    Glyph { name: modelData.icon; tint: overlay.inkAt(0.85) }
                    Text {
                        text: modelData.label
                        font.pixelSize: 13
                        font.weight: index === overlay.model.slashHighlighted ? 600 : 400
                        color: overlay.ink
                        width: 248 - 24 - 28
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    width: parent.width; height: 38
                    onClicked: overlay.model.chooseSlashItem(modelData.id)
                }
            }
        }
        Text {
            anchors.centerIn: parent
            visible: overlay.model.slashItems.length === 0
            text: overlay.model.slashEmptyText
            color: overlay.inkAt(0.6)
        }
    }

    WikiCompletionList {
        model: overlay.model.wikiList
    }

    Loader {
        objectName: "linkDialogLoader"
        anchors.fill: parent
        active: overlay.model.linkDialog !== null
        focus: active
        sourceComponent: UniversalLinkDialog {
            dialog: overlay.model.linkDialog
            paper: overlay.paper
            ink: overlay.ink
            focus: true
        }
    }

    // ---- Link menus ---------------------------------------------------------
    MouseArea {
        objectName: "linkMenuScrim"
        anchors.fill: parent
        visible: overlay.model.linkMenuVisible
        acceptedButtons: Qt.AllButtons
        onPressed: overlay.model.tapLinkMenuRow("")
    }

    FrostedPanel {
        objectName: "linkMenu"
        visible: overlay.model.linkMenuVisible
        x: overlay.model.linkMenuBox.x
        y: overlay.model.linkMenuBox.y
        width: overlay.model.linkMenuBox.width
        height: linkColumn.implicitHeight
        style: FrostStyles.menu
        surface: overlay.paper
        onSurface: overlay.ink
        borderColor: overlay.inkAt(0.1)
        radius: 10
        Column {
            id: linkColumn
            width: parent.width
            Repeater {
                model: overlay.model.linkMenuRows
                MenuRowView {
                    row: modelData
                    prefix: "linkRow_"
                    rowHeight: 48
                    tap: function(id) { overlay.model.tapLinkMenuRow(id) }
                }
            }
        }
    }

    // ---- The card over a hovered link (tooltip or note preview) --------------
    // Drawn only: it takes no pointer, so hovering goes on below it.
    Item {
        id: linkCard
        objectName: "linkCard"
        readonly property var card: overlay.model.linkCard
        readonly property real corner: card.preview ? 12 : 10
        visible: card.visible === true
        x: card.x || 0
        y: card.y || 0
        width: card.preview ? 320 : Math.min(380, tooltipRow.implicitWidth + 24)
        height: card.preview ? Math.min(200, previewColumn.implicitHeight) : tooltipRow.implicitHeight + 20
        z: 10

        BoxShadow {
            x: -boxMargin
            y: -boxMargin
            width: linkCard.width + 2 * boxMargin
            height: linkCard.height + 2 * boxMargin
            color: Qt.rgba(0, 0, 0, 0.12)
            blurRadius: 18
            offsetY: linkCard.card.preview ? 3 : 2
            topLeftRadius: linkCard.corner
            topRightRadius: linkCard.corner
            bottomLeftRadius: linkCard.corner
            bottomRightRadius: linkCard.corner
        }
        Rectangle {
            anchors.fill: parent
            radius: linkCard.corner
            color: overlay.paper
            border.width: 1
            border.color: overlay.inkAt(linkCard.card.preview ? 0.1 : 0.18)
            clip: true

            Row {
                id: tooltipRow
                objectName: "linkTooltip"
                visible: !linkCard.card.preview
                x: 12
                y: 10
                spacing: 6
                MaterialIcon {
                    name: linkCard.card.icon || ""
                    size: 14
                    color: overlay.inkAt(0.75)
                }
                Text {
                    objectName: "linkTooltipLabel"
                    width: Math.min(implicitWidth, 380 - 24 - 20)
                    text: linkCard.card.label || ""
                    font.pixelSize: 12
                    lineHeight: 1.2
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    wrapMode: Text.Wrap
                    color: overlay.ink
                }
            }

            Column {
                id: previewColumn
                objectName: "linkPreview"
                visible: linkCard.card.preview === true
                width: parent.width
                Rectangle {
                    width: parent.width
                    height: 34
                    color: overlay.inkAt(0.05)
                    Row {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        MaterialIcon {
                            name: "link"
                            size: 14
                            color: overlay.inkAt(0.7)
                        }
                        Text {
                            objectName: "linkPreviewTarget"
                            width: linkCard.width - 24 - 20
                            text: linkCard.card.target || ""
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            color: overlay.ink
                        }
                    }
                }
                Flow {
                    id: previewTags
                    objectName: "linkPreviewTags"
                    visible: (linkCard.card.tags || []).length > 0
                    x: 12
                    width: parent.width - 24
                    topPadding: 8
                    spacing: 6
                    Repeater {
                        model: linkCard.card.tags || []
                        CachedTagChip {
                            tagId: modelData
                            fontSize: 11
                        }
                    }
                }
                Flickable {
                    id: previewScroll
                    x: 12
                    width: parent.width - 24
                    height: Math.min(contentHeight + 24, 200 - 34 - (previewTags.visible ? previewTags.height : 0))
                    contentHeight: previewText.implicitHeight
                    topMargin: 12
                    bottomMargin: 12
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: false
                    Text {
                        id: previewText
                        objectName: "linkPreviewContent"
                        width: previewScroll.width
                        textFormat: Text.RichText
                        wrapMode: Text.Wrap
                        text: linkCard.card.content || ""
                        color: linkCard.card.text || overlay.ink
                    }
                }
            }
        }
    }

    // ---- A block's own menu ---------------------------------------------------
    // Any press outside closes it and still reaches what lies beneath.
    MouseArea {
        objectName: "blockMenuScrim"
        anchors.fill: parent
        visible: overlay.model.blockMenuVisible
        acceptedButtons: Qt.AllButtons
        onPressed: function(mouse) {
            overlay.model.tapBlockMenuRow("")
            mouse.accepted = false
        }
    }

    FrostedPanel {
        objectName: "blockMenu"
        visible: overlay.model.blockMenuVisible
        x: overlay.model.blockMenuBox.x
        y: overlay.model.blockMenuBox.y
        width: overlay.model.blockMenuBox.width
        height: overlay.model.blockMenuBox.height
        style: FrostStyles.menu
        surface: overlay.paper
        onSurface: overlay.ink
        borderColor: overlay.inkAt(0.1)
        radius: 10
        Flickable {
            objectName: "blockMenuScroll"
            anchors.fill: parent
            clip: true
            contentHeight: blockColumn.height
            interactive: overlay.model.blockMenuScrolls
            boundsBehavior: Flickable.StopAtBounds
            Item {
                id: blockColumn
                width: parent.width
                height: overlay.model.blockMenuRows.length > 0
                        ? overlay.model.blockMenuRows[overlay.model.blockMenuRows.length - 1].top
                          + overlay.model.blockMenuRows[overlay.model.blockMenuRows.length - 1].height + 4 : 8
                Repeater {
                    model: overlay.model.blockMenuRows
                    Item {
                        id: blockRow
                        readonly property var item: modelData
                        readonly property color tint: !item.enabled ? overlay.inkAt(0.3)
                                                      : item.danger ? "#E53935" : overlay.inkAt(0.85)
                        objectName: item.divider ? "blockMenuDivider" : "blockRow_" + item.id
                        y: item.top
                        width: blockColumn.width
                        height: item.height
                        Rectangle {
                            anchors.fill: parent
                            visible: !blockRow.item.divider && blockRow.item.enabled && blockArea.containsMouse
                            color: overlay.inkAt(0.08)
                        }
                        Row {
                            visible: !blockRow.item.divider
                            x: 12; spacing: 10
                            anchors.verticalCenter: parent.verticalCenter
                            Glyph { name: blockRow.item.icon; tint: blockRow.tint }
                            Text {
                                text: blockRow.item.label
                                color: blockRow.tint
                                font.pixelSize: 13
                                width: blockRow.width - 24 - 30 - (trailingText.visible ? trailingText.implicitWidth + 10 : 0)
                                elide: Text.ElideRight
                            }
                            Text {
                                id: trailingText
                                visible: blockRow.item.trailing.length > 0
                                text: blockRow.item.trailing
                                color: blockRow.tint
                                font.pixelSize: 13
                            }
                        }
                        MouseArea {
                            id: blockArea
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: !blockRow.item.divider && blockRow.item.enabled
                            onClicked: overlay.model.tapBlockMenuRow(blockRow.item.id)
                        }
                    }
                }
            }
        }
    }
}
