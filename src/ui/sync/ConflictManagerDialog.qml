import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The vault's unresolved sync conflicts; ConflictManagerDialogState decides.
DialogFrame {
    id: view
    required property ConflictManagerDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "conflictManagerDialog"
    controller: dialog
    maxContentWidth: 620
    radius: 16
    narrowInsetH: 16

    title: Row {
        spacing: 8
        MaterialIcon { name: "warning_amber"; size: 22; color: view.theme.error }
        Label { text: view.t.title; font.pixelSize: 17; font.weight: Font.DemiBold; color: view.theme.onSurface }
    }

    Item {
        width: parent.width
        height: Math.max(300, Math.min(520, view.dialog.windowHeight * 0.75)) - 140
        BusyRing { anchors.centerIn: parent; visible: view.dialog.loading }
        Column {
            anchors.centerIn: parent
            visible: !view.dialog.loading && view.dialog.error.length > 0
            spacing: 10
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 48; color: view.theme.error }
            Label { objectName: "managerError"; anchors.horizontalCenter: parent.horizontalCenter; text: view.dialog.error; color: view.theme.error }
            DialogButton { objectName: "managerRetry"; anchors.horizontalCenter: parent.horizontalCenter; theme: view.theme; kind: "filled"; iconName: "refresh"; text: view.t.retry; onClicked: view.dialog.retry() }
        }
        Column {
            anchors.centerIn: parent
            visible: !view.dialog.loading && view.dialog.error.length === 0 && view.dialog.items.length === 0
            spacing: 10
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "check_circle"; size: 64; color: view.theme.primary }
            Label { objectName: "managerEmpty"; text: view.t.empty; color: view.theme.onSurface }
        }
        ListView {
            objectName: "managerList"
            visible: !view.dialog.loading && view.dialog.error.length === 0 && view.dialog.items.length > 0
            anchors.fill: parent
            clip: true
            spacing: 1
            model: view.dialog.items
            boundsBehavior: Flickable.StopAtBounds
            delegate: Column {
                id: item
                required property var modelData
                required property int index
                objectName: "managerItem_" + index
                width: ListView.view.width
                spacing: 6
                topPadding: 10; bottomPadding: 10
                Row {
                    spacing: 6
                    MaterialIcon { name: "description"; size: 18; color: view.theme.primary }
                    Label { objectName: "managerTitle_" + item.index; width: item.width - 30; text: item.modelData.title; elide: Text.ElideRight; font.weight: Font.DemiBold; color: view.theme.onSurface }
                }
                Label { width: item.width; text: item.modelData.path; elide: Text.ElideMiddle; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                Label { text: view.t.conflictTime + ": " + item.modelData.time; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                Row {
                    id: boxes
                    visible: item.modelData.hasStats
                    width: item.width
                    spacing: 8
                    Repeater {
                        model: [
                            { key: "local", label: view.t.local, icon: "computer", tint: "#1E88E5" },
                            { key: "cloud", label: view.t.cloud, icon: "cloud", tint: "#FFA000" }
                        ]
                        delegate: Rectangle {
                            required property var modelData
                            readonly property var stat: item.modelData.hasStats ? item.modelData[modelData.key] : null
                            readonly property bool present: stat !== null && stat !== undefined && stat.size !== undefined
                            objectName: "managerStat_" + modelData.key + "_" + item.index
                            property string text: present ? stat.modified + " " + stat.size : "—"
                            width: (boxes.width - 8) / 2; height: 54; radius: 8
                            color: "transparent"; border.width: 1; border.color: Qt.rgba(Qt.color(modelData.tint).r, Qt.color(modelData.tint).g, Qt.color(modelData.tint).b, 0.35)
                            Column {
                                x: 8; anchors.verticalCenter: parent.verticalCenter; spacing: 2
                                Row { spacing: 4; MaterialIcon { name: modelData.icon; size: 14; color: modelData.tint } Label { text: modelData.label; font.pixelSize: 12; color: modelData.tint } }
                                Label { visible: !parent.parent.present; text: "—"; color: view.theme.onSurfaceVariant }
                                Label { visible: parent.parent.present; text: parent.parent.present ? view.t.modified + ": " + parent.parent.stat.modified : ""; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                                Label { visible: parent.parent.present; text: parent.parent.present ? view.t.size + ": " + parent.parent.stat.size : ""; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                            }
                        }
                    }
                }
                // One resolution at a time: every item's buttons wait for it.
                Flow {
                    width: item.width
                    layoutDirection: Qt.RightToLeft
                    spacing: 8
                    DialogButton { objectName: "managerUseCloud_" + item.index; theme: view.theme; kind: "filled"; iconName: "swap_horiz"; text: view.t.useCloud; enabled: !view.dialog.busy; onClicked: view.dialog.useCloudAt(item.index) }
                    DialogButton { objectName: "managerCompare_" + item.index; theme: view.theme; kind: "outlined"; iconName: "compare_arrows"; text: view.t.compare; enabled: !view.dialog.busy; onClicked: view.dialog.compareAt(item.index) }
                    DialogButton { objectName: "managerKeepLocal_" + item.index; theme: view.theme; kind: "outlined"; iconName: "check"; text: view.t.keepLocal; enabled: !view.dialog.busy; onClicked: view.dialog.keepLocalAt(item.index) }
                }
                Rectangle { width: item.width; height: 1; color: view.theme.outlineVariant }
            }
        }
    }

    actions: Item {
        width: parent ? parent.width : 0
        height: 40
        DialogButton { objectName: "managerClose"; anchors.right: parent.right; theme: view.theme; kind: "text"; text: view.t.close; onClicked: view.dialog.close() }
    }

    Rectangle {
        objectName: "snackBar"
        property string text: view.dialog.snackText
        parent: view
        visible: view.dialog.snackText !== ""
        width: Math.min(view.width - 32, snackLabel.implicitWidth + 32)
        height: snackLabel.height + 24
        x: (view.width - width) / 2
        y: view.height - height - 24
        z: 10
        radius: 12
        color: view.theme.surfaceContainerHighest
        border.width: 1
        border.color: view.theme.outlineVariant
        Label { id: snackLabel; x: 16; y: 12; width: Math.min(implicitWidth, view.width - 64); text: view.dialog.snackText; wrapMode: Text.Wrap; color: view.theme.onSurface; font.pixelSize: 14 }
    }
}
