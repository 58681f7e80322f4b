import QtQuick
import QtQuick.Controls.Basic

// One choice of a radio group as a compact row: a tap anywhere on the row
// chooses it (the link dialog's reference-or-embed mode).
Item {
    id: option
    property var value
    property var groupValue
    property string label
    property color labelColor: "black"
    property color activeColor: "black"
    signal changed(var value)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 4

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: option.labelColor
        opacity: tap.pressed ? 0.08 : 0
    }

    Row {
        id: row
        y: 2
        spacing: 4
        RadioButton {
            id: radio
            width: 20
            height: 20
            padding: 0
            checked: option.value === option.groupValue
            onToggled: if (checked) option.changed(option.value)
        }
        Text {
            anchors.verticalCenter: radio.verticalCenter
            text: option.label
            font.pixelSize: 12
            color: option.labelColor
        }
    }

    TapHandler {
        id: tap
        onTapped: option.changed(option.value)
    }
}
