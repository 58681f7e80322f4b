import QtQuick
import QtQuick.Controls
import Tessik

// The ink colour popover's body inside a frosted menu: preview and hex
// field, the saturation-value square, hue and alpha strips, 24 presets and
// the recent colours. A swatch or Enter closes it through `parent.select`
// with the colour; the close button with nothing.
Item {
    id: popover
    property color ink: "black"
    property real startArgb: 0xFF111111
    property string title: ""
    property string presetsCaption: ""
    property string recentCaption: ""
    property string hexLabel: ""
    // The drawing's eyedropper: the button closes the popover with
    // "eyedropper". Off unless the caller can pick from what it shows.
    property bool showEyedropper: false
    property string eyedropperTip: ""
    objectName: "inkColorPopover"
    implicitWidth: 256
    implicitHeight: column.implicitHeight + 16

    function inkAt(a) { return Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, a) }
    function argbColor(v) {
        return Qt.rgba(((v >>> 16) & 255) / 255, ((v >>> 8) & 255) / 255, (v & 255) / 255, ((v >>> 24) & 255) / 255)
    }

    InkColorPicker { id: picker; initialArgb: popover.startArgb }

    // A press between the controls stays in the popover, never reaching
    // the drawing under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

    Column {
        id: column
        width: parent.width
        spacing: 8

        Item {
            width: parent.width
            height: 32
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: popover.title
                color: popover.ink
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Rectangle {
                objectName: "inkColorClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 28; height: 28; radius: 14
                color: closeHover.hovered ? popover.inkAt(0.08) : "transparent"
                TintedIcon { anchors.centerIn: parent; width: 16; height: 16; name: "close"; color: popover.inkAt(0.7) }
                HoverHandler { id: closeHover }
                TapHandler { onTapped: popover.parent.select(undefined) }
            }
        }

        Row {
            width: parent.width
            spacing: 8
            Rectangle {
                objectName: "inkColorPreview"
                width: 36; height: 36; radius: 18
                color: "white"
                border.width: 1
                border.color: popover.inkAt(0.2)
                Rectangle { anchors.fill: parent; anchors.margins: 1; radius: width / 2; color: picker.color }
            }
            TextField {
                id: hex
                objectName: "inkColorHexField"
                width: parent.width - 44 - (popover.showEyedropper ? 44 : 0)
                height: 36
                text: picker.hexText
                color: popover.ink
                leftPadding: hexPrefix.implicitWidth + 14
                maximumLength: 9
                validator: RegularExpressionValidator { regularExpression: /[0-9a-fA-F#]*/ }
                onTextEdited: picker.applyHex(text)
                onAccepted: {
                    picker.applyHex(text)
                    popover.parent.select(picker.argb)
                }
                Text {
                    id: hexPrefix
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: popover.hexLabel
                    color: popover.inkAt(0.5)
                    font.pixelSize: 11
                }
            }
            Rectangle {
                objectName: "inkColorEyedropper"
                visible: popover.showEyedropper
                width: 36; height: 36; radius: 8
                color: dropperHover.hovered ? popover.inkAt(0.08) : "transparent"
                border.width: 1
                border.color: popover.inkAt(0.2)
                TintedIcon { anchors.centerIn: parent; width: 18; height: 18; name: "colorize"; color: popover.inkAt(0.8) }
                HoverHandler { id: dropperHover }
                TapHandler { onTapped: popover.parent.select("eyedropper") }
                ToolTipText { x: parent.width - width; y: parent.height + 6; shown: dropperHover.hovered; text: popover.eyedropperTip }
            }
        }

        // Saturation across, value down, over the pure hue.
        Rectangle {
            id: square
            objectName: "inkColorSquare"
            width: parent.width
            height: 160
            radius: 8
            color: Qt.hsva(picker.hue / 360, 1, 1, 1)
            clip: true
            Rectangle {
                anchors.fill: parent
                radius: 8
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "white" }
                    GradientStop { position: 1; color: "#00FFFFFF" }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                gradient: Gradient {
                    GradientStop { position: 0; color: "#00000000" }
                    GradientStop { position: 1; color: "black" }
                }
            }
            Rectangle {
                x: picker.saturation * square.width - 7
                y: (1 - picker.value) * square.height - 7
                width: 14; height: 14; radius: 7
                color: "transparent"
                border.width: 2
                border.color: "white"
            }
            MouseArea {
                anchors.fill: parent
                onPressed: (m) => picker.applySv(m.x, m.y, width, height)
                onPositionChanged: (m) => { if (pressed) picker.applySv(m.x, m.y, width, height) }
                onReleased: picker.liveApply()
            }
        }

        Rectangle {
            id: hueStrip
            objectName: "inkColorHue"
            width: parent.width
            height: 20
            radius: 10
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0 / 12; color: Qt.hsva(0 / 12, 1, 1, 1) }
                GradientStop { position: 1 / 12; color: Qt.hsva(1 / 12, 1, 1, 1) }
                GradientStop { position: 2 / 12; color: Qt.hsva(2 / 12, 1, 1, 1) }
                GradientStop { position: 3 / 12; color: Qt.hsva(3 / 12, 1, 1, 1) }
                GradientStop { position: 4 / 12; color: Qt.hsva(4 / 12, 1, 1, 1) }
                GradientStop { position: 5 / 12; color: Qt.hsva(5 / 12, 1, 1, 1) }
                GradientStop { position: 6 / 12; color: Qt.hsva(6 / 12, 1, 1, 1) }
                GradientStop { position: 7 / 12; color: Qt.hsva(7 / 12, 1, 1, 1) }
                GradientStop { position: 8 / 12; color: Qt.hsva(8 / 12, 1, 1, 1) }
                GradientStop { position: 9 / 12; color: Qt.hsva(9 / 12, 1, 1, 1) }
                GradientStop { position: 10 / 12; color: Qt.hsva(10 / 12, 1, 1, 1) }
                GradientStop { position: 11 / 12; color: Qt.hsva(11 / 12, 1, 1, 1) }
                GradientStop { position: 12 / 12; color: Qt.hsva(0, 1, 1, 1) }
            }
            Rectangle {
                x: Math.max(6, Math.min(hueStrip.width - 6, picker.hue / 360 * hueStrip.width)) - 8
                y: 2
                width: 16; height: 16; radius: 8
                color: "transparent"
                border.width: 2
                border.color: "white"
            }
            MouseArea {
                anchors.fill: parent
                onPressed: (m) => picker.applyHue(m.x, width)
                onPositionChanged: (m) => { if (pressed) picker.applyHue(m.x, width) }
                onReleased: picker.liveApply()
            }
        }

        Rectangle {
            id: alphaStrip
            objectName: "inkColorAlpha"
            width: parent.width
            height: 20
            radius: 10
            color: "#FFE0E0E0"
            Rectangle {
                anchors.fill: parent
                radius: 10
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.rgba(picker.opaqueColor.r, picker.opaqueColor.g, picker.opaqueColor.b, 0) }
                    GradientStop { position: 1; color: picker.opaqueColor }
                }
            }
            Rectangle {
                x: Math.max(6, Math.min(alphaStrip.width - 6, picker.alpha * alphaStrip.width)) - 8
                y: 2
                width: 16; height: 16; radius: 8
                color: "transparent"
                border.width: 2
                border.color: "white"
            }
            MouseArea {
                anchors.fill: parent
                onPressed: (m) => picker.applyAlpha(m.x, width)
                onPositionChanged: (m) => { if (pressed) picker.applyAlpha(m.x, width) }
                onReleased: picker.liveApply()
            }
        }

        Text { text: popover.presetsCaption; color: popover.inkAt(0.6); font.pixelSize: 11 }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: picker.presets
                delegate: swatch
            }
        }
        Text {
            visible: picker.recent.length > 0
            text: popover.recentCaption
            color: popover.inkAt(0.6)
            font.pixelSize: 11
        }
        Flow {
            visible: picker.recent.length > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: picker.recent
                delegate: swatch
            }
        }
    }

    Component {
        id: swatch
        Rectangle {
            required property var modelData
            required property int index
            readonly property bool selected: modelData === picker.argb
            objectName: "inkColorSwatch_" + Number(modelData).toString(16).toUpperCase()
            width: 26; height: 26; radius: 13
            color: popover.argbColor(modelData)
            border.width: selected ? 2 : 1
            border.color: selected ? popover.ink : popover.inkAt(0.18)
            Behavior on border.width { NumberAnimation { duration: 120 } }
            TintedIcon {
                visible: parent.selected
                anchors.centerIn: parent
                width: 14; height: 14
                name: "check"
                color: parent.color.hslLightness > 0.6 ? "#DE000000" : "#F2FFFFFF"
            }
            TapHandler { onTapped: popover.parent.select(parent.modelData) }
        }
    }
}
