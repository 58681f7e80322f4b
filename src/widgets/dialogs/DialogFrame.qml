import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The frame of a modal dialog: a frosted panel on windows at least 600 wide,
// otherwise a plain dialog on the surface colour or the whole window. Title
// row, scrolling body and action row are stacked inside.
Control {
    id: frame
    // Set by each dialog's view to its state.
    property DialogController controller
    property real maxContentWidth: 480
    // The whole panel's height on wide windows, when it has a limit.
    property real maxPanelHeight: Infinity
    property real radius: 20
    property frostStyle frostStyle: FrostStyles.dialog
    // Narrow windows: "alert" (a plain dialog with small margins) or
    // "fullscreen" (fills the window, square corners).
    property string narrowForm: "alert"
    property real wideInsetH: 40
    property real wideInsetV: 24
    property real narrowInsetH: 12
    property real narrowInsetV: 24
    // The ink look stays frosted on narrow windows too.
    property bool alwaysFrosted: false
    // False for dialogs that stay plain on wide windows.
    property bool frostWhenWide: true
    property color surfaceColor: controller.theme.surface
    property color shadowInk: controller.theme.onSurface
    property real contentPadding: 24
    // Shifts the panel from the window's centre (a dialog moved by its title bar).
    property real panelOffsetX: 0
    property real panelOffsetY: 0
    property real titleGap: 16
    property real actionsGap: 20
    property alias title: titleBox.data
    default property alias body: bodyColumn.data
    property alias actions: actionsBox.data
    readonly property bool frosted: (controller.wide && frostWhenWide) || alwaysFrosted
    readonly property bool fullScreen: !frosted && narrowForm === "fullscreen"
    readonly property real insetH: fullScreen ? 0 : (controller.wide ? wideInsetH : narrowInsetH)
    readonly property real insetV: fullScreen ? 0 : (controller.wide ? wideInsetV : narrowInsetV)
    readonly property real contentWidth: panel.width - 2 * contentPadding
    readonly property alias panelItem: panel
    readonly property alias bodyFlick: bodyFlick

    anchors.fill: parent
    padding: 0
    font.family: controller.theme.fontFamily
    font.pixelSize: 14
    background: null

    contentItem: Item {
        Item {
            id: panel
            objectName: "dialogPanel"
            readonly property real chrome: 2 * frame.contentPadding + titleBox.height + frame.titleGap
                                           + frame.actionsGap + actionsBox.height
            width: frame.fullScreen ? frame.width
                                    : Math.min(frame.maxContentWidth + 2 * frame.contentPadding, frame.width - 2 * frame.insetH)
            height: frame.fullScreen ? frame.height : chrome + bodyFlick.height
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: frame.panelOffsetX
            anchors.verticalCenterOffset: frame.panelOffsetY

            FrostedPanel {
                objectName: "dialogFrost"
                visible: frame.frosted
                anchors.fill: parent
                style: frame.frostStyle
                radius: frame.radius
                surface: frame.surfaceColor
                onSurface: frame.shadowInk
            }
            Rectangle {
                objectName: "dialogPlain"
                visible: !frame.frosted
                anchors.fill: parent
                radius: frame.fullScreen ? 0 : frame.radius
                color: frame.surfaceColor
            }
            // Presses on the dialog never reach the barrier.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: function(wheel) { wheel.accepted = false }
            }

            Item {
                id: titleBox
                x: frame.contentPadding
                y: frame.contentPadding
                width: frame.contentWidth
                height: childrenRect.height
            }

            Flickable {
                id: bodyFlick
                objectName: "dialogBody"
                x: frame.contentPadding
                y: titleBox.y + titleBox.height + frame.titleGap
                width: frame.contentWidth
                height: frame.fullScreen
                        ? Math.max(0, panel.height - panel.chrome)
                        : Math.max(0, Math.min(bodyColumn.implicitHeight, frame.controller.bodyMaxHeight,
                                               frame.height - 2 * frame.insetV - panel.chrome,
                                               frame.maxPanelHeight - panel.chrome))
                contentWidth: width
                contentHeight: bodyColumn.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height
                clip: true
                ScrollBar.vertical: ScrollBar { policy: bodyFlick.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

                Column {
                    id: bodyColumn
                    width: bodyFlick.width
                    spacing: 12
                }
            }

            Item {
                id: actionsBox
                objectName: "dialogActions"
                x: frame.contentPadding
                y: bodyFlick.y + bodyFlick.height + frame.actionsGap
                width: frame.contentWidth
                height: childrenRect.height
            }
        }
    }
}
