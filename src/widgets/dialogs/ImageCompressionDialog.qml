import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Keep a large picture as it is, or store a smaller JPEG: the sizes before
// and after, the quality and a box to remember the choice.
DialogFrame {
    id: view
    required property ImageCompressionDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "imageCompressionDialog"
    controller: dialog
    maxContentWidth: 360 - 2 * contentPadding
    radius: dialog.wide ? 16 : 0
    narrowInsetH: 0

    title: Row {
        spacing: 10
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "compress"
            size: 22
            color: view.theme.primary
        }
        Label {
            objectName: "compressionTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: view.t.title
            color: view.theme.onSurface
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    Label {
        objectName: "compressionFileName"
        width: parent.width
        text: view.dialog.fileName
        elide: Text.ElideMiddle
        color: view.theme.onSurfaceVariant
        font.pixelSize: 12
    }

    Row {
        width: parent.width
        spacing: 6
        SizeCard {
            objectName: "originalCard"
            width: (parent.width - arrow.width - 12) / 2
            label: view.t.original
            value: view.dialog.originalText
            accent: view.theme.outline
        }
        MaterialIcon {
            id: arrow
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_forward"
            size: 18
            color: view.theme.onSurfaceVariant
        }
        SizeCard {
            objectName: "compressedCard"
            width: (parent.width - arrow.width - 12) / 2
            label: view.t.compressed
            value: view.dialog.compressedText
            badge: view.dialog.badge
            accent: view.theme.primary
        }
    }

    Item {
        width: parent.width
        height: qualityLabel.implicitHeight
        Label {
            id: qualityLabel
            text: view.t.quality
            color: view.theme.onSurface
            font.pixelSize: 14
        }
        Label {
            objectName: "qualityValue"
            anchors.right: parent.right
            text: view.dialog.quality + "%"
            color: view.theme.onSurface
            font.pixelSize: 14
            font.weight: Font.Bold
        }
    }
    Column {
        width: parent.width
        Slider {
            id: slider
            objectName: "qualitySlider"
            width: parent.width
            from: 10
            to: 100
            stepSize: 10
            snapMode: Slider.SnapAlways
            value: view.dialog.quality
            onMoved: view.dialog.quality = Math.round(value)
            onPressedChanged: if (!pressed) view.dialog.updatePreview()
            background: Rectangle {
                x: slider.leftPadding
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: slider.availableWidth
                height: 4
                radius: 2
                color: view.theme.alpha(view.theme.primary, 0.25)
                Rectangle {
                    width: slider.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: view.theme.primary
                }
            }
            handle: Rectangle {
                x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                y: slider.topPadding + slider.availableHeight / 2 - height / 2
                width: 18
                height: 18
                radius: 9
                color: view.theme.primary
            }
        }
        Item {
            width: parent.width
            height: smallerLabel.implicitHeight
            Label {
                id: smallerLabel
                text: view.t.smaller
                color: view.theme.onSurfaceVariant
                font.pixelSize: 11
            }
            Label {
                anchors.right: parent.right
                text: view.t.better
                color: view.theme.onSurfaceVariant
                font.pixelSize: 11
            }
        }
    }

    DialogCheckRow {
        objectName: "rememberChoice"
        theme: view.theme
        label: view.t.remember
        checkedState: view.dialog.remember
        onToggleRequested: view.dialog.remember = !view.dialog.remember
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "keepOriginalButton"
            theme: view.theme
            kind: "text"
            text: view.t.keep
            onClicked: view.dialog.keepOriginal()
        }
        DialogButton {
            objectName: "compressButton"
            theme: view.theme
            kind: "filled"
            text: view.t.compress
            enabled: !view.dialog.compressing
            onClicked: view.dialog.compress()
        }
    }

    component SizeCard: Rectangle {
        id: card
        property string label
        property string value
        property string badge: ""
        property color accent
        height: cardColumn.implicitHeight + 20
        radius: 8
        color: view.theme.alpha(accent, 0.05)
        border.color: view.theme.alpha(accent, 0.3)
        Column {
            id: cardColumn
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 2
            Label { text: card.label; color: view.theme.onSurfaceVariant; font.pixelSize: 12 }
            Label {
                objectName: card.objectName + "Value"
                text: card.value
                color: card.accent
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            Label {
                objectName: card.objectName + "Badge"
                visible: card.badge !== ""
                text: card.badge
                color: "#2E7D32"
                font.pixelSize: 12
                font.weight: Font.Medium
            }
        }
    }
}
