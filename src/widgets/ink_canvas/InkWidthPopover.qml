import QtQuick
import QtQuick.Controls
import Tessik

// The stroke-width popover's body inside a frosted menu: a preview, a
// slider with a number field and five presets. It closes through
// `parent.select` with the width, or with nothing from its close button.
Item {
    id: popover
    property color ink: "black"
    property color stroke: "black"
    property real startWidth: 2.5
    property string title: ""
    property string presetsCaption: ""
    objectName: "inkWidthPopover"
    implicitWidth: 252
    implicitHeight: column.implicitHeight + 16

    function commit() { popover.parent.select(picker.width) }

    InkWidthPicker { id: picker; initialWidth: popover.startWidth }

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
                objectName: "inkWidthClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 28; height: 28; radius: 14
                color: closeHover.hovered ? Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, 0.08) : "transparent"
                TintedIcon {
                    anchors.centerIn: parent
                    width: 16; height: 16
                    name: "close"
                    color: Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, 0.7)
                }
                HoverHandler { id: closeHover }
                TapHandler { onTapped: popover.parent.select(undefined) }
            }
        }

        // The stroke at the chosen width, with round caps.
        Item {
            objectName: "inkWidthPreview"
            width: parent.width
            height: Math.max(22, picker.width + 10)
            Rectangle {
                x: 4
                width: parent.width - 8
                height: picker.width
                radius: picker.width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: popover.stroke
            }
        }

        Row {
            width: parent.width
            spacing: 10
            Slider {
                id: slider
                objectName: "inkWidthSlider"
                width: parent.width - 82
                height: 36
                from: 0.5; to: 20
                value: picker.width
                onMoved: picker.apply(value)
                onPressedChanged: if (!pressed) popover.commit()
            }
            TextField {
                id: field
                objectName: "inkWidthField"
                width: 72; height: 36
                horizontalAlignment: TextInput.AlignHCenter
                text: picker.text
                color: popover.ink
                validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                rightPadding: 22
                onTextEdited: picker.applyFromText(text)
                onAccepted: { picker.applyFromText(text); popover.commit() }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: "pt"
                    color: Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, 0.5)
                    font.pixelSize: 11
                }
            }
        }

        Text {
            text: popover.presetsCaption
            color: Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, 0.6)
            font.pixelSize: 11
        }

        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: picker.presets
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool selected: picker.selectedKey === modelData.key
                    objectName: "inkWidthPreset_" + modelData.key
                    width: chipRow.implicitWidth + 16
                    height: 28
                    radius: 8
                    color: selected ? Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, 0.10) : "transparent"
                    border.width: 1
                    border.color: Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, selected ? 0.5 : 0.2)
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 6
                        Item {
                            width: 26
                            height: Math.max(10, modelData.width)
                            anchors.verticalCenter: parent.verticalCenter
                            Rectangle {
                                width: parent.width
                                height: modelData.width
                                radius: modelData.width / 2
                                anchors.verticalCenter: parent.verticalCenter
                                color: popover.stroke
                            }
                        }
                        Text {
                            text: modelData.label
                            color: popover.ink
                            font.pixelSize: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    TapHandler {
                        onTapped: {
                            picker.apply(modelData.width)
                            popover.commit()
                        }
                    }
                }
            }
        }
    }
}
