import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The page zoom's popover: a slider and a reset, over the zoom label.
Popup {
    id: popover
    required property Item control
    readonly property PageZoomModel zoomModel: control.model
    // Placed and closed as the label's own.
    parent: control
    objectName: "zoomPopover"
    visible: zoomModel.popoverOpen
    // Bottom-right corner at the label's top-right, 6 up.
    x: control.width - width
    y: -height - 6
    padding: 12
    // The content is 220 wide; its rows take that width.
    width: 220 + leftPadding + rightPadding
    focus: true
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onClosed: zoomModel.hidePopover()
    // The panel takes the keys while open; Escape closes it.
    onOpened: popoverContent.forceActiveFocus()
    background: FrostedPanel {
        radius: 16
        surface: zoomModel.paper
        onSurface: zoomModel.strongInk
    }
    contentItem: Column {
        id: popoverContent
        width: 220
        spacing: 8
        focus: true
        Keys.onEscapePressed: function(event) { event.accepted = true; zoomModel.hidePopover() }
        Item {
            width: 220; height: 18
            Text { text: control.t("Zoom", "缩放"); font.pixelSize: 12; font.family: control.fontFamily; color: zoomModel.strongInk }
            Text { objectName: "zoomPopoverPercent"; anchors.right: parent.right; text: zoomModel.label; font.pixelSize: 12; font.bold: true; font.family: control.fontFamily; color: zoomModel.strongInk }
        }
        Slider {
            id: slider
            objectName: "zoomSlider"
            width: 220
            from: zoomModel.sliderFrom
            to: zoomModel.sliderTo
            stepSize: (zoomModel.sliderTo - zoomModel.sliderFrom) / zoomModel.divisions
            snapMode: Slider.SnapAlways
            value: zoomModel.sliderValue
            onMoved: zoomModel.handleSliderValue(value)
            // A press on the track that lands without a drag.
            onPressedChanged: if (!pressed) Qt.callLater(function() { zoomModel.handleSliderValue(slider.value) })
            palette.dark: zoomModel.strongInk
        }
        Item {
            width: 220; height: 18
            Text { text: zoomModel.minLabel; font.pixelSize: 11; font.family: control.fontFamily; color: zoomModel.mutedInk }
            Text {
                objectName: "zoomReset"
                anchors.horizontalCenter: parent.horizontalCenter
                text: control.t("Reset", "重置")
                font.pixelSize: 11; font.family: control.fontFamily
                font.underline: resetHover.hovered; font.bold: resetHover.hovered
                color: zoomModel.strongInk
                HoverHandler { id: resetHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: zoomModel.handleReset() }
            }
            Text { anchors.right: parent.right; text: zoomModel.maxLabel; font.pixelSize: 11; font.family: control.fontFamily; color: zoomModel.mutedInk }
        }
    }
}
