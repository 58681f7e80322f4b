import QtQuick
import Tessik

// One tag drawn as a pill. TagChipModel holds every decision; this file lays
// the resolved values out.
Item {
    id: root

    property alias label: chipModel.label
    // The tag's style as its JSON object; empty for none. The other inputs
    // are the model's own: a chip sets them without a binding each.
    property var tagStyle: ({})
    property alias colorHex: chipModel.colorHex
    property alias filled: chipModel.filled
    property alias selected: chipModel.selected
    property alias selectable: chipModel.selectable
    property alias dense: chipModel.dense
    property alias count: chipModel.count
    property alias isCompleted: chipModel.isCompleted
    property alias deadline: chipModel.deadline
    property alias depth: chipModel.depth
    property alias dark: chipModel.dark
    property alias primaryContainer: chipModel.primaryContainer
    property alias containerForeground: chipModel.containerForeground
    // Whether a tap goes to `tapped` (it wins) or toggles the selection.
    property alias tapEnabled: chipModel.tapEnabled
    property alias selectionEnabled: chipModel.selectionEnabled
    // What lies behind a glass chip, blurred through it when given.
    property Item backdrop: null

    readonly property alias model: chipModel

    signal tapped()
    signal selectionToggled(bool selected)

    implicitWidth: body.implicitWidth
    implicitHeight: body.implicitHeight
    opacity: chipModel.chipOpacity


    readonly property real cornerRadius: Math.min(chipModel.radius, height / 2)

    // What only styled chips draw (glow, shadow, the glass backdrop, the
    // pulse) is made for those alone: a list of plain chips makes none of it.
    Loader {
        objectName: "effects"
        active: chipModel.glowIntensity > 0 || (chipModel.elevation > 0 && chipModel.variant !== "glass")
                || (chipModel.variant === "glass" && root.backdrop !== null) || chipModel.pulse
        anchors.fill: body
        z: -1
        readonly property QVTagChip chip: root
        source: "QVTagChipEffects.qml"
    }

    Rectangle {
        id: body
        objectName: "chipBody"
        // From the label's own width, not its elided one.
        implicitWidth: leadingBox.width + labelText.implicitWidth + checkSlot.width + 2 * chipModel.paddingH
        implicitHeight: content.implicitHeight + 2 * chipModel.paddingV
        width: root.width > 0 ? root.width : implicitWidth
        height: root.height > 0 ? root.height : implicitHeight
        radius: root.cornerRadius
        color: chipModel.variant === "gradient" ? "transparent" : chipModel.background
        border.color: chipModel.borderColor
        border.width: chipModel.borderColor.a > 0 ? chipModel.borderWidth : 0
        clip: true

        Behavior on color { ColorAnimation { duration: 200 } }

        Loader {
            objectName: "gradientFill"
            active: chipModel.variant === "gradient"
            anchors.fill: parent
            readonly property QVTagChip chip: root
            source: "QVTagChipGradient.qml"
        }

        // A chip that takes no input (a row's own press handles it) makes
        // neither its touch area nor its ink.
        Loader {
            objectName: "touchLayer"
            active: root.enabled
            anchors.fill: parent
            sourceComponent: Item {
                Rectangle {
                    objectName: "inkResponse"
                    anchors.fill: parent
                    radius: body.radius
                    color: touch.pressed ? chipModel.splashColor : (touch.containsMouse ? chipModel.highlightColor : "transparent")
                }
                MouseArea {
                    id: touch
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: chipModel.tap()
                }
            }
        }

        Row {
            id: content
            objectName: "content"
            x: chipModel.paddingH
            anchors.verticalCenter: parent.verticalCenter

            // The leading parts, made only for a chip that shows one.
            Loader {
                id: leadingBox
                objectName: "leading"
                active: chipModel.depthBar || chipModel.leading !== "none"
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Row {
                    Loader {
                        active: chipModel.depthBar
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: Row {
                            Rectangle {
                                objectName: "depthBar"
                                width: 2
                                height: chipModel.labelFontSize
                                radius: 1
                                color: chipModel.depthBarColor
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Item { width: 4; height: 1 }
                        }
                    }

                    Text {
                        objectName: "materialIcon"
                        visible: chipModel.leading === "material"
                        text: chipModel.iconGlyph
                        font.family: chipModel.iconFontFamily
                        font.pixelSize: chipModel.iconSize
                        color: chipModel.iconColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Loader {
                        active: chipModel.leading === "emoji"
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: Text {
                            objectName: "emojiIcon"
                            text: chipModel.emoji
                            font.pixelSize: chipModel.iconSize
                        }
                    }
                    Loader {
                        active: chipModel.leading === "count"
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: Rectangle {
                            objectName: "countBadge"
                            width: countLabel.implicitWidth + 8
                            height: countLabel.implicitHeight + 2
                            radius: 4
                            color: chipModel.badgeBackground
                            Text {
                                id: countLabel
                                anchors.centerIn: parent
                                text: chipModel.countText
                                color: chipModel.foreground
                                font.pixelSize: 0.75 * chipModel.labelFontSize
                                font.weight: 800
                                lineHeight: 1.0
                            }
                        }
                    }
                    Item { objectName: "leadingGap"; visible: chipModel.leading !== "none"; width: 4; height: 1 }
                }
            }

            Text {
                id: labelText
                objectName: "label"
                text: chipModel.text
                color: chipModel.foreground
                font.pixelSize: chipModel.labelFontSize
                font.weight: chipModel.labelWeight
                font.letterSpacing: chipModel.letterSpacing
                font.strikeout: chipModel.strikeout
                lineHeight: 1.1
                elide: Text.ElideRight
                maximumLineCount: 1
                // Takes what the leading items and the check slot leave, eliding past that.
                width: Math.min(implicitWidth, Math.max(0, body.width - 2 * chipModel.paddingH
                                                           - leadingBox.width - checkSlot.width))
                anchors.verticalCenter: parent.verticalCenter
            }

            Loader {
                id: checkSlot
                active: root.selectable
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: Item {
                    objectName: "checkSlot"
                    width: root.selected ? chipModel.iconSize + 4 : 0
                    height: chipModel.iconSize
                    clip: true
                    Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    Text {
                        x: 4
                        text: chipModel.checkGlyph
                        font.family: chipModel.iconFontFamily
                        font.pixelSize: chipModel.iconSize
                        color: chipModel.foreground
                    }
                }
            }
        }
    }

    // Declared last: its one resolve, when its inputs are complete, comes
    // before the items that lay its values out take their sizes.
    TagChipModel {
        id: chipModel
        styleJson: root.tagStyle
        onTapped: root.tapped()
        onSelectionToggled: (value) => root.selectionToggled(value)
    }
}
