import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The due date of a task: day and time, quick days, the reminder ahead of it.
DialogFrame {
    id: view
    required property DueDatePickerDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "dueDatePickerDialog"
    controller: dialog
    maxContentWidth: 380

    title: DialogTitleRow {
        theme: view.theme
        iconName: "event"
        title: view.t.title
    }

    Row {
        width: parent.width
        spacing: 12
        DialogField {
            objectName: "dueDateField"
            theme: view.theme
            width: (parent.width - 12) * 0.6
            label: view.t.date
            text: view.dialog.dateText
            onEdited: view.dialog.dateText = text
            onAccepted: view.dialog.save()
        }
        DialogField {
            objectName: "dueTimeField"
            theme: view.theme
            width: (parent.width - 12) * 0.4
            label: view.t.time
            text: view.dialog.timeText
            onEdited: view.dialog.timeText = text
            onAccepted: view.dialog.save()
        }
    }
    Row {
        spacing: 8
        DialogButton {
            objectName: "todayButton"
            theme: view.theme
            kind: "tonal"
            text: view.t.today
            onClicked: view.dialog.pickDayFromToday(0)
        }
        DialogButton {
            objectName: "tomorrowButton"
            theme: view.theme
            kind: "tonal"
            text: view.t.tomorrow
            onClicked: view.dialog.pickDayFromToday(1)
        }
    }
    Label {
        text: view.t.reminder
        color: view.theme.onSurfaceVariant
        font.pixelSize: 13
    }
    Flow {
        width: parent.width
        spacing: 6
        Repeater {
            model: view.dialog.reminderChoices
            delegate: DialogButton {
                required property var modelData
                objectName: "dueReminder_" + modelData.minutes
                theme: view.theme
                kind: view.dialog.reminderMinutes === modelData.minutes ? "filled" : "outlined"
                minHeight: 32
                text: modelData.label
                onClicked: view.dialog.reminderMinutes = modelData.minutes
            }
        }
    }
    Label {
        visible: view.dialog.error.length > 0
        width: parent.width
        text: view.dialog.error
        wrapMode: Text.Wrap
        color: view.theme.error
        font.pixelSize: 12
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "clearButton"
            visible: view.dialog.canClear
            theme: view.theme
            kind: "text"
            text: view.t.clear
            accent: view.theme.error
            onClicked: view.dialog.clearDue()
        }
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "saveButton"
            theme: view.theme
            kind: "filled"
            text: view.t.save
            onClicked: view.dialog.save()
        }
    }
}
