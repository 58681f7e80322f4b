import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A note's reminder: the time picker, and Clear while it has one.
DialogFrame {
    id: view
    required property NoteReminderDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "noteReminderDialog"
    controller: dialog
    maxContentWidth: 352
    narrowForm: "fullscreen"
    property real dragX: 0
    property real dragY: 0
    panelOffsetX: fullScreen ? 0 : dragX
    panelOffsetY: fullScreen ? 0 : dragY

    title: Item {
        objectName: "noteReminderHeader"
        width: view.contentWidth
        height: 36
        DialogTitleRow {
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            iconName: "alarm"
            title: view.t.header
        }
        HoverHandler { enabled: view.frosted; cursorShape: Qt.SizeAllCursor }
        DragHandler {
            enabled: view.frosted
            target: null
            property real startX: 0
            property real startY: 0
            onActiveChanged: if (active) { startX = view.dragX; startY = view.dragY }
            onTranslationChanged: if (active) { view.dragX = startX + translation.x; view.dragY = startY + translation.y }
        }
        DialogButton {
            objectName: "noteReminderClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            kind: "text"
            minHeight: 32
            iconName: "close"
            text: ""
            onClicked: view.dialog.cancel()
        }
    }

    ReminderTimePicker {
        width: parent.width
        ps: view.dialog.picker
        theme: view.theme
    }

    actions: Item {
        width: view.contentWidth
        height: 40
        DialogButton {
            objectName: "noteReminderClear"
            visible: view.dialog.editMode
            theme: view.theme
            kind: "text"
            accent: view.theme.error
            text: view.t.clear
            onClicked: view.dialog.clearReminder()
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "noteReminderCancel"
                theme: view.theme
                kind: "text"
                text: view.t.cancel
                onClicked: view.dialog.cancel()
            }
            DialogButton {
                objectName: "noteReminderConfirm"
                theme: view.theme
                kind: "filled"
                text: view.t.confirm
                onClicked: view.dialog.confirm()
            }
        }
    }
}
