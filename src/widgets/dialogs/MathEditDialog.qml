import QtQuick
import QtQuick.Controls.Basic
import Tessik

// One formula: monospaced input with command completion, live preview,
// inline or block, symbols and a matrix generator. Every rule is the
// state's; this view reports the field's value and shows what comes back.
DialogFrame {
    id: view
    required property MathEditDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    readonly property color ink: dialog.inkColor
    function inkAt(a) { return theme.alpha(ink, a) }
    objectName: "mathEditDialog"
    controller: dialog
    maxContentWidth: 640 - 2 * contentPadding
    maxPanelHeight: 620
    contentPadding: 14
    titleGap: 10
    actionsGap: 12
    radius: 16
    wideInsetH: 24
    wideInsetV: 24
    narrowInsetH: 0
    narrowInsetV: 0
    frostStyle: FrostStyles.dialog
    surfaceColor: dialog.surfaceColor
    shadowInk: dialog.inkColor
    panelOffsetX: dialog.offset.x
    panelOffsetY: dialog.offset.y

    // While the view writes the state's text into the field, the field's own
    // change notices are not reported back.
    property bool applying: false
    function report() {
        if (applying) return
        dialog.edited(input.text, input.selectionStart, input.selectionEnd)
    }
    function applyFromState() {
        applying = true
        if (input.text !== dialog.latex) input.text = dialog.latex
        if (dialog.selectionStart === dialog.selectionEnd) input.cursorPosition = dialog.selectionEnd
        else input.select(dialog.selectionStart, dialog.selectionEnd)
        applying = false
        // A slot to select waits for the frame that shows the new text.
        Qt.callLater(dialog.frameStep)
    }
    Connections {
        target: view.dialog
        function onFieldReplaced() { view.applyFromState() }
        function onFocusInputRequested() { input.forceActiveFocus() }
    }

    title: Item {
        width: parent ? parent.width : 0
        height: 30
        // The title bar moves the dialog on wide windows.
        MouseArea {
            objectName: "mathTitleDrag"
            anchors.fill: parent
            enabled: view.dialog.wide
            cursorShape: view.dialog.wide ? Qt.SizeAllCursor : Qt.ArrowCursor
            property point last
            onPressed: (mouse) => { last = mapToItem(null, mouse.x, mouse.y) }
            onPositionChanged: (mouse) => {
                const p = mapToItem(null, mouse.x, mouse.y)
                view.dialog.dragBy(p.x - last.x, p.y - last.y)
                last = p
            }
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: view.dialog.isBlock ? "crop_square" : "functions"
                size: 18
                color: view.ink
            }
            Label {
                objectName: "mathTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.title
                color: view.ink
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: [false, true]
                    delegate: Rectangle {
                        required property bool modelData
                        required property int index
                        objectName: modelData ? "blockSegment" : "inlineSegment"
                        width: segText.implicitWidth + 20
                        height: 28
                        radius: 6
                        color: view.dialog.isBlock === modelData ? view.inkAt(0.12) : "transparent"
                        border.color: view.dialog.borderColor
                        Label {
                            id: segText
                            anchors.centerIn: parent
                            text: parent.modelData ? view.t.block : view.t.inline
                            color: view.ink
                            font.pixelSize: 12
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: view.dialog.isBlock = parent.modelData
                        }
                    }
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Label {
                objectName: "mathKeyHint"
                anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.keyHint
                color: view.inkAt(0.35)
                font.pixelSize: 11
            }
            ToolButton {
                objectName: "mathCloseButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                padding: 0
                contentItem: MaterialIcon { name: "close"; size: 18; color: view.inkAt(0.7) }
                background: Rectangle { radius: 14; color: parent.hovered ? view.inkAt(0.06) : "transparent" }
                onClicked: view.dialog.cancel()
            }
        }
    }

    // The input.
    ScrollView {
        id: inputScroll
        width: parent.width
        readonly property real lineHeight: input.font.pixelSize * 1.4
        // Block: two to four lines before it scrolls; inline: one line.
        height: (view.dialog.isBlock ? Math.max(2, Math.min(4, input.lineCount)) : 1) * lineHeight
                + input.topPadding + input.bottomPadding + 2
        TextArea {
            id: input
            objectName: "latexInput"
            text: view.dialog.latex
            placeholderText: view.t.hint
            placeholderTextColor: view.inkAt(0.25)
            color: view.ink
            selectionColor: view.inkAt(0.25)
            selectedTextColor: view.ink
            font.family: "monospace"
            font.pixelSize: 14
            wrapMode: view.dialog.isBlock ? TextEdit.Wrap : TextEdit.NoWrap
            focus: true
            selectByMouse: true
            background: Rectangle {
                radius: 8
                color: view.dialog.surfaceColor
                border.color: input.activeFocus ? view.inkAt(0.4) : view.dialog.borderColor
            }
            onTextChanged: Qt.callLater(view.report)
            onCursorPositionChanged: Qt.callLater(view.report)
            onSelectionStartChanged: Qt.callLater(view.report)
            onSelectionEndChanged: Qt.callLater(view.report)
            Keys.onPressed: (event) => {
                // A key typed before the last edit was reported, or before its
                // slot was selected, sees both done first.
                view.report()
                view.dialog.frameStep()
                let used = view.dialog.keyPressed(event.key, event.modifiers, event.isAutoRepeat)
                const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                // A one-line field submits on any Enter of its own.
                if (!used && enter && !view.dialog.isBlock) {
                    view.dialog.submit()
                    used = true
                }
                event.accepted = used
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (point) => {
                    const p = input.mapToItem(view, point.position.x, point.position.y)
                    contextMenu.openAt(p.x, p.y)
                }
            }
            Component.onCompleted: Qt.callLater(function() {
                input.forceActiveFocus()
                input.selectAll()
            })
        }
    }

    // The completion popup.
    Rectangle {
        objectName: "mathSuggestions"
        visible: view.dialog.suggestions.length > 0
        width: parent.width
        height: visible ? Math.min(200, suggestionList.contentHeight + 8) : 0
        radius: 8
        color: view.dialog.surfaceColor
        border.color: view.dialog.borderColor
        ListView {
            id: suggestionList
            anchors.fill: parent
            anchors.margins: 4
            clip: true
            model: view.dialog.suggestions
            currentIndex: view.dialog.selectedSuggestion
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                required property var modelData
                required property int index
                objectName: "mathSuggestion" + index
                width: suggestionList.width
                height: 28
                radius: 6
                color: index === view.dialog.selectedSuggestion ? view.inkAt(0.08)
                       : (rowHover.hovered ? view.inkAt(0.06) : "transparent")
                HoverHandler { id: rowHover }
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 8
                    spacing: 6
                    Label {
                        width: 28
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData.glyph
                        color: view.ink
                        font.pixelSize: 14
                    }
                    Label {
                        width: parent.width - 28 - descLabel.width - 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.command
                        elide: Text.ElideRight
                        color: view.inkAt(0.8)
                        font.family: "monospace"
                        font.pixelSize: 12
                    }
                    Label {
                        id: descLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.description
                        color: view.inkAt(0.4)
                        font.pixelSize: 11
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: view.dialog.acceptSuggestion(index)
                }
            }
        }
    }

    // The preview.
    Rectangle {
        objectName: "mathPreview"
        width: parent.width
        height: Math.max(view.dialog.isBlock ? 64 : 40, previewBox.implicitHeight + 16)
        radius: 8
        color: view.inkAt(0.03)
        border.color: view.dialog.borderColor
        clip: true
        Item {
            id: previewBox
            anchors.centerIn: parent
            implicitWidth: preview.visible ? preview.implicitWidth : previewText.implicitWidth
            implicitHeight: preview.visible ? preview.implicitHeight : previewText.implicitHeight
            width: implicitWidth
            height: implicitHeight
            TexMathView {
                id: preview
                objectName: "mathPreviewFormula"
                visible: view.dialog.previewTex.length > 0 && !hasError
                tex: view.dialog.previewTex
                display: view.dialog.isBlock
                color: view.ink
                fontSize: view.dialog.isBlock ? 18 : 16
            }
            Label {
                id: previewText
                objectName: "mathPreviewMessage"
                visible: !preview.visible
                width: Math.min(implicitWidth, view.contentWidth - 24)
                wrapMode: Text.Wrap
                text: view.dialog.previewTex.length === 0 ? view.t.placeholder : view.t.errorPrefix + preview.errorMessage
                color: view.dialog.previewTex.length === 0 ? view.inkAt(0.25) : "#EF5350"
                font.italic: view.dialog.previewTex.length === 0
                font.pixelSize: view.dialog.previewTex.length === 0 ? 13 : 12
            }
        }
    }

    // The symbol section.
    Column {
        width: parent.width
        spacing: 6
        Row {
            objectName: "mathSymbolsHeader"
            spacing: 4
            Label {
                text: view.t.symbols
                color: view.ink
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            MaterialIcon {
                name: view.dialog.symbolsExpanded ? "expand_more" : "chevron_right"
                size: 16
                color: view.inkAt(0.7)
            }
            TapHandler { onTapped: view.dialog.symbolsExpanded = !view.dialog.symbolsExpanded }
        }
        Row {
            visible: view.dialog.symbolsExpanded
            width: parent.width
            height: 26
            spacing: 6
            ListView {
                id: chipStrip
                objectName: "mathCategoryChips"
                width: parent.width - searchField.width - 6
                height: 26
                orientation: ListView.Horizontal
                spacing: 3
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: view.dialog.categoryChips
                delegate: Rectangle {
                    required property var modelData
                    objectName: "mathCategory_" + modelData.id
                    height: 24
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    width: chipLabel.implicitWidth + 14
                    radius: 8
                    color: modelData.on ? view.inkAt(0.12) : "transparent"
                    border.color: view.inkAt(modelData.on ? 0.3 : 0.12)
                    Label {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: modelData.name
                        color: modelData.on ? view.ink : view.inkAt(0.7)
                        font.pixelSize: 10
                        font.weight: modelData.on ? Font.DemiBold : Font.Normal
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: view.dialog.toggleCategory(modelData.id)
                    }
                }
                // The wheel scrolls the strip sideways.
                WheelHandler {
                    onWheel: (event) => {
                        const extent = Math.max(0, chipStrip.contentWidth - chipStrip.width)
                        chipStrip.contentX = Math.max(0, Math.min(extent, chipStrip.contentX - event.angleDelta.y))
                    }
                }
            }
            TextField {
                id: searchField
                objectName: "mathSymbolSearch"
                width: 130
                height: 24
                leftPadding: 22
                topPadding: 2
                bottomPadding: 2
                font.pixelSize: 11
                color: view.ink
                placeholderText: view.t.searchHint
                placeholderTextColor: view.inkAt(0.35)
                background: Rectangle {
                    radius: 6
                    color: "transparent"
                    border.color: searchField.activeFocus ? view.inkAt(0.4) : view.inkAt(0.15)
                    MaterialIcon {
                        x: 5
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 14
                        color: view.inkAt(0.5)
                    }
                }
                onTextChanged: view.dialog.symbolQuery = text
            }
        }

        // The symbol grid.
        Flickable {
            objectName: "mathSymbolGrid"
            visible: view.dialog.symbolsExpanded && !view.dialog.showMatrixGenerator
            width: parent.width
            height: Math.min(100, Math.max(34, symbolFlow.implicitHeight))
            contentWidth: width
            contentHeight: symbolFlow.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            Flow {
                id: symbolFlow
                width: parent.width
                spacing: 1
                Repeater {
                    model: view.dialog.symbolRows
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "mathSymbol_" + modelData.id
                        width: Math.max(34, glyphLabel.implicitWidth + 10)
                        height: 28
                        radius: 4
                        color: chipHover.hovered ? view.inkAt(0.08) : "transparent"
                        HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                        Label {
                            id: glyphLabel
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, 120)
                            text: modelData.glyph
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: view.ink
                            font.pixelSize: modelData.isTemplate ? 10 : 14
                        }
                        ToolTip.visible: chipHover.hovered
                        ToolTip.delay: 600
                        ToolTip.text: modelData.tooltip
                        MouseArea {
                            anchors.fill: parent
                            onClicked: view.dialog.insertSymbol(modelData.id)
                        }
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: view.dialog.symbolRows.length === 0
                text: view.t.noMatch
                font.italic: true
                font.pixelSize: 12
                color: view.inkAt(0.35)
            }
        }

        // The matrix generator.
        Rectangle {
            objectName: "mathMatrixGenerator"
            visible: view.dialog.symbolsExpanded && view.dialog.showMatrixGenerator
            width: parent.width
            height: visible ? matrixColumn.implicitHeight + 16 : 0
            radius: 8
            color: view.inkAt(0.03)
            border.color: view.dialog.borderColor
            Column {
                id: matrixColumn
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 8
                Flow {
                    width: parent.width
                    spacing: 14
                    Repeater {
                        model: [
                            { key: "rows", label: view.t.rows, value: view.dialog.matrixRows },
                            { key: "cols", label: view.t.columns, value: view.dialog.matrixCols }
                        ]
                        delegate: Row {
                            required property var modelData
                            spacing: 4
                            Label {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label + ":"
                                color: view.ink
                                font.pixelSize: 12
                            }
                            Repeater {
                                model: [-1, 0, 1]
                                delegate: Item {
                                    required property int modelData
                                    readonly property int value: parent.modelData.value
                                    readonly property bool canPress: modelData < 0 ? value > 1 : value < 12
                                    objectName: modelData === 0 ? "" : ("matrix_" + parent.modelData.key + (modelData < 0 ? "_minus" : "_plus"))
                                    width: modelData === 0 ? 22 : 24
                                    height: 24
                                    Label {
                                        anchors.centerIn: parent
                                        visible: parent.modelData === 0
                                        text: parent.value
                                        color: view.ink
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                    }
                                    MaterialIcon {
                                        anchors.centerIn: parent
                                        visible: parent.modelData !== 0
                                        name: parent.modelData < 0 ? "remove" : "add"
                                        size: 16
                                        color: view.inkAt(parent.canPress ? 0.7 : 0.2)
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        enabled: parent.modelData !== 0 && parent.canPress
                                        onClicked: {
                                            const next = parent.value + parent.modelData
                                            if (parent.parent.modelData.key === "rows") view.dialog.matrixRows = next
                                            else view.dialog.matrixCols = next
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Row {
                        spacing: 4
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.t.bracketStyle + ":"
                            color: view.ink
                            font.pixelSize: 12
                        }
                        Repeater {
                            model: [["( )", "pmatrix"], ["[ ]", "bmatrix"], ["| |", "vmatrix"], ["{ }", "Bmatrix"]]
                            delegate: Rectangle {
                                required property var modelData
                                objectName: "matrixKind_" + modelData[1]
                                width: 34
                                height: 24
                                radius: 6
                                color: view.dialog.matrixKind === modelData[1] ? view.inkAt(0.12) : "transparent"
                                border.color: view.dialog.borderColor
                                Label { anchors.centerIn: parent; text: parent.modelData[0]; color: view.ink; font.pixelSize: 12 }
                                MouseArea { anchors.fill: parent; onClicked: view.dialog.matrixKind = parent.modelData[1] }
                            }
                        }
                    }
                }
                Item {
                    width: parent.width
                    height: Math.max(40, matrixPreview.implicitHeight)
                    TexMathView {
                        id: matrixPreview
                        objectName: "matrixPreview"
                        anchors.centerIn: parent
                        visible: !hasError
                        tex: view.dialog.matrixPreviewTex
                        display: true
                        color: view.ink
                        fontSize: 14
                    }
                    Label {
                        anchors.centerIn: parent
                        visible: matrixPreview.hasError
                        text: view.t.previewError
                        color: "#E57373"
                        font.pixelSize: 11
                    }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    DialogButton {
                        objectName: "matrixCancelButton"
                        theme: view.theme
                        kind: "text"
                        minHeight: 32
                        text: view.t.cancel
                        accent: view.inkAt(0.5)
                        onClicked: view.dialog.showMatrixGenerator = false
                    }
                    DialogButton {
                        objectName: "matrixInsertButton"
                        theme: view.theme
                        kind: "filled"
                        minHeight: 32
                        text: view.t.insert
                        accent: view.inkAt(0.85)
                        onAccent: view.dialog.surfaceColor
                        onClicked: view.dialog.insertMatrix()
                    }
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            accent: view.inkAt(0.5)
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "okButton"
            theme: view.theme
            kind: "filled"
            text: view.t.ok
            enabled: view.dialog.canSubmit
            accent: view.inkAt(0.85)
            onAccent: view.dialog.surfaceColor
            onClicked: view.dialog.submit()
        }
    }

    // The input's context menu: the field's own editing actions on a frosted panel.
    Popup {
        id: contextMenu
        objectName: "mathContextMenu"
        parent: view
        padding: 4
        modal: false
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        function openAt(ax, ay) {
            const p = view.dialog.menuPosition(ax, ay, implicitWidth, implicitHeight)
            x = p.x
            y = p.y
            open()
        }
        background: FrostedPanel {
            style: FrostStyles.copyWith(FrostStyles.menu, 26, 0.4)
            radius: 10
            surface: view.dialog.surfaceColor
            onSurface: view.ink
            borderColor: view.dialog.borderColor
        }
        contentItem: Column {
            Repeater {
                model: [
                    { key: "cut", label: view.t.cut, enabled: input.selectedText.length > 0 },
                    { key: "copy", label: view.t.copy, enabled: input.selectedText.length > 0 },
                    { key: "paste", label: view.t.paste, enabled: input.canPaste },
                    { key: "selectAll", label: view.t.selectAll, enabled: input.text.length > 0 }
                ]
                delegate: Rectangle {
                    required property var modelData
                    objectName: "mathMenu_" + modelData.key
                    width: 150
                    height: 30
                    radius: 6
                    opacity: modelData.enabled ? 1 : 0.4
                    color: menuHover.hovered && modelData.enabled ? view.inkAt(0.06) : "transparent"
                    HoverHandler { id: menuHover }
                    Label {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.label
                        color: view.ink
                        font.pixelSize: 13
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: parent.modelData.enabled
                        onClicked: {
                            const k = parent.modelData.key
                            contextMenu.close()
                            if (k === "cut") input.cut()
                            else if (k === "copy") input.copy()
                            else if (k === "paste") input.paste()
                            else input.selectAll()
                            input.forceActiveFocus()
                        }
                    }
                }
            }
        }
    }
}
