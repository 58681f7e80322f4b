import QtQuick
import QtQuick.Controls.Basic
import Tessik

// A batch import: the bar, the count and the file in work, then the result
// with the skipped files and their reasons. No button while it runs.
DialogFrame {
    id: view
    required property ImportProgressDialog dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var v: dialog.view
    function toneColor(tone) {
        if (tone === "success") return "#2E7D32"
        if (tone === "error") return view.theme.error
        return view.theme.primary
    }
    objectName: "importProgressDialog"
    controller: dialog
    // Narrow windows: the whole width, no inset.
    maxContentWidth: dialog.wide ? 440 - 2 * contentPadding : 100000
    radius: 16
    narrowInsetH: 0
    titleGap: 20
    actionsGap: 20

    title: Row {
        spacing: 12
        MaterialIcon {
            objectName: "importProgressIcon"
            property string tone: view.v.tone || ""
            anchors.verticalCenter: parent.verticalCenter
            name: view.v.icon || ""
            size: 24
            color: view.toneColor(tone)
        }
        Label {
            objectName: "importProgressTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: view.contentWidth - 36
            elide: Text.ElideRight
            text: view.v.title || ""
            color: view.theme.onSurface
            font.pixelSize: 20
            font.weight: Font.Medium
        }
    }

    Column {
        width: parent.width
        spacing: 0

        // Running.
        ProgressBar {
            objectName: "importProgressBar"
            visible: view.v.running === true
            width: parent.width
            indeterminate: view.v.indeterminate === true
            value: view.v.fraction || 0
        }
        Item { visible: view.v.running === true; width: 1; height: 12 }
        Label {
            objectName: "importProgressCount"
            visible: view.v.running === true
            text: view.v.count || ""
            color: view.theme.onSurface
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Item { visible: view.v.running === true && (view.v.currentFile || "") !== ""; width: 1; height: 8 }
        Label {
            objectName: "importProgressFile"
            visible: view.v.running === true && (view.v.currentFile || "") !== ""
            width: parent.width
            elide: Text.ElideRight
            maximumLineCount: 1
            text: view.v.currentFile || ""
            color: view.theme.onSurface
        }

        // Done.
        Repeater {
            model: view.v.running === true ? [] : (view.v.rows || [])
            delegate: Item {
                required property var modelData
                required property int index
                width: parent.width
                height: rowText.implicitHeight + 8
                MaterialIcon {
                    x: 0
                    anchors.verticalCenter: parent.verticalCenter
                    name: modelData.icon
                    size: 18
                    color: view.toneColor(modelData.tone)
                }
                Label {
                    id: rowText
                    objectName: "importResultRow_" + index
                    x: 26
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.text
                    color: view.theme.onSurface
                }
            }
        }
        Item { visible: skipped.visible; width: 1; height: 12 }
        Rectangle {
            id: skipped
            objectName: "importSkippedBox"
            visible: view.v.running !== true && (view.v.failures || []).length > 0
            width: parent.width
            height: skippedColumn.implicitHeight + 24
            radius: 8
            color: view.theme.alpha(view.theme.errorContainer, 0.3)
            Column {
                id: skippedColumn
                x: 12; y: 12
                width: parent.width - 24
                Label {
                    text: view.dialog.skippedHeading
                    color: view.theme.onSurface
                    font.weight: Font.DemiBold
                }
                Item { width: 1; height: 8 }
                Repeater {
                    model: skipped.visible ? view.v.failures : []
                    delegate: Column {
                        required property var modelData
                        required property int index
                        width: skippedColumn.width
                        bottomPadding: 6
                        Label {
                            objectName: "importSkippedName_" + index
                            width: parent.width
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: modelData.fileName
                            color: view.theme.onSurface
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                        Label {
                            objectName: "importSkippedReason_" + index
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: modelData.reason
                            color: view.theme.onSurfaceVariant
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        DialogButton {
            objectName: "importDone"
            visible: view.v.running !== true
            theme: view.theme
            kind: "filled"
            text: view.dialog.doneText
            onClicked: view.dialog.done()
        }
    }
}
