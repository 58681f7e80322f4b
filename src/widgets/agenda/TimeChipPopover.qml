import QtQuick
import QtQuick.Controls
import Tessik

// The open time chip's popover under its chip: the natural time, the quick
// buttons, the typed date and time with their pickers, and the all-day box.
// Every accepted change reaches the row at once; there is no OK. It closes
// on Escape, on a second tap of the chip and on a press outside (which goes
// on to what lies under it), each through `dismissed`.
Popup {
    id: pop
    property TimeChipPopoverState ps
    property var colors
    property string fontFamily
    // The chip it hangs under, with a `popAnchor` point; it follows the chip.
    property Item chip
    signal dismissed()
    objectName: "timeChipPopover"
    parent: Overlay.overlay
    z: 10
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 12
    width: 280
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
        layer.enabled: false
    }
    contentItem: Column {
        spacing: 10
        Text {
            objectName: "timeChipPopoverHeader"
            text: pop.ps ? pop.ps.header : ""
            font.family: pop.fontFamily; font.pixelSize: 15; font.bold: true
            color: pop.colors.onSurface
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: pop.ps ? pop.ps.quickButtons : []
                delegate: Rectangle {
                    id: quick
                    required property var modelData
                    required property int index
                    readonly property string text: modelData.label
                    objectName: "timeChipQuick_" + index
                    width: quickText.implicitWidth + 20; height: 28; radius: 14
                    color: quickHover.hovered ? pop.tint(pop.colors.primary, 0.12) : pop.tint(pop.colors.primary, 0.06)
                    border.color: pop.tint(pop.colors.primary, 0.3)
                    Text {
                        id: quickText
                        anchors.centerIn: parent
                        text: quick.modelData.label
                        font.family: pop.fontFamily; font.pixelSize: 12
                        color: pop.colors.primary
                    }
                    HoverHandler { id: quickHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: pop.ps.applyQuick(quick.index) }
                }
            }
        }
        Row {
            width: parent.width
            spacing: 8
            ChipField {
                id: dateField
                objectName: "timeChipDateField"
                width: pop.ps && pop.ps.allDay ? parent.width : (parent.width - 8) * 0.55
                colors: pop.colors; fontFamily: pop.fontFamily
                icon: "calendar_today"
                text: pop.ps ? pop.ps.dateText : ""
                onEdited: typed => pop.ps.dateText = typed
                onAccepted: pop.ps.commitDate()
                onIconClicked: dayPicker.openWith(pop.ps.datePickerRange())
            }
            ChipField {
                id: timeField
                objectName: "timeChipTimeField"
                visible: pop.ps ? !pop.ps.allDay : false
                width: (parent.width - 8) * 0.45
                colors: pop.colors; fontFamily: pop.fontFamily
                icon: "schedule"
                text: pop.ps ? pop.ps.timeText : ""
                onEdited: typed => pop.ps.timeText = typed
                onAccepted: pop.ps.commitTime()
                onIconClicked: clockPicker.openAt(pop.ps.hour, pop.ps.minute)
            }
        }
        Row {
            id: allDayRow
            objectName: "timeChipAllDay"
            readonly property bool checked: pop.ps ? pop.ps.allDay : false
            readonly property string text: pop.ps ? pop.ps.texts.allDay : ""
            spacing: 8
            Rectangle {
                width: 18; height: 18; radius: 4
                anchors.verticalCenter: parent.verticalCenter
                border.width: 1.5
                border.color: allDayRow.checked ? pop.colors.primary : pop.tint(pop.colors.onSurface, 0.5)
                color: allDayRow.checked ? pop.colors.primary : "transparent"
                MaterialIcon { anchors.centerIn: parent; visible: allDayRow.checked; name: "check"; size: 14; color: pop.colors.onPrimary }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: allDayRow.text
                font.family: pop.fontFamily; font.pixelSize: 13
                color: pop.colors.onSurface
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: pop.ps.setAllDay(!pop.ps.allDay) }
        }
    }

    ChipDayPicker {
        id: dayPicker
        colors: pop.colors; fontFamily: pop.fontFamily
        namePrefix: "timeChip"
        okText: pop.ps ? pop.ps.texts.ok : "OK"
        cancelText: pop.ps ? pop.ps.texts.cancel : "Cancel"
        onPicked: iso => { if (pop.ps) pop.ps.pickDate(iso) }
    }

    // The time chooser: hours and minutes on two wheels.
    Popup {
        id: clockPicker
        objectName: "timeChipTimePopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(240, parent ? parent.width - 32 : 240)
        modal: true
        dim: true
        z: 20
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }
        padding: 14
        function openAt(h, m) {
            hours.currentIndex = h
            minutes.currentIndex = m
            open()
        }
        background: Rectangle { radius: 16; color: pop.colors.surface; border.color: pop.tint(pop.colors.outline, 0.4) }
        contentItem: Column {
            spacing: 8
            Item {
                width: parent.width
                height: 150
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width; height: 38; radius: 8
                    color: pop.tint(pop.colors.primary, 0.12)
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Tumbler {
                        id: hours
                        objectName: "timeChipHourWheel"
                        height: 150; width: 56
                        model: 24
                        visibleItemCount: 150 / 38
                        delegate: Text {
                            required property int index
                            text: (index < 10 ? "0" : "") + index
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                            font.family: pop.fontFamily; font.pixelSize: 18
                            color: pop.colors.onSurface
                        }
                    }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: ":"; font.pixelSize: 18; color: pop.colors.onSurface }
                    Tumbler {
                        id: minutes
                        objectName: "timeChipMinuteWheel"
                        height: 150; width: 56
                        model: 60
                        visibleItemCount: 150 / 38
                        delegate: Text {
                            required property int index
                            text: (index < 10 ? "0" : "") + index
                            horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter
                            font.family: pop.fontFamily; font.pixelSize: 18
                            color: pop.colors.onSurface
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Repeater {
                    model: 2
                    delegate: Rectangle {
                        id: act
                        required property int index
                        readonly property bool ok: index === 1
                        readonly property string text: pop.ps ? (ok ? pop.ps.texts.ok : pop.ps.texts.cancel) : ""
                        objectName: ok ? "timeChipTimeOk" : "timeChipTimeCancel"
                        width: actText.implicitWidth + 22; height: 30; radius: 15
                        color: ok ? pop.colors.primary : "transparent"
                        Text {
                            id: actText
                            anchors.centerIn: parent
                            text: act.text
                            font.family: pop.fontFamily; font.pixelSize: 13
                            color: act.ok ? pop.colors.onPrimary : pop.colors.primary
                        }
                        TapHandler {
                            onTapped: {
                                if (act.ok && pop.ps) pop.ps.pickTime(hours.currentIndex, minutes.currentIndex)
                                clockPicker.close()
                            }
                        }
                    }
                }
            }
        }
    }
}
