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
    property var spec: ({})
    property bool chinese: false
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        MaterialIcon { visible: (row.spec.icon || "").length > 0; name: row.spec.icon || ""; size: 18; color: row.theme.onSurfaceVariant }
        Label {
            text: row.spec.label || ""
            font.pixelSize: row.spec.icon ? 13 : 12
            color: row.spec.icon ? row.theme.onSurface : row.theme.onSurfaceVariant
        }
        Item { Layout.fillWidth: true }
        Rectangle {
            Layout.preferredWidth: badge.implicitWidth + 12
            Layout.preferredHeight: badge.implicitHeight + 4
            radius: 6
            color: row.theme.alpha(row.theme.onSurface, 0.06)
            Label {
                id: badge
                objectName: "sliderValue_" + (row.spec.key || "")
                anchors.centerIn: parent
                text: row.spec.text || ""
                font.family: "monospace"
                font.pixelSize: 12
                color: row.theme.onSurface
            }
        }
        TagStyleIconButton {
            objectName: "sliderReset_" + (row.spec.key || "")
            visible: !!row.spec.showReset
            implicitWidth: 28
            implicitHeight: 28
            glyphSize: 16
            theme: row.theme
            glyphName: "restart_alt"
            tip: row.chinese ? "重置为默认" : "Reset to Default"
            onClicked: row.dialog.resetSlider(row.spec.key)
        }
    }
    Slider {
        id: slider
        objectName: "slider_" + (row.spec.key || "")
        Layout.fillWidth: true
        from: row.spec.min !== undefined ? row.spec.min : 0
        to: row.spec.max !== undefined ? row.spec.max : 1
        stepSize: row.spec.stepSize || 0.1
        snapMode: Slider.SnapAlways
        value: row.spec.value !== undefined ? row.spec.value : 0
        onMoved: row.dialog.moveSlider(row.spec.key, value)
    }
}
