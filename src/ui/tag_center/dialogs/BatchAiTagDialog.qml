import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The batch AI tag recommendations on a frosted panel (a plain surface
// below 600). BatchAiTagRecommendDialogState asks and applies; this draws it.
Item {
    id: view
    required property BatchAiTagRecommendDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool hasResults: !dialog.loading && dialog.error.length === 0 && dialog.rows.length > 0
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "batchAiTagDialog"
    anchors.fill: parent

    Item {
        id: panel
        objectName: "batchAiTagPanel"
        width: Math.min(520, view.width - 40)
        height: Math.min(560, view.height - 40)
        anchors.centerIn: parent

        FrostedPanel {
            anchors.fill: parent
            visible: view.dialog.wide
            style: FrostStyles.dialog
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { anchors.fill: parent; visible: !view.dialog.wide; radius: 16; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

        Item {
            id: header
            x: 20; y: 14
            width: parent.width - 40; height: 40
            MaterialIcon { id: sparkle; anchors.verticalCenter: parent.verticalCenter; name: "auto_awesome"; size: 22; color: view.theme.secondary }
            Text {
                anchors.left: sparkle.right; anchors.leftMargin: 10; anchors.verticalCenter: parent.verticalCenter
                text: view.t("AI Tag Recommendations", "AI 标签推荐")
                font.pixelSize: 17; font.weight: Font.DemiBold; color: view.theme.onSurface
            }
            MaterialIcon {
                objectName: "batchAiClose"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                name: "close"; size: 22; color: view.theme.onSurfaceVariant
                TapHandler { onTapped: view.dialog.close() }
            }
        }
        Rectangle { id: divider; x: 0; y: header.y + header.height + 8; width: parent.width; height: 1; color: view.theme.outlineVariant }

        Item {
            id: bodyArea
            x: 20; y: divider.y + 9
            width: parent.width - 40
            height: (view.hasResults ? footer.y - 8 : panel.height - 16) - y

            Column {
                visible: view.dialog.loading
                anchors.centerIn: parent
                spacing: 12
                BusyRing { anchors.horizontalCenter: parent.horizontalCenter; size: 28; lineWidth: 3; color: view.theme.primary; visible: view.dialog.loading }
                Text {
                    objectName: "batchAiProgress"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: view.dialog.progressText
                    font.pixelSize: 13; color: view.theme.onSurfaceVariant
                }
            }
            Text {
                objectName: "batchAiError"
                visible: !view.dialog.loading && view.dialog.error.length > 0
                anchors.centerIn: parent; width: parent.width
                horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                text: view.dialog.error; font.pixelSize: 14; color: view.theme.error
            }
            Text {
                objectName: "batchAiEmpty"
                visible: !view.dialog.loading && view.dialog.error.length === 0 && view.dialog.rows.length === 0
                anchors.centerIn: parent; width: parent.width
                horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
                text: view.dialog.emptyText; font.pixelSize: 14; color: view.theme.onSurfaceVariant
            }
            Flickable {
                id: list
                visible: view.hasResults
                anchors.fill: parent
                contentHeight: rowsColumn.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: rowsColumn
                    width: list.width
                    Repeater {
                        model: view.dialog.rows
                        delegate: Column {
                            id: noteRow
                            required property var modelData
                            required property int index
                            width: rowsColumn.width
                            topPadding: 10; bottomPadding: 10; spacing: 8
                            Rectangle { visible: noteRow.index > 0; width: parent.width; height: 1; color: view.theme.outlineVariant }
                            Text {
                                width: parent.width; elide: Text.ElideRight; maximumLineCount: 1
                                text: noteRow.modelData.title
                                font.pixelSize: 14; font.weight: Font.Bold; color: view.theme.onSurface
                            }
                            Flow {
                                width: parent.width; spacing: 6
                                Repeater {
                                    model: noteRow.modelData.chips
                                    delegate: Rectangle {
                                        id: chip
                                        required property var modelData
                                        objectName: "batchAiChip_" + noteRow.modelData.noteId + "_" + modelData.tagId
                                        height: 30; radius: 8
                                        width: chipRow.implicitWidth + 18
                                        color: modelData.selected ? view.theme.secondaryContainer : "transparent"
                                        border.color: modelData.selected ? "transparent" : view.theme.outlineVariant; border.width: 1
                                        Row {
                                            id: chipRow
                                            x: 8; anchors.verticalCenter: parent.verticalCenter; spacing: 5
                                            MaterialIcon {
                                                anchors.verticalCenter: parent.verticalCenter
                                                name: chip.modelData.selected ? "check_circle" : "label_outline"; size: 15
                                                color: chip.modelData.selected ? view.theme.onSecondaryContainer : view.theme.onSurfaceVariant
                                            }
                                            Text {
                                                anchors.verticalCenter: parent.verticalCenter
                                                text: chip.modelData.label; font.pixelSize: 13
                                                color: chip.modelData.selected ? view.theme.onSecondaryContainer : view.theme.onSurface
                                            }
                                        }
                                        TapHandler { onTapped: view.dialog.setTicked(noteRow.modelData.noteId, chip.modelData.tagId, !chip.modelData.selected) }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: footer
            visible: view.hasResults
            x: 20; width: parent.width - 40; height: 44
            anchors.bottom: parent.bottom; anchors.bottomMargin: 12
            Text {
                objectName: "batchAiSaving"
                anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.applyProgress; font.pixelSize: 12; color: view.theme.onSurfaceVariant
            }
            Row {
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                DialogButton {
                    objectName: "batchAiSelectAll"
                    theme: view.theme; text: view.t("Select All", "全选")
                    enabled: !view.dialog.applying
                    onClicked: view.dialog.selectAll()
                }
                DialogButton {
                    objectName: "batchAiApply"
                    theme: view.theme; kind: "filled"; text: view.t("Apply", "应用")
                    busy: view.dialog.applying
                    enabled: view.dialog.canApply
                    onClicked: view.dialog.apply()
                }
            }
        }

        Rectangle {
            id: failure
            objectName: "batchAiFailure"
            property string text: ""
            visible: text.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: footer.top; anchors.bottomMargin: 8
            width: Math.min(parent.width - 40, failureLabel.implicitWidth + 32); height: failureLabel.height + 20; radius: 8
            color: view.theme.error
            Text {
                id: failureLabel
                anchors.centerIn: parent; width: parent.width - 32; wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: failure.text; font.pixelSize: 13; color: view.theme.onError
            }
            Timer { id: failureTimer; interval: 4000; onTriggered: failure.text = "" }
            Connections {
                target: view.dialog
                function onFailed(message) { failure.text = message; failureTimer.restart() }
            }
        }
    }
}
