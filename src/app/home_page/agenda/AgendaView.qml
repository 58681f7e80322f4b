import QtQuick
import Tessik

// The agenda list mode: the header row, the search and type chips, the
// selection bar, then the upcoming groups or the completed tab; or, in edit
// mode, the quick editor. Everything shown comes from the controller.
Item {
    id: view
    objectName: "agendaView"
    property NotesApp app
    property HomeLayout layout
    property var library: null
    property AgendaController agenda: null
    // Below 635 px the cards' buttons open behind "More".
    readonly property bool compact: layout !== null && layout.frame.narrowLayout
    property real topInset: 0
    property real bottomInset: 0
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    Component.onCompleted: if (agenda) agenda.shown = true
    Component.onDestruction: if (agenda) agenda.shown = false
    onAgendaChanged: if (agenda) agenda.shown = true

    function openMenu(anchor, key) {
        const m = FrostedMenus.showFrostedMenu(anchor, agenda.menuEntries(key), app.colors.onSurface, app.colors.surface, { width: 240 })
        if (m) m.finished.connect(function(value) { if (value && view.agenda) view.agenda.itemAction(key, value) })
    }
    function openSnooze(anchor, key) {
        const entries = [
            { value: "1h", label: t("In 1 hour", "1 小时后"), icon: "snooze" },
            { value: "tomorrow", label: t("Tomorrow morning 9:00", "明天早上 9:00"), icon: "snooze" },
            { value: "monday", label: t("Next Monday 9:00", "下周一早上 9:00"), icon: "snooze" }
        ]
        const m = FrostedMenus.showFrostedMenu(anchor, entries, app.colors.onSurface, app.colors.surface, { width: 220 })
        if (m) m.finished.connect(function(value) { if (value && view.agenda) view.agenda.cardSnooze(key, value) })
    }
    function openBatchSnooze(anchor) {
        const entries = [
            { value: "1h", label: t("Snooze 1 hour", "延后 1 小时"), icon: "snooze" },
            { value: "tomorrow", label: t("Snooze to tomorrow 9 AM", "延后到明天早上 9:00"), icon: "snooze" },
            { value: "monday", label: t("Snooze to next Monday 9 AM", "延后到下周一早上 9:00"), icon: "snooze" }
        ]
        const m = FrostedMenus.showFrostedMenu(anchor, entries, app.colors.onSurface, app.colors.surface, { width: 240 })
        if (m) m.finished.connect(function(value) { if (value && view.agenda) view.agenda.batchSnooze(value) })
    }

    component TextButton: Rectangle {
        id: tb
        property string label
        property string labelName: ""
        property string icon
        property color ink: view.app.colors.primary
        property bool enabled: true
        signal clicked()
        implicitWidth: tbRow.implicitWidth + 16
        implicitHeight: 28
        radius: 6
        color: tbHover.hovered && tb.enabled ? view.tint(tb.ink, 0.10) : "transparent"
        opacity: tb.enabled ? 1 : 0.4
        Row {
            id: tbRow
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon { visible: tb.icon !== ""; name: tb.icon; size: 16; color: tb.ink; anchors.verticalCenter: parent.verticalCenter }
            Text { objectName: tb.labelName; visible: tb.label !== ""; text: tb.label; font.family: view.app.fontFamily; font.pixelSize: 13; color: tb.ink; anchors.verticalCenter: parent.verticalCenter }
        }
        HoverHandler { id: tbHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { enabled: tb.enabled; onTapped: tb.clicked() }
    }
    component IconButton: Item {
        id: ib
        property string icon
        property string tip
        property color ink: view.tint(view.app.colors.onSurface, 0.6)
        signal clicked()
        width: 28; height: 28
        MaterialIcon { anchors.centerIn: parent; name: ib.icon; size: 18; color: ib.ink }
        HoverHandler { id: ibHover; cursorShape: Qt.PointingHandCursor }
        ToolTipText { text: ib.tip; shown: ibHover.hovered; y: -24 }
        MouseArea { anchors.fill: parent; onClicked: ib.clicked() }
    }

    // ---- Edit mode ---------------------------------------------------------------
    Loader {
        anchors.fill: parent
        anchors.topMargin: view.topInset
        active: view.agenda !== null && view.agenda.editMode
        sourceComponent: AgendaQuickEditor { app: view.app; agenda: view.agenda }
    }

    Flickable {
        id: scroller
        objectName: "agendaScroll"
        visible: view.agenda !== null && !view.agenda.editMode
        anchors.fill: parent
        anchors.topMargin: view.topInset
        contentHeight: body.implicitHeight + 40 + view.bottomInset
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            width: scroller.width
            spacing: 4
            topPadding: 6

            // The header row.
            Item {
                width: parent.width
                height: 36
                Row {
                    id: tabs
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    Repeater {
                        model: [{ tab: "upcoming", icon: "schedule", tip: view.t("Upcoming", "待办") },
                                { tab: "completed", icon: "check_circle", tip: view.t("Completed", "已完成") }]
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "agendaTab_" + modelData.tab
                            width: 40; height: 28
                            radius: 6
                            readonly property bool on: view.agenda && view.agenda.tab === modelData.tab
                            color: on ? view.tint(view.app.colors.primary, 0.16) : "transparent"
                            border.color: view.tint(view.app.colors.outline, 0.4)
                            border.width: 1
                            MaterialIcon { anchors.centerIn: parent; name: parent.modelData.icon; size: 18
                                           color: parent.on ? view.app.colors.primary : view.tint(view.app.colors.onSurface, 0.6) }
                            HoverHandler { id: tabHover; cursorShape: Qt.PointingHandCursor }
                            ToolTipText { text: parent.modelData.tip; shown: tabHover.hovered; y: -24 }
                            TapHandler { onTapped: view.agenda.setTab(parent.modelData.tab) }
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    readonly property bool compact: view.width < 220
                    IconButton {
                        objectName: "agendaSearchToggle"
                        visible: view.agenda && view.agenda.tab === "upcoming"
                        icon: view.agenda && view.agenda.searchShown ? "search_off" : "search"
                        tip: view.t("Search reminders...", "搜索提醒...")
                        onClicked: view.agenda.toggleSearch()
                    }
                    TextButton {
                        objectName: "agendaEdit"
                        visible: view.agenda && view.agenda.tab === "upcoming" && view.agenda.offersEdit
                        icon: "edit"
                        label: parent.compact ? "" : view.t("Edit", "编辑")
                        onClicked: view.agenda.enterEditMode()
                    }
                    TextButton {
                        objectName: "agendaNewReminder"
                        visible: view.agenda && view.agenda.tab === "upcoming"
                        icon: "add"
                        label: parent.compact ? "" : view.t("New Reminder", "新建提醒")
                        onClicked: view.agenda.newReminder()
                    }
                    TextButton {
                        objectName: "agendaClearAll"
                        visible: view.agenda && view.agenda.tab === "completed" && view.agenda.offersClearAll
                        icon: "delete"
                        ink: view.app.colors.error
                        label: view.t("Clear all", "全部清除")
                        onClicked: view.agenda.clearAll(this)
                    }
                }
            }

            // The search field and the type chips.
            Column {
                visible: view.agenda && view.agenda.tab === "upcoming" && view.agenda.searchShown
                width: parent.width
                spacing: 6
                Rectangle {
                    x: 10
                    width: parent.width - 20
                    height: 32
                    radius: 8
                    color: view.tint(view.app.colors.onSurface, 0.05)
                    MaterialIcon { id: sIcon; x: 8; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 16
                                   color: view.tint(view.app.colors.onSurface, 0.5) }
                    TextInput {
                        id: searchInput
                        objectName: "agendaSearchField"
                        anchors.left: sIcon.right; anchors.leftMargin: 6
                        anchors.right: clearSearch.left; anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font.family: view.app.fontFamily; font.pixelSize: 13
                        color: view.app.colors.onSurface
                        text: view.agenda ? view.agenda.query : ""
                        onTextEdited: view.agenda.setQuery(text)
                        Text {
                            visible: searchInput.text === ""
                            text: view.t("Search reminders...", "搜索提醒...")
                            font: searchInput.font
                            color: view.tint(view.app.colors.onSurface, 0.4)
                        }
                    }
                    IconButton {
                        id: clearSearch
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: searchInput.text !== ""
                        icon: "close"
                        onClicked: view.agenda.setQuery("")
                    }
                }
                Row {
                    x: 10
                    spacing: 6
                    Repeater {
                        model: [{ key: "all", label: view.t("All", "全部") }, { key: "note", label: view.t("Note", "笔记") },
                                { key: "standalone", label: view.t("Standalone", "独立") }, { key: "due", label: view.t("Due Date", "截止日") }]
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "agendaFilter_" + modelData.key
                            readonly property bool on: view.agenda && view.agenda.typeFilter === modelData.key
                            width: chipText.implicitWidth + 20; height: 26; radius: 13
                            color: on ? view.tint(view.app.colors.primary, 0.18) : "transparent"
                            border.color: view.tint(view.app.colors.outline, 0.5)
                            Text { id: chipText; anchors.centerIn: parent; text: parent.modelData.label
                                   font.family: view.app.fontFamily; font.pixelSize: 12; color: view.app.colors.onSurface }
                            TapHandler { onTapped: view.agenda.setTypeFilter(parent.modelData.key) }
                        }
                    }
                }
            }

            // The selection bar: the count and Select all, the batch actions under them.
            Rectangle {
                objectName: "agendaSelectionBar"
                visible: view.agenda && view.agenda.tab === "upcoming" && view.agenda.multiSelect
                width: parent.width
                height: selectionColumn.implicitHeight + 8
                color: view.tint(view.app.colors.primaryContainer, 0.3)
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: view.tint(view.app.colors.outline, 0.3) }
                Column {
                    id: selectionColumn
                    x: 4
                    y: 4
                    width: parent.width - 8
                    spacing: 2
                    Row {
                        spacing: 4
                        IconButton { objectName: "agendaSelectionCancel"; icon: "close"; tip: view.t("Cancel", "取消"); onClicked: view.agenda.cancelSelection() }
                        Text { objectName: "agendaSelectedCount"; anchors.verticalCenter: parent.verticalCenter
                               text: view.agenda ? view.agenda.selectedCount : 0
                               font.family: view.app.fontFamily; font.pixelSize: 13; font.weight: Font.DemiBold; color: view.app.colors.onSurface }
                        TextButton { objectName: "agendaSelectAll"; label: view.t("Select all", "全选"); onClicked: view.agenda.selectAll() }
                    }
                    Flow {
                        id: batchButtons
                        width: parent.width
                        spacing: 2
                        readonly property int n: view.agenda ? view.agenda.selectedCount : 0
                        TextButton { objectName: "agendaBatchComplete"; labelName: "agendaBatchCompleteLabel"; icon: "check"; enabled: batchButtons.n > 0
                                     label: view.t("Complete (", "完成 (") + batchButtons.n + ")"; onClicked: view.agenda.batchComplete() }
                        TextButton { id: batchSnoozeButton; objectName: "agendaBatchSnooze"; icon: "snooze"; enabled: batchButtons.n > 0
                                     label: view.t("Snooze (", "推迟 (") + batchButtons.n + ")"; onClicked: view.openBatchSnooze(batchSnoozeButton) }
                        TextButton { objectName: "agendaBatchDelete"; icon: "delete"; enabled: batchButtons.n > 0; ink: view.app.colors.error
                                     visible: view.agenda && view.agenda.offersBatchDelete
                                     label: view.t("Delete (", "删除 (") + batchButtons.n + ")"; onClicked: view.agenda.batchDelete(this) }
                    }
                }
            }

            // ---- The upcoming tab ----------------------------------------------------
            Column {
                objectName: "agendaEmpty"
                visible: view.agenda && view.agenda.tab === "upcoming" && view.agenda.empty
                width: parent.width
                topPadding: 40
                spacing: 10
                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "notifications_none"; size: 48
                               color: view.tint(view.app.colors.onSurface, 0.3) }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: view.t("No pending reminders", "没有待处理的提醒")
                       font.family: view.app.fontFamily; font.pixelSize: 15; color: view.app.colors.onSurface }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: view.t("Reminders will appear here once set", "设置提醒后，日程视图将在这里显示")
                       font.family: view.app.fontFamily; font.pixelSize: 12; color: view.tint(view.app.colors.onSurface, 0.55) }
                TextButton { anchors.horizontalCenter: parent.horizontalCenter; icon: "add"; label: view.t("New Reminder", "新建提醒")
                             onClicked: view.agenda.newReminder() }
            }
            Text {
                objectName: "agendaToday"
                visible: view.agenda && view.agenda.tab === "upcoming" && !view.agenda.empty
                x: 12
                text: view.agenda ? view.agenda.todayHeader : ""
                font.family: view.app.fontFamily; font.pixelSize: 12
                color: view.tint(view.app.colors.onSurface, 0.55)
            }
            Repeater {
                model: view.agenda && view.agenda.tab === "upcoming" ? view.agenda.rows : []
                delegate: Loader {
                    id: rowLoader
                    required property var modelData
                    width: body.width
                    sourceComponent: modelData.kind === "group" ? groupTitle : modelData.kind === "more" ? moreButton : card
                    Component {
                        id: groupTitle
                        Item {
                            objectName: "agendaGroup_" + rowLoader.modelData.key
                            height: 30
                            Row {
                                x: 12
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 4
                                spacing: 6
                                Text {
                                    objectName: "agendaGroupTitle"
                                    text: rowLoader.modelData.title
                                    font.family: view.app.fontFamily; font.pixelSize: 13; font.weight: Font.DemiBold
                                    color: rowLoader.modelData.error ? view.app.colors.error : view.app.colors.onSurface
                                }
                                Rectangle {
                                    width: countText.implicitWidth + 10; height: 16; radius: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: view.tint(view.app.colors.onSurface, 0.08)
                                    Text { id: countText; anchors.centerIn: parent; text: rowLoader.modelData.count
                                           font.family: view.app.fontFamily; font.pixelSize: 10; color: view.tint(view.app.colors.onSurface, 0.7) }
                                }
                            }
                        }
                    }
                    Component {
                        id: moreButton
                        Item {
                            height: 32
                            TextButton { objectName: "agendaShowAll"; anchors.centerIn: parent; label: rowLoader.modelData.title
                                         onClicked: view.agenda.showAllInGroups() }
                        }
                    }
                    Component {
                        id: card
                        Rectangle {
                            id: cardBox
                            readonly property var item: rowLoader.modelData
                            objectName: "agendaCard_" + item.key
                            height: 48
                            radius: 8
                            x: 6
                            width: body.width - 12
                            readonly property color accent: item.standalone ? view.app.colors.secondary
                                                             : item.overdue ? view.app.colors.error : view.app.colors.tertiary
                            color: item.selected ? view.tint(view.app.colors.primary, 0.08)
                                 : cardHover.hovered ? view.tint(view.app.colors.onSurface, 0.04) : "transparent"
                            HoverHandler { id: cardHover }
                            MouseArea {
                                anchors.fill: parent
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                pressAndHoldInterval: 500
                                // The cards are made anew by what a tap changes: the change waits
                                // until this card's own press has been handled.
                                onPressAndHold: mouse => {
                                    const key = cardBox.item.key
                                    if (mouse.button === Qt.LeftButton) Qt.callLater(() => view.agenda.longPress(key))
                                }
                                onClicked: mouse => {
                                    const key = cardBox.item.key
                                    if (mouse.button === Qt.RightButton) view.openMenu(cardBox, key)
                                    else Qt.callLater(() => view.agenda.tap(key))
                                }
                            }
                            Row {
                                id: leftParts
                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Rectangle {
                                    objectName: "agendaCheck_" + cardBox.item.key
                                    visible: view.agenda.multiSelect
                                    width: 18; height: 18; radius: 4
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: cardBox.item.selected ? view.app.colors.primary : "transparent"
                                    border.color: cardBox.item.selected ? view.app.colors.primary : view.tint(view.app.colors.onSurface, 0.4)
                                    border.width: 1.5
                                    MaterialIcon { anchors.centerIn: parent; visible: cardBox.item.selected; name: "check"; size: 14; color: view.app.colors.onPrimary }
                                    TapHandler { onTapped: { const key = cardBox.item.key; Qt.callLater(() => view.agenda.toggleSelected(key)) } }
                                }
                                Rectangle {
                                    width: 22; height: 22; radius: 11
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: view.tint(cardBox.accent, 0.12)
                                    MaterialIcon { anchors.centerIn: parent; size: 13; color: cardBox.accent
                                                   name: cardBox.item.standalone ? "notifications" : cardBox.item.dueDate ? "check_circle" : "description" }
                                }
                                Rectangle {
                                    width: 3; height: 28; radius: 1.5
                                    anchors.verticalCenter: parent.verticalCenter
                                    color: /^#[0-9a-fA-F]{6}$/.test(cardBox.item.color) ? cardBox.item.color : cardBox.accent
                                }
                            }
                            Column {
                                anchors.left: leftParts.right
                                anchors.leftMargin: 8
                                anchors.right: view.compact ? compactActions.left : actions.left
                                anchors.rightMargin: 4
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    objectName: "agendaCardTitle"
                                    width: parent.width
                                    text: cardBox.item.title
                                    elide: Text.ElideRight
                                    font.family: view.app.fontFamily; font.pixelSize: 13; font.weight: Font.Medium
                                    color: view.app.colors.onSurface
                                }
                                Row {
                                    spacing: 4
                                    Text {
                                        objectName: "agendaCardTime"
                                        text: cardBox.item.time
                                        font.family: view.app.fontFamily; font.pixelSize: 11
                                        font.weight: cardBox.item.overdue ? Font.DemiBold : Font.Normal
                                        color: cardBox.item.overdue ? view.app.colors.error : view.tint(view.app.colors.onSurface, 0.6)
                                    }
                                    MaterialIcon { visible: cardBox.item.recurring; name: "repeat"; size: 12; color: view.tint(view.app.colors.onSurface, 0.6) }
                                    Text {
                                        visible: cardBox.item.link !== ""
                                        text: cardBox.item.link
                                        font.family: view.app.fontFamily; font.pixelSize: 10; font.underline: true
                                        color: view.tint(view.app.colors.onSurface, 0.6)
                                        TapHandler { onTapped: view.agenda.itemAction(cardBox.item.key, "open") }
                                    }
                                }
                            }
                            Row {
                                id: actions
                                anchors.right: parent.right
                                anchors.rightMargin: 2
                                anchors.verticalCenter: parent.verticalCenter
                                visible: cardHover.hovered && !view.agenda.multiSelect && !view.compact
                                IconButton { objectName: "agendaDismiss_" + cardBox.item.key; icon: "check"; ink: view.app.colors.primary
                                             tip: view.t("Dismiss reminder", "完成提醒"); onClicked: view.agenda.itemAction(cardBox.item.key, "dismiss") }
                                IconButton { visible: cardBox.item.recurring; icon: "skip_next"; tip: view.t("Skip this occurrence", "跳过本次")
                                             onClicked: view.agenda.itemAction(cardBox.item.key, "skip") }
                                IconButton { id: snoozeButton; objectName: "agendaSnooze_" + cardBox.item.key; icon: "snooze"; tip: view.t("Snooze reminder", "延后提醒")
                                             onClicked: view.openSnooze(snoozeButton, cardBox.item.key) }
                                IconButton { icon: "schedule"; tip: view.t("Reschedule", "改期")
                                             onClicked: view.agenda.itemAction(cardBox.item.key, "reschedule") }
                            }
                            // Below 635 px: "More" opens the card's buttons, one card at a time.
                            Row {
                                id: compactActions
                                readonly property string key: cardBox.item.key
                                readonly property bool expanded: view.layout !== null && view.layout.frame.expandedReminderKey === key
                                anchors.right: parent.right
                                // Clear of the narrow pane's closing strip along its right edge.
                                anchors.rightMargin: 28
                                anchors.verticalCenter: parent.verticalCenter
                                visible: view.compact && !view.agenda.multiSelect
                                // The buttons change when the open card does: that waits until the click is handled.
                                function collapse() {
                                    const layout = view.layout, key = compactActions.key
                                    Qt.callLater(() => { if (layout.frame.expandedReminderKey === key) layout.frame.expandedReminderKey = "" })
                                }
                                Rectangle {
                                    objectName: "agendaMore_" + compactActions.key
                                    readonly property string text: view.t("More", "更多")
                                    visible: !compactActions.expanded
                                    width: moreLabel.implicitWidth + 16; height: 26; radius: 13
                                    color: moreHover.hovered ? view.tint(view.app.colors.primary, 0.1) : "transparent"
                                    Text { id: moreLabel; anchors.centerIn: parent; text: parent.text
                                           font.family: view.app.fontFamily; font.pixelSize: 12; color: view.app.colors.primary }
                                    HoverHandler { id: moreHover; cursorShape: Qt.PointingHandCursor }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: { const layout = view.layout, key = compactActions.key; Qt.callLater(() => layout.frame.expandedReminderKey = key) }
                                    }
                                }
                                IconButton { objectName: "agendaCompactDismiss_" + compactActions.key; visible: compactActions.expanded
                                             icon: "check"; ink: view.app.colors.primary; tip: view.t("Dismiss reminder", "完成提醒")
                                             onClicked: { compactActions.collapse(); view.agenda.itemAction(compactActions.key, "dismiss") } }
                                IconButton { id: compactSnooze; objectName: "agendaCompactSnooze_" + compactActions.key; visible: compactActions.expanded
                                             icon: "snooze"; tip: view.t("Snooze reminder", "延后提醒")
                                             onClicked: { view.openSnooze(compactActions, compactActions.key); compactActions.collapse() } }
                                IconButton { objectName: "agendaCompactReschedule_" + compactActions.key; visible: compactActions.expanded
                                             icon: "schedule"; tip: view.t("Reschedule", "改期")
                                             onClicked: { compactActions.collapse(); view.agenda.itemAction(compactActions.key, "reschedule") } }
                                IconButton { objectName: "agendaCompactClose_" + compactActions.key; visible: compactActions.expanded
                                             icon: "close"; tip: view.t("Close", "关闭")
                                             onClicked: compactActions.collapse() }
                            }
                        }
                    }
                }
            }

            // ---- The completed tab ---------------------------------------------------
            Column {
                visible: view.agenda && view.agenda.tab === "completed"
                width: parent.width
                spacing: 2
                Column {
                    objectName: "agendaCompletedEmpty"
                    visible: view.agenda && view.agenda.completedRows.length === 0
                    width: parent.width
                    topPadding: 40
                    spacing: 10
                    MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "check_circle"; size: 48
                                   color: view.tint(view.app.colors.onSurface, 0.3) }
                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: view.t("No completed reminders yet", "暂无已完成的提醒")
                           font.family: view.app.fontFamily; font.pixelSize: 14; color: view.tint(view.app.colors.onSurface, 0.6) }
                }
                Text {
                    objectName: "agendaCompletedLine"
                    visible: view.agenda && view.agenda.completedRows.length > 0
                    x: 12
                    text: view.agenda ? view.agenda.completedLine : ""
                    font.family: view.app.fontFamily; font.pixelSize: 12
                    color: view.tint(view.app.colors.onSurface, 0.55)
                }
                Repeater {
                    model: view.agenda ? view.agenda.completedRows : []
                    delegate: Item {
                        required property var modelData
                        objectName: "agendaDone_" + modelData.key
                        width: body.width
                        height: 44
                        Rectangle {
                            id: mark
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22; height: 22; radius: 11
                            color: parent.modelData.completed ? view.tint(view.app.colors.primary, 0.12) : view.tint(view.app.colors.outlineVariant, 0.5)
                            MaterialIcon { anchors.centerIn: parent; size: 14; name: parent.parent.modelData.completed ? "check" : "remove"
                                           color: parent.parent.modelData.completed ? view.app.colors.primary : view.tint(view.app.colors.onSurface, 0.6) }
                        }
                        Column {
                            anchors.left: mark.right; anchors.leftMargin: 10
                            anchors.right: restoreButton.left; anchors.rightMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            Text { width: parent.width; text: parent.parent.modelData.title; elide: Text.ElideRight
                                   font.family: view.app.fontFamily; font.pixelSize: 13; color: view.app.colors.onSurface }
                            Text { text: parent.parent.modelData.time; font.family: view.app.fontFamily; font.pixelSize: 11
                                   color: view.app.colors.outline }
                        }
                        IconButton {
                            id: restoreButton
                            objectName: "agendaRestore_" + parent.modelData.key
                            anchors.right: parent.right; anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            visible: parent.modelData.reminderId !== ""
                            icon: "restore"; ink: view.app.colors.primary
                            tip: view.t("Restore", "恢复")
                            onClicked: view.agenda.restore(parent.modelData.reminderId)
                        }
                    }
                }
                TextButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: view.agenda && view.agenda.completedMore > 0
                    label: view.t("Show all (", "显示全部 (") + (view.agenda ? view.agenda.completedMore : 0) + ")"
                    onClicked: view.agenda.showMoreCompleted()
                }
            }
        }
    }
}
