import QtQuick
import Tessik

// The calendar list view: the month's header with its filters and arrows,
// the weekday row, six weeks of days, then the chosen day's reminders and
// notes. The notes are the list's rows, built only while in sight: an
// imported archive puts thousands of them on one day.
ListView {
    id: view
    objectName: "explorerCalendar"
    property NotesApp app
    property HomeLayout layout
    property var library: null
    property real topInset: 0
    property real bottomInset: 0
    readonly property ExplorerCalendarModel cal: layout ? layout.calendarView.calendar : null
    readonly property real bodyWidth: width - 24
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    readonly property bool offersReminders: layout ? layout.calendarView.calendarOffersReminders() : false
    // A reminder card's snooze choices.
    function openSnoozeMenu(anchor, row) {
        const entries = [
            { value: "snooze_1h", label: t("In 1 hour", "1 小时后") },
            { value: "snooze_tomorrow", label: t("Tomorrow morning 9:00", "明天早上 9:00") },
            { value: "snooze_monday", label: t("Next Monday 9:00", "下周一早上 9:00") }
        ]
        const m = FrostedMenus.showFrostedMenu(anchor, entries, app.colors.onSurface, app.colors.surface, { width: 220 })
        if (m) m.finished.connect(function(value) { if (value && view.layout) view.layout.calendarView.calendarReminderAction(row, value) })
    }
    // The cell's menu: one entry that opens the quick reminder dialog at 09:00 of its day.
    function openCellMenu(cell, iso) {
        if (!offersReminders) return
        const entries = [{ value: "remind", label: t("Remind me on this day...", "在此日提醒我..."), icon: "alarm_add" }]
        const m = FrostedMenus.showFrostedMenu(cell, entries, app.colors.onSurface, app.colors.surface, { width: 220 })
        if (m) m.finished.connect(function(value) { if (value === "remind" && view.layout) view.layout.calendarView.calendarRemindOnDay(iso) })
    }

    model: cal ? cal.dayNotes : null
    // A list's header grows upwards, away from its rows: one shown from its
    // top stays at its top when the day's reminders change its height.
    property bool atTop: true
    onContentYChanged: atTop = contentY <= originY + 0.5
    onOriginYChanged: if (atTop) contentY = originY
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    component Toggle: Item {
        id: toggle
        property string icon
        property string tip
        property bool on
        signal toggled()
        width: 30; height: 30
        MaterialIcon {
            anchors.centerIn: parent
            name: toggle.icon
            size: 18
            color: toggle.on ? view.app.colors.primary : view.tint(view.app.colors.onSurface, 0.3)
        }
        HoverHandler { id: toggleHover }
        TapHandler { onTapped: toggle.toggled() }
        ToolTipText { shown: toggleHover.hovered; text: toggle.tip }
    }
    component Pill: Rectangle {
        id: pill
        property string icon
        property int count
        readonly property string text: String(count)
        height: 22; radius: 11
        width: pillRow.implicitWidth + 14
        color: view.tint(view.app.colors.primary, 0.10)
        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: pill.icon; size: 13; color: view.app.colors.primary }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pill.count
                font.family: view.app.fontFamily; font.pixelSize: 12; font.bold: true
                color: view.app.colors.primary
            }
        }
    }

    header: Item {
        width: view.width
        height: view.topInset + body.implicitHeight
        Column {
            id: body
            y: view.topInset
            x: 12
            width: view.bodyWidth
            spacing: 0

            // Header: year over the month, the filters, the arrows.
            Item {
                width: parent.width
                height: 56
                Column {
                    id: monthTitle
                    objectName: "calendarTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "calendarYear"
                        text: view.cal ? view.cal.year : ""
                        font.family: view.app.fontFamily; font.pixelSize: 12; font.bold: true
                        color: view.tint(view.app.colors.onSurface, 0.6)
                    }
                    Text {
                        objectName: "calendarMonth"
                        text: view.cal ? view.cal.monthName : ""
                        font.family: view.app.fontFamily; font.pixelSize: 26; font.weight: Font.Black
                        color: view.app.colors.onSurface
                    }
                }
                // A double tap opens the year and month dialog.
                MouseArea {
                    anchors.fill: monthTitle
                    onDoubleClicked: view.layout.calendarView.calendarOpenYearMonth(monthTitle)
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    Toggle {
                        objectName: "calendarLabels_lunar"
                        visible: view.cal ? view.cal.lunarToggleShown : false
                        icon: "brightness_3"; tip: view.t("Lunar", "农历")
                        on: view.cal ? view.cal.showLunar : false
                        onToggled: view.layout.calendarView.calendarToggleLabels("lunar")
                    }
                    Toggle {
                        objectName: "calendarLabels_usHolidays"
                        visible: view.cal ? view.cal.usHolidaysToggleShown : false
                        icon: "flag"; tip: view.t("US", "美历")
                        on: view.cal ? view.cal.showUsHolidays : false
                        onToggled: view.layout.calendarView.calendarToggleLabels("usHolidays")
                    }
                    Toggle {
                        objectName: "calendarFilter_notes"
                        icon: "description"; tip: view.t("Notes", "笔记")
                        on: view.cal ? view.cal.filterNotes : false
                        onToggled: view.layout.calendarView.calendarToggleFilter("notes")
                    }
                    Toggle {
                        objectName: "calendarFilter_reminders"
                        icon: "notifications"; tip: view.t("Reminders", "提醒")
                        on: view.cal ? view.cal.filterReminders : false
                        onToggled: view.layout.calendarView.calendarToggleFilter("reminders")
                    }
                    Toggle {
                        objectName: "calendarFilter_dueDates"
                        icon: "event"; tip: view.t("Due dates", "截止")
                        on: view.cal ? view.cal.filterDueDates : false
                        onToggled: view.layout.calendarView.calendarToggleFilter("dueDates")
                    }
                    Item { width: 6; height: 1 }
                    Toggle {
                        objectName: "calendarPrevMonth"
                        icon: "chevron_left"; tip: view.t("Previous month", "上个月"); on: false
                        onToggled: view.layout.calendarView.calendarStepMonth(-1)
                    }
                    Toggle {
                        objectName: "calendarNextMonth"
                        icon: "chevron_right"; tip: view.t("Next month", "下个月"); on: false
                        onToggled: view.layout.calendarView.calendarStepMonth(1)
                    }
                }
            }

            // Weekday row.
            Row {
                width: parent.width
                height: 24
                Repeater {
                    model: view.cal ? view.cal.weekdays : []
                    delegate: Text {
                        required property string modelData
                        required property int index
                        width: body.width / 7
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        font.family: view.app.fontFamily; font.pixelSize: 12
                        color: index >= 5 ? view.app.colors.secondary : view.tint(view.app.colors.onSurface, 0.55)
                    }
                }
            }

            // Six weeks of days; a new month cross-fades in over the last.
            Item {
                id: gridArea
                width: parent.width
                readonly property real cellSize: (width - 6 * 2) / 7
                height: cellSize * 6 + 5 * 2
                // The month shown last, drawn again while it fades out.
                property string lastKey: ""
                property var lastCells: []
                Grid {
                    id: oldGrid
                    columns: 7
                    spacing: 2
                    visible: opacity > 0
                    opacity: 0
                    Repeater {
                        model: oldGrid.visible ? gridArea.lastCells : []
                        delegate: CalendarDayCell {
                            required property var modelData
                            width: gridArea.cellSize; height: gridArea.cellSize
                            app: view.app
                            look: modelData
                        }
                    }
                }
                Grid {
                    id: grid
                    objectName: "calendarGrid"
                    columns: 7
                    spacing: 2
                    Repeater {
                        model: view.cal ? view.cal.cells : []
                        delegate: CalendarDayCell {
                            required property var modelData
                            objectName: "calendarDay_" + modelData.iso
                            width: gridArea.cellSize; height: gridArea.cellSize
                            app: view.app
                            look: modelData
                            onTapped: iso => view.layout.calendarView.calendarSelectDay(iso)
                            onMenuRequested: iso => view.openCellMenu(this, iso)
                        }
                    }
                }
                NumberAnimation { id: fadeIn; target: grid; property: "opacity"; from: 0; to: 1; duration: 200 }
                NumberAnimation { id: fadeOut; target: oldGrid; property: "opacity"; from: 1; to: 0; duration: 200 }
                Connections {
                    target: view.cal
                    function onChanged() {
                        const key = view.cal.gridKey
                        if (gridArea.lastKey.length > 0 && key !== gridArea.lastKey && !view.cal.motionReduced) {
                            // lastCells still holds the month that fades out.
                            fadeIn.restart()
                            fadeOut.restart()
                        } else if (!fadeOut.running) {
                            gridArea.lastCells = view.cal.cells
                        }
                        gridArea.lastKey = key
                    }
                }
                Component.onCompleted: if (view.cal) { lastKey = view.cal.gridKey; lastCells = view.cal.cells }
                Connections {
                    target: fadeOut
                    function onFinished() { if (view.cal) gridArea.lastCells = view.cal.cells }
                }
            }

            Item { width: 1; height: 16 }

            // Day bar.
            Rectangle {
                objectName: "calendarDayBar"
                width: parent.width
                height: 40
                radius: 10
                color: view.app.colors.surfaceContainerLow
                Text {
                    objectName: "calendarDayBarText"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.cal ? view.cal.dayBar : ""
                    font.family: view.app.fontFamily; font.pixelSize: 15; font.bold: true
                    color: view.app.colors.primary
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Pill {
                        objectName: "calendarReminderPill"
                        visible: view.cal ? view.cal.reminderPill : false
                        icon: "notifications"
                        count: view.cal ? view.cal.reminderCount : 0
                    }
                    Pill {
                        objectName: "calendarNotesPill"
                        visible: view.cal ? view.cal.notesPill : false
                        icon: "description"
                        count: view.cal ? view.cal.noteCount : 0
                    }
                }
            }

            // The day's reminders.
            Column {
                width: parent.width
                visible: view.cal ? view.cal.reminders.length > 0 : false
                topPadding: 10
                spacing: 6
                Text {
                    text: view.t("Reminders", "提醒")
                    font.family: view.app.fontFamily; font.pixelSize: 12; font.bold: true
                    color: view.tint(view.app.colors.onSurface, 0.55)
                }
                Repeater {
                    model: view.cal ? view.cal.reminders : []
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "calendarReminder_" + index
                        width: body.width
                        height: 44
                        radius: 10
                        color: view.tint(modelData.past ? view.app.colors.error : view.app.colors.tertiary, 0.08)
                        MaterialIcon {
                            id: bell
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: "notifications"; size: 16
                            color: modelData.past ? view.app.colors.error : view.app.colors.tertiary
                        }
                        Text {
                            objectName: "calendarReminderTitle_" + parent.index
                            anchors.left: bell.right
                            anchors.leftMargin: 8
                            anchors.right: timeText.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.title
                            elide: Text.ElideRight
                            font.family: view.app.fontFamily; font.pixelSize: 13
                            color: view.app.colors.onSurface
                        }
                        // A tap edits the reminder (its time and repeat).
                        TapHandler { onTapped: view.layout.calendarView.calendarReminderAction(parent.index, "reschedule") }
                        Text {
                            id: timeText
                            objectName: "calendarReminderTime_" + parent.index
                            anchors.right: cardActions.left
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.time
                            font.family: view.app.fontFamily; font.pixelSize: 12
                            color: view.tint(view.app.colors.onSurface, 0.55)
                        }
                        Row {
                            id: cardActions
                            readonly property int row: parent.index
                            readonly property string key: parent.modelData.key
                            // Below 635 px the row opens behind "More", one card at a time.
                            readonly property bool compact: view.layout ? view.layout.frame.narrowLayout : false
                            readonly property bool expanded: compact && view.layout.frame.expandedReminderKey === key
                            anchors.right: parent.right
                            anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 0
                            Repeater {
                                model: cardActions.compact && !cardActions.expanded
                                       ? [{ action: "more", icon: "", tip: view.t("More", "更多") }]
                                       : [
                                    { action: "dismiss", icon: "check", tip: view.t("Dismiss reminder", "完成提醒") },
                                    { action: "snooze", icon: "snooze", tip: view.t("Snooze reminder", "延后提醒") },
                                    { action: "reschedule", icon: "schedule", tip: view.t("Reschedule", "改期") }
                                ].concat(cardActions.expanded ? [{ action: "close", icon: "close", tip: view.t("Close", "关闭") }] : [])
                                delegate: Item {
                                    id: cardAction
                                    required property var modelData
                                    readonly property string text: modelData.action === "more" ? modelData.tip : ""
                                    objectName: "calendarReminder" + modelData.action.charAt(0).toUpperCase() + modelData.action.slice(1) + "_" + cardActions.row
                                    width: modelData.action === "more" ? moreText.implicitWidth + 16 : 28; height: 28
                                    Text {
                                        id: moreText
                                        anchors.centerIn: parent
                                        visible: cardAction.modelData.action === "more"
                                        text: cardAction.modelData.tip
                                        font.family: view.app.fontFamily; font.pixelSize: 12
                                        color: view.app.colors.primary
                                    }
                                    MaterialIcon {
                                        anchors.centerIn: parent
                                        visible: cardAction.modelData.icon.length > 0
                                        name: cardAction.modelData.icon; size: 18
                                        color: cardAction.modelData.action === "dismiss" ? view.app.colors.primary
                                             : view.tint(view.app.colors.onSurface, actionHover.hovered ? 0.9 : 0.55)
                                    }
                                    HoverHandler { id: actionHover; cursorShape: Qt.PointingHandCursor }
                                    ToolTipText { text: cardAction.modelData.tip; shown: actionHover.hovered && cardAction.modelData.action !== "more"; y: -24 }
                                    // Takes the press, so the card's own tap (edit) does not follow.
                                    MouseArea {
                                        anchors.fill: parent
                                        // The buttons are made anew when the open card changes: that
                                        // waits until this click is handled.
                                        onClicked: {
                                            const action = cardAction.modelData.action
                                            const layout = view.layout
                                            const key = cardActions.key
                                            if (action === "more") { Qt.callLater(() => layout.frame.expandedReminderKey = key); return }
                                            const expanded = cardActions.expanded
                                            if (action === "snooze") view.openSnoozeMenu(expanded ? cardActions : cardAction, cardActions.row)
                                            else if (action !== "close") layout.calendarView.calendarReminderAction(cardActions.row, action)
                                            if (expanded) Qt.callLater(() => { if (layout.frame.expandedReminderKey === key) layout.frame.expandedReminderKey = "" })
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // A reminder on the chosen day, from its 09:00.
            Item {
                visible: view.cal ? view.cal.setReminderShown : false
                width: parent.width
                height: 40
                Rectangle {
                    objectName: "calendarSetReminder"
                    anchors.verticalCenter: parent.verticalCenter
                    width: setReminderText.implicitWidth + 24
                    height: 30
                    radius: 15
                    color: setReminderHover.hovered ? view.tint(view.app.colors.primary, 0.14) : view.tint(view.app.colors.primary, 0.08)
                    Text {
                        id: setReminderText
                        anchors.centerIn: parent
                        text: view.t("+ Set reminder on this day", "+ 在这天设置提醒")
                        font.family: view.app.fontFamily; font.pixelSize: 13
                        color: view.app.colors.primary
                    }
                    HoverHandler { id: setReminderHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: if (view.cal) view.layout.calendarView.calendarRemindOnDay(view.cal.shownKey) }
                }
            }

            Text {
                visible: view.cal ? view.cal.notesLabel : false
                topPadding: 12
                text: view.t("Notes", "笔记")
                font.family: view.app.fontFamily; font.pixelSize: 12; font.bold: true
                color: view.tint(view.app.colors.onSurface, 0.55)
            }

            // Above the notes.
            Item { width: 1; height: 6 }
        }
    }

    // A day's note, thin lines between them.
    delegate: Column {
        id: noteRow
        required property int index
        required property string file
        required property string title
        required property string titleHtml
        required property string excerpt
        required property string icon
        required property string timeText
        required property bool current
        x: 12
        width: view.bodyWidth
        Rectangle {
            visible: noteRow.index > 0
            x: 16; width: parent.width - 32; height: 1
            color: "transparent"
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 0.5
                        color: view.tint(view.app.colors.onSurface, 0.12) }
        }
        Rectangle {
            objectName: "calendarNote_" + noteRow.index
            width: parent.width
            height: noteRow.excerpt.length > 0 ? 60 : 44
            radius: 8
            color: noteRow.current ? view.tint(view.app.colors.primary, 0.10)
                 : noteHover.hovered ? view.tint(view.app.colors.onSurface, 0.06) : "transparent"
            MaterialIcon {
                id: kindIcon
                x: 10; y: 12
                name: noteRow.icon; size: 16
                color: view.tint(view.app.colors.onSurface, 0.55)
            }
            Column {
                anchors.left: kindIcon.right
                anchors.leftMargin: 10
                anchors.right: parent.right
                anchors.rightMargin: 10
                y: 10
                spacing: 3
                Item {
                    width: parent.width
                    height: 18
                    Text {
                        anchors.left: parent.left
                        anchors.right: noteTime.left
                        anchors.rightMargin: 6
                        textFormat: noteRow.titleHtml.length > 0 ? Text.RichText : Text.PlainText
                        text: noteRow.titleHtml.length > 0 ? noteRow.titleHtml : noteRow.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: view.app.fontFamily; font.pixelSize: 14
                        color: view.app.colors.onSurface
                    }
                    Text {
                        id: noteTime
                        anchors.right: parent.right
                        text: noteRow.timeText
                        font.family: view.app.fontFamily; font.pixelSize: 11
                        color: view.tint(view.app.colors.onSurface, 0.45)
                    }
                }
                Text {
                    width: parent.width
                    visible: text.length > 0
                    text: noteRow.excerpt
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: view.app.fontFamily; font.pixelSize: 12
                    color: view.tint(view.app.colors.onSurface, 0.55)
                }
            }
            HoverHandler { id: noteHover }
            TapHandler {
                onTapped: {
                    if (view.library) view.library.tapNote(noteRow.file, point.modifiers)
                    else view.layout.openNote(noteRow.file)
                }
            }
        }
    }

    footer: Item {
        width: view.width
        height: tail.implicitHeight + view.bottomInset
        Column {
            id: tail
            x: 12
            width: view.bodyWidth
            // Nothing on the day.
            Column {
                objectName: "calendarEnjoy"
                visible: view.cal ? view.cal.enjoy : false
                width: parent.width
                topPadding: 40
                bottomPadding: 60
                spacing: 8
                MaterialIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "local_cafe"; size: 36
                    color: view.tint(view.app.colors.onSurface, 0.3)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: view.t("Enjoy the day", "享受这一天")
                    font.family: view.app.fontFamily; font.pixelSize: 13
                    color: view.tint(view.app.colors.onSurface, 0.5)
                }
            }
            Item { width: 1; height: 40 }
        }
    }
}
