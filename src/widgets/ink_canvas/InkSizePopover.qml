import QtQuick
import QtQuick.Controls
import Tessik

// The drawing-size popover's body inside a frosted menu: the auto-height
// page, the paper, device and drawing presets in portrait or landscape, and
// a custom size. It closes through `parent.select` with {width, height,
// pageMode}, or with nothing from its close button.
Item {
    id: popover
    property color ink: "black"
    property real startWidth: 2000
    property real startHeight: 1500
    property string startPageMode: "fixed"
    objectName: "inkSizePopover"
    implicitWidth: 276
    implicitHeight: column.implicitHeight + 14

    function close(choice) { if (choice !== undefined) popover.parent.select(choice) }
    function inkAt(a) { return Qt.rgba(popover.ink.r, popover.ink.g, popover.ink.b, a) }

    InkSizePicker { id: picker }

    // A press between the controls stays in the popover, never reaching
    // the drawing under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
    Component.onCompleted: picker.open(startWidth, startHeight, startPageMode)

    Column {
        id: column
        y: 4
        width: parent.width
        spacing: 8

        InkPopoverHeader {
            width: parent.width
            title: picker.texts.title
            color: popover.ink
            closeName: "inkSizeClose"
            closeTip: picker.texts.close
            onClose: popover.parent.select(undefined)
        }

        Rectangle {
            objectName: "inkSizeAuto"
            width: parent.width
            height: autoColumn.implicitHeight + 16
            radius: 8
            color: picker.autoSelected ? popover.inkAt(0.1) : "transparent"
            border.width: 1
            border.color: popover.inkAt(picker.autoSelected ? 0.5 : 0.2)
            TintedIcon {
                id: chevron
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                name: "keyboard_arrow_down"
                color: popover.inkAt(0.75)
            }
            Column {
                id: autoColumn
                anchors.left: chevron.right
                anchors.leftMargin: 8
                anchors.right: check.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: picker.texts.autoTitle
                    color: popover.ink
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: picker.texts.autoHint
                    color: popover.inkAt(0.6)
                    font.pixelSize: 11
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
            TintedIcon {
                id: check
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: picker.autoSelected ? 16 : 0; height: 16
                visible: picker.autoSelected
                name: "check"
                color: popover.ink
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: popover.close(picker.autoChoice()) }
        }

        Repeater {
            model: picker.groups
            delegate: Column {
                id: group
                required property var modelData
                required property int index
                width: column.width
                spacing: 6
                Item {
                    width: parent.width
                    height: 26
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: group.modelData.caption
                        color: popover.inkAt(0.55)
                        font.pixelSize: 11
                        font.bold: true
                        font.letterSpacing: 0.9
                    }
                    Row {
                        visible: group.index === 0
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Repeater {
                            model: [false, true]
                            delegate: Rectangle {
                                id: segment
                                required property bool modelData
                                readonly property bool selected: picker.landscape === modelData
                                objectName: modelData ? "inkSizeLandscape" : "inkSizePortrait"
                                width: 30; height: 24; radius: 6
                                color: selected ? popover.inkAt(0.14) : "transparent"
                                TintedIcon {
                                    anchors.centerIn: parent
                                    width: 16; height: 16
                                    name: segment.modelData ? "crop_landscape" : "crop_portrait"
                                    color: popover.inkAt(segment.selected ? 1 : 0.55)
                                }
                                HoverHandler { id: segmentHover; cursorShape: Qt.PointingHandCursor }
                                LazyToolTip {
                                    hovered: segmentHover.hovered
                                    text: segment.modelData ? picker.texts.landscape : picker.texts.portrait
                                }
                                TapHandler { onTapped: popover.close(picker.orientationChoice(segment.modelData)) }
                            }
                        }
                    }
                }
                Grid {
                    columns: 2
                    columnSpacing: 6
                    rowSpacing: 6
                    Repeater {
                        model: group.modelData.chips
                        delegate: Rectangle {
                            id: chip
                            required property var modelData
                            objectName: "inkSize_" + modelData.key
                            width: (column.width - 6) / 2
                            height: 52
                            radius: 6
                            color: modelData.selected ? popover.inkAt(0.1) : "transparent"
                            border.width: 1
                            border.color: popover.inkAt(modelData.selected ? 0.5 : 0.2)
                            Column {
                                anchors.centerIn: parent
                                width: parent.width - 12
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: chip.modelData.label
                                    color: popover.ink
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                Text {
                                    width: parent.width
                                    horizontalAlignment: Text.AlignHCenter
                                    text: chip.modelData.dims
                                    color: popover.inkAt(0.75)
                                    font.pixelSize: 11
                                }
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: popover.close(picker.chipChoice(group.modelData.key, chip.modelData.key)) }
                        }
                    }
                }
            }
        }

        Text {
            height: 26
            verticalAlignment: Text.AlignVCenter
            text: picker.texts.custom
            color: popover.inkAt(0.55)
            font.pixelSize: 11
            font.bold: true
            font.letterSpacing: 0.9
        }
        Row {
            spacing: 8
            TextField {
                id: widthField
                objectName: "inkSizeWidthField"
                width: (column.width - 28) / 2; height: 34
                horizontalAlignment: TextInput.AlignHCenter
                text: picker.widthText
                color: popover.ink
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                inputMethodHints: Qt.ImhDigitsOnly
                onAccepted: popover.close(picker.customChoice(widthField.text, heightField.text))
                HoverHandler { id: widthHover }
                LazyToolTip { hovered: widthHover.hovered; text: picker.texts.width }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "×"
                color: popover.inkAt(0.6)
                font.pixelSize: 13
            }
            TextField {
                id: heightField
                objectName: "inkSizeHeightField"
                width: (column.width - 28) / 2; height: 34
                horizontalAlignment: TextInput.AlignHCenter
                text: picker.heightText
                color: popover.ink
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                inputMethodHints: Qt.ImhDigitsOnly
                onAccepted: popover.close(picker.customChoice(widthField.text, heightField.text))
                HoverHandler { id: heightHover }
                LazyToolTip { hovered: heightHover.hovered; text: picker.texts.height }
            }
        }
    }
}
