import QtQuick
import Tessik

// The cards of reminders that have just fired, at the top of the window:
// the three newest, each with View, Snooze and Done, and the rest counted.
Item {
    id: panel
    objectName: "reminderFloatingPanel"
    required property NotesApp app
    property ReminderFloatingPanelModel model: null
    readonly property var t: model ? model.texts : ({})
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    visible: model !== null && model.shown
    x: model ? model.panelX(parent ? parent.width : 0) : 0
    y: 16
    width: model ? model.panelWidth(parent ? parent.width : 0) : 0
    height: column.implicitHeight

    function openSnoozeMenu(anchor, id) {
        const entries = panel.model.snoozeChoices.map(function(c) { return { value: c.value, label: c.label } })
        const m = FrostedMenus.showFrostedMenu(anchor, entries, panel.app.colors.onSurface, panel.app.colors.surface, { width: 200 })
        if (m) m.finished.connect(function(value) {
            if (value !== undefined && value !== null && panel.model) panel.model.snooze(id, value)
        })
    }

    component ActionChip: Rectangle {
        id: chip
        property string label: ""
        property string icon: ""
        property string trailingIcon: ""
        readonly property string text: label
        signal tapped()
        height: 28
        width: chipRow.implicitWidth + 16
        radius: 14
        color: panel.tint(panel.app.colors.primaryContainer, chipHover.hovered ? 0.8 : 0.5)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon { name: chip.icon; size: 14; color: panel.app.colors.onSurface; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                font.family: panel.app.fontFamily; font.pixelSize: 12
                color: panel.app.colors.onSurface
            }
            MaterialIcon {
                visible: chip.trailingIcon.length > 0
                name: chip.trailingIcon; size: 14; color: panel.app.colors.onSurface; anchors.verticalCenter: parent.verticalCenter
            }
        }
        HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: chip.tapped() }
    }

    Column {
        id: column
        width: parent.width
        spacing: 8
        Repeater {
            model: panel.model
            delegate: Item {
                id: card
                required property int index
                required property string cardId
                required property string title
                required property string subtitle
                required property bool hasView
                objectName: "firedReminder_" + index
                width: column.width
                height: body.implicitHeight + 24
                opacity: 0
                // Comes down into place from a sixth of its height above.
                transform: Translate { id: slide; y: -0.15 * card.height }
                ParallelAnimation {
                    running: true
                    NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 300; easing.type: Easing.OutCubic }
                    NumberAnimation { target: slide; property: "y"; from: -0.15 * card.height; to: 0; duration: 300; easing.type: Easing.OutCubic }
                }
                FrostedPanel {
                    anchors.fill: parent
                    style: FrostStyles.floating
                    radius: 14
                    surface: panel.app.colors.surface
                    onSurface: panel.app.colors.onSurface
                }
                Column {
                    id: body
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 6
                    Item {
                        width: parent.width
                        height: Math.max(titleText.implicitHeight, 24)
                        MaterialIcon { id: bell; name: "notifications_active"; size: 18; color: panel.app.colors.primary; y: 2 }
                        Text {
                            id: titleText
                            objectName: "firedReminderTitle_" + card.index
                            anchors.left: bell.right; anchors.leftMargin: 8
                            anchors.right: closeButton.left; anchors.rightMargin: 6
                            text: card.title
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font.family: panel.app.fontFamily; font.pixelSize: 14; font.bold: true
                            color: panel.app.colors.onSurface
                        }
                        Item {
                            id: closeButton
                            objectName: "firedReminderClose_" + card.index
                            anchors.right: parent.right
                            width: 24; height: 24
                            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 16; color: panel.tint(panel.app.colors.onSurface, 0.6) }
                            HoverHandler { id: closeHover }
                            ToolTipText { text: panel.t.close || ""; shown: closeHover.hovered; y: -24 }
                            TapHandler { onTapped: panel.model.act(card.cardId, "close") }
                        }
                    }
                    Text {
                        objectName: "firedReminderWhen_" + card.index
                        text: card.subtitle
                        font.family: panel.app.fontFamily; font.pixelSize: 11
                        color: panel.tint(panel.app.colors.onSurface, 0.55)
                    }
                    Row {
                        spacing: 6
                        ActionChip {
                            objectName: "firedReminderView_" + card.index
                            visible: card.hasView
                            label: panel.t.view || ""
                            icon: "open_in_new"
                            onTapped: panel.model.act(card.cardId, "view")
                        }
                        ActionChip {
                            id: snoozeChip
                            objectName: "firedReminderSnooze_" + card.index
                            label: panel.t.snooze || ""
                            icon: "snooze"
                            trailingIcon: "arrow_drop_down"
                            HoverHandler { id: snoozeHover }
                            ToolTipText { text: panel.t.snoozeTip || ""; shown: snoozeHover.hovered; y: -24 }
                            onTapped: panel.openSnoozeMenu(snoozeChip, card.cardId)
                        }
                        ActionChip {
                            objectName: "firedReminderDone_" + card.index
                            label: panel.t.done || ""
                            icon: "check"
                            onTapped: panel.model.act(card.cardId, "complete")
                        }
                    }
                }
            }
        }
        Text {
            objectName: "firedReminderOverflow"
            visible: text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: panel.model ? panel.model.overflowText : ""
            font.family: panel.app.fontFamily; font.pixelSize: 12
            color: panel.tint(panel.app.colors.onSurface, 0.6)
        }
    }
}
