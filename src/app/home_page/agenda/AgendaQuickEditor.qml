import QtQuick
import QtQuick.Controls
import Tessik

// The agenda's edit mode: the bar with Cancel and Done, one line per row of
// the session (checkbox, title, time chip, repeat chip, delete) and a line
// that adds a row. Ctrl+S saves, Ctrl+N adds a row.
FocusScope {
    id: editor
    objectName: "agendaQuickEditor"
    property NotesApp app
    property AgendaController agenda
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    focus: true
    Keys.onPressed: event => {
        if (!(event.modifiers & Qt.ControlModifier)) return
        if (event.key === Qt.Key_S) { agenda.editorSave(); event.accepted = true }
        else if (event.key === Qt.Key_N) { agenda.editorAddRow(); event.accepted = true }
    }

    // The chips' popovers: one open at a time, from the row's values; each
    // change is the row's at once. A press outside closes it and goes on to
    // what lies under it; a press on its own chip leaves the chip's tap to
    // close it.
    readonly property bool popoverOpen: agenda !== null && (agenda.timePopover !== null || agenda.repeatPopover !== null)
    TimeChipPopover {
        id: timePop
        ps: editor.agenda ? editor.agenda.timePopover : null
        colors: editor.app.colors
        fontFamily: editor.app.fontFamily
        onDismissed: editor.agenda.closePopovers()
    }
    RepeatChipPopover {
        id: repeatPop
        ps: editor.agenda ? editor.agenda.repeatPopover : null
        colors: editor.app.colors
        fontFamily: editor.app.fontFamily
        onDismissed: editor.agenda.closePopovers()
    }
    MouseArea {
        objectName: "agendaPopoverOutside"
        parent: Overlay.overlay
        anchors.fill: parent
        z: 5
        visible: editor.popoverOpen
        function within(item, mouse) {
            if (!item) return false
            const p = mapToItem(item, mouse.x, mouse.y)
            return p.x >= 0 && p.y >= 0 && p.x < item.width && p.y < item.height
        }
        onPressed: mouse => {
            const chip = editor.agenda.timePopover !== null ? timePop.chip : repeatPop.chip
            if (!within(chip, mouse)) editor.agenda.closePopovers()
            mouse.accepted = false
        }
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 40
        color: "transparent"
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: editor.tint(editor.app.colors.outline, 0.3) }
        Item {
            id: back
            objectName: "agendaEditCancel"
            x: 4; width: 32; height: 32
            anchors.verticalCenter: parent.verticalCenter
            MaterialIcon { anchors.centerIn: parent; name: "arrow_back"; size: 20; color: editor.app.colors.onSurface }
            HoverHandler { id: backHover; cursorShape: Qt.PointingHandCursor }
            ToolTipText { text: editor.t("Cancel", "取消"); shown: backHover.hovered; y: 34 }
            TapHandler { onTapped: editor.agenda.editorCancel(back) }
        }
        Text {
            anchors.left: back.right; anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: editor.t("Edit", "编辑")
            font.family: editor.app.fontFamily; font.pixelSize: 14; font.weight: Font.DemiBold
            color: editor.app.colors.onSurface
        }
        Rectangle {
            id: done
            objectName: "agendaEditDone"
            readonly property bool enabled: !editor.agenda.saving && editor.agenda.dirtyCount > 0
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(64, doneText.implicitWidth + 20); height: 28; radius: 14
            color: enabled ? editor.app.colors.primary : editor.tint(editor.app.colors.onSurface, 0.12)
            Text {
                id: doneText
                objectName: "agendaEditDoneLabel"
                anchors.centerIn: parent
                visible: !editor.agenda.saving
                text: editor.t("Done", "完成") + (editor.agenda.dirtyCount > 0 ? " (" + editor.agenda.dirtyCount + ")" : "")
                font.family: editor.app.fontFamily; font.pixelSize: 13
                color: done.enabled ? editor.app.colors.onPrimary : editor.tint(editor.app.colors.onSurface, 0.5)
            }
            BusyRing { anchors.centerIn: parent; visible: editor.agenda.saving; width: 16; height: 16 }
            TapHandler { enabled: done.enabled; onTapped: Qt.callLater(() => editor.agenda.editorSave()) }
        }
    }

    ListView {
        id: list
        objectName: "agendaEditorList"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left; anchors.leftMargin: 8
        anchors.right: parent.right; anchors.rightMargin: 8
        topMargin: 8
        clip: true
        model: editor.agenda ? editor.agenda.editorRows : []
        spacing: 2
        footer: Rectangle {
            objectName: "agendaEditorAddRow"
            width: list.width
            height: 36
            radius: 8
            color: addHover.hovered ? editor.tint(editor.app.colors.primary, 0.06) : "transparent"
            border.color: editor.tint(editor.app.colors.outline, 0.3)
            Row {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                MaterialIcon { name: "add"; size: 16; color: editor.tint(editor.app.colors.onSurface, 0.6); anchors.verticalCenter: parent.verticalCenter }
                Text { text: editor.t("New reminder...", "新建提醒..."); font.family: editor.app.fontFamily; font.pixelSize: 13
                       color: editor.tint(editor.app.colors.onSurface, 0.6); anchors.verticalCenter: parent.verticalCenter }
            }
            HoverHandler { id: addHover; cursorShape: Qt.PointingHandCursor }
            // The rows are made anew by the change: it waits until this tap is handled.
            TapHandler { onTapped: Qt.callLater(() => editor.agenda.editorAddRow()) }
        }
        delegate: Item {
            id: line
            required property var modelData
            required property int index
            objectName: "agendaEditRow_" + index
            width: list.width
            height: 40
            opacity: modelData.completed ? 0.5 : 1
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Rectangle {
                id: check
                objectName: "agendaEditCheck_" + line.index
                x: 2
                anchors.verticalCenter: parent.verticalCenter
                width: 22; height: 22; radius: 11
                border.width: 1.5
                border.color: line.modelData.completed ? editor.app.colors.primary : editor.tint(editor.app.colors.outline, 0.5)
                color: line.modelData.completed ? editor.tint(editor.app.colors.primary, 0.15) : "transparent"
                MaterialIcon { anchors.centerIn: parent; visible: line.modelData.completed; name: "check"; size: 14; color: editor.app.colors.primary }
                TapHandler { onTapped: { const key = line.modelData.key; Qt.callLater(() => editor.agenda.editorToggleComplete(key)) } }
            }
            Rectangle {
                id: colourBar
                visible: /^#[0-9a-fA-F]{6}$/.test(line.modelData.color)
                anchors.left: check.right; anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? 3 : 0; height: 24; radius: 1.5
                color: visible ? line.modelData.color : "transparent"
            }
            TextInput {
                id: titleInput
                objectName: "agendaEditTitleField"
                visible: line.modelData.editable
                anchors.left: colourBar.right; anchors.leftMargin: 8
                anchors.right: chips.left; anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                clip: true
                text: line.modelData.title
                font.family: editor.app.fontFamily; font.pixelSize: 13; font.weight: Font.Medium
                font.strikeout: line.modelData.completed
                color: line.modelData.completed ? editor.app.colors.outline : editor.app.colors.onSurface
                onTextEdited: editor.agenda.editorSetTitle(line.modelData.key, text)
                onAccepted: editor.agenda.editorSubmitTitle(line.modelData.key)
                // A row just added takes the focus once the list has laid it out.
                Component.onCompleted: if (editor.agenda.focusKey === line.modelData.key) Qt.callLater(() => titleInput.forceActiveFocus())
                Connections {
                    target: editor.agenda
                    function onEditorRowsChanged() { if (editor.agenda.focusKey === line.modelData.key && !titleInput.activeFocus) titleInput.forceActiveFocus() }
                }
                Text {
                    visible: titleInput.text === "" && line.modelData.kind === "new"
                    text: editor.t("New reminder...", "新建提醒...")
                    font: titleInput.font
                    color: editor.tint(editor.app.colors.onSurface, 0.4)
                }
            }
            Row {
                visible: !line.modelData.editable
                anchors.left: colourBar.right; anchors.leftMargin: 8
                anchors.right: chips.left; anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    width: Math.min(implicitWidth, parent.width - 16)
                    text: line.modelData.title
                    elide: Text.ElideRight
                    font.family: editor.app.fontFamily; font.pixelSize: 13; font.weight: Font.Medium
                    font.strikeout: line.modelData.completed
                    color: line.modelData.completed ? editor.app.colors.outline : editor.app.colors.onSurface
                }
                MaterialIcon { visible: line.modelData.hasNote; name: "link"; size: 12; color: editor.tint(editor.app.colors.onSurface, 0.5) }
            }
            Row {
                id: chips
                anchors.right: del.left; anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Rectangle {
                    id: timeChip
                    objectName: "agendaEditTime_" + line.index
                    readonly property bool open: editor.agenda.timePopover !== null && editor.agenda.timePopover.key === line.modelData.key
                    onOpenChanged: if (open) timePop.chip = timeChip
                    Component.onCompleted: if (open) timePop.chip = timeChip
                    // Where its popover hangs: read again whenever the row, the list or the chip moves.
                    readonly property point popAnchor: {
                        line.x; line.y; line.width; list.contentX; list.contentY; list.x; list.y; chips.x; chips.y; x; width; height
                        return mapToItem(null, 0, height)
                    }
                    width: timeRow.implicitWidth + 12; height: 24; radius: 12
                    border.width: open ? 1 : 0
                    border.color: editor.app.colors.primary
                    color: line.modelData.timeOverdue ? editor.tint(editor.app.colors.error, 0.08)
                         : open ? editor.tint(editor.app.colors.primaryContainer, 0.5) : editor.tint(editor.app.colors.onSurface, 0.05)
                    Row {
                        id: timeRow
                        anchors.centerIn: parent
                        spacing: 3
                        MaterialIcon { name: line.modelData.allDay ? "wb_sunny" : "schedule"; size: 12; anchors.verticalCenter: parent.verticalCenter
                                       color: line.modelData.timeOverdue ? editor.app.colors.error : editor.tint(editor.app.colors.onSurface, 0.6) }
                        Text { text: line.modelData.timeText; font.family: editor.app.fontFamily; font.pixelSize: 11
                               color: line.modelData.timeOverdue ? editor.app.colors.error : editor.tint(editor.app.colors.onSurface, 0.75) }
                    }
                    TapHandler { onTapped: editor.agenda.toggleTimePopover(line.modelData.key) }
                }
                Rectangle {
                    id: repeatChip
                    objectName: "agendaEditRepeat_" + line.index
                    visible: line.modelData.repeatShown
                    readonly property bool open: editor.agenda.repeatPopover !== null && editor.agenda.repeatPopover.key === line.modelData.key
                    onOpenChanged: if (open) repeatPop.chip = repeatChip
                    Component.onCompleted: if (open) repeatPop.chip = repeatChip
                    readonly property point popAnchor: {
                        line.x; line.y; line.width; list.contentX; list.contentY; list.x; list.y; chips.x; chips.y; x; width; height
                        return mapToItem(null, 0, height)
                    }
                    width: repeatRow.implicitWidth + 12; height: 24; radius: 12
                    border.width: open ? 1 : 0
                    border.color: editor.app.colors.secondary
                    color: open ? editor.tint(editor.app.colors.secondaryContainer, 0.5)
                         : line.modelData.repeats ? editor.tint(editor.app.colors.secondaryContainer, 0.3) : editor.tint(editor.app.colors.onSurface, 0.05)
                    Row {
                        id: repeatRow
                        anchors.centerIn: parent
                        spacing: 3
                        MaterialIcon { name: "repeat"; size: 12; anchors.verticalCenter: parent.verticalCenter
                                       color: line.modelData.repeats ? editor.app.colors.secondary : editor.tint(editor.app.colors.onSurface, 0.5) }
                        Text { text: line.modelData.repeatText; font.family: editor.app.fontFamily; font.pixelSize: 11
                               font.bold: line.modelData.repeats
                               color: line.modelData.repeats ? editor.app.colors.secondary : editor.tint(editor.app.colors.onSurface, 0.6) }
                    }
                    TapHandler { enabled: line.modelData.repeatEnabled; onTapped: editor.agenda.toggleRepeatPopover(line.modelData.key) }
                }
            }
            Item {
                id: del
                objectName: "agendaEditDelete_" + line.index
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 28; height: 28
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 16; color: editor.tint(editor.app.colors.onSurface, 0.55) }
                HoverHandler { id: delHover; cursorShape: Qt.PointingHandCursor }
                ToolTipText { text: editor.t("Delete", "删除"); shown: delHover.hovered; y: -24 }
                TapHandler { onTapped: { const key = line.modelData.key; Qt.callLater(() => editor.agenda.editorDelete(key)) } }
            }
        }
    }
}
