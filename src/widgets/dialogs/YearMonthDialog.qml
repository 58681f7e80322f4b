import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The calendar's year and month: a year grid, the twelve months, and a jump
// to today.
DialogFrame {
    id: view
    required property YearMonthDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "yearMonthDialog"
    controller: dialog
    maxContentWidth: 420
    maxPanelHeight: 520

    title: Item {
        width: view.contentWidth
        height: 36
        DialogTitleRow {
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            iconName: "calendar_month"
            title: view.t.title
        }
        DialogButton {
            id: closeButton
            objectName: "yearMonthClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            kind: "text"
            minHeight: 32
            iconName: "close"
            text: ""
            onClicked: view.dialog.close()
            HoverHandler { id: closeHover }
            ToolTipText { text: view.t.close; shown: closeHover.hovered; y: -24 }
        }
    }

    GridView {
        id: years
        objectName: "yearGrid"
        width: parent.width
        height: 176
        clip: true
        cellWidth: width / 5
        cellHeight: 44
        boundsBehavior: Flickable.StopAtBounds
        model: view.dialog.lastYear - view.dialog.firstYear + 1
        delegate: Item {
            id: yearCell
            required property int index
            readonly property int year: view.dialog.firstYear + index
            readonly property bool picked: year === view.dialog.workingYear
            objectName: "year_" + year
            width: years.cellWidth
            height: years.cellHeight
            Rectangle {
                anchors.centerIn: parent
                width: parent.width - 8
                height: 34
                radius: 17
                color: yearCell.picked ? view.theme.primary : "transparent"
            }
            Label {
                anchors.centerIn: parent
                text: yearCell.year
                color: yearCell.picked ? view.theme.onPrimary : view.theme.onSurface
                font.pixelSize: 14
                font.weight: yearCell.picked ? Font.DemiBold : Font.Normal
            }
            TapHandler { onTapped: view.dialog.chooseYear(yearCell.year) }
        }
        // The working year in the middle, once the grid has its width.
        function centreWorkingYear() { positionViewAtIndex(view.dialog.workingYear - view.dialog.firstYear, GridView.Center) }
        onWidthChanged: if (width > 0) centreWorkingYear()
        Component.onCompleted: if (width > 0) centreWorkingYear()
    }

    Item { width: 1; height: 12 }

    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: view.dialog.monthLabels
            delegate: Rectangle {
                id: chip
                required property string modelData
                required property int index
                readonly property bool picked: view.dialog.selectedMonth === index + 1
                objectName: "month_" + (index + 1)
                width: (parent.width - 5 * 8) / 6
                height: 34
                radius: 10
                color: picked ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.06)
                Label {
                    anchors.centerIn: parent
                    text: chip.modelData
                    color: chip.picked ? view.theme.onPrimary : view.theme.onSurface
                    font.pixelSize: 13
                    font.weight: chip.picked ? Font.DemiBold : Font.Normal
                }
                TapHandler { onTapped: view.dialog.chooseMonth(chip.index + 1) }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        DialogButton {
            objectName: "yearMonthToday"
            theme: view.theme
            kind: "filled"
            iconName: "today"
            text: view.t.today
            onClicked: view.dialog.jumpToToday()
        }
    }
}
