import QtQuick
import QtQuick.Controls.Basic
import Tessik

// How strict the library's semantic search is, how many results it gives,
// and a rebuild of the embedding index.
DialogFrame {
    id: view
    required property SemanticSearchSettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "semanticSearchSettingsDialog"
    controller: dialog
    narrowForm: "fullscreen"
    maxContentWidth: 372
    maxPanelHeight: 480
    surfaceColor: theme.dark && theme.surfaceContainerHighest.a > 0 ? theme.surfaceContainerHighest : theme.surface

    title: Item {
        width: parent.width
        height: Math.max(titleRow.height, closeButton.height) + 12
        DialogTitleRow {
            id: titleRow
            width: parent.width - closeButton.width
            theme: view.theme
            iconName: "manage_search"
            title: view.t.title
        }
        DialogButton {
            id: closeButton
            objectName: "closeButton"
            anchors.right: parent.right
            anchors.verticalCenter: titleRow.verticalCenter
            theme: view.theme
            kind: "text"
            minHeight: 32
            iconName: "close"
            text: ""
            Accessible.name: view.t.close
            onClicked: view.dialog.cancel()
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: view.theme.outlineVariant
        }
    }

    Column {
        width: parent.width
        spacing: 20

        Column {
            width: parent.width
            spacing: 10
            Item {
                width: parent.width
                height: resetButton.height
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.t.precision
                    color: view.theme.onSurface
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                DialogButton {
                    id: resetButton
                    objectName: "resetButton"
                    anchors.right: parent.right
                    theme: view.theme
                    kind: "text"
                    minHeight: 32
                    text: view.t.reset
                    onClicked: view.dialog.reset()
                }
            }
            Row {
                objectName: "precisionSegments"
                width: parent.width
                Repeater {
                    model: ["broad", "balanced", "precise"]
                    delegate: Rectangle {
                        id: segment
                        required property string modelData
                        required property int index
                        readonly property bool selected: view.dialog.precision === modelData
                        objectName: "segment_" + modelData
                        width: parent.width / 3
                        height: 36
                        radius: index === 1 ? 0 : 18
                        color: selected ? view.theme.alpha(view.theme.primary, 0.16) : "transparent"
                        border.width: 1
                        border.color: view.theme.outline
                        Label {
                            anchors.centerIn: parent
                            text: view.t[segment.modelData]
                            color: segment.selected ? view.theme.primary : view.theme.onSurface
                            font.pixelSize: 13
                            font.weight: segment.selected ? Font.DemiBold : Font.Normal
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: view.dialog.selectPrecision(segment.modelData)
                        }
                    }
                }
            }
            Label {
                objectName: "precisionHint"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: view.dialog.hint
                color: view.theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }

        Column {
            width: parent.width
            spacing: 6
            Item {
                width: parent.width
                height: 28
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.t.maxResults
                    color: view.theme.onSurface
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: pillLabel.implicitWidth + 20
                    height: 24
                    radius: 12
                    color: view.theme.alpha(view.theme.primary, 0.12)
                    Label {
                        id: pillLabel
                        objectName: "maxResultsPill"
                        anchors.centerIn: parent
                        text: view.dialog.maxResults
                        color: view.theme.primary
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
            }
            Slider {
                id: slider
                objectName: "maxResultsSlider"
                width: parent.width
                from: 5
                to: 50
                stepSize: 5
                snapMode: Slider.SnapAlways
                value: view.dialog.maxResults
                onMoved: view.dialog.setMaxResults(value)
                ToolTip {
                    parent: slider.handle
                    visible: slider.pressed
                    text: Math.round(slider.value)
                }
            }
            Item {
                width: parent.width
                height: 16
                Label { text: "5"; color: view.theme.onSurfaceVariant; font.pixelSize: 11 }
                Label { anchors.right: parent.right; text: "50"; color: view.theme.onSurfaceVariant; font.pixelSize: 11 }
            }
        }

        Column {
            width: parent.width
            spacing: 10
            Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
            Label {
                width: parent.width
                wrapMode: Text.Wrap
                text: view.t.rebuildHint
                color: view.theme.onSurfaceVariant
                font.pixelSize: 12
            }
            DialogButton {
                objectName: "rebuildButton"
                theme: view.theme
                kind: "outlined"
                accent: view.theme.error
                text: view.t.rebuild
                onClicked: view.dialog.rebuild()
            }
        }
    }

    actions: Item {
        width: parent.width
        height: actionRow.height + 12
        Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
        Row {
            id: actionRow
            y: 12
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "cancelButton"
                theme: view.theme
                kind: "text"
                text: view.t.cancel
                onClicked: view.dialog.cancel()
            }
            DialogButton {
                objectName: "saveButton"
                theme: view.theme
                kind: "filled"
                text: view.t.save
                onClicked: view.dialog.save()
            }
        }
    }
}
