import QtQuick
import QtQuick.Controls.Basic as Basic
import Tessik

// The page zoom as a percentage; a click opens the popover with a slider and
// a reset above the label.
Item {
    id: control
    objectName: "pageZoomControl"
    property alias zoom: zoomModel.zoom
    property alias minZoom: zoomModel.minZoom
    property alias maxZoom: zoomModel.maxZoom
    property alias disablePopover: zoomModel.disablePopover
    property alias compact: zoomModel.compact
    property alias paperColorHex: zoomModel.paperColorHex
    property string fontFamily: Qt.application.font.family
    property var t: function(en, zh) { return en }
    readonly property PageZoomModel model: zoomModel
    signal zoomRequested(real factor)
    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 2

    PageZoomModel { id: zoomModel; onZoomRequested: function(f) { control.zoomRequested(f) } }

    Text {
        id: label
        objectName: "zoom_level"
        anchors.centerIn: parent
        text: zoomModel.label
        font.pixelSize: zoomModel.compact ? 10 : 12
        font.family: control.fontFamily
        color: hover.hovered ? zoomModel.strongInk : zoomModel.mutedInk
        opacity: hover.hovered ? 1 : (zoomModel.compact ? 0.55 : 0.75)
        Accessible.role: Accessible.Button
        Accessible.name: zoomModel.semanticLabel
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: zoomModel.togglePopover() }
    ToolTipText { x: control.width - width; shown: hover.hovered && !zoomModel.popoverOpen; waitMs: 400; text: zoomModel.tooltip }

    Basic.Popup {
        id: popover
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
        closePolicy: Basic.Popup.CloseOnEscape | Basic.Popup.CloseOnPressOutsideParent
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
            Basic.Slider {
                id: slider
                objectName: "zoomSlider"
                width: 220
                from: zoomModel.sliderFrom
                to: zoomModel.sliderTo
                stepSize: (zoomModel.sliderTo - zoomModel.sliderFrom) / zoomModel.divisions
                snapMode: Basic.Slider.SnapAlways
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
}
