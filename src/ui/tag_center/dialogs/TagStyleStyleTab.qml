import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// The Style tab: presets, variant, gradient or colour, shape and icon.
Flickable {
    id: tab
    required property TagStyleEditorState dialog
    // The item the small dialogs open over.
    required property Item context
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "styleTab"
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

        // Presets
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                TagStyleSectionLabel { theme: tab.theme; text: tab.t("Style Presets", "样式预设") }
                Item { Layout.fillWidth: true }
                TagStyleSmallButton {
                    objectName: "styleEditorAi"
                    theme: tab.theme; outlined: false; glyphName: "auto_awesome"; text: "AI"
                    onClicked: tab.dialog.suggestAi()
                }
                TagStyleSmallButton {
                    objectName: "styleEditorSaveAsPreset"
                    theme: tab.theme; outlined: false; glyphName: "save"
                    text: tab.t("Save as Preset", "保存为预设")
                    onClicked: tab.dialog.openSaveAsPreset(tab.context)
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: tab.dialog.presetTiles
                    Rectangle {
                        id: presetTile
                        required property var modelData
                        required property int index
                        objectName: "stylePreset_" + modelData.id
                        width: presetChip.implicitWidth + 12
                        height: presetChip.implicitHeight + 12
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: tab.theme.alpha(tab.theme.outlineVariant, 0.6)
                        QVTagChip {
                            id: presetChip
                            anchors.centerIn: parent
                            label: presetTile.modelData.chipText
                            tagStyle: presetTile.modelData.style
                            dark: tab.theme.dark
                            enabled: false
                        }
                        MouseArea {
                            id: presetArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: tab.dialog.applyPreset(presetTile.index)
                        }
                        ToolTip.visible: presetArea.containsMouse
                        ToolTip.text: modelData.name
                        ToolTip.delay: 500
                    }
                }
            }
        }

        // Variant
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            TagStyleSectionLabel { theme: tab.theme; text: tab.t("Variant", "变体样式") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: 6
                    TagStyleChoiceChip {
                        required property int index
                        readonly property var entry: tab.dialog.variants[index]
                        objectName: "styleVariant_" + entry.name
                        theme: tab.theme
                        text: entry.label
                        selected: tab.dialog.variant === entry.name
                        onClicked: tab.dialog.setVariant(entry.name)
                    }
                }
            }
        }

        // Gradient, only for the gradient variant
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: -8
            visible: tab.dialog.variant === "gradient"
            spacing: 8
            TagStyleSectionLabel { theme: tab.theme; text: tab.t("Gradient", "渐变") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: 5
                    Rectangle {
                        id: gradientTile
                        required property int index
                        readonly property var entry: tab.dialog.gradientTiles[index]
                        objectName: "styleGradient_" + index
                        width: 60
                        height: 32
                        radius: 6
                        border.width: 2
                        border.color: entry.selected ? tab.theme.primary : "transparent"
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: gradientTile.entry.first }
                            GradientStop { position: 1; color: gradientTile.entry.last }
                        }
                        MaterialIcon {
                            anchors.centerIn: parent
                            visible: gradientTile.entry.selected
                            name: "check"; size: 16; color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: tab.dialog.chooseGradient(gradientTile.index)
                        }
                    }
                }
            }
        }

        // Shape
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            TagStyleSectionLabel { theme: tab.theme; text: tab.t("Shape", "形状") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: 3
                    TagStyleChoiceChip {
                        required property int index
                        readonly property var entry: tab.dialog.shapes[index]
                        objectName: "styleShape_" + entry.name
                        theme: tab.theme
                        text: entry.label
                        selected: tab.dialog.shape === entry.name
                        onClicked: tab.dialog.setShape(entry.name)
                    }
                }
            }
        }

        // Colour, except for the gradient variant
        ColumnLayout {
            Layout.fillWidth: true
            visible: tab.dialog.variant !== "gradient"
            spacing: 8
            TagStyleSectionLabel { theme: tab.theme; text: tab.t("Color", "颜色") }
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: 8
                    TagStyleColorCircle {
                        required property int index
                        readonly property var entry: tab.dialog.swatches[index]
                        objectName: "styleSwatch_" + entry.name
                        theme: tab.theme
                        fill: entry.color
                        check: entry.check
                        selected: entry.selected
                        onClicked: tab.dialog.pickSwatch(entry.name)
                    }
                }
                TagStyleColorCircle {
                    objectName: "styleCurrentColor"
                    visible: !!tab.dialog.currentColorCircle.visible
                    enabled: false
                    theme: tab.theme
                    fill: tab.dialog.currentColorCircle.color || "transparent"
                    check: tab.dialog.currentColorCircle.check || "white"
                    selected: true
                }
                Item { Layout.fillWidth: true }
                TagStyleSmallButton {
                    objectName: "styleCustomColor"
                    theme: tab.theme
                    text: tab.t("Custom...", "自定义...")
                    onClicked: tab.dialog.openCustomColor(tab.context)
                }
            }
        }

        // Icon
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                TagStyleSectionLabel { theme: tab.theme; text: tab.t("Icon", "图标") }
                Item { Layout.fillWidth: true; Layout.preferredHeight: 28 }
                TagStyleSmallButton {
                    objectName: "styleIconClear"
                    visible: tab.dialog.iconSet
                    theme: tab.theme; outlined: false
                    text: tab.t("Clear", "清空")
                    onClicked: tab.dialog.clearIcon()
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: 10
                    TagStyleTile {
                        required property int index
                        readonly property var entry: tab.dialog.quickIcons[index]
                        objectName: "styleQuickIcon_" + entry.name
                        theme: tab.theme
                        glyph: entry.glyph
                        iconFont: tab.dialog.iconFont
                        tip: entry.name
                        selected: entry.selected
                        onClicked: tab.dialog.pickMaterialIcon(entry.name)
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: 32
                    TagStyleTile {
                        required property int index
                        readonly property var entry: tab.dialog.emojiTiles[index]
                        objectName: "styleEmoji_" + index
                        theme: tab.theme
                        emoji: entry.emoji
                        selected: entry.selected
                        onClicked: tab.dialog.pickEmoji(entry.emoji)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: tab.t("Custom", "自定义")
                    font.pixelSize: 12
                    color: tab.theme.onSurfaceVariant
                }
                TextField {
                    id: emojiField
                    objectName: "styleCustomEmoji"
                    Layout.preferredWidth: 60
                    Layout.preferredHeight: 32
                    horizontalAlignment: TextInput.AlignHCenter
                    font.pixelSize: 16
                    placeholderText: "🎯"
                    text: tab.dialog.customEmojiText
                    color: tab.theme.onSurface
                    background: Rectangle {
                        radius: 8
                        color: tab.theme.alpha(tab.theme.onSurface, 0.04)
                        border.width: 1
                        border.color: emojiField.activeFocus ? tab.theme.primary : tab.theme.outlineVariant
                    }
                    onTextEdited: tab.dialog.editCustomEmoji(text)
                }
                Item { Layout.fillWidth: true }
                TagStyleSmallButton {
                    objectName: "styleChooseIcon"
                    theme: tab.theme
                    glyphName: "apps"
                    text: tab.t("Choose Icon...", "选择图标...")
                    onClicked: tab.dialog.openIconSelector(tab.context)
                }
            }
        }
    }
}
