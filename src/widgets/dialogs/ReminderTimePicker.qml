import QtQuick
import QtQuick.Controls
import Tessik

// The body of the reminder dialogs: preset pills, the summary with its date
// and time links, and the details (typed date and time, all-day, repeat).
Column {
    id: picker
    required property ReminderTimePickerState ps
    required property DialogTheme theme
    readonly property var t: ps ? ps.texts : ({})
    objectName: "reminderTimePicker"
    spacing: 10

    component Pill: Rectangle {
        id: pill
        property string label: ""
        // What the item map reads.
        readonly property string text: label
        property bool selected: false
        signal clicked()
        height: 30
        // As wide as its label in bold, so choosing one never reflows the row.
        width: Math.ceil(boldLabel.advanceWidth) + 24
        radius: 15
        color: selected ? picker.theme.secondaryContainer : "transparent"
        border.width: 1
        border.color: selected ? picker.theme.secondaryContainer : picker.theme.outlineVariant
        Behavior on color { ColorAnimation { duration: 150 } }
        TextMetrics {
            id: boldLabel
            text: pill.label
            font.family: picker.theme.fontFamily; font.pixelSize: 13; font.weight: Font.DemiBold
        }
        Text {
            id: pillText
            anchors.centerIn: parent
            text: pill.label
            font.family: picker.theme.fontFamily
            font.pixelSize: 13
            font.weight: pill.selected ? Font.DemiBold : Font.Normal
            color: pill.selected ? picker.theme.onSecondaryContainer : picker.theme.onSurface
        }
        TapHandler { onTapped: pill.clicked() }
    }

    Flow {
        width: parent.width
        spacing: 6
        Repeater {
            model: picker.ps.pills.length
            delegate: Pill {
                readonly property var modelData: picker.ps.pills[index]
                required property int index
                objectName: "reminderPill_" + index
                label: modelData.label
                selected: modelData.selected
                onClicked: picker.ps.choosePill(index)
            }
        }
    }

    // Summary: the date and the time as links, and the details' toggle.
    Item {
        width: parent.width
        height: 30
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0
            MaterialIcon { name: "calendar_today"; size: 16; color: picker.theme.primary; anchors.verticalCenter: parent.verticalCenter }
            Item { width: 6; height: 1 }
            Text {
                objectName: "reminderSummaryDate"
                anchors.verticalCenter: parent.verticalCenter
                text: picker.ps.summaryDate
                font.family: picker.theme.fontFamily; font.pixelSize: 14; font.underline: true
                color: picker.theme.primary
                TapHandler { onTapped: datePopup.openFor("date") }
            }
            Text {
                visible: picker.ps.summaryTime.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: ", "
                font.family: picker.theme.fontFamily; font.pixelSize: 14
                color: picker.theme.onSurface
            }
            Text {
                objectName: "reminderSummaryTime"
                visible: picker.ps.summaryTime.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: picker.ps.summaryTime
                font.family: picker.theme.fontFamily; font.pixelSize: 14; font.underline: true
                color: picker.theme.primary
                TapHandler { onTapped: timePopup.openAt(picker.ps.selectedHour, picker.ps.selectedMinute) }
            }
        }
        Row {
            objectName: "reminderMoreToggle"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: picker.ps.expanded ? picker.t.less : picker.t.more
                font.family: picker.theme.fontFamily; font.pixelSize: 13
                color: picker.theme.primary
            }
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: picker.ps.expanded ? "expand_less" : "expand_more"; size: 18; color: picker.theme.primary
            }
            TapHandler { onTapped: picker.ps.toggleExpanded() }
        }
    }

    // Details.
    Item {
        id: details
        width: parent.width
        height: picker.ps.expanded ? detailColumn.implicitHeight : 0
        clip: true
        visible: height > 0
        Behavior on height { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Column {
            id: detailColumn
            width: parent.width
            spacing: 10
            Row {
                width: parent.width
                spacing: 8
                DialogField {
                    id: dateField
                    objectName: "reminderDateField"
                    theme: picker.theme
                    width: picker.ps.allDay ? parent.width - allDayBox.width - 8 : (parent.width - allDayBox.width - 16) * 0.55
                    suffixIcon: "calendar_today"
                    text: picker.ps.dateText
                    onEdited: picker.ps.dateText = text
                    onAccepted: picker.ps.commitDate()
                    onSuffixClicked: datePopup.openFor("date")
                    Connections {
                        target: dateField.input
                        function onActiveFocusChanged() { if (!dateField.input.activeFocus) picker.ps.commitDate() }
                    }
                }
                DialogField {
                    id: timeField
                    objectName: "reminderTimeField"
                    visible: !picker.ps.allDay
                    theme: picker.theme
                    width: (parent.width - allDayBox.width - 16) * 0.45
                    suffixIcon: "schedule"
                    text: picker.ps.timeText
                    onEdited: picker.ps.timeText = text
                    onAccepted: picker.ps.commitTime()
                    onSuffixClicked: timePopup.openAt(picker.ps.selectedHour, picker.ps.selectedMinute)
                    Connections {
                        target: timeField.input
                        function onActiveFocusChanged() { if (!timeField.input.activeFocus) picker.ps.commitTime() }
                    }
                }
                DialogCheckRow {
                    id: allDayBox
                    objectName: "reminderAllDay"
                    width: 100
                    anchors.verticalCenter: parent.verticalCenter
                    theme: picker.theme
                    checkedState: picker.ps.allDay
                    label: picker.t.allDay
                    onToggleRequested: picker.ps.setAllDay(!picker.ps.allDay)
                }
            }
            Text {
                visible: picker.ps.allDay
                text: picker.t.allDayHint
                font.family: picker.theme.fontFamily; font.pixelSize: 12; font.italic: true
                color: picker.theme.onSurfaceVariant
            }
            // "Repeat" in the middle of a rule.
            Item {
                width: parent.width
                height: 18
                Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: picker.theme.outlineVariant }
                Rectangle {
                    anchors.centerIn: parent
                    width: repeatLabel.implicitWidth + 16; height: parent.height
                    color: picker.theme.surface
                    Text {
                        id: repeatLabel
                        anchors.centerIn: parent
                        text: picker.t.repeat
                        font.family: picker.theme.fontFamily; font.pixelSize: 12
                        color: picker.theme.onSurfaceVariant
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: picker.ps.patterns.length
                    delegate: Pill {
                        required property int index
                        readonly property var modelData: picker.ps.patterns[index]
                        objectName: "reminderRepeat_" + (modelData.key.length > 0 ? modelData.key : "none")
                        label: modelData.label
                        selected: modelData.selected
                        onClicked: picker.ps.choosePattern(modelData.key)
                    }
                }
            }
            Row {
                visible: picker.ps.showsWeekdays
                spacing: 6
                Repeater {
                    model: picker.ps.weekdays.length
                    delegate: Rectangle {
                        id: dayToggle
                        required property int index
                        readonly property var modelData: picker.ps.weekdays[index]
                        objectName: "reminderWeekday_" + modelData.day
                        width: 34; height: 34; radius: 17
                        color: modelData.selected ? picker.theme.primary : "transparent"
                        border.width: 1
                        border.color: modelData.selected ? picker.theme.primary : picker.theme.outlineVariant
                        Behavior on color { ColorAnimation { duration: 150 } }
                        Text {
                            anchors.centerIn: parent
                            text: dayToggle.modelData.label
                            font.family: picker.theme.fontFamily; font.pixelSize: 11
                            color: dayToggle.modelData.selected ? picker.theme.onPrimary : picker.theme.onSurface
                        }
                        TapHandler { onTapped: picker.ps.toggleDay(dayToggle.modelData.day) }
                    }
                }
            }
            Row {
                visible: picker.ps.lunarHint.length > 0
                spacing: 6
                MaterialIcon { name: "info"; size: 14; color: picker.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "reminderLunarHint"
                    text: picker.ps.lunarHint
                    font.family: picker.theme.fontFamily; font.pixelSize: 12; font.italic: true
                    color: picker.theme.onSurfaceVariant
                }
            }
            Item {
                visible: picker.ps.showsEnd
                width: parent.width
                height: 32
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    MaterialIcon { name: "event_busy"; size: 16; color: picker.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "reminderEndText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: picker.ps.endText
                        font.family: picker.theme.fontFamily; font.pixelSize: 13
                        color: picker.theme.onSurface
                    }
                }
                DialogButton {
                    objectName: "reminderEndButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    theme: picker.theme
                    kind: "text"
                    minHeight: 30
                    text: picker.ps.endButtonText
                    onClicked: if (picker.ps.endButtonPressed()) datePopup.openFor("end")
                }
            }
        }
    }

    // The date chooser: a month of days between the first and the last one
    // that may be chosen; OK takes the day tapped last, or the initial one.
    Popup {
        id: datePopup
        objectName: "reminderDatePopup"
        property string purpose: "date"
        property var range: ({})
        property date shownMonth: new Date()
        property string tapped: ""
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(340, parent ? parent.width - 32 : 340)
        modal: true
        dim: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }
        padding: 16
        function openFor(what) {
            purpose = what
            range = what === "end" ? picker.ps.endPickerRange() : picker.ps.datePickerRange()
            const d = new Date(range.initial + "T00:00:00")
            shownMonth = new Date(d.getFullYear(), d.getMonth(), 1)
            tapped = ""
            open()
        }
        function iso(d) {
            const m = d.getMonth() + 1, day = d.getDate()
            return d.getFullYear() + "-" + (m < 10 ? "0" : "") + m + "-" + (day < 10 ? "0" : "") + day
        }
        background: Rectangle { radius: 16; color: picker.theme.surface; border.color: picker.theme.outlineVariant }
        contentItem: Column {
            spacing: 8
            Item {
                width: parent.width
                height: 32
                DialogButton {
                    objectName: "reminderDatePrev"
                    theme: picker.theme; kind: "text"; minHeight: 30; iconName: "chevron_left"; text: ""
                    onClicked: datePopup.shownMonth = new Date(datePopup.shownMonth.getFullYear(), datePopup.shownMonth.getMonth() - 1, 1)
                }
                Text {
                    anchors.centerIn: parent
                    text: datePopup.shownMonth.getFullYear() + " / " + (datePopup.shownMonth.getMonth() + 1)
                    font.family: picker.theme.fontFamily; font.pixelSize: 14; font.bold: true
                    color: picker.theme.onSurface
                }
                DialogButton {
                    objectName: "reminderDateNext"
                    anchors.right: parent.right
                    theme: picker.theme; kind: "text"; minHeight: 30; iconName: "chevron_right"; text: ""
                    onClicked: datePopup.shownMonth = new Date(datePopup.shownMonth.getFullYear(), datePopup.shownMonth.getMonth() + 1, 1)
                }
            }
            Grid {
                columns: 7
                spacing: 2
                Repeater {
                    model: 42
                    delegate: Rectangle {
                        id: dayCell
                        required property int index
                        readonly property date first: datePopup.shownMonth
                        // Monday first.
                        readonly property int lead: (first.getDay() + 6) % 7
                        readonly property date day: new Date(first.getFullYear(), first.getMonth(), 1 + index - lead)
                        readonly property string key: datePopup.iso(day)
                        readonly property bool inMonth: day.getMonth() === first.getMonth()
                        readonly property bool pickable: key >= datePopup.range.first && key <= datePopup.range.last
                        readonly property bool marked: datePopup.tapped.length > 0 ? key === datePopup.tapped : key === datePopup.range.initial
                        objectName: "reminderDay_" + key
                        width: (datePopup.availableWidth - 12) / 7
                        height: 34
                        radius: 17
                        // Kept in the grid, so the month's days stay under their weekdays.
                        opacity: inMonth ? 1 : 0
                        color: marked ? picker.theme.primary : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: dayCell.day.getDate()
                            font.family: picker.theme.fontFamily; font.pixelSize: 13
                            color: dayCell.marked ? picker.theme.onPrimary
                                 : dayCell.pickable ? picker.theme.onSurface : picker.theme.outlineVariant
                        }
                        TapHandler { enabled: dayCell.pickable && dayCell.inMonth; onTapped: datePopup.tapped = dayCell.key }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    objectName: "reminderDateCancel"
                    theme: picker.theme; kind: "text"; text: picker.t.cancel
                    onClicked: datePopup.close()
                }
                DialogButton {
                    objectName: "reminderDateOk"
                    theme: picker.theme; kind: "filled"; text: picker.t.ok
                    onClicked: {
                        if (datePopup.purpose === "end") picker.ps.pickEnd(datePopup.tapped)
                        else picker.ps.pickDate(datePopup.tapped.length > 0 ? datePopup.tapped : datePopup.range.initial)
                        datePopup.close()
                    }
                }
            }
        }
    }

    // The time chooser: hours and minutes on two wheels.
    Popup {
        id: timePopup
        objectName: "reminderTimePopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(260, parent ? parent.width - 32 : 260)
        modal: true
        dim: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }
        padding: 16
        function openAt(h, m) {
            hours.currentIndex = h
            minutes.currentIndex = m
            open()
        }
        background: Rectangle { radius: 16; color: picker.theme.surface; border.color: picker.theme.outlineVariant }
        contentItem: Column {
            spacing: 8
            Item {
                width: parent.width
                height: 150
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width; height: 38; radius: 8
                    color: picker.theme.alpha(picker.theme.primary, 0.12)
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Tumbler {
                        id: hours
                        objectName: "reminderHourWheel"
                        height: 150; width: 60
                        model: 24
                        visibleItemCount: 150 / 38
                        delegate: Text {
                            required property int index
                            text: (index < 10 ? "0" : "") + index
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                            font.family: picker.theme.fontFamily; font.pixelSize: 18
                            color: picker.theme.onSurface
                        }
                    }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: ":"; font.pixelSize: 18; color: picker.theme.onSurface }
                    Tumbler {
                        id: minutes
                        objectName: "reminderMinuteWheel"
                        height: 150; width: 60
                        model: 60
                        visibleItemCount: 150 / 38
                        delegate: Text {
                            required property int index
                            text: (index < 10 ? "0" : "") + index
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                            font.family: picker.theme.fontFamily; font.pixelSize: 18
                            color: picker.theme.onSurface
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                DialogButton {
                    objectName: "reminderTimeCancel"
                    theme: picker.theme; kind: "text"; text: picker.t.cancel
                    onClicked: timePopup.close()
                }
                DialogButton {
                    objectName: "reminderTimeOk"
                    theme: picker.theme; kind: "filled"; text: picker.t.ok
                    onClicked: { picker.ps.pickTime(hours.currentIndex, minutes.currentIndex); timePopup.close() }
                }
            }
        }
    }
}
