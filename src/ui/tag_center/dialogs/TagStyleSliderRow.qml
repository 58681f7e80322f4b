import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// One labelled slider of the style editor: glyph, label, value badge, the
// reset button while off its default, and the slider.
ColumnLayout {
    id: row
    required property DialogTheme theme
    required property TagStyleEditorState dialog
    // The row as the state describes it (key, label, icon, value, ...).
    property var entry: ({})
    property bool chinese: false
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        MaterialIcon { visible: (row.entry.icon || "").length > 0; name: row.entry.icon || ""; size: 18; color: row.theme.onSurfaceVariant }
        Label {
            text: row.entry.label || ""
            font.pixelSize: row.entry.icon ? 13 : 12
            color: row.entry.icon ? row.theme.onSurface : row.theme.onSurfaceVariant
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            Layout.preferredWidth: badge.implicitWidth + 12
            Layout.preferredHeight: badge.implicitHeight + 4
            radius: 6
            color: row.theme.alpha(row.theme.onSurface, 0.06)
            Label {
                id: badge
                objectName: "sliderValue_" + (row.entry.key || "")
                anchors.centerIn: parent
                text: row.entry.text || ""
                font.family: "monospace"
                font.pixelSize: 12
                color: row.theme.onSurface
            }
        }
        TagStyleIconButton {
            objectName: "sliderReset_" + (row.entry.key || "")
            visible: !!row.entry.showReset
            implicitWidth: 28
            implicitHeight: 28
            glyphSize: 16
            theme: row.theme
            glyphName: "restart_alt"
            tip: row.chinese ? "重置为默认" : "Reset to Default"
            onClicked: row.dialog.resetSlider(row.entry.key)
        }
    }
    Slider {
        id: slider
        objectName: "slider_" + (row.entry.key || "")
        Layout.fillWidth: true
        from: row.entry.min !== undefined ? row.entry.min : 0
        to: row.entry.max !== undefined ? row.entry.max : 1
        stepSize: row.entry.stepSize || 0.1
        snapMode: Slider.SnapAlways
        value: row.entry.value !== undefined ? row.entry.value : 0
        onMoved: row.dialog.moveSlider(row.entry.key, value)
    }
}
