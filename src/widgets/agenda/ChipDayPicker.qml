import QtQuick
import QtQuick.Controls
import Tessik

// The chips' date chooser: a month of days between the first and the last
// that may be chosen; OK takes the day tapped last, or the initial one.
Popup {
    id: pop
    property var colors
    property string fontFamily
    property string namePrefix: "chip"
    property var range: ({})
    property date shownMonth: new Date()
    property string tapped: ""
    property string okText: "OK"
    property string cancelText: "Cancel"
    signal picked(string iso)
    objectName: namePrefix + "DatePopup"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, parent ? parent.width - 32 : 320)
    modal: true
    dim: true
    z: 20
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }
    padding: 14
    function openWith(r) {
        range = r
        const d = new Date(r.initial + "T00:00:00")
        shownMonth = new Date(d.getFullYear(), d.getMonth(), 1)
        tapped = ""
        open()
    }
    function iso(d) {
        const m = d.getMonth() + 1, day = d.getDate()
        return d.getFullYear() + "-" + (m < 10 ? "0" : "") + m + "-" + (day < 10 ? "0" : "") + day
    }
    component Flat: Rectangle {
        id: flat
        property string label: ""
        property string icon: ""
        property bool filled: false
        readonly property string text: label
        signal clicked()
        height: 30
        width: Math.max(36, flatText.implicitWidth + 20)
        radius: 15
        color: filled ? pop.colors.primary : (flatHover.hovered ? Qt.rgba(pop.colors.primary.r, pop.colors.primary.g, pop.colors.primary.b, 0.08) : "transparent")
        Text {
            id: flatText
            anchors.centerIn: parent
            visible: flat.icon.length === 0
            text: flat.label
            font.family: pop.fontFamily; font.pixelSize: 13
            color: flat.filled ? pop.colors.onPrimary : pop.colors.primary
        }
        MaterialIcon { anchors.centerIn: parent; visible: flat.icon.length > 0; name: flat.icon; size: 18; color: pop.colors.onSurface }
        HoverHandler { id: flatHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: flat.clicked() }
    }
    background: Rectangle { radius: 16; color: pop.colors.surface; border.color: Qt.rgba(pop.colors.outline.r, pop.colors.outline.g, pop.colors.outline.b, 0.4) }
    contentItem: Column {
        spacing: 8
        Item {
            width: parent.width
            height: 32
            Flat {
                objectName: pop.namePrefix + "DatePrev"
                icon: "chevron_left"
                onClicked: pop.shownMonth = new Date(pop.shownMonth.getFullYear(), pop.shownMonth.getMonth() - 1, 1)
            }
            Text {
                anchors.centerIn: parent
                text: pop.shownMonth.getFullYear() + " / " + (pop.shownMonth.getMonth() + 1)
                font.family: pop.fontFamily; font.pixelSize: 14; font.bold: true
                color: pop.colors.onSurface
            }
            Flat {
                objectName: pop.namePrefix + "DateNext"
                anchors.right: parent.right
                icon: "chevron_right"
                onClicked: pop.shownMonth = new Date(pop.shownMonth.getFullYear(), pop.shownMonth.getMonth() + 1, 1)
            }
        }
        Grid {
            columns: 7
            spacing: 2
            Repeater {
                model: 42
                delegate: Rectangle {
                    id: dayCell
                    required property int index
                    readonly property date first: pop.shownMonth
                    // Monday first.
                    readonly property int lead: (first.getDay() + 6) % 7
                    readonly property date day: new Date(first.getFullYear(), first.getMonth(), 1 + index - lead)
                    readonly property string key: pop.iso(day)
                    readonly property bool inMonth: day.getMonth() === first.getMonth()
                    readonly property bool pickable: key >= pop.range.first && key <= pop.range.last
                    readonly property bool marked: pop.tapped.length > 0 ? key === pop.tapped : key === pop.range.initial
                    objectName: pop.namePrefix + "Day_" + key
                    width: (pop.availableWidth - 12) / 7
                    height: 32
                    radius: 16
                    // Kept in the grid, so the month's days stay under their weekdays.
                    opacity: inMonth ? 1 : 0
                    color: marked ? pop.colors.primary : "transparent"
                    Text {
                        anchors.centerIn: parent
                        text: dayCell.day.getDate()
                        font.family: pop.fontFamily; font.pixelSize: 13
                        color: dayCell.marked ? pop.colors.onPrimary
                             : dayCell.pickable ? pop.colors.onSurface : Qt.rgba(pop.colors.onSurface.r, pop.colors.onSurface.g, pop.colors.onSurface.b, 0.3)
                    }
                    TapHandler { enabled: dayCell.pickable && dayCell.inMonth; onTapped: pop.tapped = dayCell.key }
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Flat { objectName: pop.namePrefix + "DateCancel"; label: pop.cancelText; onClicked: pop.close() }
            Flat {
                objectName: pop.namePrefix + "DateOk"
                label: pop.okText
                filled: true
                onClicked: {
                    const chosen = pop.tapped.length > 0 ? pop.tapped : pop.range.initial
                    pop.close()
                    pop.picked(chosen)
                }
            }
        }
    }
}
