import QtQuick
import QtQuick.Controls
import Tessik

// The drawing-settings popover's body inside a frosted menu: the paper,
// its lines and grid snap on the main view, a picker view for each, the
// reset to the page's paper and the way to the drawing size. Every change
// reaches the drawing at once through the panel; the size row closes the
// popover with "size".
Item {
    id: popover
    property color ink: "black"
    objectName: "inkSettingsPopover"
    implicitWidth: 260
    implicitHeight: Math.min(500, body.implicitHeight + 12)

    function inkAt(a) { return Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, a) }

    InkCanvasSettingsPanel { id: panel }

    // A press between the controls stays in the popover, never reaching
    // the drawing under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    component SettingsRow: Rectangle {
        id: row
        property string icon: ""
        property string title: ""
        property string detail: ""
        property string sample: ""
        property bool sampleRow: false
        property bool chevron: true
        signal tapped()
        width: body.width
        height: 44
        radius: 8
        color: rowHover.hovered ? popover.inkAt(0.06) : "transparent"
        Item {
            id: lead
            x: 6
            width: 20; height: 20
            anchors.verticalCenter: parent.verticalCenter
            TintedIcon {
                visible: !row.sampleRow
                anchors.fill: parent
                name: row.icon
                color: popover.inkAt(0.75)
            }
            Rectangle {
                visible: row.sampleRow
                anchors.centerIn: parent
                width: 18; height: 18; radius: 9
                color: row.sample !== "" ? row.sample : popover.inkAt(0.1)
                border.width: 1
                border.color: popover.inkAt(0.25)
                TintedIcon {
                    visible: row.sample === ""
                    anchors.centerIn: parent
                    width: 12; height: 12
                    name: "auto_awesome"
                    color: popover.inkAt(0.6)
                }
            }
        }
        Column {
            anchors.left: lead.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 26
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: row.title
                color: popover.ink
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            Text {
                visible: row.detail !== ""
                width: parent.width
                text: row.detail
                color: popover.inkAt(0.55)
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
        TintedIcon {
            visible: row.chevron
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 16; height: 16
            name: "chevron_right"
            color: popover.inkAt(0.45)
        }
        HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: row.tapped() }
    }

    component Caption: Text {
        height: 24
        verticalAlignment: Text.AlignBottom
        color: popover.inkAt(0.55)
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
    }

    component Divider: Rectangle {
        width: body.width
        height: 1
        color: popover.inkAt(0.12)
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: 4
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            width: parent.width
            spacing: 2

            // The title with back and close buttons.
            Item {
                width: parent.width
                height: 36
                Rectangle {
                    id: backButton
                    objectName: "inkSettingsBack"
                    visible: panel.view !== "main"
                    width: visible ? 28 : 0; height: 28; radius: 14
                    anchors.verticalCenter: parent.verticalCenter
                    color: backHover.hovered ? popover.inkAt(0.08) : "transparent"
                    TintedIcon {
                        anchors.centerIn: parent
                        width: 16; height: 16
                        name: "arrow_back"
                        color: popover.inkAt(0.7)
                    }
                    HoverHandler { id: backHover }
                    LazyToolTip { hovered: backHover.hovered; text: panel.texts.back }
                    TapHandler { onTapped: panel.back() }
                }
                InkPopoverHeader {
                    anchors.left: backButton.right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    title: panel.viewTitle
                    color: popover.ink
                    closeName: "inkSettingsClose"
                    closeTip: panel.texts.close
                    onClose: popover.parent.select(undefined)
                }
            }

            // Main view.
            Column {
                visible: panel.view === "main"
                width: parent.width
                spacing: 2
                Caption { text: panel.texts.page }
                SettingsRow {
                    objectName: "inkSettingsPaperRow"
                    icon: "description"
                    title: panel.texts.paperStyle
                    detail: panel.paperLabel
                    onTapped: panel.show("paperStyle")
                }
                SettingsRow {
                    objectName: "inkSettingsLineStyleRow"
                    visible: panel.showLineRows
                    icon: "horizontal_rule"
                    title: panel.texts.lineStyle
                    detail: panel.lineStyleLabel
                    onTapped: panel.show("lineStyle")
                }
                SettingsRow {
                    objectName: "inkSettingsLineColorRow"
                    visible: panel.showLineRows
                    sampleRow: true
                    sample: panel.lineColorSample
                    title: panel.texts.lineColor
                    detail: panel.lineColorText
                    onTapped: panel.show("lineColor")
                }
                SettingsRow {
                    objectName: "inkSettingsSpacingRow"
                    visible: panel.showLineRows
                    icon: "format_line_spacing"
                    title: panel.texts.lineSpacing
                    detail: panel.lineSpacingText
                    onTapped: panel.show("lineSpacing")
                }
                SettingsRow {
                    objectName: "inkSettingsResetRow"
                    icon: "refresh"
                    chevron: false
                    title: panel.texts.reset
                    detail: panel.texts.resetHint
                    onTapped: panel.resetToPage()
                }
                Divider {}
                Caption { text: panel.texts.snap }
                SettingsRow {
                    objectName: "inkSettingsSnapRow"
                    visible: panel.showSnapSwitch
                    icon: "grid_on"
                    chevron: false
                    title: panel.texts.snapToGrid
                    onTapped: panel.toggleSnap()
                    Switch {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: panel.snapToGrid
                        onToggled: panel.toggleSnap()
                    }
                }
                Divider {}
                SettingsRow {
                    objectName: "inkSettingsSizeRow"
                    icon: "aspect_ratio"
                    title: panel.texts.size
                    onTapped: popover.parent.select("size")
                }
            }

            // Paper, line style and spacing pickers.
            Repeater {
                model: panel.view === "paperStyle" || panel.view === "lineStyle" || panel.view === "lineSpacing"
                       ? panel.options : []
                delegate: Rectangle {
                    id: option
                    required property var modelData
                    objectName: "inkSettingsOption_" + modelData.key
                    width: body.width
                    height: 36
                    radius: 8
                    color: modelData.selected ? popover.inkAt(0.06)
                                              : (optionHover.hovered ? popover.inkAt(0.04) : "transparent")
                    Row {
                        x: 8
                        spacing: 10
                        anchors.verticalCenter: parent.verticalCenter
                        LineStylePreview {
                            visible: panel.view === "lineStyle"
                            width: visible ? 64 : 0; height: 14
                            anchors.verticalCenter: parent.verticalCenter
                            lineStyle: option.modelData.key
                            color: panel.lineColorSample !== "" ? panel.lineColorSample : popover.inkAt(0.85)
                        }
                        Text {
                            text: option.modelData.label
                            color: popover.ink
                            font.pixelSize: 13
                            font.weight: option.modelData.selected ? Font.DemiBold : Font.Normal
                        }
                    }
                    TintedIcon {
                        visible: option.modelData.selected
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16; height: 16
                        name: "check"
                        color: popover.ink
                    }
                    HoverHandler { id: optionHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: panel.pick(option.modelData.key) }
                }
            }

            // Line colours: follow the paper, the swatches, the extended list.
            Flow {
                visible: panel.view === "lineColor" || panel.view === "lineColorMore"
                width: body.width
                spacing: 8
                Repeater {
                    model: visible ? panel.options : []
                    delegate: Item {
                        id: swatch
                        required property var modelData
                        required property int index
                        readonly property bool follow: panel.view === "lineColor" && index === 0
                        objectName: follow ? "inkSettingsFollowPaper" : "inkSettingsSwatch_" + modelData.key.substring(1)
                        width: follow ? body.width : 28
                        height: follow ? 36 : 28
                        Rectangle {
                            visible: swatch.follow
                            anchors.fill: parent
                            radius: 8
                            color: swatch.modelData.selected ? popover.inkAt(0.06) : "transparent"
                            Text {
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: swatch.modelData.label
                                color: popover.ink
                                font.pixelSize: 13
                                font.weight: swatch.modelData.selected ? Font.DemiBold : Font.Normal
                            }
                        }
                        Rectangle {
                            visible: !swatch.follow
                            anchors.fill: parent
                            radius: 14
                            color: swatch.follow ? "transparent" : swatch.modelData.key
                            border.width: swatch.modelData.selected ? 2 : 1
                            border.color: popover.inkAt(swatch.modelData.selected ? 0.85 : 0.25)
                        }
                        TintedIcon {
                            visible: swatch.modelData.selected
                            anchors.right: parent.right
                            anchors.rightMargin: swatch.follow ? 8 : 6
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16; height: 16
                            name: "check"
                            color: swatch.follow ? popover.ink
                                                 : (Qt.color(swatch.modelData.key).hslLightness > 0.5 ? "#DE000000" : "white")
                        }
                        HoverHandler { id: swatchHover; cursorShape: Qt.PointingHandCursor }
                        LazyToolTip {
                            hovered: swatchHover.hovered && panel.view === "lineColorMore"
                            text: swatch.modelData.label
                        }
                        TapHandler { onTapped: panel.pick(swatch.modelData.key) }
                    }
                }
                Rectangle {
                    objectName: "inkSettingsMoreSwatches"
                    visible: panel.view === "lineColor"
                    width: 28; height: 28; radius: 14
                    color: popover.inkAt(0.06)
                    border.width: 1
                    border.color: popover.inkAt(0.25)
                    TintedIcon {
                        anchors.centerIn: parent
                        width: 16; height: 16
                        name: "more_horiz"
                        color: popover.inkAt(0.7)
                    }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: panel.show("lineColorMore") }
                }
            }
        }
    }
}
