import QtQuick
import QtQuick.Controls.Basic
import Tessik

// "Template Library": the templates as a grid of cards by tab, category and
// search, with the folder, refresh and close buttons. Full screen on paper
// below 600 px, a frosted panel up to 1000 × 720 otherwise.
DialogFrame {
    id: view
    required property TemplatePickerState dialog
    readonly property color ink: dialog.ink
    function t(en, zh) { return dialog.bilingualText(en, zh) }
    function fade(c, a) { return Qt.rgba(c.r, c.g, c.b, c.a * a) }
    objectName: "templatePicker"
    controller: dialog
    narrowForm: "fullscreen"
    radius: 14
    wideInsetH: 48
    wideInsetV: 24
    contentPadding: 16
    titleGap: 8
    actionsGap: 0
    maxContentWidth: 1000 - 2 * contentPadding
    maxPanelHeight: 720
    surfaceColor: dialog.paper

    component IconButton: Item {
        id: button
        property string icon: ""
        property string tip: ""
        signal tapped()
        width: 34; height: 34
        Rectangle { anchors.fill: parent; radius: 8; color: hover.hovered ? view.fade(view.ink, 0.08) : "transparent" }
        MaterialIcon { anchors.centerIn: parent; name: button.icon; size: 20; color: view.fade(view.ink, 0.8) }
        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: button.tapped() }
        ToolTipText { text: button.tip; shown: hover.hovered && button.tip !== "" }
    }

    title: Column {
        width: view.contentWidth
        spacing: 4
        Row {
            id: headerRow
            width: parent.width
            height: 40
            spacing: 8
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "dashboard_customize"; size: 22; color: view.ink }
            Text {
                objectName: "templatePickerTitle"
                anchors.verticalCenter: parent.verticalCenter
                text: view.t("Template Library", "模板库")
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: view.ink
            }
            Item {
                width: Math.max(0, headerRow.width - x - tools.width)
                height: 1
            }
            Row {
                id: tools
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Row {
                    visible: view.dialog.wide
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "folder"; size: 16; color: view.fade(view.ink, 0.55) }
                    Text {
                        objectName: "templatePickerRoot"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 360)
                        text: view.dialog.rootText
                        elide: Text.ElideMiddle
                        font.pixelSize: 12
                        color: view.fade(view.ink, 0.55)
                    }
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: view.dialog.wide ? 240 : Math.max(120, view.contentWidth - 240)
                    height: 34
                    radius: 8
                    color: view.fade(view.ink, 0.06)
                    MaterialIcon { id: searchIcon; x: 8; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 18; color: view.fade(view.ink, 0.6) }
                    TextInput {
                        id: search
                        objectName: "templatePickerSearch"
                        anchors.left: searchIcon.right
                        anchors.leftMargin: 6
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        clip: true
                        font.pixelSize: 13
                        color: view.ink
                        selectByMouse: true
                        onTextEdited: view.dialog.search = text
                        Text {
                            visible: search.text.length === 0
                            text: view.t("Search template name/tags...", "搜索模板名称/标签…")
                            font: search.font
                            color: view.fade(view.ink, 0.45)
                        }
                    }
                }
                IconButton { objectName: "templatePickerFolder"; icon: "folder_open"; tip: view.t("Select Template Directory", "选择模板目录"); onTapped: view.dialog.pickFolder() }
                IconButton { objectName: "templatePickerRefresh"; icon: "refresh"; tip: view.t("Refresh", "刷新"); onTapped: view.dialog.refresh() }
                IconButton { objectName: "templatePickerClose"; icon: "close"; onTapped: view.dialog.close() }
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            Row {
                height: view.dialog.wide ? 48 : 40
                spacing: 4
                Repeater {
                    model: [view.t("Full Templates", "全文模板"), view.t("Snippets", "片段模板")]
                    delegate: Rectangle {
                        objectName: "templatePickerTab_" + index
                        readonly property bool selected: view.dialog.tab === index
                        anchors.verticalCenter: parent.verticalCenter
                        width: tabLabel.implicitWidth + 24
                        height: 32
                        radius: 8
                        color: selected ? view.fade(view.ink, 0.12) : "transparent"
                        Text {
                            id: tabLabel
                            anchors.centerIn: parent
                            text: modelData
                            font.pixelSize: 13
                            font.weight: parent.selected ? Font.Bold : Font.Normal
                            color: view.fade(view.ink, parent.selected ? 1 : 0.65)
                        }
                        TapHandler { onTapped: view.dialog.tab = index }
                    }
                }
            }
            ListView {
                visible: view.dialog.tab === 0
                width: view.dialog.wide ? Math.min(contentWidth, parent.width) : parent.width
                height: visible ? (view.dialog.wide ? 48 : 36) : 0
                orientation: ListView.Horizontal
                interactive: !view.dialog.wide
                spacing: 6
                model: view.dialog.categories
                delegate: Rectangle {
                    objectName: "templatePickerChip_" + modelData.key
                    readonly property bool selected: view.dialog.category === modelData.key
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    height: 28
                    width: chipLabel.implicitWidth + 20
                    radius: 14
                    color: view.fade(view.ink, selected ? 0.14 : 0.05)
                    border.width: selected ? 1 : 0
                    border.color: view.fade(view.ink, 0.5)
                    Text {
                        id: chipLabel
                        anchors.centerIn: parent
                        text: modelData.label
                        font.pixelSize: 12
                        font.weight: parent.selected ? Font.Bold : Font.Normal
                        color: view.fade(view.ink, parent.selected ? 1 : 0.7)
                    }
                    TapHandler { onTapped: view.dialog.category = modelData.key }
                }
            }
        }
    }

    Item {
        id: content
        width: view.contentWidth
        height: view.fullScreen ? Math.max(200, view.height - 160) : Math.min(560, Math.max(240, grid.contentHeight + 24))
        opacity: 1
        Behavior on opacity { NumberAnimation { duration: 180 } }
        Connections {
            target: view.dialog
            function onTabChanged() { content.opacity = 0; content.opacity = 1 }
        }
        BusyRing {
            anchors.centerIn: parent
            visible: view.dialog.loading
            size: 28
            color: view.ink
        }
        Text {
            objectName: "templatePickerEmpty"
            anchors.centerIn: parent
            width: parent.width - 48
            visible: !view.dialog.loading && grid.count === 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: view.dialog.emptyText
            font.pixelSize: 13
            lineHeight: 1.3
            color: view.fade(view.ink, 0.6)
        }
        GridView {
            id: grid
            anchors.fill: parent
            anchors.margins: 12
            visible: !view.dialog.loading
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            cellWidth: width / 3
            cellHeight: cellWidth / 1.6
            model: view.dialog.cards
            delegate: Item {
                objectName: "templatePickerCard_" + index
                readonly property string text: modelData.title
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 6
                    radius: 12
                    color: cardHover.hovered ? view.fade(view.ink, 0.07) : view.fade(view.ink, 0.035)
                    border.width: 1
                    border.color: view.fade(view.ink, 0.1)
                    Column {
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 6
                        Row {
                            width: parent.width
                            spacing: 8
                            Rectangle {
                                width: 28; height: 28; radius: 14
                                color: view.fade(view.ink, 0.08)
                                Text { anchors.centerIn: parent; text: modelData.emoji; font.pixelSize: 15 }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 36
                                text: modelData.title
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 13
                                font.weight: Font.Bold
                                color: view.ink
                            }
                        }
                        Text {
                            width: parent.width
                            text: modelData.preview
                            font.family: "monospace"
                            font.pixelSize: 11
                            wrapMode: Text.Wrap
                            maximumLineCount: 5
                            elide: Text.ElideRight
                            color: view.fade(view.ink, 0.65)
                        }
                        Row {
                            spacing: 4
                            Repeater {
                                model: modelData.tags
                                delegate: Rectangle {
                                    radius: 4
                                    height: 16
                                    width: tagText.implicitWidth + 10
                                    color: view.fade(view.ink, 0.08)
                                    Text { id: tagText; anchors.centerIn: parent; text: modelData; font.pixelSize: 10; color: view.fade(view.ink, 0.7) }
                                }
                            }
                        }
                    }
                }
                HoverHandler { id: cardHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: view.dialog.choose(index) }
            }
        }
    }
}
