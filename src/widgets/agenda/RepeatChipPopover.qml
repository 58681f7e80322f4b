import QtQuick
import QtQuick.Controls
import Tessik

// The open repeat chip's popover under its chip: the eight patterns as radio
// rows, the weekdays of the custom pattern and the end of the repetition.
// Every change reaches the row at once; it closes as the time popover does.
Popup {
    id: pop
    property RepeatChipPopoverState ps
    property var colors
    property string fontFamily
    property Item chip
    signal dismissed()
    objectName: "repeatChipPopover"
    parent: Overlay.overlay
    z: 10
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 8
    width: 260
    onPsChanged: ps ? open() : close()
    Component.onCompleted: if (ps) open()
    onClosed: if (ps) pop.dismissed()
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    // The chip's bottom-left corner in the window (`popAnchor`, which the
    // chip keeps current as it moves), kept inside the window.
    x: chip && parent ? Math.max(4, Math.min(chip.popAnchor.x, parent.width - width - 4)) : 0
    y: chip && parent ? Math.max(4, Math.min(chip.popAnchor.y + 4, parent.height - height - 4)) : 0

    background: Rectangle {
        radius: 12
        color: pop.colors.surface
        border.color: pop.tint(pop.colors.outline, 0.35)
    }
    contentItem: Column {
        spacing: 2
        Repeater {
            model: pop.ps ? pop.ps.patterns : []
            delegate: Rectangle {
                id: rowBox
                required property var modelData
                readonly property string text: modelData.label
                readonly property bool checked: modelData.selected
                objectName: "repeatChipRow_" + (modelData.key.length > 0 ? modelData.key : "none")
                width: parent ? parent.width : 0
                height: 32
                radius: 8
                color: checked ? pop.tint(pop.colors.primary, 0.08) : (rowHover.hovered ? pop.tint(pop.colors.onSurface, 0.05) : "transparent")
                Row {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Rectangle {
                        width: 16; height: 16; radius: 8
                        anchors.verticalCenter: parent.verticalCenter
                        border.width: 1.5
                        border.color: rowBox.checked ? pop.colors.primary : pop.tint(pop.colors.onSurface, 0.5)
                        color: "transparent"
                        Rectangle { anchors.centerIn: parent; visible: rowBox.checked; width: 8; height: 8; radius: 4; color: pop.colors.primary }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: rowBox.modelData.label
                        font.family: pop.fontFamily; font.pixelSize: 13; font.bold: rowBox.checked
                        color: pop.colors.onSurface
                    }
                }
                HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: pop.ps.selectPattern(rowBox.modelData.key) }
            }
        }
        Rectangle { visible: pop.ps && pop.ps.showsWeekdays; width: parent.width; height: 1; color: pop.tint(pop.colors.outline, 0.3) }
        Item {
            visible: pop.ps && pop.ps.showsWeekdays
            width: parent.width
            height: visible ? 40 : 0
            Row {
                anchors.centerIn: parent
                spacing: (parent.width - 7 * 30) / 8
                Repeater {
                    model: pop.ps ? pop.ps.weekdays : []
                    delegate: Rectangle {
                        id: day
                        required property var modelData
                        readonly property string text: modelData.label
                        readonly property bool checked: modelData.on
                        objectName: "repeatChipDay_" + modelData.day
                        width: 30; height: 30; radius: 15
                        color: checked ? pop.colors.secondaryContainer : pop.tint(pop.colors.onSurface, 0.05)
                        Behavior on color { ColorAnimation { duration: 150 } }
                        Text {
                            anchors.centerIn: parent
                            text: day.modelData.label
                            font.family: pop.fontFamily; font.pixelSize: 11; font.bold: day.checked
                            color: pop.colors.onSurface
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: pop.ps.toggleDay(day.modelData.day) }
                    }
                }
            }
        }
        Rectangle { visible: pop.ps && pop.ps.showsEnd; width: parent.width; height: 1; color: pop.tint(pop.colors.outline, 0.3) }
        Item {
            visible: pop.ps && pop.ps.showsEnd
            width: parent.width
            height: visible ? 36 : 0
            MaterialIcon {
                id: endIcon
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                name: "event"; size: 16
                color: pop.tint(pop.colors.onSurface, 0.6)
            }
            Text {
                objectName: "repeatChipEndText"
                anchors.left: endIcon.right; anchors.leftMargin: 8
                anchors.right: endButton.left; anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                text: pop.ps ? pop.ps.endText : ""
                font.family: pop.fontFamily; font.pixelSize: 12
                color: pop.colors.onSurface
            }
            Rectangle {
                id: endButton
                objectName: "repeatChipEndButton"
                readonly property string text: pop.ps ? pop.ps.endButtonText : ""
                anchors.right: parent.right; anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: endButtonText.implicitWidth + 16; height: 26; radius: 13
                color: endHover.hovered ? pop.tint(pop.colors.primary, 0.1) : "transparent"
                Text {
                    id: endButtonText
                    anchors.centerIn: parent
                    text: endButton.text
                    font.family: pop.fontFamily; font.pixelSize: 12
                    color: pop.colors.primary
                }
                HoverHandler { id: endHover; cursorShape: Qt.PointingHandCursor }
                TapHandler {
                    onTapped: {
                        if (pop.ps.hasEnd) pop.ps.clearEnd()
                        else endPicker.openWith(pop.ps.endPickerRange())
                    }
                }
            }
        }
    }

    ChipDayPicker {
        id: endPicker
        colors: pop.colors; fontFamily: pop.fontFamily
        namePrefix: "repeatChipEnd"
        okText: pop.ps ? pop.ps.texts.ok : "OK"
        cancelText: pop.ps ? pop.ps.texts.cancel : "Cancel"
        onPicked: iso => { if (pop.ps) pop.ps.pickEnd(iso) }
    }
}
