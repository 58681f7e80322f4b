import QtQuick
import QtQuick.Controls
import Tessik

// The custom theme's accent and layout: twelve swatches, a hex field and
// four sliders, enabled by the kind of diagram.
Popup {
    id: panel
    objectName: "diagramAccentPicker"
    required property var controller
    property Item anchorItem: null
    property color ink: "black"
    property color paper: "white"
    property string hexError: ""
    readonly property var tx: controller.texts
    readonly property string current: (controller.accentColor !== "" ? controller.accentColor : "#3B82F6").toUpperCase()
    parent: Overlay.overlay
    width: 230
    padding: 12
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: {
        if (anchorItem) {
            var p = anchorItem.mapToItem(parent, anchorItem.width - 230, 32)
            x = Math.max(8, Math.min(p.x, parent.width - 238))
            y = Math.max(8, Math.min(p.y, parent.height - 378))
        }
        hex.text = current
        hexError = ""
    }
    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }
    function submitHex() { hexError = controller.submitAccentHex(hex.text); if (hexError === "") hex.text = current }

    background: Rectangle { radius: 8; color: panel.paper; border.color: panel.at(panel.ink, 0.12) }
    contentItem: Column {
        spacing: 8
        Text { text: panel.tx.accentTitle; font.pixelSize: 12; font.weight: Font.DemiBold; color: panel.ink }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: panel.controller.swatches
                Rectangle {
                    required property string modelData
                    objectName: "diagramSwatch_" + modelData.slice(1)
                    width: 28; height: 28; radius: 14
                    color: modelData
                    border.width: modelData === panel.current ? 3 : 1
                    border.color: modelData === panel.current ? panel.ink : panel.at(panel.ink, 0.15)
                    MaterialIcon {
                        visible: parent.modelData === panel.current
                        anchors.centerIn: parent
                        name: "check"; size: 14
                        color: (0.299 * parent.color.r + 0.587 * parent.color.g + 0.114 * parent.color.b) > 0.5 ? Qt.rgba(0, 0, 0, 0.87) : "white"
                    }
                    TapHandler { onTapped: { hex.text = parent.modelData; panel.hexError = ""; panel.controller.applyAccentColor(parent.modelData) } }
                }
            }
        }
        Row {
            spacing: 4
            TextField {
                id: hex
                objectName: "diagramAccentHex"
                width: 160
                height: 32
                placeholderText: panel.tx.hexHint
                onAccepted: panel.submitHex()
            }
            Button { width: 32; height: 32; text: "✓"; flat: true; onClicked: panel.submitHex() }
        }
        Text { visible: panel.hexError !== ""; text: panel.hexError; font.pixelSize: 9; color: "#DC2626" }
        Rectangle { width: parent.width; height: 1; color: panel.at(panel.ink, 0.1) }
        Text { text: panel.tx.layoutTitle; font.pixelSize: 12; font.weight: Font.DemiBold; color: panel.ink }
        Repeater {
            model: panel.controller.sliders
            Column {
                required property var modelData
                width: parent.width
                opacity: modelData.enabled ? 1 : 0.45
                Item {
                    width: parent.width
                    height: 16
                    Text { text: parent.parent.modelData.label; font.pixelSize: 11; color: panel.ink }
                    Text {
                        anchors.right: parent.right
                        text: parent.parent.modelData.enabled ? Math.round(slider.value) : "N/A"
                        font.italic: !parent.parent.modelData.enabled
                        font.pixelSize: 11
                        color: panel.ink
                    }
                }
                Slider {
                    id: slider
                    objectName: "diagramSlider_" + parent.modelData.key
                    width: parent.width
                    height: 20
                    enabled: parent.modelData.enabled
                    from: parent.modelData.minimum
                    to: parent.modelData.maximum
                    stepSize: 1
                    value: parent.modelData.value
                    onPressedChanged: if (!pressed) panel.controller.applyLayoutParam(parent.modelData.key, Math.round(value))
                }
            }
        }
    }
}
