import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The Style tab: the scope being edited, five segments and a one-line
// summary. Every rule lives in the state; this only draws it and hands on
// what the user does. Ink and accent follow the paper being edited.
FocusScope {
    id: tab
    objectName: "styleTab"
    property PageTabState state: null
    property string fontFamily: Qt.application.font.family
    readonly property var v: state ? state.view : ({})
    readonly property color ink: state ? state.ink : "black"
    readonly property color accent: state ? state.accent : "black"
    readonly property color paper: state ? state.paper : "white"
    function t(en, zh) { return state ? state.bilingualText(en, zh) : en }
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    Keys.onPressed: function(event) {
        if (tab.state && tab.state.handleShortcut(event.key, event.modifiers, event.isAutoRepeat)) event.accepted = true
    }
    Component.onCompleted: forceActiveFocus()
    // A tap keeps the keyboard for Control+1..5, unless it opened a card
    // whose field takes it.
    TapHandler { onTapped: if (!saveDialog.visible && !deleteDialog.visible) tab.forceActiveFocus() }

    // ---- Small parts shared by the segments ----
    component Heading: Text {
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.family: tab.fontFamily
        color: tab.fade(tab.ink, 0.6)
    }
    component Indicator: Item {
        property string field: ""
        readonly property string where: tab.v.indicators ? (tab.v.indicators[field] || "") : ""
        readonly property color tone: where === "note" ? "#E08A00" : "#4F6FD8"
        visible: where.length > 0
        width: visible ? 18 : 0
        height: 14
        Rectangle { width: 3; height: 12; anchors.verticalCenter: parent.verticalCenter; color: parent.tone }
        MaterialIcon {
            objectName: "styleClear_" + parent.field
            x: 5; anchors.verticalCenter: parent.verticalCenter
            name: "close"; size: 11; color: parent.tone
            HoverHandler { id: clearHover; cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: tab.state.clearField(parent.parent.field) }
            ToolTipText { text: tab.t("Clear this override", "清除此项覆盖"); shown: clearHover.hovered; y: -24 }
        }
    }
    component Toggle: Item {
        id: toggle
        property bool checked: false
        property bool interactive: true
        signal toggled(bool on)
        width: 36; height: 20
        opacity: interactive ? 1 : 0.35
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: toggle.checked ? tab.fade(tab.accent, 0.35) : tab.fade(tab.ink, 0.12)
        }
        Rectangle {
            width: 16; height: 16; radius: 8
            y: 2
            x: toggle.checked ? parent.width - width - 2 : 2
            color: toggle.checked ? tab.accent : tab.fade(tab.ink, 0.45)
            Behavior on x { NumberAnimation { duration: 120 } }
        }
        HoverHandler { cursorShape: toggle.interactive ? Qt.PointingHandCursor : Qt.ArrowCursor }
        TapHandler { enabled: toggle.interactive; onTapped: toggle.toggled(!toggle.checked) }
    }
    component Chip: Rectangle {
        id: chip
        property string label: ""
        property bool selected: false
        property string icon: ""
        signal tapped()
        height: 28
        width: chipRow.implicitWidth + 20
        radius: 14
        color: selected ? tab.fade(tab.accent, 0.14) : "transparent"
        border.color: selected ? tab.fade(tab.accent, 0.6) : tab.fade(tab.ink, 0.15)
        border.width: 1
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            MaterialIcon { visible: chip.icon.length > 0; name: chip.icon; size: 14; color: chip.selected ? tab.accent : tab.fade(tab.ink, 0.6); anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: chip.label
                font.pixelSize: 12
                font.weight: chip.selected ? Font.DemiBold : Font.Normal
                font.family: tab.fontFamily
                color: chip.selected ? tab.accent : tab.fade(tab.ink, 0.7)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: chip.tapped() }
    }
    component Swatch: Rectangle {
        id: sw
        property string hex: ""
        property bool selected: false
        property int size: 26
        signal tapped()
        width: size; height: size; radius: size / 2
        color: hex.length > 0 ? hex : "black"
        border.width: selected ? 2 : 1
        border.color: selected ? tab.accent : tab.fade(tab.ink, 0.18)
        MaterialIcon {
            anchors.centerIn: parent
            visible: sw.selected
            name: "check"
            size: sw.size / 2
            color: Qt.colorEqual(sw.color, "transparent") || sw.color.hslLightness > 0.5 ? Qt.rgba(0, 0, 0, 0.54) : Qt.rgba(1, 1, 1, 0.7)
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: sw.tapped() }
    }
    // A swatch row: the quick colours and a "more" circle that holds any other colour.
    component SwatchStrip: Rectangle {
        id: strip
        property var swatches: []
        property string current: ""
        property int size: 26
        property string prefix: ""
        signal picked(string hex)
        signal more()
        readonly property bool inList: swatches.some(h => h.toUpperCase() === current.toUpperCase())
        width: parent ? parent.width : 0
        height: flow.implicitHeight + 16
        radius: 10
        color: tab.fade(tab.ink, 0.05)
        Flow {
            id: flow
            x: 8; y: 8
            width: parent.width - 16
            spacing: 6
            Repeater {
                model: strip.swatches
                delegate: Swatch {
                    objectName: strip.prefix + modelData
                    hex: modelData
                    size: strip.size
                    selected: modelData.toUpperCase() === strip.current.toUpperCase()
                    onTapped: strip.picked(modelData)
                }
            }
            Rectangle {
                objectName: strip.prefix + "more"
                width: strip.size; height: strip.size; radius: strip.size / 2
                color: strip.inList ? tab.fade(tab.ink, 0.06) : (strip.current.length > 0 ? strip.current : "black")
                border.width: strip.inList ? 1 : 2
                border.color: strip.inList ? tab.fade(tab.ink, 0.18) : tab.accent
                MaterialIcon { anchors.centerIn: parent; name: strip.inList ? "more_horiz" : "check"; size: strip.size / 2; color: strip.inList ? tab.fade(tab.ink, 0.45) : (parent.color.hslLightness > 0.5 ? Qt.rgba(0, 0, 0, 0.54) : Qt.rgba(1, 1, 1, 0.7)) }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: strip.more() }
            }
        }
    }
    component Stepper: Column {
        id: stepper
        property string label: ""
        property string field: ""
        property real value: 0
        property real from: 0
        property real to: 1
        property bool isInt: true
        property string name: ""
        signal moved(real v)
        signal step(int direction)
        width: parent ? parent.width : 0
        spacing: 4
        Item {
            width: parent.width; height: 18
            Row {
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                Text { text: stepper.label; font.pixelSize: 13; font.family: tab.fontFamily; color: tab.fade(tab.ink, 0.85) }
                Indicator { field: stepper.field; anchors.verticalCenter: parent.verticalCenter }
            }
            Text {
                objectName: stepper.name + "Value"
                anchors.right: parent.right
                text: stepper.isInt ? Math.round(stepper.value) : stepper.value.toFixed(1)
                font.pixelSize: 13; font.weight: Font.Bold; font.family: tab.fontFamily; color: tab.ink
            }
        }
        Row {
            width: parent.width
            spacing: 6
            Rectangle {
                objectName: stepper.name + "Minus"
                readonly property bool on: stepper.value > stepper.from
                width: 26; height: 26; radius: 13
                color: tab.fade(tab.ink, on ? 0.08 : 0.03)
                MaterialIcon { anchors.centerIn: parent; name: "remove"; size: 16; color: tab.fade(tab.ink, parent.on ? 0.8 : 0.3) }
                TapHandler { enabled: parent.on; onTapped: stepper.step(-1) }
            }
            Slider {
                id: slider
                objectName: stepper.name + "Slider"
                width: parent.width - 64
                from: stepper.from; to: stepper.to
                value: Math.max(stepper.from, Math.min(stepper.to, stepper.value))
                onMoved: stepper.moved(value)
                background: Rectangle {
                    x: slider.leftPadding; y: slider.topPadding + slider.availableHeight / 2 - 2
                    width: slider.availableWidth; height: 4; radius: 2
                    color: tab.fade(tab.accent, 0.15)
                    Rectangle { width: slider.visualPosition * parent.width; height: 4; radius: 2; color: tab.accent }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - 8
                    width: 16; height: 16; radius: 8; color: tab.accent
                }
            }
            Rectangle {
                objectName: stepper.name + "Plus"
                readonly property bool on: stepper.value < stepper.to
                width: 26; height: 26; radius: 13
                color: tab.fade(tab.ink, on ? 0.08 : 0.03)
                MaterialIcon { anchors.centerIn: parent; name: "add"; size: 16; color: tab.fade(tab.ink, parent.on ? 0.8 : 0.3) }
                TapHandler { enabled: parent.on; onTapped: stepper.step(1) }
            }
        }
    }
    component SegmentIcon: Canvas {
        property int kind: 0
        property color tone: "black"
        width: 16; height: 16
        onToneChanged: requestPaint()
        onPaint: {
            const c = getContext("2d"); const w = width, h = height
            c.reset()
            c.strokeStyle = tone; c.fillStyle = tone; c.lineWidth = 1.4; c.lineCap = "round"; c.lineJoin = "round"
            c.beginPath(); c.roundedRect(0.14 * w, 0.08 * h, 0.72 * w, 0.84 * h, 0.08 * w, 0.08 * w); c.stroke()
            if (kind === 0) {
                c.beginPath()
                for (let k = 0; k < 8; ++k) {
                    const a = (k * 45 - 90) * Math.PI / 180
                    const r = k % 2 === 0 ? 0.34 * w : 0.36 * 0.34 * w
                    const x = 0.5 * w + r * Math.cos(a), y = 0.5 * h + r * Math.sin(a)
                    if (k === 0) c.moveTo(x, y); else c.lineTo(x, y)
                }
                c.closePath(); c.fill()
            } else if (kind === 1) {
                c.beginPath(); c.roundedRect(0.24 * w, 0.18 * h, 0.52 * w, 0.22 * h, 0.04 * w, 0.04 * w); c.fill()
                c.lineWidth = 1.0
                c.beginPath(); c.moveTo(0.24 * w, 0.58 * h); c.lineTo(0.76 * w, 0.58 * h)
                c.moveTo(0.24 * w, 0.74 * h); c.lineTo(0.76 * w, 0.74 * h); c.stroke()
            } else {
                for (const y of [0.3, 0.5, 0.7]) {
                    c.beginPath(); c.roundedRect(0.24 * w, (y - 0.05) * h, 0.52 * w, 0.1 * h, 0.05 * h, 0.05 * h); c.fill()
                }
            }
        }
    }

    // ---- Colour pickers beside the drawer ----
    Popup {
        id: picker
        objectName: "styleColorPicker"
        property var options: []
        property string current: ""
        property string title: ""
        property var onPick: null
        property var groups: null
        parent: tab.Window.contentItem
        modal: true
        dim: true
        readonly property real windowWidth: parent ? parent.width : 800
        readonly property real windowHeight: parent ? parent.height : 600
        x: windowWidth >= 720 ? windowWidth - 392 - width : (windowWidth - width) / 2
        y: (windowHeight - height) / 2
        padding: 20
        background: Rectangle { radius: 18; color: tab.paper; border.color: tab.fade(tab.ink, 0.12) }
        contentItem: Column {
            spacing: 16
            Text { text: picker.title; font.pixelSize: 16; font.bold: true; font.family: tab.fontFamily; color: tab.ink }
            Flickable {
                width: 310
                height: picker.groups ? Math.max(200, Math.min(420, picker.windowHeight / 2)) : Math.min(pickerColumn.implicitHeight, 420)
                contentHeight: pickerColumn.implicitHeight
                clip: true
                Column {
                    id: pickerColumn
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: picker.groups || [{ title: "", colors: picker.options }]
                        delegate: Column {
                            width: pickerColumn.width
                            spacing: 8
                            Text { visible: modelData.title.length > 0; text: modelData.title; font.pixelSize: 11; font.weight: Font.DemiBold; font.letterSpacing: 0.5; color: tab.fade(tab.ink, 0.45); topPadding: 12 }
                            Flow {
                                width: parent.width
                                spacing: picker.groups ? 8 : 12
                                Repeater {
                                    model: modelData.colors
                                    delegate: Rectangle {
                                        objectName: "stylePick_" + modelData.hex
                                        readonly property bool selected: modelData.hex.toUpperCase() === picker.current.toUpperCase()
                                        width: picker.groups ? 32 : 36; height: width; radius: width / 2
                                        color: modelData.hex
                                        border.width: selected ? 2 : 1
                                        border.color: selected ? tab.ink : Qt.rgba(0.5, 0.5, 0.5, 0.3)
                                        MaterialIcon { anchors.centerIn: parent; visible: parent.selected; name: "check"; size: 16; color: modelData.light ? Qt.rgba(0, 0, 0, 0.87) : "white" }
                                        HoverHandler { id: dotHover; cursorShape: Qt.PointingHandCursor }
                                        ToolTipText { text: modelData.name; shown: dotHover.hovered; y: -24 }
                                        TapHandler { onTapped: { const f = picker.onPick; const hex = modelData.hex; picker.close(); if (f) f(hex) } }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    function openPicker(title, options, groups, current, onPick) {
        picker.title = title
        picker.options = options
        picker.groups = groups
        picker.current = current
        picker.onPick = onPick
        picker.open()
    }

    // ---- The frame ----
    Column {
        id: frame
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 10
        spacing: 10

        Row {
            objectName: "styleScopes"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 24
            spacing: 18
            Repeater {
                model: tab.v.scopes || []
                delegate: Item {
                    objectName: "styleScope_" + modelData.id
                    width: scopeLabel.implicitWidth
                    height: 24
                    Text {
                        id: scopeLabel
                        text: modelData.label
                        font.pixelSize: 13
                        font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                        font.family: tab.fontFamily
                        color: modelData.selected ? tab.accent : tab.fade(tab.ink, 0.45)
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        height: 2; radius: 1
                        width: modelData.selected ? 20 : 0
                        color: tab.accent
                        Behavior on width { NumberAnimation { duration: 180 } }
                    }
                    HoverHandler { id: scopeHover; cursorShape: Qt.PointingHandCursor }
                    ToolTipText { text: modelData.tooltip; shown: scopeHover.hovered; y: -28 }
                    TapHandler { onTapped: tab.state.selectScope(modelData.id) }
                }
            }
        }

        Row {
            id: segments
            objectName: "styleSegments"
            x: 12
            width: parent.width - 24
            height: 32
            readonly property var cells: [
                { en: "Presets", zh: "预设", painter: 0 }, { en: "Header", zh: "版式", painter: 1 },
                { en: "Paper", zh: "纸面", painter: 2 }, { en: "Text", zh: "文字", icon: "title" },
                { en: "Decoration", zh: "装饰", icon: "edit_note" }
            ]
            Repeater {
                model: segments.cells
                delegate: Rectangle {
                    objectName: "styleSegment_" + index
                    readonly property bool selected: tab.state !== null && tab.state.segment === index
                    readonly property color tone: selected ? tab.accent : tab.fade(tab.ink, 0.5)
                    width: segments.width / 5
                    height: 32
                    radius: 8
                    color: selected ? tab.fade(tab.accent, 0.12) : "transparent"
                    Behavior on color { ColorAnimation { duration: 150 } }
                    Row {
                        anchors.centerIn: parent
                        spacing: 5
                        SegmentIcon { visible: modelData.painter !== undefined; kind: modelData.painter || 0; tone: parent.parent.tone; anchors.verticalCenter: parent.verticalCenter }
                        MaterialIcon { visible: modelData.icon !== undefined; name: modelData.icon || ""; size: 16; color: parent.parent.tone; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            visible: parent.parent.width >= 88
                            text: tab.t(modelData.en, modelData.zh)
                            font.pixelSize: 11; font.letterSpacing: 0.2
                            font.weight: parent.parent.selected ? Font.DemiBold : Font.Medium
                            font.family: tab.fontFamily
                            color: parent.parent.tone
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    HoverHandler { id: cellHover; cursorShape: Qt.PointingHandCursor }
                    ToolTipText { text: tab.t(modelData.en, modelData.zh); shown: cellHover.hovered; y: 36 }
                    TapHandler { onTapped: { tab.state.selectSegment(index); tab.forceActiveFocus() } }
                }
            }
        }

        Row {
            objectName: "styleSummary"
            x: 12
            width: parent.width - 24
            readonly property var parts: tab.v.summary || []
            readonly property var targets: [0, 1, 2, 3]
            Repeater {
                model: parent.parts.length
                delegate: Row {
                    Text {
                        visible: index > 0
                        text: "  |  "
                        font.pixelSize: 11
                        color: tab.fade(tab.ink, 0.2)
                    }
                    Text {
                        objectName: "styleSummary_" + index
                        text: parent.parent.parts[index]
                        width: Math.min(implicitWidth, (frame.width - 60) / 4)
                        elide: Text.ElideRight
                        font.pixelSize: 11
                        font.family: tab.fontFamily
                        color: tab.fade(tab.ink, sumHover.hovered ? 0.65 : 0.4)
                        HoverHandler { id: sumHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: tab.state.selectSegment(index === 3 ? 3 : index) }
                    }
                }
            }
        }
    }

    Flickable {
        id: content
        objectName: "styleContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: frame.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        clip: true
        contentHeight: segmentLoader.height + 24
        boundsBehavior: Flickable.StopAtBounds
        Loader {
            id: segmentLoader
            x: 16
            width: content.width - 32
            readonly property int segment: tab.state ? tab.state.segment : 0
            sourceComponent: [presetsSegment, headerSegment, paperSegment, textSegment, decorationSegment][segment] || presetsSegment
            onSegmentChanged: { opacity = 0; fadeIn.restart(); content.contentY = 0 }
            NumberAnimation on opacity { id: fadeIn; from: 0; to: 1; duration: 200; easing.type: Easing.OutCubic }
        }
    }

    // ---- Presets ----
    Component {
        id: presetsSegment
        Column {
            spacing: 8
            Heading { text: tab.t("Presets", "快速预设"); bottomPadding: 2 }
            Repeater {
                model: tab.v.presets || []
                delegate: Rectangle {
                    objectName: "stylePreset_" + modelData.id
                    width: parent.width
                    height: 72
                    radius: 10
                    color: modelData.active ? tab.fade(tab.accent, 0.08) : tab.fade(tab.ink, 0.03)
                    Behavior on color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
                    Rectangle { visible: modelData.active; width: 3; height: parent.height - 16; y: 8; radius: 1.5; color: tab.accent }
                    Rectangle {
                        id: thumb
                        x: 10; y: 8
                        width: 44; height: 56; radius: 5
                        color: modelData.paperColorHex
                        clip: true
                        PaperThumbnail {
                            anchors.fill: parent
                            paperStyle: modelData.paperStyle
                            lineColor: modelData.lineColorHex
                            inkColor: modelData.fontColorHex
                            showLines: modelData.lined
                            showTextLines: true
                        }
                    }
                    Column {
                        anchors.left: thumb.right
                        anchors.leftMargin: 12
                        anchors.right: mark.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text { text: modelData.name; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: tab.fontFamily; color: modelData.active ? tab.accent : tab.ink; elide: Text.ElideRight; width: parent.width }
                        Text { text: modelData.description; font.pixelSize: 11; font.family: tab.fontFamily; color: tab.fade(tab.ink, 0.5); wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight; width: parent.width }
                        Rectangle {
                            visible: modelData.modified
                            width: modText.implicitWidth + 10; height: 16; radius: 4
                            color: tab.fade(tab.accent, 0.1)
                            Text { id: modText; anchors.centerIn: parent; text: tab.t("Modified", "已修改"); font.pixelSize: 10; color: tab.accent }
                        }
                    }
                    MaterialIcon {
                        id: mark
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: modelData.active ? "check_circle" : "radio_button_unchecked"
                        size: 20
                        color: modelData.active ? tab.accent : tab.fade(tab.ink, 0.2)
                        HoverHandler { id: markHover }
                        ToolTipText { text: tab.t("Click again to revert to previous style", "再次点击恢复之前的样式"); shown: markHover.hovered && modelData.revertHint; y: -26 }
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { acceptedButtons: Qt.LeftButton; onTapped: tab.state.applyPreset(modelData.id) }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        enabled: !modelData.builtIn
                        onTapped: {
                            const id = modelData.id, name = modelData.name
                            const m = FrostedMenus.showFrostedMenu(parent, [{ value: "delete", label: tab.t("Delete", "删除"), icon: "delete" }], tab.ink, tab.paper, { width: 160 })
                            if (m) m.finished.connect(function(value) { if (value === "delete") { deleteDialog.presetId = id; deleteDialog.presetName = name; deleteDialog.open() } })
                        }
                    }
                }
            }
            Rectangle {
                objectName: "styleSavePreset"
                width: parent.width
                height: 40
                radius: 10
                color: "transparent"
                border.color: tab.fade(tab.ink, 0.12)
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon { name: "add"; size: 16; color: tab.fade(tab.ink, 0.6); anchors.verticalCenter: parent.verticalCenter }
                    Text { text: tab.t("Save Current Style", "保存当前样式"); font.pixelSize: 13; font.family: tab.fontFamily; color: tab.fade(tab.ink, 0.6); anchors.verticalCenter: parent.verticalCenter }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: saveDialog.open() }
            }
        }
    }
    Popup {
        id: saveDialog
        objectName: "styleSaveDialog"
        parent: tab.Window.contentItem
        modal: true
        // The name is typed at once: the field has the keyboard once the card is up.
        focus: true
        onOpened: {
            nameField.text = ""
            nameField.forceActiveFocus()
        }
        anchors.centerIn: parent
        padding: 20
        background: Rectangle { radius: 16; color: tab.paper; border.color: tab.fade(tab.ink, 0.12) }
        function accept() { if (tab.state.saveCustomPreset(nameField.text)) close() }
        contentItem: Column {
            spacing: 14
            Text { text: tab.t("Name Your Preset", "命名预设"); font.pixelSize: 16; font.bold: true; font.family: tab.fontFamily; color: tab.ink }
            TextField {
                id: nameField
                objectName: "styleSaveName"
                width: 260
                color: tab.ink
                placeholderText: tab.t("e.g. My Writing Style", "例如：我的写作风格")
                placeholderTextColor: tab.fade(tab.ink, 0.4)
                background: Rectangle { radius: 8; color: tab.fade(tab.ink, 0.05); border.color: tab.fade(tab.ink, 0.15) }
                onAccepted: saveDialog.accept()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button { text: tab.t("Cancel", "取消"); flat: true; onClicked: saveDialog.close() }
                Button { objectName: "styleSaveOk"; text: tab.t("OK", "确定"); onClicked: saveDialog.accept() }
            }
        }
    }
    Popup {
        id: deleteDialog
        property string presetId: ""
        property string presetName: ""
        parent: tab.Window.contentItem
        modal: true
        anchors.centerIn: parent
        padding: 20
        background: Rectangle { radius: 16; color: tab.paper; border.color: tab.fade(tab.ink, 0.12) }
        contentItem: Column {
            spacing: 14
            Text { text: tab.t("Delete", "删除"); font.pixelSize: 16; font.bold: true; color: tab.ink }
            Text { text: tab.t("Delete preset \"" + deleteDialog.presetName + "\"?", "删除预设「" + deleteDialog.presetName + "」？"); color: tab.ink }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button { text: tab.t("Cancel", "取消"); flat: true; onClicked: deleteDialog.close() }
                Button { text: tab.t("Delete", "删除"); palette.buttonText: "#D32F2F"; onClicked: { deleteDialog.close(); tab.state.deleteCustomPreset(deleteDialog.presetId) } }
            }
        }
    }

    // ---- Header ----
    Component {
        id: headerSegment
        Column {
            spacing: 12
            visible: tab.v.modernLayout === true
            Heading { text: tab.t("Header Style", "标题样式") }
            Flow {
                id: cards
                width: parent.width
                spacing: 12
                readonly property real cardWidth: (width - 12) / 2
                Repeater {
                    model: ["defaultStyle", "minimal", "classic", "magazine", "newspaper", "academic"]
                    delegate: Rectangle {
                        objectName: "styleHeader_" + modelData
                        readonly property bool selected: tab.v.headerStyle === modelData
                        readonly property var labels: ({ defaultStyle: ["Default", "默认"], minimal: ["Minimal", "极简"], classic: ["Classic", "经典"], magazine: ["Magazine", "杂志"], newspaper: ["Newspaper", "报纸"], academic: ["Academic", "学术"] })
                        readonly property var features: ({ magazine: ["image", "short_text"], newspaper: ["image", "short_text"], academic: ["short_text", "person_outline", "notes"] })
                        width: cards.cardWidth
                        height: 0.85 * width
                        radius: 10
                        color: "transparent"
                        border.width: selected ? 2 : 1
                        border.color: selected ? tab.accent : tab.fade(tab.ink, 0.12)
                        HeaderStylePreview {
                            x: 6; y: 6
                            width: parent.width - 12
                            height: parent.height - 40
                            ink: tab.ink
                            background: tab.state ? tab.state.paper : "white"
                            card: HeaderStylePreviewBuilder.cardFor(modelData)
                        }
                        Row {
                            x: 8
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 8
                            spacing: 4
                            Text { text: tab.t(parent.parent.labels[modelData][0], parent.parent.labels[modelData][1]); font.pixelSize: 12; font.weight: parent.parent.selected ? Font.DemiBold : Font.Normal; color: parent.parent.selected ? tab.accent : tab.ink }
                            Repeater {
                                model: parent.parent.features[modelData] || []
                                delegate: MaterialIcon { name: modelData; size: 12; color: parent.parent.parent.selected ? tab.accent : tab.fade(tab.ink, 0.45); anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: tab.state.chooseHeaderStyle(modelData) }
                    }
                }
            }
            Heading { text: tab.t("Header Density", "标题密度") }
            Row {
                width: parent.width
                spacing: 8
                Repeater {
                    model: [
                        { id: "compact", en: "Compact", zh: "紧凑", tipEn: "Minimal spacing for dense layouts", tipZh: "最小间距，适合信息密集布局", icon: "density_small" },
                        { id: "comfortable", en: "Comfortable", zh: "舒适", tipEn: "Balanced spacing (default)", tipZh: "平衡间距（默认）", icon: "density_medium" },
                        { id: "expanded", en: "Expanded", zh: "宽松", tipEn: "Generous spacing for elegant layouts", tipZh: "充足间距，适合优雅排版", icon: "density_large" }
                    ]
                    delegate: Rectangle {
                        objectName: "styleDensity_" + modelData.id
                        readonly property bool selected: tab.v.headerDensity === modelData.id
                        width: (parent.width - 16) / 3
                        height: 52
                        radius: 8
                        color: selected ? tab.fade(tab.accent, 0.1) : "transparent"
                        border.color: selected ? tab.accent : tab.fade(tab.ink, 0.1)
                        Column {
                            anchors.centerIn: parent
                            spacing: 2
                            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: modelData.icon; size: 18; color: parent.parent.selected ? tab.accent : tab.fade(tab.ink, 0.5) }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: tab.t(modelData.en, modelData.zh); font.pixelSize: 11; font.weight: parent.parent.selected ? Font.DemiBold : Font.Normal; color: parent.parent.selected ? tab.accent : tab.fade(tab.ink, 0.6) }
                        }
                        HoverHandler { id: densityHover; cursorShape: Qt.PointingHandCursor }
                        ToolTipText { text: tab.t(modelData.tipEn, modelData.tipZh); shown: densityHover.hovered; y: -28 }
                        TapHandler { onTapped: tab.state.chooseHeaderDensity(modelData.id) }
                    }
                }
            }
            Item {
                width: parent.width; height: 28
                Text { anchors.verticalCenter: parent.verticalCenter; text: tab.t("Enable Drop Cap", "启用首字下沉"); font.pixelSize: 13; color: tab.fade(tab.ink, 0.85) }
                Toggle { objectName: "styleDropCap"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; checked: tab.v.dropCap === true; onToggled: on => tab.state.setDropCap(on) }
            }
            Rectangle {
                visible: ["magazine", "newspaper", "academic", "creative"].indexOf(tab.v.headerStyle) >= 0
                width: parent.width
                height: hintText.implicitHeight + 16
                radius: 8
                color: "transparent"
                border.color: tab.fade(tab.ink, 0.1)
                MaterialIcon { id: hintIcon; x: 8; y: 8; name: "info_outline"; size: 14; color: tab.fade(tab.ink, 0.5) }
                Text { id: hintText; anchors.left: hintIcon.right; anchors.leftMargin: 6; anchors.right: parent.right; anchors.rightMargin: 8; y: 8; wrapMode: Text.Wrap; font.pixelSize: 11; color: tab.fade(tab.ink, 0.5); text: tab.t("Click fields in the header to edit subtitle, author, abstract, or cover image", "点击标题区域的字段可直接编辑副标题、作者、摘要或封面图片") }
            }
        }
    }

    // ---- Paper ----
    Component {
        id: paperSegment
        Column {
            spacing: 0
            Row { spacing: 4; Heading { text: tab.t("Paper Style", "纸张样式") } Indicator { field: "paperStyle" } }
            Item { width: 1; height: 12 }
            Grid {
                id: paperGrid
                width: parent.width
                columns: 2
                columnSpacing: 8
                rowSpacing: 8
                Repeater {
                    model: [
                        { key: "blank", en: "Blank", zh: "空白", dEn: "Clean blank", dZh: "纯粹空白" },
                        { key: "line", en: "Lined", zh: "横线", dEn: "Lined · 20+ styles", dZh: "横线 · 20+ 线型" },
                        { key: "grid", en: "Grid", zh: "方格", dEn: "Grid · Layout & sketch", dZh: "方格 · 布局手绘" },
                        { key: "dotgrid", en: "Dot Grid", zh: "点阵", dEn: "Dot grid · Bullet journal", dZh: "点阵 · 子弹笔记" }
                    ]
                    delegate: Rectangle {
                        objectName: "stylePaperCard_" + modelData.key
                        readonly property bool selected: tab.v.paperStyle === modelData.key
                        width: (paperGrid.width - 8) / 2
                        height: cardColumn.implicitHeight + 16
                        radius: 10
                        color: selected ? tab.fade(tab.accent, 0.07) : tab.fade(tab.ink, 0.03)
                        border.width: selected ? 1.5 : 1
                        border.color: selected ? tab.accent : tab.fade(tab.ink, 0.08)
                        Behavior on color { ColorAnimation { duration: 150 } }
                        Column {
                            id: cardColumn
                            x: 8; y: 8
                            width: parent.width - 16
                            spacing: 0
                            Rectangle {
                                width: parent.width; height: 56; radius: 5
                                color: tab.v.paperColorHex || "white"
                                clip: true
                                PaperThumbnail {
                                    anchors.fill: parent
                                    paperStyle: modelData.key
                                    lineColor: tab.v.lineColorHex || "#CCCCCC"
                                    inkColor: tab.v.fontColorHex || "black"
                                    showLines: modelData.key === "line"
                                }
                            }
                            Item { width: 1; height: 6 }
                            Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: tab.t(modelData.en, modelData.zh); font.pixelSize: 12; font.weight: Font.DemiBold; color: parent.parent.selected ? tab.accent : tab.ink }
                            Item { width: 1; height: 2 }
                            Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: tab.t(modelData.dEn, modelData.dZh); font.pixelSize: 10; lineHeight: 1.3; color: tab.fade(tab.ink, 0.45); wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
                        }
                        MaterialIcon { visible: parent.selected; anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 6; name: "check_circle"; size: 14; color: tab.accent }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: tab.state.choosePaperStyle(modelData.key) }
                    }
                }
            }
            Text {
                visible: ["line", "cornell", "todo"].indexOf(tab.v.paperStyle) >= 0
                width: parent.width
                topPadding: 8
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 10; lineHeight: 1.4
                color: tab.fade(tab.ink, 0.45)
                text: tab.t("Lined background works best with plain text (headings, paragraphs, lists). Images, tables, and other rich content may cause lines to overlap with text.", "横线背景最适合纯文本笔记（标题、段落、列表）。图片、表格等混排内容可能出现线穿字现象。")
            }
            Item { width: 1; height: 16 }
            Row { spacing: 4; Heading { text: tab.t("Select Paper Color", "选择纸张颜色") } Indicator { field: "paperColorHex" } }
            Item { width: 1; height: 10 }
            SwatchStrip {
                prefix: "stylePaperSwatch_"
                swatches: ["#FFFFFF", "#FFFDF7", "#FAF3E0", "#F7F3EB", "#EFF3E8", "#CCE8CF", "#2B2B2B", "#2C2A27"]
                current: tab.v.paperColorHex || ""
                onPicked: hex => tab.state.setPaperColor(hex)
                onMore: tab.openPicker(tab.t("Select Paper Color", "选择纸张颜色"), [], PageStyleOptions.paperColorGroups(tab.v.paperColorHex || ""), tab.v.paperColorHex || "", hex => tab.state.setPaperColor(hex))
            }
            Item { width: 1; height: 32 }
            Item {
                width: parent.width; height: 24
                Row { spacing: 4; anchors.verticalCenter: parent.verticalCenter; Heading { text: tab.t("Lined", "横线") } Indicator { field: "lined" } }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text { text: tab.t("Show Line", "显示行底线"); font.pixelSize: 11; color: tab.fade(tab.ink, 0.5); anchors.verticalCenter: parent.verticalCenter }
                    Toggle { objectName: "styleLined"; checked: tab.v.lined === true; interactive: tab.v.paperStyle !== "blank"; onToggled: on => tab.state.setLined(on) }
                }
            }
            Item { width: 1; height: 12 }
            Column {
                width: parent.width
                spacing: 10
                enabled: tab.v.lined === true
                opacity: enabled ? 1 : 0.4
                ComboBox {
                    id: lineStyleBox
                    objectName: "styleLineStyle"
                    width: parent.width
                    height: 36
                    model: PageStyleOptions.lineStyleEntries()
                    textRole: "label"
                    valueRole: "key"
                    currentIndex: Math.max(0, model.findIndex(e => e.key === tab.v.lineStyle))
                    onActivated: index => tab.state.setLineStyle(model[index].key)
                    background: Rectangle { radius: 12; color: tab.fade(tab.ink, 0.05) }
                    contentItem: Text { leftPadding: 12; text: lineStyleBox.displayText; font.pixelSize: 13; font.weight: Font.Medium; color: tab.ink; verticalAlignment: Text.AlignVCenter }
                    delegate: ItemDelegate {
                        objectName: "styleLineStyleRow_" + modelData.key
                        width: lineStyleBox.width
                        contentItem: Row {
                            spacing: 12
                            Text { text: modelData.label; color: tab.ink; width: 120; elide: Text.ElideRight; anchors.verticalCenter: parent.verticalCenter }
                            LineStylePreview { width: 50; height: 10; lineStyle: modelData.key; color: tab.v.lineColorHex || "black"; anchors.verticalCenter: parent.verticalCenter }
                        }
                        background: Rectangle { color: highlighted ? tab.fade(tab.ink, 0.08) : "transparent" }
                        highlighted: lineStyleBox.highlightedIndex === index
                    }
                    popup.background: Rectangle { radius: 12; color: tab.paper; border.color: tab.fade(tab.ink, 0.12) }
                    // The list of styles, named so that it can be scrolled to a style.
                    Component.onCompleted: popup.contentItem.objectName = "styleLineStyleList"
                }
                SwatchStrip {
                    prefix: "styleLineSwatch_"
                    size: 22
                    swatches: ["#9E9E9E", "#757575", "#3F3F3F", "#212121", "#2C3E50", "#004D40", "#8B4513", "#D4AF37"]
                    current: tab.v.lineColorHex || ""
                    onPicked: hex => tab.state.setLineColor(hex)
                    onMore: tab.openPicker(tab.t("Select Line Color", "选择线条颜色"), PageStyleOptions.colorOptions("line", tab.v.lineColorHex || ""), null, tab.v.lineColorHex || "", hex => tab.state.setLineColor(hex))
                }
            }
            Item { visible: tab.v.modernLayout === true; width: 1; height: 32 }
            Loader { width: parent.width; active: tab.v.modernLayout === true; sourceComponent: pageLayoutSection }
        }
    }

    Component {
        id: pageLayoutSection
        Column {
            id: layoutSection
            property bool expanded: tab.v.pageLayoutExpanded !== false
            spacing: 0
            Item {
                width: parent.width; height: 24
                Heading { text: tab.t("Page Layout", "页面布局"); anchors.verticalCenter: parent.verticalCenter }
                MaterialIcon { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; name: layoutSection.expanded ? "expand_less" : "expand_more"; size: 20; color: tab.fade(tab.ink, 0.5) }
                TapHandler { onTapped: { layoutSection.expanded = !layoutSection.expanded; tab.state.setPageLayoutExpanded(layoutSection.expanded) } }
            }
            Column {
                visible: layoutSection.expanded
                width: parent.width
                topPadding: 8
                spacing: 0
                Row {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: [
                            { value: "adaptive", en: "Adaptive", zh: "自适应", dEn: "Width adjusts with window", dZh: "宽度随窗口调整", icon: "aspect_ratio" },
                            { value: "fixed", en: "Fixed Page", zh: "固定页面", dEn: "Fixed paper size with shadow", dZh: "固定纸张大小带阴影", icon: "crop_portrait" }
                        ]
                        delegate: Rectangle {
                            objectName: "stylePageMode_" + modelData.value
                            readonly property bool selected: tab.v.pageSizeMode === modelData.value
                            width: (parent.width - 8) / 2
                            height: modeColumn.implicitHeight + 20
                            radius: 8
                            color: selected ? tab.fade(tab.accent, 0.1) : tab.fade(tab.ink, 0.03)
                            border.color: selected ? tab.fade(tab.accent, 0.5) : tab.fade(tab.ink, 0.1)
                            Column {
                                id: modeColumn
                                x: 10; y: 10
                                width: parent.width - 20
                                spacing: 4
                                Row {
                                    spacing: 6
                                    MaterialIcon { name: modelData.icon; size: 16; color: parent.parent.parent.selected ? tab.accent : tab.fade(tab.ink, 0.5) }
                                    Text { text: tab.t(modelData.en, modelData.zh); font.pixelSize: 12; font.weight: parent.parent.parent.selected ? Font.DemiBold : Font.Medium; color: parent.parent.parent.selected ? tab.accent : tab.fade(tab.ink, 0.8) }
                                }
                                Text { width: parent.width; wrapMode: Text.Wrap; text: tab.t(modelData.dEn, modelData.dZh); font.pixelSize: 10; color: tab.fade(tab.ink, 0.4) }
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: tab.state.setPageSizeMode(modelData.value) }
                        }
                    }
                }
                Column {
                    visible: tab.v.pageSizeMode === "fixed"
                    width: parent.width
                    topPadding: 16
                    spacing: 12
                    Item {
                        width: parent.width; height: 32
                        Text { anchors.verticalCenter: parent.verticalCenter; text: tab.t("Paper Size", "纸张大小"); font.pixelSize: 11; font.weight: Font.Medium; color: tab.fade(tab.ink, 0.5) }
                        ComboBox {
                            id: presetBox
                            objectName: "stylePaperPreset"
                            anchors.right: parent.right
                            width: 140; height: 32
                            model: ["A4", "Letter", "Legal", "A5", "Custom"]
                            displayText: currentText === "Custom" ? tab.t("Custom", "自定义") : currentText
                            currentIndex: model.indexOf(tab.v.pagePaperPreset)
                            onActivated: index => tab.state.choosePaperPreset(model[index])
                            background: Rectangle { radius: 8; color: tab.fade(tab.ink, 0.05) }
                            contentItem: Text { leftPadding: 10; text: presetBox.displayText; font.pixelSize: 12; font.weight: Font.Medium; color: tab.ink; verticalAlignment: Text.AlignVCenter }
                            popup.background: Rectangle { radius: 8; color: tab.paper }
                        }
                    }
                    Item {
                        width: parent.width; height: 30
                        Text { anchors.verticalCenter: parent.verticalCenter; text: tab.t("Orientation", "方向"); font.pixelSize: 11; font.weight: Font.Medium; color: tab.fade(tab.ink, 0.5) }
                        Row {
                            anchors.right: parent.right
                            spacing: 6
                            Repeater {
                                model: [
                                    { value: "portrait", en: "Portrait", zh: "纵向", icon: "crop_portrait" },
                                    { value: "landscape", en: "Landscape", zh: "横向", icon: "crop_landscape" }
                                ]
                                delegate: Rectangle {
                                    objectName: "styleOrientation_" + modelData.value
                                    readonly property bool selected: tab.v.pageOrientation === modelData.value
                                    width: 28; height: 28; radius: 6
                                    color: selected ? tab.fade(tab.accent, 0.15) : tab.fade(tab.ink, 0.05)
                                    border.color: selected ? tab.fade(tab.accent, 0.5) : tab.fade(tab.ink, 0.1)
                                    MaterialIcon { anchors.centerIn: parent; name: modelData.icon; size: 16; color: parent.selected ? tab.accent : tab.fade(tab.ink, 0.5) }
                                    HoverHandler { id: oriHover; cursorShape: Qt.PointingHandCursor }
                                    ToolTipText { text: tab.t(modelData.en, modelData.zh); shown: oriHover.hovered; y: -26 }
                                    TapHandler { onTapped: tab.state.setOrientation(modelData.value) }
                                }
                            }
                        }
                    }
                    Row {
                        visible: tab.v.pagePaperPreset === "Custom"
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: [{ en: "Width", zh: "宽度", key: "width" }, { en: "Height", zh: "高度", key: "height" }]
                            delegate: Column {
                                width: (parent.width - 12) / 2
                                spacing: 4
                                Text { text: tab.t(modelData.en, modelData.zh); font.pixelSize: 10; font.weight: Font.Medium; color: tab.fade(tab.ink, 0.4) }
                                Rectangle {
                                    width: parent.width; height: 32; radius: 6
                                    color: tab.fade(tab.ink, 0.03)
                                    border.color: tab.fade(tab.ink, 0.1)
                                    TextField {
                                        objectName: "stylePage_" + modelData.key
                                        anchors.fill: parent
                                        anchors.rightMargin: 28
                                        text: modelData.key === "width" ? tab.v.widthText : tab.v.heightText
                                        color: tab.ink
                                        font.pixelSize: 12
                                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                                        background: null
                                        onAccepted: modelData.key === "width" ? tab.state.submitWidth(text) : tab.state.submitHeight(text)
                                    }
                                    Text { anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; text: "mm"; font.pixelSize: 10; color: tab.fade(tab.ink, 0.4) }
                                }
                            }
                        }
                    }
                }
                Item { width: 1; height: 16 }
                Text { text: tab.t("Margin", "边距"); font.pixelSize: 11; font.weight: Font.Medium; color: tab.fade(tab.ink, tab.v.pageSizeMode === "fixed" ? 0.5 : 0.35) }
                Item { width: 1; height: 8 }
                MarginPresetChips {
                    width: parent.width
                    margins: tab.v.margins || [25.4, 25.4, 25.4, 25.4]
                    allowCustom: true
                    linked: tab.v.marginsLinked === true
                    textColor: tab.ink
                    accentColor: tab.accent
                    fontFamily: tab.fontFamily
                    onMarginsChosen: m => tab.state.setMargins(m[0], m[1], m[2], m[3])
                    onLinkToggled: on => tab.state.setMarginsLinked(on)
                }
                Item { width: 1; height: 6 }
                Text { text: tab.t("Used for fixed-page view, export and print", "用于固定页面视图、导出与打印"); font.pixelSize: 10; color: tab.fade(tab.ink, 0.45) }
            }
        }
    }

    // ---- Text ----
    Component {
        id: textSegment
        Column {
            spacing: 16
            Rectangle {
                objectName: "styleTextPreview"
                width: parent.width
                height: previewColumn.implicitHeight + 20
                radius: 10
                color: tab.v.paperColorHex || "white"
                border.color: tab.fade(tab.ink, 0.1)
                Column {
                    id: previewColumn
                    x: 12; y: 10
                    width: parent.width - 24
                    spacing: 4
                    Text {
                        width: parent.width
                        text: "Calm Leads Far 知止不殆"
                        elide: Text.ElideRight
                        font.family: tab.v.fontIsDefault ? tab.fontFamily : tab.v.selectedFont
                        font.pixelSize: Math.max(11, Math.min(22, tab.v.fontSize || 16))
                        lineHeight: tab.v.lineHeight || 1.5
                        color: tab.v.fontColorHex || "black"
                    }
                    Text { objectName: "styleTextCaption"; width: parent.width; elide: Text.ElideRight; text: tab.v.previewCaption || ""; font.pixelSize: 10; color: tab.fade(tab.ink, 0.45) }
                }
            }
            Column {
                width: parent.width
                spacing: 0
                Rectangle {
                    objectName: "styleFontPicker"
                    width: parent.width
                    height: 40
                    radius: 10
                    color: tab.fade(tab.ink, 0.05)
                    Row {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text { text: tab.v.selectedFont || ""; font.family: tab.v.fontIsDefault ? tab.fontFamily : tab.v.selectedFont; font.pixelSize: 14; color: tab.ink; elide: Text.ElideRight; width: Math.min(implicitWidth, 260) }
                        Indicator { field: "fontFamily"; anchors.verticalCenter: parent.verticalCenter }
                    }
                    MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; name: "expand_more"; size: 20; color: tab.fade(tab.ink, 0.5); rotation: tab.v.fontPickerOpen ? 180 : 0; Behavior on rotation { NumberAnimation { duration: 200 } } }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: tab.state.setFontPickerOpen(!tab.v.fontPickerOpen) }
                }
                Rectangle {
                    visible: tab.v.fontPickerOpen === true
                    width: parent.width
                    height: 260
                    color: tab.fade(tab.ink, 0.03)
                    TextField {
                        id: fontSearch
                        objectName: "styleFontSearch"
                        x: 8; y: 6
                        width: parent.width - 16
                        height: 30
                        color: tab.ink
                        font.pixelSize: 12
                        placeholderText: tab.t("Search fonts...", "搜索字体...")
                        placeholderTextColor: tab.fade(tab.ink, 0.4)
                        text: tab.v.fontSearch || ""
                        onTextEdited: tab.state.setFontSearch(text)
                        background: Rectangle { radius: 6; color: tab.fade(tab.ink, 0.05) }
                    }
                    ListView {
                        anchors.top: fontSearch.bottom
                        anchors.topMargin: 6
                        anchors.bottom: parent.bottom
                        width: parent.width
                        clip: true
                        model: tab.v.fontPickerOpen ? tab.state.fontRows() : []
                        delegate: Item {
                            width: ListView.view.width
                            height: modelData.kind === "divider" ? 9 : modelData.kind === "heading" ? 24 : 30
                            Rectangle { visible: modelData.kind === "divider"; y: 4; x: 8; width: parent.width - 16; height: 1; color: tab.fade(tab.ink, 0.1) }
                            Text { visible: modelData.kind === "heading"; x: 12; anchors.bottom: parent.bottom; text: modelData.label || ""; font.pixelSize: 10; font.weight: Font.DemiBold; color: tab.fade(tab.ink, 0.4) }
                            Row {
                                visible: modelData.kind === "font" || modelData.kind === "default"
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Text { text: modelData.label || ""; font.family: modelData.kind === "font" ? modelData.family : tab.fontFamily; font.pixelSize: 13; font.weight: modelData.selected ? Font.DemiBold : Font.Normal; color: tab.ink }
                                MaterialIcon { visible: modelData.selected === true; name: "check"; size: 14; color: tab.accent }
                            }
                            TapHandler { enabled: modelData.kind === "font" || modelData.kind === "default"; onTapped: tab.state.chooseFont(modelData.family) }
                        }
                    }
                }
            }
            Stepper {
                name: "styleFontSize"
                label: tab.t("Font Size", "字号"); field: "fontSize"
                value: tab.v.fontSize || 16; from: 10; to: 48; isInt: true
                onMoved: v => tab.state.setFontSize(v)
                onStep: d => tab.state.stepFontSize(d)
            }
            Stepper {
                name: "styleLineHeight"
                label: tab.t("Line Height", "行高"); field: "lineHeight"
                value: tab.v.lineHeight || 1.5; from: 0.8; to: 4.0; isInt: false
                onMoved: v => tab.state.setLineHeight(v)
                onStep: d => tab.state.stepLineHeight(d)
            }
            Item {
                width: parent.width; height: 44
                Row { spacing: 4; anchors.verticalCenter: parent.verticalCenter; Indicator { field: "textAlign"; anchors.verticalCenter: parent.verticalCenter } Text { text: tab.t("Text Align", "文本对齐"); font.pixelSize: 13; color: tab.fade(tab.ink, 0.85) } }
                Row {
                    anchors.right: parent.right
                    width: 160
                    Repeater {
                        model: [
                            { value: "left", en: "Left", zh: "左对齐", icon: "format_align_left" },
                            { value: "justify", en: "Justify", zh: "两端对齐", icon: "format_align_justify" }
                        ]
                        delegate: Rectangle {
                            objectName: "styleAlign_" + modelData.value
                            readonly property bool selected: tab.v.textAlign === modelData.value
                            width: 80; height: 44; radius: 8
                            color: selected ? tab.fade(tab.accent, 0.12) : "transparent"
                            Column {
                                anchors.centerIn: parent
                                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: modelData.icon; size: 16; color: parent.parent.selected ? tab.accent : tab.fade(tab.ink, 0.5) }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: tab.t(modelData.en, modelData.zh); font.pixelSize: 10; color: parent.parent.selected ? tab.accent : tab.fade(tab.ink, 0.6) }
                            }
                            TapHandler { onTapped: tab.state.setTextAlign(modelData.value) }
                        }
                    }
                }
            }
            Item {
                width: parent.width; height: 24
                Row {
                    spacing: 4; anchors.verticalCenter: parent.verticalCenter
                    Indicator { field: "firstLineIndent"; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: tab.t("First-Line Indent", "段首缩进"); font.pixelSize: 13; color: tab.fade(tab.ink, 0.85) }
                    MaterialIcon {
                        name: "info_outline"; size: 14; color: tab.fade(tab.ink, 0.4); anchors.verticalCenter: parent.verticalCenter
                        HoverHandler { id: indentHover }
                        ToolTipText { text: tab.t("2-character indent on the first line of each paragraph; matches the export.", "段首空 2 字，编辑器与导出视觉一致。"); shown: indentHover.hovered; y: -26 }
                    }
                }
                Toggle { objectName: "styleIndent"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; checked: tab.v.firstLineIndent === true; onToggled: on => tab.state.setFirstLineIndent(on) }
            }
            Column {
                width: parent.width
                spacing: 8
                Row { spacing: 4; Heading { text: tab.t("Default Text Color", "默认文字颜色") } Indicator { field: "fontColorHex" } }
                SwatchStrip {
                    prefix: "styleFontSwatch_"
                    swatches: ["#1A1A1A", "#2C2C2C", "#2A3420", "#2C3E50", "#3D2B1F", "#004D40", "#C8BFA8", "#E8E0D0"]
                    current: tab.v.fontColorHex || ""
                    onPicked: hex => tab.state.setFontColor(hex)
                    onMore: tab.openPicker(tab.t("Default Text Color", "默认文字颜色"), PageStyleOptions.colorOptions("font", tab.v.fontColorHex || ""), null, tab.v.fontColorHex || "", hex => tab.state.setFontColor(hex))
                }
            }
            Item {
                width: parent.width; height: ligColumn.implicitHeight
                Column {
                    id: ligColumn
                    width: parent.width - 56
                    spacing: 8
                    Row { spacing: 4; Heading { text: tab.t("Enable Ligatures", "启用连字 (Ligatures)") } Indicator { field: "ligature" } }
                    Row {
                        spacing: 8
                        Repeater {
                            model: [{ on: true, sample: "\uFB01 \uFB02 \uFB03", en: "Ligatures", zh: "连字" }, { on: false, sample: "fi fl ffi", en: "Disabled", zh: "禁用" }]
                            delegate: Rectangle {
                                readonly property bool lit: (tab.v.ligature === true) === modelData.on
                                width: (ligColumn.width - 8) / 2; height: 52; radius: 8
                                color: lit ? tab.fade(tab.accent, 0.1) : tab.fade(tab.ink, 0.03)
                                border.color: lit ? tab.accent : tab.fade(tab.ink, 0.1)
                                Column {
                                    anchors.centerIn: parent
                                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.sample; font.family: "Cambria, Georgia, Iowan Old Style, serif"; font.pixelSize: 16; color: tab.fade(tab.ink, parent.parent.lit ? 0.9 : 0.6) }
                                    Text { anchors.horizontalCenter: parent.horizontalCenter; text: tab.t(modelData.en, modelData.zh); font.pixelSize: 10; font.weight: parent.parent.lit ? Font.DemiBold : Font.Normal; color: parent.parent.lit ? tab.accent : tab.fade(tab.ink, 0.5) }
                                }
                            }
                        }
                    }
                }
                Toggle { objectName: "styleLigature"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; checked: tab.v.ligature === true; onToggled: on => tab.state.setLigature(on) }
            }
        }
    }

    // ---- Decoration ----
    Component {
        id: decorationSegment
        Column {
            spacing: 0
            Item {
                width: parent.width; height: 24
                Text { anchors.verticalCenter: parent.verticalCenter; text: tab.t("Show Decoration Layer", "显示装饰层"); font.pixelSize: 13; color: tab.fade(tab.ink, 0.85) }
                Toggle { objectName: "styleShowDecorations"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; checked: tab.v.showDecorations !== false; onToggled: on => tab.state.setShowDecorations(on) }
            }
            Item { width: 1; height: 18 }
            Heading { text: tab.t("Decoration Density Limit", "装饰密度上限") }
            Item { width: 1; height: 6 }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: [{ value: "unlimited", en: "Unlimited", zh: "无限制" }, { value: "normal", en: "Normal", zh: "普通" }, { value: "minimal", en: "Minimal", zh: "极简" }]
                    delegate: Chip {
                        objectName: "styleDensityChip_" + modelData.value
                        label: tab.t(modelData.en, modelData.zh)
                        selected: tab.v.decorationDensity === modelData.value
                        onTapped: tab.state.setDecorationDensity(modelData.value)
                    }
                }
            }
            Item { width: 1; height: 4 }
            Text { width: parent.width; wrapMode: Text.Wrap; text: tab.t("Adding more is rejected once limit is reached (unlimited is uncapped)", "超过上限将拒绝添加（unlimited 不限）"); font.pixelSize: 11; font.italic: true; color: tab.fade(tab.ink, 0.45) }
            Item { width: 1; height: 18 }
            Heading { text: tab.t("Favorite Packs", "收藏 Pack") }
            Item { width: 1; height: 6 }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: PageStyleOptions.stickerPacks()
                    delegate: Chip {
                        objectName: "stylePack_" + modelData.id
                        label: modelData.name
                        icon: modelData.icon
                        selected: (tab.v.favoritePackIds || []).indexOf(modelData.id) >= 0
                        onTapped: tab.state.togglePack(modelData.id)
                    }
                }
            }
            Item { width: 1; height: 28 }
            Text { width: parent.width; wrapMode: Text.Wrap; text: tab.t("Configure preferences here. Drag decorations from inside the editor.", "此处只配置偏好，装饰内容在编辑器内拖拽"); font.pixelSize: 11; color: tab.fade(tab.ink, 0.5) }
        }
    }
}
