import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// A dense checkbox row: the label, then the box at the end.
RowLayout {
    id: row
    required property DialogTheme theme
    property string label: ""
    property bool checked: false
    signal toggled(bool on)
    spacing: 8
    Label {
        Layout.fillWidth: true
        text: row.label
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: row.theme.onSurface
    }
    CheckBox {
        objectName: row.objectName + "Box"
        checked: row.checked
        padding: 2
        onToggled: row.toggled(checked)
    }
}
