import QtQuick
import QtQuick.Controls
import Tessik

// The template picker: a grid of cards under the template button, each with
// its icon, its name and the first lines of its code.
Popup {
    id: picker
    objectName: "diagramTemplatePicker"
    property var templates: []
    property color ink: "black"
    property color paper: "white"
    property bool dark: false
    signal chosen(string key)
    parent: Overlay.overlay
    width: 340
    height: Math.min(360, grid.implicitHeight + 16)
    padding: 8
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function openAt(globalPoint) {
        var p = parent.mapFromGlobal(globalPoint.x, globalPoint.y)
        x = Math.max(8, Math.min(p.x, parent.width - 340 - 8))
        y = Math.max(8, Math.min(p.y, parent.height - 360 - 8))
        open()
    }
    function at(col, a) { return Qt.rgba(col.r, col.g, col.b, a) }

    background: Rectangle { radius: 8; color: picker.paper; border.color: picker.at(picker.ink, 0.12) }
    contentItem: Flickable {
        clip: true
        contentHeight: grid.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        Flow {
            id: grid
            width: parent.width
            spacing: 6
            Repeater {
                model: picker.templates
                Rectangle {
                    id: card
                    required property var modelData
                    objectName: "diagramTemplateCard_" + modelData.key
                    width: 100
                    height: cardColumn.implicitHeight + 16
                    radius: 6
                    color: cardHover.hovered ? (picker.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04))
                                             : (picker.dark ? Qt.rgba(1, 1, 1, 0.03) : Qt.rgba(0, 0, 0, 0.02))
                    border.color: picker.at(picker.ink, cardHover.hovered ? 0.15 : 0.06)
                    Column {
                        id: cardColumn
                        x: 6; y: 8
                        width: parent.width - 12
                        spacing: 4
                        MaterialIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: card.modelData.icon
                            size: 22
                            color: picker.at(picker.ink, cardHover.hovered ? 0.7 : 0.4)
                        }
                        Text {
                            width: parent.width
                            text: card.modelData.label
                            horizontalAlignment: Text.AlignHCenter
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: picker.at(picker.ink, 0.75)
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            width: parent.width
                            height: previewText.height + 6
                            radius: 2
                            color: picker.at(picker.ink, 0.04)
                            clip: true
                            Text {
                                id: previewText
                                x: 3; y: 3
                                width: parent.width - 6
                                text: card.modelData.preview
                                font.pixelSize: 9
                                font.family: "monospace"
                                color: picker.at(picker.ink, 0.45)
                                maximumLineCount: 3
                                clip: true
                            }
                        }
                    }
                    HoverHandler { id: cardHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler {
                        onTapped: {
                            var key = card.modelData.key
                            picker.close()
                            picker.chosen(key)
                        }
                    }
                }
            }
        }
    }
}
