import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The editor's inline AI over the window: the result overlay, the free
// instruction's input and the template dialog. Each draws from its
// controller and hands every decision back to it; none edits the note.
Item {
    id: root
    objectName: "aiInlineOverlay"
    anchors.fill: parent
    z: 1001
    property AiSuggestionController suggestion: null
    property AiInstructionInputController instruction: null
    property AiTemplateDialogController templateDialog: null
    visible: suggestion !== null || instruction !== null || templateDialog !== null

    function inkAt(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    component Icon: MaterialIcon {
        property color tint
        size: 18
        color: tint
    }

    // A small text button of the panels' bars.
    component BarButton: Rectangle {
        id: bar
        property string label
        property string icon
        property color ink
        property color accent
        property bool emphasised: false
        property bool live: true
        signal clicked()
        height: 30
        width: row.implicitWidth + 18
        radius: 8
        opacity: live ? 1 : 0.3
        color: emphasised ? Qt.rgba(accent.r, accent.g, accent.b, hover.hovered && live ? 0.28 : 0.18)
                          : (hover.hovered && live ? Qt.rgba(ink.r, ink.g, ink.b, 0.08) : "transparent")
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 4
            Icon { visible: bar.icon.length > 0; name: bar.icon; size: 16; tint: bar.emphasised ? bar.accent : Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.85); anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: bar.label
                font.pixelSize: 13
                font.bold: bar.emphasised
                color: bar.emphasised ? bar.accent : Qt.rgba(bar.ink.r, bar.ink.g, bar.ink.b, 0.85)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        HoverHandler { id: hover; cursorShape: bar.live ? Qt.PointingHandCursor : Qt.ArrowCursor }
        TapHandler { enabled: bar.live; onTapped: bar.clicked() }
        ToolTipText { text: bar.label; shown: hover.hovered }
    }

    // A spinner of the accent colour.
    component Spinner: Icon {
        name: "autorenew"
        size: 14
        RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: visible }
    }

    // Taps outside a panel close it; the same tap still reaches the editor.
    MouseArea {
        anchors.fill: parent
        enabled: (root.suggestion !== null && !root.suggestion.dismissed) || (root.instruction !== null && !root.instruction.closed)
        acceptedButtons: Qt.AllButtons
        propagateComposedEvents: true
        onPressed: (mouse) => {
            if (root.suggestion && !root.suggestion.dismissed) root.suggestion.close()
            else if (root.instruction && !root.instruction.closed) root.instruction.cancel()
            mouse.accepted = false
        }
    }

    // ---- The result overlay ------------------------------------------------------
    FocusScope {
        id: panel
        objectName: "aiSuggestionPanel"
        readonly property var c: root.suggestion
        visible: c !== null && !c.dismissed
        readonly property point origin: root.mapToGlobal(0, 0)
        readonly property point placed: c ? (c.dragOffset, c.placement(root.width, root.height, 0, 0, origin)) : Qt.point(0, 0)
        x: placed.x
        y: placed.y
        width: 380
        height: Math.min(420, content.implicitHeight)
        readonly property color ink: c ? c.inkColor : "black"
        readonly property color paper: c ? c.surfaceColor : "white"
        readonly property color accent: c ? c.accentColor : "#616AC2"
        function t(en, zh) { return c && c.chinese ? zh : en }
        NumberAnimation on opacity { id: fade; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic; running: false }
        onCChanged: if (c) { fade.restart(); forceActiveFocus() }
        Component.onCompleted: if (c) forceActiveFocus()
        Keys.onEscapePressed: (event) => { c.close(); event.accepted = true }

        FrostedPanel {
            anchors.fill: parent
            surface: panel.paper
            onSurface: panel.ink
            style: FrostStyles.copyWith(FrostStyles.floating, 26, 0.4)
            radius: 14
            borderColor: root.inkAt(panel.ink, 0.12)
        }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onPressed: panel.forceActiveFocus() }

        Column {
            id: content
            width: parent.width
            padding: 12
            spacing: 8

            // Title bar: drag moves the panel.
            Item {
                objectName: "aiSuggestionTitleBar"
                width: content.width - 24
                height: 28
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    property point last
                    onPressed: (m) => { last = mapToGlobal(m.x, m.y) }
                    onPositionChanged: (m) => {
                        const g = mapToGlobal(m.x, m.y)
                        panel.c.dragBy(g.x - last.x, g.y - last.y)
                        last = g
                    }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Icon { name: "auto_awesome"; tint: panel.accent; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "aiSuggestionTitle"
                        text: panel.c ? panel.c.title : ""
                        font.pixelSize: 14; font.bold: true
                        color: root.inkAt(panel.ink, 0.85)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        visible: panel.c && panel.c.hasLanguagePicker
                        text: "\u2192"
                        color: root.inkAt(panel.ink, 0.5)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Rectangle {
                        objectName: "aiLanguageChip"
                        visible: panel.c && panel.c.hasLanguagePicker
                        height: 24; radius: 12
                        width: chipRow.implicitWidth + 16
                        color: Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b, 0.15)
                        anchors.verticalCenter: parent.verticalCenter
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 2
                            Text { text: panel.c ? panel.c.currentLanguageLabel : ""; color: panel.accent; font.pixelSize: 13; font.bold: true }
                            Icon { name: panel.c && panel.c.languagePickerOpen ? "arrow_drop_up" : "arrow_drop_down"; size: 16; tint: panel.accent }
                        }
                        TapHandler { onTapped: panel.c.toggleLanguagePicker() }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                    Spinner { visible: panel.c && panel.c.busy; tint: panel.accent; anchors.verticalCenter: parent.verticalCenter }
                }
                Icon {
                    objectName: "aiSuggestionClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"; tint: root.inkAt(panel.ink, 0.5)
                    TapHandler { onTapped: panel.c.close() }
                }
            }

            // The six languages.
            Flow {
                visible: panel.c && panel.c.languagePickerOpen
                width: content.width - 24
                spacing: 6
                Repeater {
                    model: panel.c ? panel.c.languages : []
                    Rectangle {
                        objectName: "aiLanguage_" + index
                        readonly property bool current: panel.c && panel.c.currentLanguageIndex === index
                        height: 28; radius: 14
                        width: langRow.implicitWidth + 16
                        color: current ? Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b, 0.15) : root.inkAt(panel.ink, 0.05)
                        Row {
                            id: langRow
                            anchors.centerIn: parent
                            spacing: 4
                            Text { text: modelData.label; font.pixelSize: 13; font.bold: parent.parent.current; color: parent.parent.current ? panel.accent : root.inkAt(panel.ink, 0.85) }
                            Text { text: modelData.englishName; font.pixelSize: 10; color: root.inkAt(panel.ink, 0.4); anchors.verticalCenter: parent.verticalCenter }
                        }
                        TapHandler { onTapped: panel.c.chooseLanguage(index) }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }
                }
            }

            // The answer, its error, its edit, or the conversation.
            Item {
                width: content.width - 24
                height: Math.min(Math.max(60, mainBody.implicitHeight), 220)
                Flickable {
                    id: mainFlick
                    anchors.fill: parent
                    clip: true
                    contentHeight: mainBody.implicitHeight
                    onContentHeightChanged: if (panel.c && panel.c.showsConversation) contentY = Math.max(0, contentHeight - height)
                    Column {
                        id: mainBody
                        width: mainFlick.width
                        spacing: 6
                        // The error row (inside a conversation below its bubbles).
                        Row {
                            visible: panel.c && panel.c.hasError && !panel.c.showsConversation
                            spacing: 6
                            Icon { name: "error_outline"; tint: "#D32F2F"; size: 16 }
                            Text { objectName: "aiSuggestionError"; width: mainBody.width - 24; wrapMode: Text.Wrap; text: panel.c ? panel.c.errorShown : ""; color: "#D32F2F"; font.pixelSize: 13 }
                        }
                        TextArea {
                            id: editField
                            objectName: "aiSuggestionEditField"
                            visible: panel.c && panel.c.editing && !panel.c.hasError && !panel.c.showsConversation
                            width: mainBody.width
                            text: panel.c ? panel.c.editText : ""
                            onTextChanged: if (panel.c && panel.c.editing && text !== panel.c.editText) panel.c.editText = text
                            wrapMode: TextEdit.Wrap
                            color: root.inkAt(panel.ink, 0.85)
                            font.pixelSize: 14
                            background: Rectangle { radius: 6; color: root.inkAt(panel.ink, 0.04); border.color: root.inkAt(panel.ink, 0.12) }
                        }
                        TextEdit {
                            objectName: "aiSuggestionText"
                            visible: panel.c && !panel.c.editing && !panel.c.showsConversation && (panel.c.resultText.length > 0 || !panel.c.streaming) && !(panel.c.hasError && panel.c.resultText.length === 0)
                            width: mainBody.width
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            text: panel.c ? panel.c.resultText : ""
                            color: root.inkAt(panel.ink, 0.85)
                            font.pixelSize: 14
                        }
                        Repeater {
                            // Three bars while nothing has arrived.
                            model: panel.c && !panel.c.showsConversation && !panel.c.hasError && panel.c.streaming && panel.c.resultText.length === 0 ? [0.9, 0.7, 0.5] : []
                            Rectangle { width: mainBody.width * modelData; height: 10; radius: 5; color: root.inkAt(panel.ink, 0.08) }
                        }
                        Repeater {
                            model: panel.c && panel.c.showsConversation ? panel.c.conversation : []
                            Item {
                                width: mainBody.width
                                height: bubble.height
                                Rectangle {
                                    id: bubble
                                    anchors.right: modelData.user ? parent.right : undefined
                                    width: Math.min(mainBody.width * 0.85, Math.max(bubbleText.implicitWidth, bubbleHead.implicitWidth) + 16)
                                    height: bubbleCol.implicitHeight + 12
                                    radius: 8
                                    color: modelData.user ? Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b, 0.1) : root.inkAt(panel.ink, 0.05)
                                    Column {
                                        id: bubbleCol
                                        x: 8; y: 6
                                        width: bubble.width - 16
                                        Text { id: bubbleHead; text: modelData.header; font.pixelSize: 11; font.bold: true; color: modelData.user ? panel.accent : root.inkAt(panel.ink, 0.5) }
                                        TextEdit { id: bubbleText; width: parent.width; readOnly: true; selectByMouse: true; wrapMode: TextEdit.Wrap; text: modelData.content; font.pixelSize: 13; color: root.inkAt(panel.ink, 0.85) }
                                    }
                                }
                            }
                        }
                        Rectangle {
                            visible: panel.c && panel.c.showsConversation && panel.c.followUpStreaming
                            width: Math.min(mainBody.width * 0.85, Math.max(streamText.implicitWidth, 120) + 16)
                            height: streamCol.implicitHeight + 12
                            radius: 8
                            color: root.inkAt(panel.ink, 0.05)
                            Column {
                                id: streamCol
                                x: 8; y: 6
                                width: parent.width - 16
                                Row { spacing: 4; Text { text: "AI"; font.pixelSize: 11; font.bold: true; color: root.inkAt(panel.ink, 0.5) } Spinner { size: 10; tint: panel.accent } }
                                Text { id: streamText; width: parent.width; wrapMode: Text.Wrap; text: panel.c ? panel.c.followUpText : ""; font.pixelSize: 13; color: root.inkAt(panel.ink, 0.85) }
                            }
                        }
                        Row {
                            visible: panel.c && panel.c.showsConversation && panel.c.hasError && !panel.c.followUpStreaming
                            spacing: 6
                            Icon { name: "error_outline"; tint: "#D32F2F"; size: 16 }
                            Text { width: mainBody.width - 24; wrapMode: Text.Wrap; text: panel.c ? panel.c.errorShown : ""; color: "#D32F2F"; font.pixelSize: 13 }
                        }
                    }
                }
            }

            // The follow-up question.
            Row {
                visible: panel.c && panel.c.followUpMode && !panel.c.editing
                width: content.width - 24
                spacing: 6
                TextField {
                    id: followUp
                    objectName: "aiFollowUpField"
                    width: parent.width - 36
                    placeholderText: panel.t("Type a follow-up message...", "输入追问消息…")
                    placeholderTextColor: root.inkAt(panel.ink, 0.4)
                    color: root.inkAt(panel.ink, 0.85)
                    font.pixelSize: 13
                    background: Rectangle { radius: 8; color: root.inkAt(panel.ink, 0.05) }
                    onAccepted: if (panel.c.sendFollowUp(text)) text = ""
                    Keys.onEscapePressed: (event) => { panel.c.close(); event.accepted = true }
                }
                Rectangle {
                    objectName: "aiFollowUpSend"
                    width: 30; height: 30; radius: 10
                    opacity: panel.c && !panel.c.busy ? 1 : 0.3
                    color: Qt.rgba(panel.accent.r, panel.accent.g, panel.accent.b, 0.18)
                    Icon { anchors.centerIn: parent; name: "send"; size: 16; tint: panel.accent }
                    TapHandler { onTapped: if (panel.c.sendFollowUp(followUp.text)) followUp.text = "" }
                }
            }

            // The sources the answer drew on.
            Row {
                visible: panel.c && panel.c.sourceTitles.length > 0
                spacing: 6
                Icon { name: "menu_book"; size: 14; tint: root.inkAt(panel.ink, 0.5) }
                Text { text: panel.t("Sources", "参考来源"); font.pixelSize: 12; color: root.inkAt(panel.ink, 0.5) }
                Repeater {
                    model: panel.c ? panel.c.sourceTitles : []
                    Rectangle {
                        height: 20; radius: 10; width: srcText.implicitWidth + 12
                        color: root.inkAt(panel.ink, 0.06)
                        Text { id: srcText; anchors.centerIn: parent; text: modelData; font.pixelSize: 11; color: root.inkAt(panel.ink, 0.7) }
                    }
                }
            }

            // Apply, Reject, Retry … Edit or Apply Edit, Copy.
            Row {
                width: content.width - 24
                spacing: 4
                BarButton {
                    objectName: "aiApply"
                    label: panel.t("Apply", "应用"); icon: "check"; emphasised: true
                    ink: panel.ink; accent: panel.accent
                    live: panel.c !== null && panel.c.canAct
                    onClicked: panel.c.apply()
                }
                BarButton {
                    objectName: "aiReject"
                    label: panel.t("Reject", "拒绝"); icon: "close"
                    ink: panel.ink; accent: panel.accent
                    onClicked: panel.c.reject()
                }
                BarButton {
                    objectName: "aiRetry"
                    label: panel.t("Retry", "重试"); icon: "refresh"
                    ink: panel.ink; accent: panel.accent
                    live: panel.c !== null && panel.c.canRetry
                    onClicked: panel.c.retry()
                }
                Item { width: Math.max(0, content.width - 24 - x - editButton.width - copyButton.width - 8); height: 1 }
                BarButton {
                    id: editButton
                    objectName: panel.c && panel.c.editing ? "aiApplyEdit" : "aiEdit"
                    visible: panel.c !== null && panel.c.canAct
                    label: panel.c && panel.c.editing ? panel.t("Apply Edit", "应用编辑") : panel.t("Edit", "编辑")
                    icon: panel.c && panel.c.editing ? "check" : "edit"
                    ink: panel.ink; accent: panel.accent
                    onClicked: panel.c.editing ? panel.c.applyEdit() : panel.c.startEdit()
                }
                BarButton {
                    id: copyButton
                    objectName: "aiCopy"
                    visible: panel.c !== null && panel.c.canAct && !panel.c.editing
                    label: panel.t("Copy", "复制"); icon: "content_copy"
                    ink: panel.ink; accent: panel.accent
                    onClicked: panel.c.copy()
                }
            }
        }
    }

    // ---- The free instruction's input ------------------------------------------------
    FocusScope {
        id: ask
        objectName: "aiInstructionPanel"
        readonly property var c: root.instruction
        visible: c !== null && !c.closed
        readonly property point origin: root.mapToGlobal(0, 0)
        readonly property point placed: c ? (c.dragOffset, c.placement(root.width, root.height, 0, 0, origin)) : Qt.point(0, 0)
        x: placed.x
        y: placed.y
        width: 380
        height: askCol.implicitHeight
        readonly property color ink: c ? c.inkColor : "black"
        readonly property color paper: c ? c.surfaceColor : "white"
        readonly property color accent: c ? c.accentColor : "#616AC2"
        function t(en, zh) { return c && c.chinese ? zh : en }
        NumberAnimation on opacity { id: askFade; from: 0; to: 1; duration: 140; easing.type: Easing.OutCubic; running: false }
        onCChanged: if (c) { askFade.restart(); askField.forceActiveFocus() }
        Component.onCompleted: if (c) askField.forceActiveFocus()
        Keys.onEscapePressed: (event) => { c.cancel(); event.accepted = true }

        FrostedPanel {
            anchors.fill: parent
            surface: ask.paper
            onSurface: ask.ink
            style: FrostStyles.copyWith(FrostStyles.floating, 26, 0.4)
            radius: 14
            borderColor: root.inkAt(ask.ink, 0.12)
        }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Column {
            id: askCol
            width: parent.width
            padding: 12
            spacing: 8
            Item {
                width: askCol.width - 24
                height: 28
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    property point last
                    onPressed: (m) => { last = mapToGlobal(m.x, m.y) }
                    onPositionChanged: (m) => {
                        const g = mapToGlobal(m.x, m.y)
                        ask.c.dragBy(g.x - last.x, g.y - last.y)
                        last = g
                    }
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Icon { name: "auto_awesome"; tint: ask.accent }
                    Text { text: ask.t("Ask AI\u2026", "告诉 AI 怎么做…"); font.pixelSize: 14; font.bold: true; color: root.inkAt(ask.ink, 0.85) }
                }
                Icon {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"; tint: root.inkAt(ask.ink, 0.5)
                    TapHandler { onTapped: ask.c.cancel() }
                }
            }
            TextArea {
                id: askField
                objectName: "aiInstructionField"
                width: askCol.width - 24
                height: 3 * 20 + 16
                wrapMode: TextEdit.Wrap
                placeholderText: ask.t("e.g. make it more formal \u00B7 cut it in half \u00B7 turn into bullet points\u2026", "例如：改得更正式 · 缩短一半 · 列成要点…")
                placeholderTextColor: root.inkAt(ask.ink, 0.4)
                color: root.inkAt(ask.ink, 0.85)
                font.pixelSize: 14
                cursorDelegate: Rectangle { width: 1.5; color: ask.accent; visible: askField.cursorVisible }
                background: Rectangle { radius: 8; color: root.inkAt(ask.ink, 0.05) }
                Keys.onEscapePressed: (event) => { ask.c.cancel(); event.accepted = true }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                spacing: 6
                BarButton { objectName: "aiInstructionCancel"; label: ask.t("Cancel", "取消"); ink: ask.ink; accent: ask.accent; onClicked: ask.c.cancel() }
                BarButton { objectName: "aiInstructionOk"; label: ask.t("OK", "确定"); emphasised: true; ink: ask.ink; accent: ask.accent; onClicked: ask.c.submit(askField.text) }
            }
        }
    }

    // ---- The template dialog -----------------------------------------------------------
    Rectangle {
        anchors.fill: parent
        visible: dialog.visible
        color: Qt.rgba(0, 0, 0, 0.25)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onClicked: dialog.c.close() }
    }
    FocusScope {
        id: dialog
        objectName: "aiTemplateDialog"
        readonly property var c: root.templateDialog
        visible: c !== null && !c.closed
        width: Math.min(600, root.width - 40)
        height: Math.min(520, root.height - 40)
        anchors.centerIn: parent
        readonly property color ink: c ? c.inkColor : "black"
        readonly property color paper: c ? c.surfaceColor : "white"
        readonly property color accent: c ? c.accentColor : "#6366F1"
        function t(en, zh) { return c && c.chinese ? zh : en }
        onCChanged: if (c) forceActiveFocus()
        Keys.onEscapePressed: (event) => { c.close(); event.accepted = true }
        Timer { interval: 1000; running: dialog.c !== null && dialog.c.copiedShown; onTriggered: dialog.c.hideCopied() }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: dialog.paper
            border.width: 1
            border.color: root.inkAt(dialog.ink, 0.12)
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        }
        Column {
            x: 20; y: 20
            width: dialog.width - 40
            height: dialog.height - 40
            spacing: 12
            Item {
                width: parent.width
                height: 30
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Icon { name: "dashboard"; tint: dialog.accent; size: 22 }
                    Text { text: dialog.t("Create from AI Template", "从 AI 模板创建"); font.pixelSize: 17; font.bold: true; color: root.inkAt(dialog.ink, 0.85) }
                }
                Icon {
                    objectName: "aiTemplateClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    name: "close"; tint: root.inkAt(dialog.ink, 0.5)
                    TapHandler { onTapped: dialog.c.close() }
                }
            }
            // The grid, or the result.
            Item {
                id: body
                width: parent.width
                height: parent.height - 30 - 44 - 24
                GridView {
                    id: grid
                    objectName: "aiTemplateGrid"
                    anchors.fill: parent
                    visible: dialog.c && !dialog.c.showsResultArea
                    clip: true
                    cellWidth: width / 3
                    cellHeight: cellWidth / 1.3
                    model: dialog.c ? dialog.c.templates : []
                    delegate: Item {
                        width: grid.cellWidth
                        height: grid.cellHeight
                        readonly property bool chosen: dialog.c && dialog.c.selectedIndex === index
                        Rectangle {
                            objectName: "aiTemplate_" + modelData.id
                            anchors.fill: parent
                            anchors.margins: 4
                            radius: 10
                            color: parent.chosen ? Qt.rgba(dialog.accent.r, dialog.accent.g, dialog.accent.b, 0.08) : dialog.paper
                            border.width: parent.chosen ? 2 : 1
                            border.color: parent.chosen ? dialog.accent : root.inkAt(dialog.ink, 0.12)
                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 12
                                spacing: 6
                                Icon { anchors.horizontalCenter: parent.horizontalCenter; name: modelData.icon; size: 24; tint: parent.parent.parent.chosen ? dialog.accent : root.inkAt(dialog.ink, 0.5) }
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: modelData.name
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    font.bold: parent.parent.parent.chosen
                                    color: parent.parent.parent.chosen ? dialog.accent : root.inkAt(dialog.ink, 0.85)
                                }
                            }
                            TapHandler { onTapped: dialog.c.select(index) }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    visible: dialog.c && dialog.c.showsResultArea
                    radius: 10
                    color: root.inkAt(dialog.ink, 0.03)
                    border.color: root.inkAt(dialog.ink, 0.12)
                    Column {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 8
                        ProgressBar {
                            visible: dialog.c && dialog.c.generating
                            width: parent.width
                            indeterminate: true
                            palette.dark: dialog.accent
                        }
                        Text { visible: dialog.c && dialog.c.error.length > 0; width: parent.width; wrapMode: Text.Wrap; text: dialog.c ? dialog.c.error : ""; color: "#D32F2F"; font.pixelSize: 13 }
                        Flickable {
                            width: parent.width
                            height: parent.height - y
                            clip: true
                            contentHeight: resultText.implicitHeight
                            TextEdit {
                                id: resultText
                                objectName: "aiTemplateResult"
                                width: parent.width
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                text: dialog.c ? dialog.c.resultText : ""
                                color: root.inkAt(dialog.ink, 0.85)
                                font.pixelSize: 14
                            }
                        }
                    }
                }
            }
            // Result mode: Back, Copy, New Note with Content, Insert; else the description and Generate.
            Item {
                width: parent.width
                height: 44
                Row {
                    visible: dialog.c && dialog.c.resultMode
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text { visible: dialog.c && dialog.c.copiedShown; text: dialog.t("Copied", "已复制"); color: root.inkAt(dialog.ink, 0.5); font.pixelSize: 12; anchors.verticalCenter: parent.verticalCenter }
                    BarButton { objectName: "aiTemplateBack"; label: dialog.t("Back", "返回"); ink: dialog.ink; accent: dialog.accent; onClicked: dialog.c.back() }
                    BarButton { objectName: "aiTemplateCopy"; label: dialog.t("Copy", "复制"); icon: "content_copy"; ink: dialog.ink; accent: dialog.accent; onClicked: dialog.c.copy() }
                    BarButton { objectName: "aiTemplateNewNote"; visible: dialog.c && dialog.c.hasNewNote; label: dialog.t("New Note with Content", "新建笔记并写入"); icon: "note_add"; ink: dialog.ink; accent: dialog.accent; onClicked: dialog.c.newNote() }
                    BarButton { objectName: "aiTemplateInsert"; label: dialog.t("Insert", "插入"); icon: "check"; emphasised: true; ink: dialog.ink; accent: dialog.accent; onClicked: dialog.c.insert() }
                }
                Row {
                    visible: dialog.c && !dialog.c.resultMode
                    anchors.fill: parent
                    spacing: 8
                    TextField {
                        id: description
                        objectName: "aiTemplateDescription"
                        width: parent.width - generate.width - 8
                        height: 40
                        enabled: dialog.c && dialog.c.inputEnabled
                        text: dialog.c ? dialog.c.description : ""
                        onTextChanged: if (dialog.c && text !== dialog.c.description) dialog.c.description = text
                        placeholderText: dialog.c ? dialog.c.descriptionHint : ""
                        placeholderTextColor: root.inkAt(dialog.ink, 0.4)
                        color: root.inkAt(dialog.ink, 0.85)
                        font.pixelSize: 14
                        background: Rectangle { radius: 8; color: dialog.paper; border.color: root.inkAt(dialog.ink, 0.12) }
                        onAccepted: dialog.c.generate()
                    }
                    Rectangle {
                        id: generate
                        objectName: "aiTemplateGenerate"
                        width: genRow.implicitWidth + 24
                        height: 40
                        radius: 10
                        readonly property bool live: dialog.c && dialog.c.inputEnabled
                        opacity: live ? 1 : 0.3
                        color: dialog.accent
                        Row {
                            id: genRow
                            anchors.centerIn: parent
                            spacing: 6
                            Icon { visible: !(dialog.c && dialog.c.generating); name: "auto_awesome"; size: 16; tint: "white" }
                            Spinner { visible: dialog.c && dialog.c.generating; tint: "white" }
                            Text { text: dialog.t("Generate", "生成"); color: "white"; font.pixelSize: 14; font.bold: true }
                        }
                        TapHandler { enabled: generate.live; onTapped: dialog.c.generate() }
                        HoverHandler { cursorShape: generate.live ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    }
                }
            }
        }
    }
}
