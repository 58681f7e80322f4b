import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The day a note was created, picked on a month calendar.
DialogFrame {
    id: view
    required property CreationDateDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "creationDateDialog"
    controller: dialog
    maxContentWidth: 340

    title: DialogTitleRow {
        theme: view.theme
        iconName: "calendar_today"
        title: view.t.title
    }

    Item {
        width: parent.width
        height: 36
        DialogButton {
            objectName: "previousMonthButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            kind: "text"
            minHeight: 32
            iconName: "chevron_left"
            text: ""
            enabled: view.dialog.canGoBack
            onClicked: view.dialog.previousMonth()
        }
        Label {
            objectName: "monthTitle"
            anchors.centerIn: parent
            text: view.dialog.monthTitle
            color: view.theme.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        DialogButton {
            objectName: "nextMonthButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            kind: "text"
            minHeight: 32
            iconName: "chevron_right"
            text: ""
            enabled: view.dialog.canGoForward
            onClicked: view.dialog.nextMonth()
        }
    }

    DayOfWeekRow {
        width: parent.width
        locale: grid.locale
        delegate: Label {
            required property string shortName
            text: shortName
            horizontalAlignment: Text.AlignHCenter
            color: view.theme.onSurfaceVariant
            font.pixelSize: 12
        }
    }

    MonthGrid {
        id: grid
        objectName: "creationDateGrid"
        width: parent.width
        year: view.dialog.shownYear
        month: view.dialog.shownMonth - 1
        delegate: Item {
            id: cell
            required property var model
            readonly property bool inMonth: model.month === grid.month
            readonly property bool picked: view.dialog.selectedKey === view.dialog.keyOf(model.year, model.month + 1, model.day)
            objectName: inMonth ? "day_" + model.day : ""
            implicitWidth: 40
            implicitHeight: 36
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 32
                radius: 16
                color: cell.picked ? view.theme.onSurface : "transparent"
            }
            Label {
                anchors.centerIn: parent
                text: cell.model.day
                color: cell.picked ? view.theme.surface : view.theme.onSurface
                opacity: cell.inMonth ? 1 : 0.35
                font.pixelSize: 13
            }
            MouseArea {
                anchors.fill: parent
                onClicked: view.dialog.tapDay(cell.model.year, cell.model.month + 1, cell.model.day)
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
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "okButton"
            theme: view.theme
            kind: "filled"
            text: view.t.ok
            onClicked: view.dialog.ok()
        }
    }
}
