import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Tags added to and taken off every selected note. BatchTagDialogState keeps
// the choices and writes them; this draws them.
DialogFrame {
    id: view
    required property BatchTagDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "batchTagDialog"
    controller: dialog
    // Below 600 the whole width.
    maxContentWidth: dialog.wide ? 420 : 4000

    title: DialogTitleRow {
        objectName: "batchTagTitle"
        theme: view.theme
        iconName: "label_outline"
        title: view.t.title
    }

    Item {
        id: content
        width: parent.width
        // Within what the window leaves the dialog's body.
        implicitHeight: Math.min(view.dialog.contentHeight, view.dialog.bodyMaxHeight)

        Column {
            id: addPart
            width: parent.width
            spacing: 8
            Label {
                text: view.t.addHeading
                color: view.theme.onSurface
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            DialogField {
                id: field
                objectName: "batchTagField"
                theme: view.theme
                hint: view.t.hint
                prefixIcon: "add"
                enabled: !view.dialog.busy
                onEdited: view.dialog.setQuery(text)
                onAccepted: {
                    view.dialog.submit(text)
                    field.input.forceActiveFocus()
                }
                Connections {
                    target: view.dialog
                    function onQueryCleared() { field.text = "" }
                }
            }
            // Names of live tags holding what was typed.
            Column {
                objectName: "batchTagOptions"
                visible: view.dialog.options.length > 0
                width: parent.width
                Repeater {
                    model: view.dialog.options.slice(0, 6)
                    delegate: Rectangle {
                        required property string modelData
                        objectName: "batchTagOption_" + modelData
                        width: parent.width
                        height: 34
                        radius: 6
                        color: optionHover.hovered ? view.theme.alpha(view.theme.primary, 0.08) : view.theme.alpha(view.theme.onSurface, 0.03)
                        Label {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 24
                            elide: Text.ElideRight
                            text: modelData
                            color: view.theme.onSurface
                        }
                        HoverHandler { id: optionHover }
                        TapHandler { onTapped: view.dialog.pick(modelData) }
                    }
                }
            }
            Flow {
                objectName: "batchTagChips"
                visible: view.dialog.addTags.length > 0
                width: parent.width
                spacing: 6
                Repeater {
                    model: view.dialog.addTags
                    delegate: Rectangle {
                        required property string modelData
                        objectName: "batchTagChip_" + modelData
                        height: 28
                        radius: 8
                        width: chipText.implicitWidth + 44
                        color: view.theme.alpha(view.theme.primary, 0.12)
                        Label {
                            id: chipText
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData
                            color: view.theme.onSurface
                            font.pixelSize: 13
                        }
                        MaterialIcon {
                            objectName: "batchTagChipRemove_" + modelData
                            anchors.right: parent.right
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            name: "close"
                            size: 16
                            color: view.theme.onSurfaceVariant
                            TapHandler { onTapped: view.dialog.unadd(modelData) }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: divider
            y: addPart.height + 12
            width: parent.width
            height: 1
            color: view.theme.outlineVariant
        }

        Label {
            id: removeHeading
            objectName: "batchTagRemoveHeading"
            y: divider.y + 13
            text: view.t.removeHeading
            color: view.theme.onSurface
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }

        // The error of a failed apply, and the undo of what it wrote.
        Rectangle {
            id: errorBanner
            objectName: "batchTagErrorBanner"
            visible: view.dialog.errorText !== ""
            y: removeHeading.y + removeHeading.height + 8
            width: parent.width
            height: visible ? Math.max(40, errorText.implicitHeight + 16) : 0
            radius: 8
            color: view.theme.alpha(view.theme.error, 0.1)
            Label {
                id: errorText
                objectName: "batchTagError"
                x: 12
                width: parent.width - 24 - (undoWritten.visible ? undoWritten.width + 8 : 0)
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.Wrap
                text: view.dialog.errorText
                color: view.theme.error
                font.pixelSize: 13
            }
            DialogButton {
                id: undoWritten
                objectName: "batchTagUndoWritten"
                visible: view.dialog.canUndoWritten
                theme: view.theme
                kind: "text"
                accent: view.theme.error
                minHeight: 32
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: view.t.undoWritten
                onClicked: view.dialog.undoWritten()
            }
        }

        // Centred in the list's own area, which has no rows then.
        Label {
            objectName: "batchTagNoTagged"
            visible: view.dialog.removeRows.length === 0
            anchors.centerIn: removeList
            text: view.t.noTagged
            color: view.theme.onSurfaceVariant
        }

        Flickable {
            id: removeList
            objectName: "batchTagRemoveList"
            y: errorBanner.y + errorBanner.height + (errorBanner.visible ? 8 : 0)
            width: parent.width
            height: Math.max(60, content.height - y)
            contentHeight: removeColumn.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: removeList.contentHeight > removeList.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

            Column {
                id: removeColumn
                width: removeList.width
                Repeater {
                    model: view.dialog.removeRows
                    delegate: Rectangle {
                        id: row
                        required property var modelData
                        objectName: "batchTagRemove_" + modelData.key
                        width: removeColumn.width
                        height: 48
                        radius: 8
                        color: rowHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent"
                        Rectangle {
                            objectName: "checkBox"
                            x: 8
                            width: 20
                            height: 20
                            radius: 4
                            anchors.verticalCenter: parent.verticalCenter
                            color: row.modelData.checked ? view.theme.primary : "transparent"
                            border.width: row.modelData.checked ? 0 : 2
                            border.color: view.theme.onSurfaceVariant
                            MaterialIcon {
                                anchors.centerIn: parent
                                visible: row.modelData.checked
                                name: "check"
                                size: 16
                                color: view.theme.onPrimary
                            }
                        }
                        Column {
                            x: 40
                            width: parent.width - 48
                            anchors.verticalCenter: parent.verticalCenter
                            Label {
                                width: parent.width
                                elide: Text.ElideRight
                                text: row.modelData.title
                                color: view.theme.onSurface
                                font.pixelSize: 14
                            }
                            Label {
                                objectName: "batchTagRemoveCount_" + row.modelData.key
                                width: parent.width
                                elide: Text.ElideRight
                                text: row.modelData.subtitle
                                color: view.theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                        }
                        HoverHandler { id: rowHover }
                        TapHandler { enabled: !view.dialog.busy; onTapped: view.dialog.toggleRemove(row.modelData.key) }
                    }
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "batchTagCancel"
            theme: view.theme
            kind: "text"
            enabled: !view.dialog.busy
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "batchTagApply"
            theme: view.theme
            kind: "filled"
            enabled: view.dialog.canApply
            busy: view.dialog.busy
            text: view.dialog.busy ? "" : view.t.apply
            onClicked: view.dialog.apply()
        }
    }
}
