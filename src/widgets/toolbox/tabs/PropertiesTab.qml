import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The Properties tab: the note's kind, title, flags, tags, statistics,
// times, security, history and file location. Rules live in the state.
Item {
    id: tab
    objectName: "propertiesTab"
    property PropertiesTabState state: null
    property string fontFamily: Qt.application.font.family
    readonly property var v: state ? state.view : ({})
    readonly property color ink: state ? state.ink : "black"
    readonly property color muted: Qt.rgba(ink.r, ink.g, ink.b, 0.5)
    readonly property color accent: state ? state.accent : "black"
    readonly property bool dark: state !== null && state.dark
    readonly property color cardTint: dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.02)
    readonly property color hairline: Qt.rgba(ink.r, ink.g, ink.b, 0.06)
    // Material shades: 300 on dark paper, 600 on light.
    function shade(dark300, light600) { return tab.dark ? dark300 : light600 }
    function t(en, zh) { return state ? state.bilingualText(en, zh) : en }

    component SectionTitle: Text {
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.family: tab.fontFamily
        color: tab.muted
    }
    component Card: Rectangle {
        width: column.width
        radius: 10
        color: tab.cardTint
        border.color: tab.hairline
        border.width: 1
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: column
            x: 16
            y: 12
            width: flick.width - 32
            spacing: 14

            // ---- Title section ----
            Rectangle {
                id: kindBadge
                objectName: "propertiesKindBadge"
                height: 28
                width: kindRow.implicitWidth + 20
                radius: 14
                color: Qt.rgba(tab.ink.r, tab.ink.g, tab.ink.b, 0.06)
                Row {
                    id: kindRow
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: tab.v.kindIcon || "article"; size: 16; color: tab.ink }
                    Text {
                        objectName: "propertiesKindLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.v.kindLabel || ""
                        font.pixelSize: 13
                        font.family: tab.fontFamily
                        color: tab.ink
                    }
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "arrow_drop_down"; size: 18; color: tab.muted }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: tab.openKindMenu() }
            }

            Item {
                objectName: "propertiesDueRow"
                visible: tab.v.isTask === true
                width: column.width
                height: visible ? 28 : 0
                readonly property color tone: tab.v.dueState === "overdue" ? "#EF5350"
                                            : tab.v.dueState === "soon" ? "#FFA726" : tab.muted
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: tab.v.dueState === "overdue" ? "warning" : tab.v.dueState === "soon" ? "timelapse" : "event"
                        size: 16
                        color: parent.parent.tone
                    }
                    Text {
                        objectName: "propertiesDueText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tab.v.dueText || ""
                        font.pixelSize: 13
                        font.weight: tab.v.dueState === "overdue" || tab.v.dueState === "soon" ? Font.DemiBold : Font.Normal
                        font.family: tab.fontFamily
                        color: parent.parent.tone
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: tab.state.openDueDate() }
            }

            Item {
                width: column.width
                height: tab.state && tab.state.editingTitle ? titleField.implicitHeight : titleText.implicitHeight
                Text {
                    id: titleText
                    objectName: "propertiesTitle"
                    visible: !(tab.state && tab.state.editingTitle)
                    width: parent.width
                    text: (tab.v.title || "").length > 0 ? tab.v.title : tab.t("Untitled", "未命名")
                    wrapMode: Text.Wrap
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    font.family: tab.fontFamily
                    color: (tab.v.title || "").length > 0 ? tab.ink : tab.muted
                    rightPadding: 22
                    MaterialIcon { anchors.right: parent.right; anchors.top: parent.top; anchors.topMargin: 6; name: "edit"; size: 14; color: tab.muted }
                    HoverHandler { cursorShape: Qt.IBeamCursor }
                    TapHandler {
                        onTapped: {
                            tab.state.beginTitleEdit()
                            Qt.callLater(function() { titleField.forceActiveFocus(); titleField.selectAll() })
                        }
                    }
                }
                TextField {
                    id: titleField
                    objectName: "propertiesTitleField"
                    visible: tab.state !== null && tab.state.editingTitle
                    width: parent.width
                    text: tab.state ? tab.state.titleText : ""
                    onTextEdited: tab.state.titleText = text
                    placeholderText: tab.t("Enter title...", "输入标题...")
                    placeholderTextColor: tab.muted
                    color: tab.ink
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    font.family: tab.fontFamily
                    background: Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: titleField.activeFocus ? 2 : 1
                        color: titleField.activeFocus ? tab.accent : tab.muted
                    }
                    onAccepted: tab.state.commitTitle()
                    onActiveFocusChanged: if (!activeFocus && tab.state) tab.state.titleFocusLost()
                    Keys.onEscapePressed: function(e) { tab.state.commitTitle(); e.accepted = true }
                }
            }

            // ---- Reminder history: collapsed until asked ----
            Column {
                id: reminderHistory
                objectName: "propertiesReminderHistory"
                property bool open: false
                readonly property var entries: tab.v.reminderHistory || []
                visible: entries.length > 0
                width: column.width
                spacing: 2
                Item {
                    objectName: "propertiesReminderHistoryHeader"
                    width: parent.width
                    height: 28
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "history"; size: 16; color: tab.muted }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: tab.t("Reminder history", "提醒历史")
                            font.pixelSize: 13
                            font.family: tab.fontFamily
                            color: tab.muted
                        }
                    }
                    MaterialIcon {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        name: reminderHistory.open ? "expand_less" : "expand_more"
                        size: 16
                        color: tab.muted
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: reminderHistory.open = !reminderHistory.open }
                }
                Repeater {
                    model: reminderHistory.open ? reminderHistory.entries : []
                    delegate: Item {
                        objectName: "propertiesReminderHistory_" + index
                        width: reminderHistory.width
                        height: 24
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: 4
                            spacing: 6
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 14; color: tab.muted }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.label
                                font.pixelSize: 12
                                font.family: tab.fontFamily
                                color: tab.ink
                            }
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.time
                            font.pixelSize: 12
                            font.family: tab.fontFamily
                            color: tab.muted
                        }
                    }
                }
            }

            // ---- Quick actions ----
            Flow {
                width: column.width
                spacing: 8
                Repeater {
                    model: [
                        { key: "pinned", on: tab.v.pinned === true, en: "Pin", zh: "置顶", enOn: "Pinned", zhOn: "已置顶",
                          icon: "push_pin", iconOn: "push_pin", accent: tab.shade("#FFB74D", "#FB8C00") },
                        { key: "hidden", on: tab.v.hidden === true, en: "Visible", zh: "可见", enOn: "Hidden", zhOn: "已隐藏",
                          icon: "visibility", iconOn: "visibility_off", accent: tab.shade("#BDBDBD", "#757575") }
                    ]
                    delegate: Rectangle {
                        objectName: "propertiesToggle_" + modelData.key
                        readonly property color tone: modelData.on ? modelData.accent : tab.muted
                        width: (column.width - 8) / 2
                        height: 34
                        radius: 8
                        color: modelData.on ? Qt.rgba(tone.r, tone.g, tone.b, 0.12) : tab.cardTint
                        border.width: modelData.on ? 1 : 0
                        border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.3)
                        Behavior on color { ColorAnimation { duration: 150 } }
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.on ? modelData.iconOn : modelData.icon; size: 16; color: parent.parent.tone }
                            Text {
                                objectName: "propertiesToggleLabel_" + modelData.key
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.on ? tab.t(modelData.enOn, modelData.zhOn) : tab.t(modelData.en, modelData.zh)
                                font.pixelSize: 13
                                font.family: tab.fontFamily
                                color: parent.parent.tone
                            }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: tab.state.toggleState(modelData.key) }
                    }
                }
            }

            // ---- Tags ----
            Column {
                width: column.width
                spacing: 8
                Row {
                    spacing: 6
                    MaterialIcon { name: "tag"; size: 14; color: tab.muted; anchors.verticalCenter: parent.verticalCenter }
                    SectionTitle { text: tab.t("Tags", "标签") }
                }
                Flow {
                    width: column.width
                    spacing: 6
                    Repeater {
                        model: tab.v.tags || []
                        delegate: Rectangle {
                            objectName: "propertiesTag_" + modelData
                            // blue, teal, purple, indigo, pink, cyan
                            readonly property var swatch: [["#2196F3", "#1976D2", "#1E88E5"], ["#009688", "#00796B", "#00897B"],
                                                           ["#9C27B0", "#7B1FA2", "#8E24AA"], ["#3F51B5", "#303F9F", "#3949AB"],
                                                           ["#E91E63", "#C2185B", "#D81B60"], ["#00BCD4", "#0097A7", "#00ACC1"]][index % 6]
                            readonly property color base: swatch[0]
                            height: 26
                            width: tagRow.implicitWidth + 16
                            radius: 13
                            color: Qt.rgba(base.r, base.g, base.b, 0.1)
                            border.color: Qt.rgba(base.r, base.g, base.b, 0.2)
                            Row {
                                id: tagRow
                                anchors.centerIn: parent
                                spacing: 4
                                Text { anchors.verticalCenter: parent.verticalCenter; text: modelData; font.pixelSize: 12; font.family: tab.fontFamily; color: swatch[1] }
                                MaterialIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "close"; size: 12; color: swatch[2]
                                    TapHandler { onTapped: tab.state.removeTag(modelData) }
                                }
                            }
                        }
                    }
                    Rectangle {
                        objectName: "propertiesAddTag"
                        height: 26
                        width: addRow.implicitWidth + 16
                        radius: 13
                        color: "transparent"
                        border.color: Qt.rgba(tab.ink.r, tab.ink.g, tab.ink.b, 0.2)
                        Row {
                            id: addRow
                            anchors.centerIn: parent
                            spacing: 2
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "add"; size: 14; color: tab.muted }
                            Text { anchors.verticalCenter: parent.verticalCenter; text: tab.t("Add", "添加"); font.pixelSize: 12; font.family: tab.fontFamily; color: tab.muted }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: tab.state.showAddTagDialog() }
                    }
                }
            }

            // ---- Statistics ----
            SectionTitle { text: tab.t("Statistics", "统计") }
            Card {
                height: 78
                Row {
                    anchors.fill: parent
                    Repeater {
                        model: [
                            { key: "words", icon: "text_fields", value: tab.v.words, unit: tab.v.wordsUnit, en: "Words", zh: "词/字", tone: tab.shade("#64B5F6", "#1E88E5") },
                            { key: "chars", icon: "article", value: tab.v.chars, unit: tab.v.charsUnit, en: "Characters", zh: "字符", tone: tab.shade("#4DB6AC", "#00897B") },
                            { key: "size", icon: "description", value: tab.v.size, unit: tab.v.sizeUnit, en: "Size", zh: "大小", tone: tab.shade("#81C784", "#43A047") },
                            { key: "minutes", unit: "min", icon: "timelapse", value: tab.v.minutes, en: "min read", zh: "分钟阅读", tone: tab.shade("#BA68C8", "#8E24AA") }
                        ]
                        delegate: Item {
                            width: parent.width / 4
                            height: parent.height
                            Rectangle { visible: index > 0; width: 1; height: parent.height - 24; anchors.verticalCenter: parent.verticalCenter; color: tab.hairline }
                            Column {
                                anchors.centerIn: parent
                                spacing: 2
                                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: modelData.icon; size: 15; color: modelData.tone }
                                Row {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 1
                                    Text {
                                        objectName: "propertiesStat_" + modelData.key
                                        text: modelData.value || ""
                                        font.pixelSize: 16
                                        font.weight: Font.Bold
                                        font.family: tab.fontFamily
                                        color: tab.ink
                                    }
                                    Text {
                                        anchors.baseline: parent.children[0].baseline
                                        visible: (modelData.unit || "").length > 0
                                        text: modelData.unit || ""
                                        font.pixelSize: 10
                                        font.family: tab.fontFamily
                                        color: tab.muted
                                    }
                                }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: tab.t(modelData.en, modelData.zh); font.pixelSize: 10; font.family: tab.fontFamily; color: tab.muted }
                            }
                        }
                    }
                }
            }

            // ---- Timeline ----
            SectionTitle { text: tab.t("Time", "时间") }
            Card {
                height: timeColumn.implicitHeight + 20
                Column {
                    id: timeColumn
                    x: 14
                    y: 10
                    width: parent.width - 28
                    spacing: 10
                    Repeater {
                        model: [
                            { shown: tab.v.hasCreated === true, en: "Created", zh: "创建", when: tab.v.created, ago: tab.v.createdAgo, dot: "#43A047", tap: tab.v.canPickCreated === true },
                            { shown: tab.v.hasModified === true, en: "Modified", zh: "修改", when: tab.v.modified, ago: tab.v.modifiedAgo, dot: "#1E88E5", tap: false }
                        ]
                        delegate: Row {
                            visible: modelData.shown
                            spacing: 10
                            Rectangle { width: 8; height: 8; radius: 4; color: modelData.dot; anchors.verticalCenter: parent.verticalCenter }
                            Column {
                                Row {
                                    spacing: 4
                                    Text { text: tab.t(modelData.en, modelData.zh); font.pixelSize: 12; font.weight: Font.DemiBold; font.family: tab.fontFamily; color: tab.ink }
                                    MaterialIcon { visible: modelData.tap; name: "edit"; size: 12; color: tab.muted }
                                }
                                Text { text: (modelData.when || "") + "  " + (modelData.ago || ""); font.pixelSize: 12; font.family: tab.fontFamily; color: tab.muted }
                            }
                            TapHandler { enabled: modelData.tap; onTapped: tab.state.pickCreatedDate() }
                        }
                    }
                    Text {
                        visible: tab.v.hasCreated !== true && tab.v.hasModified !== true
                        text: tab.t("No time info", "暂无时间信息")
                        font.italic: true
                        font.pixelSize: 12
                        font.family: tab.fontFamily
                        color: tab.muted
                    }
                }
            }

            // ---- Security ----
            SectionTitle { text: tab.t("Security", "安全") }
            Card {
                height: secColumn.implicitHeight + 16
                Column {
                    id: secColumn
                    x: 12
                    y: 8
                    width: parent.width - 24
                    Repeater {
                        model: [
                            { on: tab.v.enc === true, en: "Storage Encryption", zh: "存储加密", onEn: "Enabled", onZh: "已启用", offEn: "Not Enabled", offZh: "未启用", tone: tab.shade("#81C784", "#43A047"), tap: false },
                            { on: tab.v.hasNp === true, en: "Note Lock", zh: "笔记锁", onEn: "Set", onZh: "已设置", offEn: "Not Set", offZh: "未设置", tone: tab.shade("#FFB74D", "#FB8C00"), tap: tab.v.canLock === true }
                        ]
                        delegate: Item {
                            objectName: "propertiesSecurity" + index
                            readonly property color tone: modelData.on ? modelData.tone : Qt.rgba(tab.ink.r, tab.ink.g, tab.ink.b, 0.3)
                            width: secColumn.width
                            height: 40
                            Rectangle {
                                id: secIcon
                                width: 28; height: 28; radius: 7
                                anchors.verticalCenter: parent.verticalCenter
                                color: Qt.rgba(parent.tone.r, parent.tone.g, parent.tone.b, 0.12)
                                MaterialIcon { anchors.centerIn: parent; name: "lock"; size: 15; color: parent.parent.tone }
                            }
                            Text {
                                anchors.left: secIcon.right
                                anchors.leftMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: tab.t(modelData.en, modelData.zh)
                                font.pixelSize: 13
                                font.family: tab.fontFamily
                                color: tab.ink
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                Rectangle {
                                    height: 20
                                    width: badgeText.implicitWidth + 12
                                    radius: 10
                                    color: Qt.rgba(parent.parent.tone.r, parent.parent.tone.g, parent.parent.tone.b, 0.12)
                                    Text {
                                        id: badgeText
                                        anchors.centerIn: parent
                                        text: modelData.on ? tab.t(modelData.onEn, modelData.onZh) : tab.t(modelData.offEn, modelData.offZh)
                                        font.pixelSize: 11
                                        font.family: tab.fontFamily
                                        color: parent.parent.parent.tone
                                    }
                                }
                                MaterialIcon { visible: modelData.tap; name: "chevron_right"; size: 16; color: tab.muted; anchors.verticalCenter: parent.verticalCenter }
                            }
                            TapHandler { enabled: modelData.tap; onTapped: tab.state.toggleNoteLock() }
                        }
                    }
                }
            }

            // ---- History ----
            SectionTitle { text: tab.t("Note History", "笔记历史") }
            Card {
                objectName: "propertiesHistory"
                height: 52
                MaterialIcon { id: histIcon; x: 14; anchors.verticalCenter: parent.verticalCenter; name: "history"; size: 18; color: tab.ink }
                Column {
                    anchors.left: histIcon.right
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    Text { text: tab.t("View Snapshots", "查看快照"); font.pixelSize: 13; font.family: tab.fontFamily; color: tab.ink }
                    Text { text: tab.t("Browse and restore previous versions", "浏览和恢复历史版本"); font.pixelSize: 11; font.family: tab.fontFamily; color: tab.muted }
                }
                MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; name: "chevron_right"; size: 16; color: tab.muted }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: tab.state.openHistory() }
            }

            // ---- Path ----
            Card {
                height: pathColumn.implicitHeight + 20
                Column {
                    id: pathColumn
                    x: 14
                    y: 10
                    width: parent.width - 28
                    spacing: 6
                    Item {
                        width: parent.width
                        height: 24
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 6
                            MaterialIcon { name: "folder"; size: 15; color: tab.muted; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: tab.t("File Location", "文件位置"); font.pixelSize: 12; font.weight: Font.DemiBold; font.family: tab.fontFamily; color: tab.muted }
                        }
                        MaterialIcon {
                            objectName: "propertiesCopyPath"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            name: "content_copy"; size: 15; color: tab.muted
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: tab.state.copyPath() }
                        }
                    }
                    TextEdit {
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        text: tab.v.path || ""
                        font.family: "monospace"
                        font.pixelSize: 11
                        color: tab.ink
                    }
                }
            }
        }
    }

    function openKindMenu() {
        const entries = tab.state.kindEntries()
        const m = FrostedMenus.showFrostedMenu(kindBadge, entries, tab.ink, tab.state.paper, { width: 200 })
        if (!m) return
        m.finished.connect(function(value) {
            if (value !== undefined && value !== null) tab.state.chooseKind(value)
        })
    }

    // ---- Add-tag dialog, over the tab; a tap outside closes it ----
    Rectangle {
        id: addTagBarrier
        objectName: "addTagDialog"
        readonly property AddTagDialogState dialog: tab.state ? tab.state.addTagDialog : null
        visible: dialog !== null
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.25)
        MouseArea { anchors.fill: parent; onClicked: addTagBarrier.dialog.cancel() }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 60
            width: Math.min(300, parent.width - 32) + 32
            height: dialogColumn.implicitHeight + 32
            radius: 14
            color: tab.state ? tab.state.paper : "white"
            border.color: tab.hairline
            MouseArea { anchors.fill: parent }
            Column {
                id: dialogColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12
                Text { text: tab.t("Add Tag", "添加标签"); font.pixelSize: 16; font.weight: Font.DemiBold; font.family: tab.fontFamily; color: tab.ink }
                Loader {
                    id: tagFieldLoader
                    width: parent.width
                    active: addTagBarrier.visible
                    sourceComponent: SmartTagInputField {
                        objectName: "addTagField"
                        width: dialogColumn.width
                        textColor: tab.ink
                        hintColor: tab.muted
                        backgroundColor: tab.state ? tab.state.paper : "white"
                        hintText: tab.t("Enter tag name...", "输入标签名称...")
                        excludeTagIds: addTagBarrier.dialog ? addTagBarrier.dialog.existingTags : []
                        dark: tab.dark
                        onTagSelected: (tagId) => addTagBarrier.dialog.choose(tagId)
                        onCreateNew: (text) => addTagBarrier.dialog.submit(text)
                    }
                }
                Column {
                    visible: addTagBarrier.dialog !== null && (addTagBarrier.dialog.loading || addTagBarrier.dialog.recommendations.length > 0)
                    width: parent.width
                    spacing: 6
                    Row {
                        spacing: 4
                        MaterialIcon { name: "auto_awesome"; size: 14; color: tab.muted }
                        Text { text: "Recommended Tags"; font.pixelSize: 12; font.family: tab.fontFamily; color: tab.muted }
                    }
                    BusyIndicator { visible: addTagBarrier.dialog !== null && addTagBarrier.dialog.loading; width: 20; height: 20 }
                    Flow {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: addTagBarrier.dialog ? addTagBarrier.dialog.recommendations : []
                            delegate: Rectangle {
                                objectName: "addTagRecommendation" + index
                                height: 26
                                width: recRow.implicitWidth + 14
                                radius: 13
                                color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, 0.1)
                                Row {
                                    id: recRow
                                    anchors.centerIn: parent
                                    spacing: 4
                                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.rule ? "check" : "auto_awesome"; size: 12; color: modelData.color }
                                    Text { anchors.verticalCenter: parent.verticalCenter; text: modelData.tagId; font.pixelSize: 12; font.family: tab.fontFamily; color: modelData.color }
                                    Text { anchors.verticalCenter: parent.verticalCenter; text: modelData.percent; font.pixelSize: 10; font.family: tab.fontFamily; color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, 0.6) }
                                }
                                TapHandler { onTapped: addTagBarrier.dialog.choose(modelData.tagId) }
                            }
                        }
                    }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    Button {
                        objectName: "addTagCancel"
                        text: tab.t("Cancel", "取消")
                        flat: true
                        onClicked: addTagBarrier.dialog.cancel()
                    }
                    Button {
                        objectName: "addTagAdd"
                        text: tab.t("Add", "添加")
                        onClicked: addTagBarrier.dialog.submit(tagFieldLoader.item ? tagFieldLoader.item.text : "")
                    }
                }
            }
        }
    }
}
