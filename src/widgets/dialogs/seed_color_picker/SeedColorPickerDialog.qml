import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The seed colour palette: a preview, the named swatches and a hex field.
DialogFrame {
    id: view
    required property SeedColorPickerState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "seedColorPicker"
    controller: dialog
    maxContentWidth: 420 - 2 * contentPadding
    radius: 16
    frostWhenWide: false
    titleGap: 16
    actionsGap: 0

    title: Row {
        width: view.contentWidth
        spacing: 12
        Label {
            objectName: "pickerTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - preview.width - closeButton.width - 2 * parent.spacing
            text: view.t.title
            color: view.theme.onSurface
            font.pixelSize: 18
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Rectangle {
            id: preview
            objectName: "pickerPreview"
            anchors.verticalCenter: parent.verticalCenter
            width: 24; height: 24; radius: 12
            color: view.dialog.workingColor
            border.width: 1
            border.color: view.theme.alpha(view.theme.onSurface, 0.12)
            Behavior on color { ColorAnimation { duration: 300 } }
        }
        Item {
            id: closeButton
            objectName: "pickerClose"
            anchors.verticalCenter: parent.verticalCenter
            width: 32; height: 32
            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 20; color: view.theme.onSurfaceVariant }
            TapHandler { onTapped: view.dialog.close() }
        }
    }

    Column {
        width: view.contentWidth
        spacing: 12
        Label {
            text: view.t.presets
            color: view.theme.onSurfaceVariant
            font.pixelSize: 12
            font.weight: Font.DemiBold
            font.letterSpacing: 1
        }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: view.dialog.swatches
                delegate: Rectangle {
                    id: swatch
                    required property var modelData
                    required property int index
                    objectName: "pickerSwatch_" + index
                    width: 36; height: 36; radius: 18
                    color: modelData.color
                    border.width: modelData.marked ? 2 : 1
                    border.color: modelData.marked ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.12)
                    MaterialIcon { anchors.centerIn: parent; visible: swatch.modelData.marked; name: "check"; size: 18; color: "white" }
                    HoverHandler { id: hover }
                    ToolTip.visible: hover.hovered
                    ToolTip.delay: 300
                    ToolTip.text: modelData.name
                    TapHandler { onTapped: view.dialog.pickSwatch(swatch.modelData.hex) }
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.onSurface, 0.12) }
        Row {
            width: parent.width
            spacing: 12
            DialogField {
                id: hexField
                objectName: "hexField"
                theme: view.theme
                width: parent.width - applyButton.width - parent.spacing
                label: view.t.hexLabel
                hint: view.t.hexHint
                prefixIcon: "tag"
                text: view.dialog.fieldText
                Component.onCompleted: {
                    input.font.family = "Courier New"
                    input.font.bold = true
                }
                onEdited: view.dialog.editField(text)
                onAccepted: view.dialog.apply()
                Connections {
                    target: view.dialog
                    function onFieldTextChanged() { hexField.text = view.dialog.fieldText }
                }
            }
            DialogButton {
                id: applyButton
                objectName: "pickerApply"
                anchors.verticalCenter: parent.verticalCenter
                theme: view.theme
                kind: "filled"
                text: view.t.apply
                onClicked: view.dialog.apply()
            }
        }
    }
}
