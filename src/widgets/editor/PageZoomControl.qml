import QtQuick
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

    // The popover loads from its file when first opened: the label alone
    // needs none of the controls it brings.
    Loader {
        property bool wanted: false
        readonly property bool open: zoomModel.popoverOpen
        onOpenChanged: if (open) wanted = true
        active: wanted || open
        Component.onCompleted: setSource("PageZoomPopover.qml", {control: control})
    }
}
