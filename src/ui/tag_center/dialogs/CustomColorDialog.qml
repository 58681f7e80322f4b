import QtQuick
import QtQuick.Controls.Basic
import Tessik
// A semantic colour, a preset or a typed "#RRGGBB" for the tag style editor.
DialogFrame {
    id: view
    required property CustomColorDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "customColorDialog"
    controller: dialog
    maxContentWidth: 340
    radius: 16
    frostWhenWide: false

    title: Label {
        text: view.t("Custom Color", "自定义颜色")
        color: view.theme.onSurface
        font.pixelSize: 18
        font.weight: Font.DemiBold
    }

    Column {
        width: view.contentWidth
        spacing: 12
        Label {
            text: view.t("Semantic Colors", "语义颜色")
            font.pixelSize: 12
            color: view.theme.onSurfaceVariant
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: view.dialog.semanticCircles
                TagStyleColorCircle {
                    required property var modelData
                    objectName: "customSemantic_" + modelData.name
                    theme: view.theme
                    fill: modelData.color
                    check: modelData.check
                    checkSize: 12
                    selected: modelData.marked
                    tip: modelData.name
                    onClicked: view.dialog.pickSemantic(modelData.name)
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: 12
                TagStyleColorCircle {
                    required property int index
                    readonly property var entry: view.dialog.presetCircles[index]
                    objectName: "customPreset_" + index
                    theme: view.theme
                    fill: entry.color
                    check: entry.check
                    checkSize: 12
                    selected: entry.marked
                    onClicked: view.dialog.pickPreset(entry.name)
                }
            }
        }
        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                objectName: "customColorSquare"
                width: 36; height: 36; radius: 8
                color: view.dialog.previewColor
                border.width: 1
                border.color: view.theme.outlineVariant
            }
            Column {
                width: parent.width - 48
                spacing: 2
                TextField {
                    id: hexField
                    objectName: "customColorHex"
                    width: parent.width
                    height: 36
                    font.family: "monospace"
                    font.pixelSize: 14
                    placeholderText: "#RRGGBB"
                    text: view.dialog.hexText
                    color: view.theme.onSurface
                    background: Rectangle {
                        radius: 8
                        color: view.theme.alpha(view.theme.onSurface, 0.04)
                        border.width: 1
                        border.color: view.dialog.showError ? view.theme.error
                                                            : (hexField.activeFocus ? view.theme.primary : view.theme.outlineVariant)
                    }
                    onTextEdited: view.dialog.hexText = text
                    onAccepted: view.dialog.confirm()
                }
                Label {
                    visible: view.dialog.showError
                    text: "#RRGGBB"
                    font.pixelSize: 11
                    color: view.theme.error
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 8
        DialogButton {
            objectName: "customColorCancel"
            theme: view.theme
            kind: "text"
            text: view.t("Cancel", "取消")
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "customColorConfirm"
            theme: view.theme
            kind: "filled"
            enabled: view.dialog.hexValid
            text: view.t("Confirm", "确认")
            onClicked: view.dialog.confirm()
        }
    }
}
