import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// The link dialog: target with note suggestions or a file, display text,
// headings and blocks of a note, and the block reference options. Only the
// Insert button confirms; Enter in a field does not.
Item {
    id: root
    required property var dialog
    property color paper: "white"
    property color ink: "black"
    readonly property var t: dialog.texts
    readonly property color accent: "#2f6fde"
    property point dragOffset: Qt.point(0, 0)
    objectName: "universalLinkDialog"
    anchors.fill: parent

    function inkAt(a) { return Qt.rgba(ink.r, ink.g, ink.b, a) }

    Keys.onEscapePressed: dialog.cancel()
    // The editor keeps the keyboard otherwise: typing lands in the note and
    // Escape never reaches the dialog. Later, as the overlay that holds the
    // dialog may only now be joining the window.
    function takeKeyboard() { targetField.forceActiveFocus() }
    Component.onCompleted: Qt.callLater(takeKeyboard)

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.18)
        MouseArea { anchors.fill: parent; onClicked: root.dialog.cancel() }
    }

    FrostedPanel {
        id: panel
        width: Math.min(400, root.width - 32)
        height: Math.min(column.implicitHeight + 40, root.height * 0.75)
        x: (root.width - width) / 2 + root.dragOffset.x
        y: (root.height - height) / 2 + root.dragOffset.y
        radius: 14
        style: FrostStyles.menu
        surface: root.paper
        onSurface: root.ink
        MouseArea { anchors.fill: parent }  // taps inside stay inside

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Label {
                objectName: "linkDialogTitle"
                text: root.dialog.title
                color: root.ink
                font.pixelSize: 18
                font.bold: true
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    property point last
                    onPressed: function(m) { last = Qt.point(m.x, m.y) }
                    onPositionChanged: function(m) {
                        root.dragOffset = Qt.point(root.dragOffset.x + m.x - last.x, root.dragOffset.y + m.y - last.y)
                    }
                }
            }

            Flickable {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: body.implicitHeight
                contentHeight: body.implicitHeight
                clip: true

                ColumnLayout {
                    id: body
                    width: parent.width
                    spacing: 10

                    // Target field
                    Label { text: root.dialog.targetLabel; color: root.inkAt(0.7); font.pixelSize: 14 }
                    RowLayout {
                        Layout.fillWidth: true
                        MaterialIcon { name: root.dialog.targetIcon; size: 18; color: root.inkAt(0.7) }
                        TextField {
                            id: targetField
                            objectName: "linkTargetField"
                            Layout.fillWidth: true
                            text: root.dialog.fieldText
                            placeholderText: root.t.targetHint
                            color: root.dialog.urlMode ? root.accent : root.ink
                            font.pixelSize: 15
                            focus: true
                            background: Rectangle {
                                color: root.paper
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: targetField.activeFocus ? 1.5 : 1
                                    color: targetField.activeFocus ? root.accent : root.inkAt(0.2)
                                }
                            }
                            onTextEdited: {
                                root.dialog.editTarget(text)
                                Qt.callLater(root.dialog.settleTarget)
                            }
                            Keys.onReturnPressed: function(e) { e.accepted = true }
                            Keys.onEnterPressed: function(e) { e.accepted = true }
                        }
                        ToolButton {
                            objectName: "linkFileButton"
                            visible: root.dialog.canPickFile
                            ToolTip.text: root.t.selectFile
                            ToolTip.visible: hovered
                            contentItem: MaterialIcon { name: "folder_open"; size: 18; color: root.inkAt(0.7) }
                            onClicked: root.dialog.chooseFile()
                        }
                    }
                    Column {
                        objectName: "linkSuggestions"
                        Layout.fillWidth: true
                        visible: root.dialog.suggestions.length > 0
                        Repeater {
                            model: root.dialog.suggestions
                            delegate: Rectangle {
                                required property string modelData
                                width: body.width
                                height: 32
                                color: hover.hovered ? root.inkAt(0.06) : "transparent"
                                HoverHandler { id: hover }
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8
                                    leftPadding: 8
                                    MaterialIcon { name: "description"; size: 16; color: root.inkAt(0.6) }
                                    Label { text: parent.parent.modelData; color: root.ink; elide: Text.ElideRight }
                                }
                                MouseArea { anchors.fill: parent; onClicked: root.dialog.chooseSuggestion(parent.modelData) }
                            }
                        }
                    }

                    // Display text
                    Label { text: root.t.displayLabel; color: root.inkAt(0.7); font.pixelSize: 14 }
                    RowLayout {
                        Layout.fillWidth: true
                        MaterialIcon { name: "edit_note"; size: 18; color: root.inkAt(0.7) }
                        TextField {
                            objectName: "linkDisplayField"
                            Layout.fillWidth: true
                            text: root.dialog.displayText
                            color: root.ink
                            font.pixelSize: 14
                            background: Rectangle { color: root.paper; Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: root.inkAt(0.2) } }
                            onTextEdited: root.dialog.editDisplayText(text)
                            Keys.onReturnPressed: function(e) { e.accepted = true }
                            Keys.onEnterPressed: function(e) { e.accepted = true }
                        }
                    }

                    // Headings and blocks of the note
                    ColumnLayout {
                        visible: !root.dialog.urlMode
                        Layout.fillWidth: true
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            Label { text: root.dialog.blockPickerHeading; color: root.inkAt(0.7); font.pixelSize: 13; Layout.fillWidth: true }
                            BusyIndicator { visible: root.dialog.loading; running: visible; implicitWidth: 18; implicitHeight: 18 }
                            Button {
                                objectName: "linkLoadBlocks"
                                visible: !root.dialog.loading
                                text: root.dialog.refreshLabel
                                flat: true
                                onClicked: root.dialog.refreshBlocks()
                            }
                        }
                        Rectangle {
                            objectName: "linkBlockList"
                            visible: root.dialog.blockRows.length > 0
                            Layout.fillWidth: true
                            Layout.preferredHeight: root.dialog.blockListBoxHeight
                            color: root.paper
                            border.color: root.inkAt(0.12)
                            radius: 8
                            ListView {
                                anchors.fill: parent
                                anchors.margins: 4
                                clip: true
                                model: root.dialog.blockRows
                                delegate: Rectangle {
                                    required property var modelData
                                    required property int index
                                    width: ListView.view.width
                                    height: 36
                                    color: modelData.selected ? root.inkAt(0.08) : "transparent"
                                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: root.inkAt(0.06) }
                                    Row {
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 8
                                        leftPadding: 6
                                        MaterialIcon { name: parent.parent.modelData.icon; size: 16; color: root.inkAt(0.6) }
                                        Label {
                                            width: 230
                                            text: parent.parent.modelData.preview
                                            color: root.ink
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                            font.pixelSize: 13
                                        }
                                        Label { text: parent.parent.modelData.tag; color: root.inkAt(0.45); font.family: "monospace"; font.pixelSize: 10 }
                                        MaterialIcon { visible: parent.parent.modelData.selected; name: "check"; size: 16; color: root.accent }
                                    }
                                    MouseArea { anchors.fill: parent; onClicked: root.dialog.clickBlock(parent.index) }
                                }
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: root.dialog.noteLine
                            color: root.dialog.selectedBlockIndex >= 0 ? root.accent : root.inkAt(0.5)
                            font.pixelSize: 10
                            wrapMode: Text.Wrap
                        }
                        CheckBox {
                            objectName: "linkStandalone"
                            text: root.t.standalone
                            checked: root.dialog.asBlock
                            onToggled: root.dialog.asBlock = checked
                        }
                        RowLayout {
                            visible: root.dialog.asBlock
                            Label { text: root.t.mode; color: root.ink }
                            RadioButton { objectName: "linkModeReference"; text: root.t.reference; checked: root.dialog.refMode === "reference"; onClicked: root.dialog.refMode = "reference" }
                            RadioButton { objectName: "linkModeEmbed"; text: root.t.embed; checked: root.dialog.refMode === "embed"; onClicked: root.dialog.refMode = "embed" }
                        }
                        RowLayout {
                            visible: root.dialog.asBlock
                            Label { text: root.t.preview; color: root.ink }
                            ComboBox {
                                model: [root.t.title, root.t.snippet, root.t.full]
                                currentIndex: ["title", "snippet", "full"].indexOf(root.dialog.refPreview)
                                onActivated: function(i) { root.dialog.refPreview = ["title", "snippet", "full"][i] }
                            }
                        }
                    }

                    Label {
                        objectName: "linkHint"
                        text: root.dialog.hintLine
                        color: root.inkAt(0.4)
                        font.pixelSize: 11
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Button { objectName: "linkCancel"; text: root.t.cancel; flat: true; onClicked: root.dialog.cancel() }
                Button { objectName: "linkInsert"; text: root.t.insert; font.weight: Font.DemiBold; onClicked: root.dialog.confirm() }
            }
        }
    }
}
