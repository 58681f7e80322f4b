import QtQuick

// A tooltip made only while its owner is hovered: a long list whose rows
// carry several buttons shows one tip at a time and need not make the rest.
Loader {
    id: lazy
    property bool hovered: false
    property string text: ""
    anchors.fill: parent
    z: 1000
    active: hovered
    sourceComponent: Item {
        ToolTipText { shown: true; text: lazy.text }
    }
}
