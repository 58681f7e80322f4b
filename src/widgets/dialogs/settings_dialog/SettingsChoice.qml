import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A labelled drop-down of [{value, label}]; a value that is not among them
// shows no selection.
Item {
    id: root
    required property DialogTheme theme
    property string title: ""
    property string subtitle: ""
    property var options: []
    property var value
    property real boxWidth: 180
    signal chosen(var value)
    width: parent ? parent.width : 400
    implicitHeight: Math.max(44, texts.implicitHeight + 12)
    readonly property int currentIndex: {
        for (let i = 0; i < options.length; ++i) if (options[i].value === value) return i
        return -1
    }
    // The box is never narrower than its longest option: a cut choice
    // reads as another one.
    FontMetrics { id: labelMetrics; font: box.font }
    readonly property real widestLabel: {
        let w = 0
        for (let i = 0; i < options.length; ++i) w = Math.max(w, labelMetrics.advanceWidth(options[i].label))
        return Math.ceil(w)
    }
    Column {
        id: texts
        x: 4
        width: parent.width - box.width - 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: root.title
            color: root.theme.onSurface
            font.pixelSize: 14
            font.family: root.theme.fontFamily
            wrapMode: Text.Wrap
        }
        Text {
            visible: root.subtitle.length > 0
            width: parent.width
            text: root.subtitle
            color: root.theme.onSurfaceVariant
            font.pixelSize: 12
            font.family: root.theme.fontFamily
            wrapMode: Text.Wrap
        }
    }
    ComboBox {
        id: box
        objectName: root.objectName.length > 0 ? root.objectName + "Box" : "choiceBox"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        // The label's own padding (10 + 24) inside the control's.
        width: Math.max(root.boxWidth, root.widestLabel + 34 + leftPadding + rightPadding + 2)
        height: 36
        model: root.options
        textRole: "label"
        currentIndex: root.currentIndex
        displayText: root.currentIndex >= 0 ? root.options[root.currentIndex].label : ""
        font.pixelSize: 13
        font.family: root.theme.fontFamily
        onActivated: index => root.chosen(root.options[index].value)
        background: Rectangle {
            radius: 8
            color: root.theme.alpha(root.theme.onSurface, 0.05)
            border.width: 1
            border.color: root.theme.alpha(root.theme.onSurface, 0.12)
        }
        contentItem: Text {
            leftPadding: 10
            rightPadding: 24
            text: box.displayText
            color: root.theme.onSurface
            font: box.font
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        delegate: ItemDelegate {
            required property var modelData
            required property int index
            objectName: box.objectName + "_" + modelData.value
            width: box.width
            highlighted: box.highlightedIndex === index
            contentItem: Text {
                text: modelData.label
                color: root.theme.onSurface
                font: box.font
                elide: Text.ElideRight
            }
            background: Rectangle { color: highlighted ? root.theme.alpha(root.theme.primary, 0.12) : root.theme.surface }
        }
        popup.background: Rectangle {
            color: root.theme.surface
            radius: 8
            border.width: 1
            border.color: root.theme.alpha(root.theme.onSurface, 0.12)
        }
    }
}
