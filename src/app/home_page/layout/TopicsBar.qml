import QtQuick
import Tessik

// The most frequent tags of the titles list, as chips that toggle the
// explorer's tag filter.
Column {
    id: bar
    objectName: "topicsBar"
    property NotesApp app
    property var tags: []
    signal toggled(string name, bool selected)
    function t(en, zh) { return app && app.chinese ? zh : en }
    spacing: 6
    bottomPadding: 8

    Row {
        spacing: 6
        height: 22
        LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "auto_awesome"; color: bar.app.colors.primary }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: bar.t("Topics", "主题")
            font.family: bar.app.fontFamily
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: bar.app.colors.onSurface
        }
    }
    Flow {
        width: bar.width
        spacing: 6
        Repeater {
            model: bar.tags
            delegate: QVTagChip {
                required property var modelData
                objectName: "topicChip_" + modelData.name
                label: modelData.name
                dense: true
                selectable: true
                selectionEnabled: true
                selected: modelData.selected
                dark: bar.app.dark
                onSelectionToggled: selected => bar.toggled(modelData.name, selected)
            }
        }
    }
}
