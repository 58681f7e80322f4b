import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// The Texture tab: effects sliders, colour overrides and typography.
Flickable {
    id: tab
    required property TagStyleEditorState dialog
    required property Item context
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "textureTab"
    clip: true
    contentWidth: width
    contentHeight: body.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: body
        x: 20
        y: 20
        width: tab.width - 40
        spacing: 24

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            TagStyleSectionLabel { Layout.bottomMargin: 4; theme: tab.theme; text: tab.t("Effects", "效果") }
            Repeater {
                // A fixed count: rows stay while a slider is dragged.
                model: 5
                TagStyleSliderRow {
                    required property int index
                    Layout.fillWidth: true
                    theme: tab.theme
                    dialog: tab.dialog
                    chinese: tab.dialog.chinese
                    entry: tab.dialog.effectRows[index]
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            TagStyleSectionLabel { Layout.bottomMargin: 2; theme: tab.theme; text: tab.t("Color Override", "颜色覆盖") }
            Repeater {
                model: 2
                RowLayout {
                    id: overrideRow
                    required property int index
                    readonly property var entry: tab.dialog.overrideRows[index]
                    Layout.fillWidth: true
                    spacing: 8
                    MaterialIcon { name: overrideRow.entry.icon; size: 16; color: tab.theme.onSurfaceVariant }
                    Label { text: overrideRow.entry.label; font.pixelSize: 13; color: tab.theme.onSurface }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        objectName: "overrideSwatch_" + overrideRow.entry.key
                        visible: overrideRow.entry.swatchVisible
                        width: 24; height: 24; radius: 12
                        color: overrideRow.entry.color
                        border.width: 1
                        border.color: tab.theme.outlineVariant
                    }
                    TagStyleIconButton {
                        objectName: "overrideClear_" + overrideRow.entry.key
                        visible: overrideRow.entry.swatchVisible
                        implicitWidth: 24; implicitHeight: 24
                        glyphSize: 14
                        theme: tab.theme
                        glyphName: "close"
                        tip: tab.t("Clear", "清空")
                        onClicked: tab.dialog.clearOverride(overrideRow.entry.key)
                    }
                    TagStyleSmallButton {
                        objectName: "overrideCustom_" + overrideRow.entry.key
                        theme: tab.theme
                        text: tab.t("Custom...", "自定义...")
                        onClicked: tab.dialog.openOverrideColor(tab.context, overrideRow.entry.key)
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            TagStyleSectionLabel { Layout.bottomMargin: 2; theme: tab.theme; text: tab.t("Typography", "排版") }
            Repeater {
                model: 3
                RowLayout {
                    id: choiceRow
                    required property int index
                    readonly property var entry: tab.dialog.choiceRows[index]
                    Layout.fillWidth: true
                    spacing: 8
                    MaterialIcon { name: choiceRow.entry.icon; size: 16; color: tab.theme.onSurfaceVariant }
                    Label { text: choiceRow.entry.label; font.pixelSize: 13; color: tab.theme.onSurface }
                    Item { Layout.fillWidth: true }
                    Row {
                        Repeater {
                            model: 3
                            AbstractButton {
                                id: segment
                                required property int index
                                readonly property bool chosen: choiceRow.entry.selected === index
                                objectName: "choice_" + choiceRow.entry.key + "_" + index
                                implicitHeight: 28
                                implicitWidth: Math.max(48, segmentLabel.implicitWidth + 20)
                                background: Rectangle {
                                    color: segment.chosen ? tab.theme.secondaryContainer : "transparent"
                                    border.width: 1
                                    border.color: tab.theme.outline
                                    radius: 0
                                }
                                contentItem: Label {
                                    id: segmentLabel
                                    text: choiceRow.entry.labels[segment.index]
                                    font.pixelSize: 11
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    color: segment.chosen ? tab.theme.onSecondaryContainer : tab.theme.onSurface
                                }
                                onClicked: tab.dialog.choose(choiceRow.entry.key, index)
                            }
                        }
                    }
                }
            }
        }
    }
}
