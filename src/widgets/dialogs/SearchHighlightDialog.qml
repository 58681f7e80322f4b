import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The highlight colour of search matches and the four search weights;
// applied only by Save.
DialogFrame {
    id: view
    required property SearchHighlightDialog dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "searchHighlightDialog"
    controller: dialog
    maxContentWidth: 420 - 2 * contentPadding
    maxPanelHeight: 560
    radius: 20
    narrowInsetH: 0
    narrowInsetV: 0
    surfaceColor: view.theme.dark && !dialog.wide ? view.theme.surfaceContainerHighest : view.theme.surface
    // The weight labels' column: 52 wide, or as wide as its widest label, so
    // none is cut ("Pin Bonus" at 13 px is wider than 52).
    readonly property real weightLabelWidth: {
        let widest = 52;
        for (const row of view.dialog.weightRows) widest = Math.max(widest, Math.ceil(view.weightLabelMetrics.advanceWidth(row.label)));
        return widest;
    }
    readonly property FontMetrics weightLabelMetrics: FontMetrics { font.pixelSize: 13 }

    title: Item {
        width: parent ? parent.width : 0
        height: 36
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 22; color: view.theme.primary }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: view.t.title
                color: view.theme.onSurface
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }
        ToolButton {
            objectName: "highlightCloseButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            padding: 0
            contentItem: MaterialIcon { name: "close"; size: 20; color: view.theme.onSurfaceVariant }
            background: Rectangle { radius: 16; color: parent.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent" }
            onClicked: view.dialog.cancel()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: -8
            width: parent.width
            height: 1
            color: view.theme.alpha(view.theme.onSurface, 0.08)
        }
    }

    // The colour section.
    Row {
        spacing: 8
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "palette"; size: 18; color: view.theme.onSurfaceVariant }
        Label { text: view.t.colorTitle; color: view.theme.onSurface; font.pixelSize: 14; font.weight: Font.DemiBold }
    }
    Label {
        width: parent.width
        wrapMode: Text.Wrap
        text: view.t.colorHint
        color: view.theme.onSurfaceVariant
        font.pixelSize: 12
    }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: view.dialog.palette
            delegate: Rectangle {
                required property var modelData
                objectName: "highlightChip_" + modelData.hex.substring(1)
                width: 32
                height: 32
                radius: 16
                color: modelData.color
                border.width: modelData.selected ? 2.5 : 1
                border.color: modelData.selected ? view.theme.primary : Qt.rgba(0, 0, 0, 0.26)
                Behavior on border.width { NumberAnimation { duration: 150 } }
                Rectangle {
                    visible: parent.modelData.selected
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    radius: 20
                    z: -1
                    color: view.theme.alpha(view.theme.primary, 0.18)
                }
                MaterialIcon {
                    anchors.centerIn: parent
                    visible: parent.modelData.selected
                    name: "check"
                    size: 16
                    color: parent.modelData.check
                }
                HoverHandler { id: chipHover }
                ToolTip.visible: chipHover.hovered
                ToolTip.text: modelData.label
                MouseArea { anchors.fill: parent; onClicked: view.dialog.highlightColor = parent.modelData.color }
            }
        }
    }
    Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.onSurface, 0.08) }

    // The weight section.
    Item {
        width: parent.width
        height: resetButton.height
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "tune"; size: 18; color: view.theme.onSurfaceVariant }
            Label { text: view.t.weightsTitle; color: view.theme.onSurface; font.pixelSize: 14; font.weight: Font.DemiBold }
        }
        DialogButton {
            id: resetButton
            objectName: "resetWeightsButton"
            anchors.right: parent.right
            theme: view.theme
            kind: "text"
            iconName: "restart_alt"
            minHeight: 30
            text: view.t.reset
            onClicked: view.dialog.resetToDefaults()
        }
    }
    Repeater {
        model: view.dialog.weightRows
        delegate: Rectangle {
            required property var modelData
            objectName: "weightRow_" + modelData.key
            width: parent ? parent.width : 0
            height: 44
            radius: 10
            color: view.theme.alpha(view.theme.onSurface, 0.04)
            Row {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 6
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: modelData.icon
                    size: 18
                    color: view.theme.onSurfaceVariant
                }
                Label {
                    objectName: "weightLabel_" + modelData.key
                    width: view.weightLabelWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    elide: Text.ElideRight
                    color: view.theme.onSurface
                    font.pixelSize: 13
                }
                Slider {
                    objectName: "weightSlider_" + modelData.key
                    width: parent.width - 18 - view.weightLabelWidth - 40 - 18
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: modelData.max
                    stepSize: 0.5
                    snapMode: Slider.SnapAlways
                    value: modelData.value
                    onMoved: view.dialog.setWeight(modelData.key, value)
                }
                Rectangle {
                    width: 40
                    height: 24
                    radius: 8
                    anchors.verticalCenter: parent.verticalCenter
                    color: view.theme.alpha(view.theme.primary, 0.12)
                    Label {
                        objectName: "weightValue_" + modelData.key
                        anchors.centerIn: parent
                        text: modelData.text
                        color: view.theme.primary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "highlightCancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "highlightSaveButton"
            theme: view.theme
            kind: "filled"
            iconName: "check"
            text: view.t.save
            onClicked: view.dialog.save()
        }
    }
}
