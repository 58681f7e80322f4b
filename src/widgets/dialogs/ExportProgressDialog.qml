import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The export's progress: state icon and title, the bar or the summary of
// the result, and Cancel, Open Folder and Done.
DialogFrame {
    id: view
    required property ExportProgressDialog dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    readonly property var v: dialog.view
    function toneColor(tone) {
        if (tone === "success") return "#2E7D32"
        if (tone === "warning") return "#EF6C00"
        if (tone === "error") return view.theme.error
        return view.theme.primary
    }
    objectName: "exportProgressDialog"
    controller: dialog
    maxContentWidth: 352
    radius: 16
    narrowForm: "fullscreen"

    title: Row {
        spacing: 10
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: view.v.icon || ""
            size: 24
            color: view.toneColor(view.v.tone)
        }
        Label {
            objectName: "exportProgressTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: view.v.title || ""
            color: view.theme.onSurface
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }

    Column {
        width: parent.width
        spacing: 10

        // Preparing and processing.
        ProgressBar {
            objectName: "exportProgressBar"
            visible: view.dialog.state === "preparing" || view.dialog.state === "processing"
            width: parent.width
            indeterminate: view.dialog.state === "preparing"
            value: view.v.fraction || 0
        }
        Item {
            visible: view.dialog.state === "processing"
            width: parent.width
            height: 20
            Label {
                objectName: "exportProgressCount"
                text: view.v.count || ""
                color: view.theme.onSurface
                font.weight: 600
            }
            Label {
                objectName: "exportProgressPercent"
                anchors.right: parent.right
                text: view.v.percent || ""
                color: view.theme.primary
            }
        }
        Label {
            visible: view.dialog.state === "processing" && (view.v.noteTitle || "") !== ""
            width: parent.width
            text: view.v.noteTitle || ""
            elide: Text.ElideRight
            color: view.theme.onSurface
        }
        Label {
            objectName: "exportProgressMessage"
            visible: (view.dialog.state === "preparing" || view.dialog.state === "processing"
                      || view.dialog.state === "cancelled") && (view.v.message || "") !== ""
            width: parent.width
            wrapMode: Text.WordWrap
            text: view.v.message || ""
            color: view.theme.onSurfaceVariant
            font.pixelSize: view.dialog.state === "cancelled" ? 14 : 12
        }

        // Error.
        Rectangle {
            visible: view.dialog.state === "error"
            width: parent.width
            height: errorText.implicitHeight + 20
            radius: 10
            color: view.theme.alpha(view.theme.error, 0.08)
            MaterialIcon { x: 10; y: 10; name: "error"; size: 18; color: view.theme.error }
            Label {
                id: errorText
                objectName: "exportProgressError"
                x: 36; y: 10
                width: parent.width - 46
                wrapMode: Text.WordWrap
                text: view.dialog.state === "error" ? (view.v.message || "") : ""
                color: view.theme.error
            }
        }

        // Completed.
        Repeater {
            model: view.dialog.state === "completed" ? view.v.rows : []
            delegate: Row {
                required property var modelData
                required property int index
                spacing: 8
                MaterialIcon { name: modelData.icon; size: 18; color: view.toneColor(modelData.tone) }
                Label { objectName: "exportResultRow_" + index; text: modelData.text; color: view.theme.onSurface }
            }
        }
        Rectangle {
            visible: view.dialog.state === "completed"
            width: parent.width
            height: pathText.implicitHeight + 16
            radius: 8
            color: view.theme.alpha(view.theme.onSurface, 0.05)
            MaterialIcon { x: 8; y: 8; name: "folder"; size: 16; color: view.theme.onSurfaceVariant }
            Label {
                id: pathText
                objectName: "exportResultPath"
                x: 30; y: 8
                width: parent.width - 38
                text: view.v.path || ""
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                color: view.theme.onSurfaceVariant
                font.pixelSize: 11
            }
        }
        Column {
            id: failedSection
            property bool expanded: false
            visible: view.dialog.state === "completed" && (view.v.failures || []).length > 0
            width: parent.width
            spacing: 6
            AbstractButton {
                objectName: "exportViewFailed"
                width: parent.width
                height: 28
                onClicked: failedSection.expanded = !failedSection.expanded
                contentItem: Row {
                    spacing: 6
                    MaterialIcon { name: failedSection.expanded ? "expand_less" : "expand_more"; size: 18; color: view.theme.onSurfaceVariant }
                    Label { text: view.t.viewFailed; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                }
            }
            Repeater {
                model: failedSection.expanded ? (view.v.failures || []) : []
                delegate: Row {
                    required property var modelData
                    spacing: 6
                    MaterialIcon { name: "error"; size: 16; color: view.theme.error }
                    Column {
                        Label { text: modelData.title; color: view.theme.onSurface; font.pixelSize: 12 }
                        Label { text: modelData.message; color: view.theme.error; font.pixelSize: 11 }
                    }
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "exportCancelRun"
            visible: view.v.running === true && view.v.canCancel === true
            theme: view.theme
            kind: "text"
            enabled: view.v.cancelling !== true
            text: view.v.cancelling === true ? view.t.cancelling : view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "exportOpenFolder"
            visible: view.dialog.state === "completed" && view.v.canOpenFolder === true
            theme: view.theme
            kind: "outlined"
            iconName: "folder"
            text: view.t.openFolder
            onClicked: view.dialog.openFolder()
        }
        DialogButton {
            objectName: "exportDone"
            visible: view.v.running !== true
            theme: view.theme
            kind: "filled"
            text: view.t.done
            onClicked: view.dialog.done()
        }
    }
}
