import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The source editor's link dialog on the note's paper: a note title with
// suggestions, a web address or a local file, and an optional display text.
DialogFrame {
    id: view
    required property SourceLinkDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    readonly property color ink: dialog.inkColor
    objectName: "sourceLinkDialog"
    controller: dialog
    maxContentWidth: 400
    radius: 12
    surfaceColor: dialog.paperColor
    shadowInk: ink
    titleGap: 20
    actionsGap: 16

    title: Label {
        text: view.t.title
        color: view.ink
        font.pixelSize: 18
        font.weight: Font.Bold
    }

    Column {
        width: parent.width
        spacing: 0

        Label {
            text: view.dialog.targetLabel
            color: view.theme.alpha(view.ink, 0.7)
            font.pixelSize: 14
        }
        Item {
            width: parent.width
            height: targetField.implicitHeight
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: view.dialog.targetIcon
                size: 20
                color: view.theme.alpha(view.ink, 0.6)
            }
            TextField {
                id: targetField
                objectName: "linkTargetField"
                anchors.left: parent.left
                anchors.leftMargin: 28
                anchors.right: fileButton.left
                text: view.dialog.target
                placeholderText: view.t.hint
                placeholderTextColor: view.theme.alpha(view.ink, 0.4)
                color: view.dialog.isAddress ? "#1565C0" : view.ink
                font.pixelSize: 15
                topPadding: 10; bottomPadding: 10
                focus: true
                Component.onCompleted: forceActiveFocus()
                background: Rectangle {
                    color: "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: targetField.activeFocus ? 1.5 : 1
                        color: targetField.activeFocus ? view.ink : view.theme.alpha(view.ink, 0.2)
                    }
                }
                onTextEdited: view.dialog.targetEdited(text)
                onAccepted: view.dialog.insert()
                Connections {
                    target: view.dialog
                    function onChanged() {
                        if (targetField.shownSerial !== view.dialog.targetSerial) {
                            targetField.shownSerial = view.dialog.targetSerial
                            targetField.text = view.dialog.target
                        }
                    }
                }
                property int shownSerial: 0
            }
            Row {
                id: fileButton
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Item {
                    objectName: "linkPickFile"
                    width: 32; height: 32
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: "folder_open"
                        size: 20
                        color: view.theme.alpha(view.ink, fileHover.hovered ? 0.8 : 0.6)
                    }
                    HoverHandler { id: fileHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: view.dialog.pickFile() }
                    ToolTipText { y: 34; shown: fileHover.hovered; text: view.t.file }
                }
                MaterialIcon {
                    visible: !view.dialog.isAddress
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow_drop_down"
                    size: 20
                    color: view.theme.alpha(view.ink, 0.3)
                }
            }
        }

        // Note titles containing what is typed.
        Rectangle {
            objectName: "linkSuggestions"
            visible: view.dialog.suggestions.length > 0
            width: parent.width
            height: visible ? Math.min(220, list.contentHeight) : 0
            color: view.dialog.paperColor
            border.color: view.theme.alpha(view.ink, 0.1)
            radius: 8
            ListView {
                id: list
                anchors.fill: parent
                clip: true
                model: view.dialog.suggestions
                delegate: Rectangle {
                    id: suggestion
                    required property string modelData
                    required property int index
                    objectName: "linkSuggestion" + index
                    width: list.width
                    height: 40
                    color: rowHover.hovered ? view.theme.alpha(view.ink, 0.05) : "transparent"
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        spacing: 10
                        MaterialIcon { name: "description"; size: 16; color: view.theme.alpha(view.ink, 0.5) }
                        Label {
                            text: suggestion.modelData
                            color: view.ink
                            font.pixelSize: 14
                            elide: Text.ElideRight
                            width: list.width - 12 - 16 - 10 - 12
                        }
                    }
                    HoverHandler { id: rowHover }
                    TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: view.dialog.chooseSuggestion(suggestion.modelData) }
                }
            }
        }

        Item { width: 1; height: 16 }
        Label {
            text: view.t.display
            color: view.theme.alpha(view.ink, 0.7)
            font.pixelSize: 14
        }
        Item {
            width: parent.width
            height: displayField.implicitHeight
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "edit_note"
                size: 20
                color: view.theme.alpha(view.ink, 0.6)
            }
            TextField {
                id: displayField
                objectName: "linkDisplayField"
                anchors.left: parent.left
                anchors.leftMargin: 28
                anchors.right: parent.right
                text: view.dialog.displayText
                color: view.ink
                font.pixelSize: 14
                topPadding: 10; bottomPadding: 10
                background: Rectangle {
                    color: "transparent"
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: displayField.activeFocus ? 1.5 : 1
                        color: displayField.activeFocus ? view.ink : view.theme.alpha(view.ink, 0.2)
                    }
                }
                onTextEdited: view.dialog.displayEdited(text)
                onAccepted: view.dialog.insert()
                property int shownSerial: 0
                Connections {
                    target: view.dialog
                    function onChanged() {
                        if (displayField.shownSerial !== view.dialog.displaySerial) {
                            displayField.shownSerial = view.dialog.displaySerial
                            displayField.text = view.dialog.displayText
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 8 }
        Label {
            objectName: "linkKindLine"
            leftPadding: 4
            topPadding: 4
            text: view.dialog.kindLine
            color: view.theme.alpha(view.ink, 0.4)
            font.pixelSize: 11
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            accent: view.theme.alpha(view.ink, 0.6)
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "insertButton"
            theme: view.theme
            kind: "filled"
            accent: view.ink
            onAccent: view.dialog.paperColor
            text: view.t.insert
            onClicked: view.dialog.insert()
        }
    }
}
