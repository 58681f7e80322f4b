import QtQuick
import QtQuick.Controls
import Tessik

// A month calendar for the time-range filter: one day, or a first and a last
// day. Days from 1 January 1970 to 1 January 2100; closing it picks nothing.
Popup {
    id: picker
    objectName: "datePicker"
    property NotesApp app
    property bool range: false
    property date first: new Date()
    property date last: new Date()
    property bool choosingLast: false
    property int shownYear: 2026
    property int shownMonth: 0
    signal picked(date first, date last)
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function dayOnly(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function openOn(forRange, start, end) {
        range = forRange
        first = dayOnly(start)
        last = dayOnly(end)
        choosingLast = false
        shownYear = last.getFullYear()
        shownMonth = last.getMonth()
        open()
    }
    function step(months) {
        const d = new Date(shownYear, shownMonth + months, 1)
        if (d.getFullYear() < 1970 || d.getFullYear() > 2099) return
        shownYear = d.getFullYear()
        shownMonth = d.getMonth()
    }
    function choose(d) {
        if (d.getFullYear() < 1970 || d.getFullYear() > 2099) return
        if (!range) {
            picked(d, d)
            close()
        } else if (!choosingLast) {
            first = d
            last = d
            choosingLast = true
        } else {
            if (d < first) { last = first; first = d } else last = d
            choosingLast = false
        }
    }

    modal: true
    padding: 12
    width: 280
    background: Rectangle {
        radius: 12
        color: picker.app.colors.surface
        border.width: 1
        border.color: picker.tint(picker.app.colors.onSurface, 0.12)
    }

    contentItem: Column {
        spacing: 6
        Row {
            width: parent.width
            Text {
                objectName: "pickerPrevMonth"
                width: 28; height: 28
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "‹"
                font.pixelSize: 20
                color: picker.app.colors.primary
                TapHandler { onTapped: picker.step(-1) }
            }
            Text {
                objectName: "pickerMonth"
                width: parent.width - 56; height: 28
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: picker.shownYear + "-" + String(picker.shownMonth + 1).padStart(2, "0")
                font.family: picker.app.fontFamily
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: picker.app.colors.onSurface
            }
            Text {
                objectName: "pickerNextMonth"
                width: 28; height: 28
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "›"
                font.pixelSize: 20
                color: picker.app.colors.primary
                TapHandler { onTapped: picker.step(1) }
            }
        }
        DayOfWeekRow {
            width: parent.width
            locale: grid.locale
            delegate: Text {
                required property string shortName
                text: shortName
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 11
                color: picker.tint(picker.app.colors.onSurface, 0.55)
            }
        }
        MonthGrid {
            id: grid
            width: parent.width
            year: picker.shownYear
            month: picker.shownMonth
            locale: Qt.locale(picker.app && picker.app.chinese ? "zh_CN" : "en_US")
            delegate: Rectangle {
                required property var model
                readonly property date day: new Date(model.year, model.month, model.day)
                readonly property bool ends: day.getTime() === picker.first.getTime() || day.getTime() === picker.last.getTime()
                readonly property bool inside: picker.range && day > picker.first && day < picker.last
                objectName: model.month === picker.shownMonth ? "pickerDay" + model.day : ""
                implicitWidth: 30
                implicitHeight: 30
                radius: 15
                color: ends ? picker.app.colors.primary : inside ? picker.tint(picker.app.colors.primary, 0.15) : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: parent.model.day
                    font.pixelSize: 12
                    color: parent.ends ? picker.app.colors.onPrimary
                         : picker.tint(picker.app.colors.onSurface, parent.model.month === picker.shownMonth ? 0.9 : 0.35)
                }
            }
            onClicked: date => picker.choose(new Date(date.getFullYear(), date.getMonth(), date.getDate()))
        }
        Row {
            visible: picker.range
            anchors.right: parent.right
            spacing: 8
            Text {
                objectName: "pickerCancel"
                text: picker.t("Cancel", "取消")
                font.family: picker.app.fontFamily
                font.pixelSize: 13
                color: picker.tint(picker.app.colors.onSurface, 0.7)
                TapHandler { onTapped: picker.close() }
            }
            Text {
                objectName: "pickerOk"
                text: picker.t("OK", "确定")
                font.family: picker.app.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: picker.app.colors.primary
                TapHandler {
                    onTapped: {
                        picker.picked(picker.first, picker.last)
                        picker.close()
                    }
                }
            }
        }
    }
}
