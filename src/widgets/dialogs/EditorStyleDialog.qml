import QtQuick
import QtQuick.Controls.Basic
import Tessik

// "Page Settings": a card at the top right on the paper being chosen. The
// state decides what every control writes and when.
Item {
    id: view
    required property EditorStyleDialogState dialog
    objectName: "editorStyleDialog"
    anchors.fill: parent
    readonly property var v: dialog.view
    readonly property color ink: dialog.ink
    readonly property color accent: dialog.accent
    readonly property color paper: dialog.paper
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    MouseArea { anchors.fill: parent; onClicked: view.dialog.outsideTapped() }

    Rectangle {
        id: card
        objectName: "editorStyleCard"
        width: Math.min(420, view.width - 20 - 48)
        height: Math.min(720, view.height - 80 - 20 - 48)
        x: view.width - 20 - 24 - width
        y: 80 + 24
        radius: 24
        color: view.paper
        border.color: view.fade(view.ink, 0.1)
        border.width: 0.5
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: w => w.accepted = false }

        Item {
            id: titleRow
            x: 24; y: 20
            width: parent.width - 44
            height: 36
            Text { anchors.verticalCenter: parent.verticalCenter; text: view.dialog.text("Page Settings", "页面设置"); font.pixelSize: 18; font.bold: true; color: view.ink }
            Rectangle {
                objectName: "editorStyleClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 30; height: 30; radius: 15
                color: closeHover.hovered ? view.fade(view.ink, 0.1) : view.fade(view.ink, 0.05)
                MaterialIcon { anchors.centerIn: parent; name: "close"; size: 18; color: view.fade(view.ink, 0.7) }
                HoverHandler { id: closeHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.close() }
            }
        }
        Rectangle { id: topRule; y: titleRow.y + titleRow.height + 10; width: parent.width; height: 1; color: view.fade(view.ink, 0.1) }

        Row {
            id: scopes
            x: 16; y: topRule.y + 12
            width: parent.width - 32
            height: 32
            Repeater {
                model: view.v.scopes || []
                delegate: Rectangle {
                    objectName: "editorStyleScope_" + modelData.id
                    width: scopes.width / 3
                    height: 32
                    radius: index === 0 ? 16 : index === 2 ? 16 : 0
                    color: modelData.selected ? view.fade(view.accent, 0.15) : "transparent"
                    border.color: view.fade(view.ink, 0.15)
                    Text { anchors.centerIn: parent; text: modelData.label; font.pixelSize: 12; color: modelData.selected ? view.accent : view.fade(view.ink, 0.6) }
                    TapHandler { onTapped: view.dialog.chooseScope(modelData.id) }
                }
            }
        }
        Rectangle {
            id: banner
            objectName: "editorStyleScopeHint"
            readonly property var scope: (view.v.scopes || []).find(s => s.selected) || ({})
            x: 16; y: scopes.y + scopes.height + 6
            width: parent.width - 32
            height: bannerText.implicitHeight + 16
            radius: 8
            color: scope.color ? view.fade(scope.color, 0.08) : "transparent"
            border.color: scope.color ? view.fade(scope.color, 0.25) : "transparent"
            Row {
                x: 12; y: 8
                spacing: 8
                MaterialIcon { name: banner.scope.icon || "public"; size: 14; color: banner.scope.color || view.ink }
                Text { id: bannerText; width: banner.width - 50; wrapMode: Text.Wrap; text: banner.scope.hint || ""; font.pixelSize: 12; lineHeight: 1.45; color: view.fade(view.ink, 0.7) }
            }
        }

        Flickable {
            id: body
            x: 24
            y: banner.y + banner.height + 20
            width: parent.width - 48
            height: bottomRule.y - y - 8
            clip: true
            contentHeight: rows.implicitHeight + 20
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: rows
                width: body.width
                spacing: 0
                component Section: Text { font.pixelSize: 12; font.weight: Font.Black; font.letterSpacing: 0.5; color: view.fade(view.ink, 0.6); bottomPadding: 12 }
                component Rule: Rectangle { width: rows.width; height: 1; color: view.fade(view.ink, 0.1) }
                component Gap: Item { property real h: 24; width: 1; height: h }
                component Dot: Rectangle {
                    property string hex: ""
                    signal tapped()
                    width: 24; height: 24; radius: 12
                    color: hex
                    border.color: Qt.rgba(0, 0, 0, 0.12)
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: parent.tapped() }
                }
                component SliderRow: Column {
                    id: sliderRow
                    property string label: ""
                    property real value: 0
                    property real from: 0
                    property real to: 1
                    property bool isInt: true
                    property string name: ""
                    signal moved(real v)
                    width: rows.width
                    Item {
                        width: parent.width; height: 18
                        Text { text: sliderRow.label; font.pixelSize: 12; color: view.fade(view.ink, 0.6) }
                        Text { objectName: sliderRow.name + "Value"; anchors.right: parent.right; text: sliderRow.isInt ? Math.round(sliderRow.value) : sliderRow.value.toFixed(1); font.pixelSize: 12; font.weight: Font.Bold; color: view.ink }
                    }
                    Slider {
                        id: s
                        objectName: sliderRow.name
                        width: parent.width
                        from: sliderRow.from; to: sliderRow.to
                        value: Math.max(from, Math.min(to, sliderRow.value))
                        onMoved: sliderRow.moved(value)
                        background: Rectangle {
                            x: s.leftPadding; y: s.topPadding + s.availableHeight / 2 - 2
                            width: s.availableWidth; height: 4; radius: 2
                            color: view.fade(view.accent, 0.15)
                            Rectangle { width: s.visualPosition * parent.width; height: 4; radius: 2; color: view.accent }
                        }
                        handle: Rectangle { x: s.leftPadding + s.visualPosition * (s.availableWidth - width); y: s.topPadding + s.availableHeight / 2 - 8; width: 16; height: 16; radius: 8; color: view.accent }
                    }
                }

                Section { text: view.dialog.text("Presets", "快速预设") }
                Row {
                    width: rows.width
                    spacing: (rows.width - 4 * 80) / 3
                    Repeater {
                        model: view.v.presets || []
                        delegate: Column {
                            objectName: "editorStylePreset_" + index
                            width: 80
                            spacing: 8
                            Rectangle {
                                width: 80; height: 56; radius: 12
                                color: modelData.paper
                                border.width: modelData.selected ? 2 : 1
                                border.color: modelData.selected ? view.accent : view.fade(view.ink, 0.1)
                                MaterialIcon { anchors.centerIn: parent; name: modelData.icon; size: 22; color: modelData.lightPaper ? Qt.rgba(0, 0, 0, 0.54) : Qt.rgba(1, 1, 1, 0.7) }
                            }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: modelData.name; font.pixelSize: 11; font.weight: modelData.selected ? Font.Bold : Font.Medium; color: modelData.selected ? view.accent : view.fade(view.ink, 0.8) }
                            TapHandler { onTapped: view.dialog.applyPreset(index) }
                        }
                    }
                }
                Gap {}
                Rule {}
                Gap {}
                Section { text: view.dialog.text("Paper Style", "纸张样式") }
                Grid {
                    id: patterns
                    width: rows.width
                    columns: 3
                    spacing: 12
                    Repeater {
                        model: view.v.patterns || []
                        delegate: Column {
                            objectName: "editorStylePattern_" + modelData.key
                            width: (patterns.width - 24) / 3
                            spacing: 6
                            Rectangle {
                                width: parent.width; height: 0.7 * width; radius: 8
                                color: view.fade(view.ink, 0.05)
                                border.width: modelData.selected ? 2 : 1
                                border.color: modelData.selected ? view.accent : view.fade(view.ink, 0.1)
                                clip: true
                                PaperThumbnail { anchors.fill: parent; anchors.margins: 2; dialogStyle: true; paperStyle: modelData.key; lineColor: view.v.thumbnailColor }
                            }
                            Text { text: modelData.label; font.pixelSize: 11; font.weight: modelData.selected ? Font.Bold : Font.Normal; color: modelData.selected ? view.accent : view.fade(view.ink, 0.7) }
                            TapHandler { onTapped: view.dialog.choosePattern(modelData.key) }
                        }
                    }
                }
                Gap { h: 20 }
                Item {
                    width: rows.width; height: 32
                    Text { anchors.verticalCenter: parent.verticalCenter; text: view.dialog.text("Select Paper Color", "选择纸张颜色"); font.pixelSize: 12; font.weight: Font.Black; font.letterSpacing: 0.5; color: view.fade(view.ink, 0.6) }
                    Rectangle {
                        objectName: "editorStylePaperChip"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 30; width: chipRow.implicitWidth + 24; radius: 20
                        color: view.fade(view.ink, 0.05)
                        border.color: view.fade(view.ink, 0.1)
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 8
                            Rectangle { width: 16; height: 16; radius: 8; color: view.v.paperColorHex || "white"; border.color: view.fade(view.ink, 0.2); anchors.verticalCenter: parent.verticalCenter }
                            Text { text: view.v.paperColorName || ""; font.pixelSize: 12; font.weight: Font.DemiBold; color: view.ink; anchors.verticalCenter: parent.verticalCenter }
                            MaterialIcon { name: "expand_more"; size: 16; color: view.fade(view.ink, 0.5); anchors.verticalCenter: parent.verticalCenter }
                        }
                        TapHandler { onTapped: view.openPicker(view.dialog.text("Select Paper Color", "选择纸张颜色"), view.dialog.paperColorGroups(), true, hex => view.dialog.setPaperColor(hex)) }
                    }
                }
                Gap {}
                Rule {}
                Gap {}
                Column {
                    visible: view.v.showLineSection === true
                    width: rows.width
                    Section { text: view.dialog.text("Lined", "横线") }
                    Row {
                        width: rows.width
                        spacing: 12
                        ComboBox {
                            id: lineBox
                            objectName: "editorStyleLineStyle"
                            width: parent.width - 36
                            height: 36
                            model: view.dialog.lineStyleEntries()
                            textRole: "label"
                            currentIndex: Math.max(0, model.findIndex(e => e.key === view.v.lineStyle))
                            onActivated: index => view.dialog.setLineStyle(model[index].key)
                            background: Rectangle { radius: 12; color: view.fade(view.ink, 0.05) }
                            contentItem: Text { leftPadding: 12; text: lineBox.displayText; font.pixelSize: 13; font.weight: Font.Medium; color: view.ink; verticalAlignment: Text.AlignVCenter }
                            delegate: ItemDelegate {
                                width: lineBox.width
                                contentItem: Row {
                                    spacing: 12
                                    Text { text: modelData.label; color: view.ink; width: 140; elide: Text.ElideRight }
                                    LineStylePreview { width: 50; height: 10; lineStyle: modelData.key; color: view.v.lineColorHex || "black"; anchors.verticalCenter: parent.verticalCenter }
                                }
                                background: Rectangle { color: highlighted ? view.fade(view.ink, 0.08) : "transparent" }
                                highlighted: lineBox.highlightedIndex === index
                            }
                            popup.background: Rectangle { radius: 12; color: view.paper }
                        }
                        Dot { objectName: "editorStyleLineColor"; hex: view.v.lineColorHex || "black"; anchors.verticalCenter: parent.verticalCenter; onTapped: view.openPicker(view.dialog.text("Select Line Color", "选择线条颜色"), view.dialog.colorOptions(false), false, hex => view.dialog.setLineColor(hex)) }
                    }
                    Gap {}
                    Rule {}
                    Gap {}
                }
                Section { text: view.dialog.text("Editor Font", "编辑字体") }
                ComboBox {
                    id: fontBox
                    objectName: "editorStyleFont"
                    width: rows.width
                    height: 36
                    model: view.dialog.fontEntries()
                    currentIndex: model.indexOf(view.v.selectedFont)
                    displayText: view.v.selectedFont || ""
                    onActivated: index => view.dialog.chooseFont(model[index])
                    background: Rectangle { radius: 12; color: view.fade(view.ink, 0.05) }
                    contentItem: Text { leftPadding: 12; text: fontBox.displayText; font.pixelSize: 13; font.weight: Font.Medium; color: view.ink; verticalAlignment: Text.AlignVCenter }
                    delegate: ItemDelegate {
                        width: fontBox.width
                        contentItem: Row { spacing: 8; MaterialIcon { name: "font_download"; size: 16; color: view.fade(view.ink, 0.5) } Text { text: modelData; color: view.ink } }
                        background: Rectangle { color: highlighted ? view.fade(view.ink, 0.08) : "transparent" }
                        highlighted: fontBox.highlightedIndex === index
                    }
                    popup.background: Rectangle { radius: 12; color: view.paper }
                }
                Gap { h: 16 }
                SliderRow { name: "editorStyleFontSize"; label: view.dialog.text("Font Size", "字号"); value: view.v.fontSize || 16; from: 10; to: 48; isInt: true; onMoved: v => view.dialog.setFontSize(v) }
                Gap { h: 12 }
                SliderRow { name: "editorStyleLineHeight"; label: view.dialog.text("Line Height", "行高"); value: view.v.lineHeight || 1.5; from: 0.8; to: 2.4; isInt: false; onMoved: v => view.dialog.setLineHeight(v) }
                Gap { h: 16 }
                Item {
                    width: rows.width; height: 28
                    Text { anchors.verticalCenter: parent.verticalCenter; text: view.dialog.text("Font Color", "字体颜色"); font.pixelSize: 12; color: view.fade(view.ink, 0.6) }
                    Dot { objectName: "editorStyleFontColor"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; hex: view.v.fontColorHex || "black"; onTapped: view.openPicker(view.dialog.text("Select Font Color", "选择字体颜色"), view.dialog.colorOptions(true), false, hex => view.dialog.setFontColor(hex)) }
                }
                Gap {}
                Rule {}
                Gap {}
                Item {
                    width: rows.width; height: 28
                    Text { anchors.verticalCenter: parent.verticalCenter; text: view.dialog.text("Show Line", "显示行底线"); font.pixelSize: 12; color: view.fade(view.ink, 0.6) }
                    Switch { objectName: "editorStyleShowLine"; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; checked: view.v.lined === true; onToggled: view.dialog.setLined(checked) }
                }
                Gap { h: 20 }
            }
        }

        Rectangle { id: bottomRule; y: parent.height - 62; width: parent.width; height: 1; color: view.fade(view.ink, 0.1) }
        Row {
            x: 16
            y: bottomRule.y + 12
            width: parent.width - 32
            height: 34
            spacing: 8
            Repeater {
                model: view.v.scope === "note" ? [{ id: "clearNote", en: "Clear Note Style", zh: "清除本篇覆盖" }]
                     : view.v.scope === "kind" ? [{ id: "clearKind", en: "Clear Kind Style", zh: "清除类型覆盖" }, { id: "restore", en: "Restore Defaults", zh: "恢复建议值" }]
                     : []
                delegate: Text {
                    objectName: "editorStyle_" + modelData.id
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.dialog.text(modelData.en, modelData.zh)
                    font.pixelSize: 12
                    color: view.fade(view.ink, 0.6)
                    TapHandler { onTapped: modelData.id === "clearNote" ? view.dialog.clearNoteStyle() : modelData.id === "clearKind" ? view.dialog.clearKindStyle() : view.dialog.restoreDefaults() }
                }
            }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: bottomRule.y + 12
            spacing: 8
            Text {
                objectName: "editorStyleCancel"
                anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.text("Cancel", "取消")
                font.pixelSize: 13
                color: view.fade(view.ink, 0.6)
                rightPadding: 8
                TapHandler { onTapped: view.dialog.close() }
            }
            Rectangle {
                objectName: "editorStyleApply"
                width: applyText.implicitWidth + 32; height: 34; radius: 17
                color: view.accent
                Text { id: applyText; anchors.centerIn: parent; text: view.dialog.text("Apply", "应用"); font.pixelSize: 13; font.weight: Font.DemiBold; color: view.dialog.dark ? Qt.rgba(0, 0, 0, 0.87) : "white" }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.apply() }
            }
        }
    }

    // The colour pickers over the card.
    Rectangle {
        id: picker
        objectName: "editorStylePicker"
        property var rowsModel: []
        property bool grouped: false
        property string title: ""
        property var onPick: null
        visible: false
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.18)
        MouseArea { anchors.fill: parent; onClicked: picker.visible = false }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(picker.grouped ? 500 : 368, parent.width - 40)
            height: Math.min(pickerColumn.implicitHeight + 48, picker.grouped ? 650 : 520)
            radius: picker.grouped ? 24 : 20
            color: view.paper
            MouseArea { anchors.fill: parent }
            Flickable {
                anchors.fill: parent
                anchors.margins: 24
                contentHeight: pickerColumn.implicitHeight
                clip: true
                Column {
                    id: pickerColumn
                    width: parent.width
                    spacing: 12
                    Text { text: picker.title; font.pixelSize: picker.grouped ? 18 : 16; font.bold: true; color: view.ink }
                    Repeater {
                        model: picker.grouped ? picker.rowsModel : [{ title: "", dark: false, colors: picker.rowsModel }]
                        delegate: Column {
                            width: pickerColumn.width
                            spacing: 12
                            Text { visible: modelData.title.length > 0; text: modelData.title; font.pixelSize: 14; font.weight: Font.ExtraBold; color: modelData.dark ? Qt.rgba(0, 0, 0, 0.55) : view.fade(view.ink, 0.7); topPadding: 16 }
                            Rectangle {
                                width: parent.width
                                height: swatchFlow.implicitHeight + (modelData.dark ? 24 : 0)
                                radius: 16
                                color: modelData.dark ? Qt.rgba(0x11 / 255, 0x18 / 255, 0x27 / 255, 0.38) : "transparent"
                                Flow {
                                    id: swatchFlow
                                    x: modelData.dark ? 14 : 0; y: modelData.dark ? 14 : 0
                                    width: parent.width - (modelData.dark ? 28 : 0)
                                    spacing: 12
                                    Repeater {
                                        model: modelData.colors
                                        delegate: Rectangle {
                                            objectName: "editorStylePick_" + modelData.hex
                                            width: 36; height: 36; radius: 18
                                            color: modelData.hex
                                            border.width: modelData.selected ? 2 : 1
                                            border.color: modelData.selected ? view.ink : Qt.rgba(0.5, 0.5, 0.5, 0.3)
                                            MaterialIcon { anchors.centerIn: parent; visible: modelData.selected; name: "check"; size: 18; color: modelData.light ? Qt.rgba(0, 0, 0, 0.87) : "white" }
                                            HoverHandler { id: pickHover; cursorShape: Qt.PointingHandCursor }
                                            ToolTipText { text: modelData.name; shown: pickHover.hovered; y: -24 }
                                            TapHandler { onTapped: { const f = picker.onPick, hex = modelData.hex; picker.visible = false; if (f) f(hex) } }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    function openPicker(title, rows, grouped, onPick) {
        picker.title = title
        picker.rowsModel = rows
        picker.grouped = grouped
        picker.onPick = onPick
        picker.visible = true
    }
}
