import QtQuick
import QtQuick.Controls
import Tessik

// The due date of a task: a month calendar, the time chip and the reminder
// menu; Clear only for a task that has a due date.
DialogFrame {
    id: view
    required property DueDatePickerDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "dueDatePickerDialog"
    controller: dialog
    maxContentWidth: 312
    radius: 16
    wideInsetH: 24
    wideInsetV: 24
    narrowInsetH: 24
    narrowInsetV: 24

    component Chip: Rectangle {
        id: chip
        property string label: ""
        property bool tabular: false
        readonly property string text: label
        signal clicked()
        height: 32
        width: chipRow.implicitWidth + 20
        radius: 8
        color: chipHover.hovered ? view.theme.alpha(view.theme.primary, 0.12) : view.theme.alpha(view.theme.primary, 0.06)
        border.width: 1
        border.color: view.theme.outlineVariant
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 2
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                font.family: view.theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: view.theme.onSurface
            }
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_drop_down"; size: 20; color: view.theme.onSurfaceVariant }
        }
        HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: chip.clicked() }
    }

    title: Item {
        objectName: "dueDateHeader"
        width: view.contentWidth
        height: 36
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "event"; size: 22; color: view.theme.primary }
            Label {
                objectName: "dialogTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: view.t.title
                font.pixelSize: 18
                font.weight: Font.Bold
                color: view.theme.onSurface
            }
        }
        DialogButton {
            objectName: "dueClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            kind: "text"
            minHeight: 32
            iconName: "close"
            text: ""
            ToolTip.visible: hovered
            ToolTip.text: view.t.close
            onClicked: view.dialog.cancel()
        }
    }

    // The month calendar.
    Rectangle {
        objectName: "dueCalendar"
        width: parent.width
        height: calendarColumn.implicitHeight + 16
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: view.theme.outlineVariant
        Column {
            id: calendarColumn
            x: 8; y: 8
            width: parent.width - 16
            spacing: 4
            Item {
                width: parent.width
                height: 32
                DialogButton {
                    objectName: "dueMonthPrevious"
                    anchors.verticalCenter: parent.verticalCenter
                    theme: view.theme; kind: "text"; minHeight: 30; iconName: "chevron_left"; text: ""
                    enabled: view.dialog.canShowPrevious
                    onClicked: view.dialog.showPreviousMonth()
                }
                Text {
                    objectName: "dueMonthTitle"
                    anchors.centerIn: parent
                    text: view.dialog.monthTitle
                    font.family: view.theme.fontFamily; font.pixelSize: 14; font.bold: true
                    color: view.theme.onSurface
                }
                DialogButton {
                    objectName: "dueMonthNext"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    theme: view.theme; kind: "text"; minHeight: 30; iconName: "chevron_right"; text: ""
                    enabled: view.dialog.canShowNext
                    onClicked: view.dialog.showNextMonth()
                }
            }
            Row {
                Repeater {
                    model: view.dialog.weekdayNames
                    delegate: Text {
                        required property string modelData
                        width: calendarColumn.width / 7
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        font.family: view.theme.fontFamily; font.pixelSize: 11
                        color: view.theme.onSurfaceVariant
                    }
                }
            }
            Grid {
                columns: 7
                Repeater {
                    model: view.dialog.days
                    delegate: Item {
                        id: cell
                        required property var modelData
                        objectName: "dueDay_" + modelData.key
                        readonly property string text: String(modelData.day)
                        readonly property bool selected: modelData.key === view.dialog.selectedDay
                        // What the item map reads.
                        readonly property bool checked: selected
                        width: calendarColumn.width / 7
                        height: 36
                        // Kept in the grid, so the month's days stay under their weekdays.
                        opacity: modelData.inMonth ? 1 : 0
                        Rectangle {
                            anchors.centerIn: parent
                            width: 32; height: 32; radius: 16
                            color: cell.selected ? view.theme.primary : "transparent"
                            border.width: cell.modelData.today && !cell.selected ? 1 : 0
                            border.color: view.theme.primary
                        }
                        Text {
                            anchors.centerIn: parent
                            text: cell.modelData.day
                            font.family: view.theme.fontFamily; font.pixelSize: 13
                            color: cell.selected ? view.theme.onPrimary
                                 : cell.modelData.pickable ? view.theme.onSurface : view.theme.outlineVariant
                        }
                        TapHandler {
                            enabled: cell.modelData.pickable && cell.modelData.inMonth
                            onTapped: view.dialog.chooseDay(cell.modelData.key)
                        }
                    }
                }
            }
        }
    }

    // Time row.
    Item {
        width: parent.width
        height: 40
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "schedule"; size: 20; color: view.theme.onSurfaceVariant }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: view.t.time
                font.family: view.theme.fontFamily; font.pixelSize: 14
                color: view.theme.onSurface
            }
        }
        Chip {
            objectName: "dueTimeChip"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: view.dialog.timeText
            tabular: true
            onClicked: {
                view.dialog.beginTimePick()
                timePopup.open()
            }
        }
    }

    // Reminder row.
    Item {
        width: parent.width
        height: 40
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "notifications"; size: 20; color: view.theme.onSurfaceVariant }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: view.t.reminder
                font.family: view.theme.fontFamily; font.pixelSize: 14
                color: view.theme.onSurface
            }
        }
        Chip {
            id: reminderChip
            objectName: "dueReminderMenu"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: view.dialog.reminderLabel
            onClicked: reminderMenu.open()
        }
        Popup {
            id: reminderMenu
            objectName: "dueReminderPopup"
            x: reminderChip.x + reminderChip.width - width
            y: reminderChip.y + reminderChip.height + 4
            width: 200
            padding: 4
            // Kept inside the window: low on a short one it moves up over the chip.
            margins: 8
            modal: false
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            background: Rectangle {
                radius: 10
                color: view.theme.surface
                border.color: view.theme.outlineVariant
            }
            contentItem: Column {
                Repeater {
                    model: view.dialog.reminderOptions
                    delegate: Rectangle {
                        id: option
                        required property var modelData
                        required property int index
                        objectName: "dueReminderOption_" + index
                        readonly property string text: modelData.label
                        width: 192
                        height: 36
                        radius: 6
                        color: index === view.dialog.reminderIndex ? view.theme.alpha(view.theme.primary, 0.12)
                             : optionArea.containsMouse ? view.theme.alpha(view.theme.onSurface, 0.06) : "transparent"
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            x: 12
                            text: option.modelData.label
                            font.family: view.theme.fontFamily; font.pixelSize: 14
                            color: option.index === view.dialog.reminderIndex ? view.theme.primary : view.theme.onSurface
                        }
                        // A mouse area takes the press, so nothing under the menu sees it.
                        MouseArea {
                            id: optionArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: {
                                view.dialog.chooseReminder(option.index)
                                reminderMenu.close()
                            }
                        }
                    }
                }
            }
        }
    }

    actions: Item {
        width: view.contentWidth
        height: 40
        DialogButton {
            objectName: "dueClear"
            visible: view.dialog.canClear
            anchors.left: parent.left
            theme: view.theme
            kind: "text"
            iconName: "delete"
            text: view.t.clear
            accent: view.theme.error
            onClicked: view.dialog.clearDue()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "dueCancel"
                theme: view.theme
                kind: "text"
                text: view.t.cancel
                onClicked: view.dialog.cancel()
            }
            DialogButton {
                objectName: "dueConfirm"
                theme: view.theme
                kind: "filled"
                text: view.t.confirm
                onClicked: view.dialog.confirm()
            }
        }
    }

    // The time picker: typed, or an hour and a minute tapped.
    Popup {
        id: timePopup
        objectName: "dueTimePopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(300, parent ? parent.width - 32 : 300)
        modal: true
        dim: true
        focus: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }
        padding: 16
        onOpened: timeInput.input.forceActiveFocus()
        background: Rectangle { radius: 16; color: view.theme.surface; border.color: view.theme.outlineVariant }
        contentItem: Column {
            spacing: 8
            DialogField {
                id: timeInput
                objectName: "dueTimeInput"
                theme: view.theme
                width: parent.width
                label: view.t.typeTime
                monospace: true
                text: view.dialog.draftText
                onEdited: view.dialog.draftType(text)
                onAccepted: {
                    if (view.dialog.draftType(text)) {
                        view.dialog.acceptTimePick()
                        timePopup.close()
                    }
                }
            }
            Grid {
                columns: 6
                Repeater {
                    model: 24
                    delegate: Rectangle {
                        id: hourCell
                        required property int index
                        objectName: "dueHour_" + index
                        readonly property string text: (index < 10 ? "0" : "") + index
                        width: (timePopup.availableWidth) / 6
                        height: 30
                        radius: 15
                        color: view.dialog.draftHour === index ? view.theme.primary : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: hourCell.text
                            font.family: view.theme.fontFamily; font.pixelSize: 13
                            color: view.dialog.draftHour === hourCell.index ? view.theme.onPrimary : view.theme.onSurface
                        }
                        MouseArea { anchors.fill: parent; onClicked: view.dialog.draftSetHour(hourCell.index) }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
            Grid {
                columns: 6
                Repeater {
                    model: 12
                    delegate: Rectangle {
                        id: minuteCell
                        required property int index
                        readonly property int minute: index * 5
                        objectName: "dueMinute_" + minute
                        readonly property string text: ":" + (minute < 10 ? "0" : "") + minute
                        width: (timePopup.availableWidth) / 6
                        height: 30
                        radius: 15
                        color: view.dialog.draftMinute === minute ? view.theme.primary : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: minuteCell.text
                            font.family: view.theme.fontFamily; font.pixelSize: 13
                            color: view.dialog.draftMinute === minuteCell.minute ? view.theme.onPrimary : view.theme.onSurface
                        }
                        MouseArea { anchors.fill: parent; onClicked: view.dialog.draftSetMinute(minuteCell.minute) }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    objectName: "dueTimeCancel"
                    theme: view.theme; kind: "text"; text: view.t.cancel
                    onClicked: timePopup.close()
                }
                DialogButton {
                    objectName: "dueTimeOk"
                    theme: view.theme; kind: "filled"; text: view.t.ok
                    onClicked: { view.dialog.acceptTimePick(); timePopup.close() }
                }
            }
        }
    }
}
