import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A note's versions and the comparison of one with the current content;
// HistoryViewerDialogState holds the state and runs the operations.
Item {
    id: view
    required property HistoryViewerDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "historyDialog"
    anchors.fill: parent

    Item {
        id: panel
        objectName: "historyPanel"
        width: view.dialog.compact ? view.width : Math.min(960, view.width - 64)
        height: view.dialog.compact ? view.height : Math.min(680, view.height - 64)
        x: (view.width - width) / 2 + (view.dialog.compact ? 0 : view.dialog.dragX)
        y: (view.height - height) / 2 + (view.dialog.compact ? 0 : view.dialog.dragY)

        FrostedPanel {
            visible: !view.dialog.compact
            anchors.fill: parent
            style: FrostStyles.dialog
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle {
            visible: view.dialog.compact
            anchors.fill: parent
            color: view.theme.surface
        }
        // Presses on the panel never reach the barrier.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Item {
            id: header
            width: parent.width
            height: 56
            MouseArea {
                anchors.fill: parent
                enabled: !view.dialog.compact
                cursorShape: view.dialog.compact ? Qt.ArrowCursor : Qt.SizeAllCursor
                property point last
                onPressed: (mouse) => last = mapToItem(view, mouse.x, mouse.y)
                onPositionChanged: (mouse) => {
                    const p = mapToItem(view, mouse.x, mouse.y)
                    view.dialog.dragBy(p.x - last.x, p.y - last.y)
                    last = p
                }
            }
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24 - closeButton.width
                spacing: 8
                ToolButton {
                    objectName: "historyBack"
                    visible: view.dialog.showBack
                    width: 36; height: 36
                    contentItem: MaterialIcon { name: "arrow_back"; size: 20; color: view.theme.onSurface }
                    background: null
                    ToolTip.visible: hovered
                    ToolTip.text: view.t.back
                    onClicked: view.dialog.back()
                }
                MaterialIcon {
                    visible: !view.dialog.showBack
                    anchors.verticalCenter: parent.verticalCenter
                    name: "history"; size: 22; color: view.theme.primary
                }
                Label {
                    objectName: "historyTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - 160)
                    text: view.dialog.headerTitle
                    elide: Text.ElideRight
                    font.pixelSize: 17; font.weight: Font.DemiBold
                    color: view.theme.onSurface
                }
                Label {
                    objectName: "historyCount"
                    visible: text.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: view.dialog.countText
                    font.pixelSize: 12
                    color: view.theme.onSurfaceVariant
                }
            }
            ToolButton {
                id: closeButton
                objectName: "historyClose"
                anchors.right: parent.right; anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 36; height: 36
                contentItem: MaterialIcon { name: "close"; size: 20; color: view.theme.onSurfaceVariant }
                background: null
                ToolTip.visible: hovered
                ToolTip.text: view.t.close
                onClicked: view.dialog.close()
            }
        }
        Rectangle { y: header.height; width: parent.width; height: 1; color: view.theme.outlineVariant }

        Item {
            id: body
            y: header.height + 1
            width: parent.width
            height: parent.height - y - (bottomBar.visible ? bottomBar.height : 0)

            BusyRing { anchors.centerIn: parent; visible: view.dialog.loading }

            Column {
                objectName: "historyError"
                anchors.centerIn: parent
                visible: !view.dialog.loading && view.dialog.error.length > 0
                spacing: 10
                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 48; color: view.theme.error }
                Label {
                    objectName: "historyErrorText"
                    width: Math.min(body.width - 48, 420)
                    text: view.dialog.error
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: view.theme.error
                }
                DialogButton {
                    objectName: "historyRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    theme: view.theme; kind: "tonal"
                    text: view.t.retry
                    onClicked: view.dialog.retry()
                }
            }

            Column {
                objectName: "historyEmpty"
                anchors.centerIn: parent
                visible: !view.dialog.loading && view.dialog.error.length === 0 && view.dialog.entryCount === 0
                spacing: 6
                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "history"; size: 48; color: view.theme.alpha(view.theme.onSurface, 0.3) }
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: view.t.empty; font.pixelSize: 15; color: view.theme.onSurface }
                Label { anchors.horizontalCenter: parent.horizontalCenter; text: view.t.emptyHint; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
            }

            Item {
                id: content
                anchors.fill: parent
                visible: !view.dialog.loading && view.dialog.error.length === 0 && view.dialog.entryCount > 0

                ListView {
                    id: list
                    objectName: "historyList"
                    visible: view.dialog.showList
                    width: view.dialog.compact ? parent.width : 240
                    height: parent.height
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: view.dialog.rows
                    delegate: Loader {
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        sourceComponent: modelData.kind === "heading" ? headingRow : entryRow
                        property var row: modelData
                    }
                }
                Component {
                    id: headingRow
                    Label {
                        topPadding: 12; bottomPadding: 4; leftPadding: 16
                        text: parent.row.label
                        font.pixelSize: 12; font.weight: Font.DemiBold
                        color: view.theme.onSurfaceVariant
                    }
                }
                Component {
                    id: entryRow
                    Rectangle {
                        readonly property var row: parent.row
                        objectName: "historyEntry_" + row.filename
                        property string text: row.time
                        property bool checked: row.selected
                        width: parent.width
                        height: 52
                        color: row.selected ? view.theme.alpha(view.theme.primary, 0.12) : (entryArea.containsMouse ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent")
                        radius: 8
                        Rectangle {
                            x: 16; anchors.verticalCenter: parent.verticalCenter
                            width: 8; height: 8; radius: 4
                            color: row.selected ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.3)
                        }
                        Column {
                            x: 34; anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 44
                            spacing: 2
                            Row {
                                spacing: 6
                                Label { text: row.time; font.pixelSize: 14; font.weight: row.selected ? Font.Bold : Font.Normal; color: view.theme.onSurface }
                                Label { visible: row.important; text: "★"; font.pixelSize: 14; color: "#FFB300" }
                            }
                            Label { objectName: "historyEntrySubtitle"; width: parent.width; text: row.subtitle; elide: Text.ElideRight; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                        }
                        MouseArea {
                            id: entryArea
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: view.dialog.selectEntry(row.filename)
                        }
                    }
                }

                Rectangle {
                    visible: !view.dialog.compact
                    x: list.width; width: 1; height: parent.height
                    color: view.theme.outlineVariant
                }

                Item {
                    id: comparison
                    objectName: "historyComparison"
                    visible: view.dialog.showComparison
                    x: view.dialog.compact ? 0 : list.width + 1
                    width: parent.width - x
                    height: parent.height

                    Label {
                        objectName: "historySelectHint"
                        anchors.centerIn: parent
                        visible: view.dialog.comparison === "none"
                        text: view.t.selectVersion
                        color: view.theme.onSurfaceVariant
                    }
                    BusyRing { anchors.centerIn: parent; visible: view.dialog.comparison === "loading" }
                    Label {
                        objectName: "historyUnavailable"
                        anchors.centerIn: parent
                        visible: view.dialog.comparison === "unavailable"
                        text: view.t.unavailable
                        color: view.theme.onSurfaceVariant
                    }
                    Item {
                        visible: view.dialog.comparison === "diff"
                        anchors.fill: parent
                        Item {
                            id: diffHeader
                            width: parent.width; height: 40
                            Row {
                                x: 12; anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 24 - chips.width
                                spacing: 6
                                MaterialIcon { name: "compare_arrows"; size: 16; color: view.theme.onSurfaceVariant }
                                Label {
                                    objectName: "historyComparing"
                                    width: parent.width - 24
                                    text: view.dialog.comparingLabel
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: view.theme.onSurface
                                }
                            }
                            Row {
                                id: chips
                                anchors.right: parent.right; anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Rectangle {
                                    objectName: "historyAdded"
                                    property string text: "+" + view.dialog.added
                                    width: addedLabel.implicitWidth + 12; height: 20; radius: 4
                                    color: "#E8F5E9"
                                    Label { id: addedLabel; anchors.centerIn: parent; text: parent.text; color: "#1B5E20"; font.pixelSize: 12; font.bold: true }
                                }
                                Rectangle {
                                    objectName: "historyRemoved"
                                    property string text: "-" + view.dialog.removed
                                    width: removedLabel.implicitWidth + 12; height: 20; radius: 4
                                    color: "#FFEBEE"
                                    Label { id: removedLabel; anchors.centerIn: parent; text: parent.text; color: "#B71C1C"; font.pixelSize: 12; font.bold: true }
                                }
                            }
                        }
                        ListView {
                            objectName: "historyDiffList"
                            y: diffHeader.height
                            width: parent.width; height: parent.height - y
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: view.dialog.diffLines
                            delegate: Rectangle {
                                required property var modelData
                                required property int index
                                objectName: "historyDiffLine_" + index
                                property string text: modelData.text
                                width: ListView.view.width
                                height: lineText.implicitHeight
                                color: modelData.kind === "added" ? "#E8F5E9" : modelData.kind === "removed" ? "#FFEBEE" : "transparent"
                                Label {
                                    id: lineText
                                    x: 12; width: parent.width - 24
                                    wrapMode: Text.WrapAnywhere
                                    text: parent.text
                                    font.family: "monospace"; font.pixelSize: 13
                                    lineHeight: 1.5
                                    color: modelData.kind === "added" ? "#1B5E20" : modelData.kind === "removed" ? "#B71C1C" : view.theme.alpha(view.theme.onSurface, 0.7)
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: bottomBar
            visible: view.dialog.bottomBarVisible
            anchors.bottom: parent.bottom
            width: parent.width
            height: buttons.height + 24
            color: "transparent"
            Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
            Flow {
                id: buttons
                x: 12; y: 12
                width: parent.width - 24
                layoutDirection: Qt.RightToLeft
                spacing: 8
                DialogButton {
                    objectName: "historyRestore"
                    theme: view.theme; kind: "filled"; iconName: "restore"
                    enabled: view.dialog.canRestore
                    text: view.t.restore
                    onClicked: view.dialog.restoreSelected()
                }
                DialogButton {
                    objectName: "historyMark"
                    theme: view.theme; kind: "outlined"
                    iconName: view.dialog.selectedImportant ? "star" : "star_border"
                    enabled: view.dialog.selectedFilename.length > 0 && !view.dialog.busy
                    text: view.dialog.selectedImportant ? view.t.unmarkImportant : view.t.markImportant
                    onClicked: view.dialog.toggleSelectedImportant()
                }
                DialogButton {
                    objectName: "historyDelete"
                    theme: view.theme; kind: "text"; iconName: "delete"
                    accent: view.theme.error
                    enabled: view.dialog.selectedFilename.length > 0 && !view.dialog.busy
                    text: view.t.delete
                    onClicked: view.dialog.deleteSelectedEntry()
                }
            }
        }
    }

    Rectangle {
        objectName: "historySnack"
        property string text: view.dialog.snackText
        visible: view.dialog.snackText !== ""
        width: Math.min(view.width - 32, snackLabel.implicitWidth + 32)
        height: snackLabel.height + 24
        x: (view.width - width) / 2
        y: view.height - height - 24
        z: 10
        radius: 12
        color: view.theme.error
        Label { id: snackLabel; x: 16; y: 12; width: Math.min(implicitWidth, view.width - 64); text: view.dialog.snackText; wrapMode: Text.Wrap; color: view.theme.onError; font.pixelSize: 14 }
    }
}
