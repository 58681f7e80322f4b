import QtQuick
import QtQuick.Controls.Basic
import Tessik

// One conflict's two versions side by side; ConflictCompareDialogState decides.
DialogFrame {
    id: view
    required property ConflictCompareDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "conflictCompareDialog"
    controller: dialog
    maxContentWidth: 900
    radius: 16
    narrowInsetH: 12

    function cardBorder(side) { return view.dialog.recommendedSide === side ? view.theme.primary : "transparent" }

    title: Column {
        width: parent ? parent.width : 0
        spacing: 2
        Row {
            width: parent.width
            spacing: 8
            MaterialIcon { name: "bolt"; size: 22; color: view.theme.secondary }
            Label {
                objectName: "compareHeading"
                width: parent.width - 30
                text: view.dialog.heading
                elide: Text.ElideRight
                font.pixelSize: 17; font.weight: Font.DemiBold
                color: view.theme.onSurface
            }
        }
        Label { width: parent.width; text: view.dialog.originalPath; elide: Text.ElideMiddle; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
    }

    Item {
        id: body
        width: parent.width
        height: view.dialog.wide ? 550 : Math.max(240, view.dialog.windowHeight * 0.6 - 160)
        BusyRing { anchors.centerIn: parent; visible: view.dialog.loading }
        Column {
            anchors.centerIn: parent
            visible: !view.dialog.loading && view.dialog.error.length > 0
            spacing: 8
            MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 48; color: view.theme.error }
            Label { objectName: "compareError"; text: view.dialog.error; color: view.theme.error; wrapMode: Text.Wrap; width: body.width - 40; horizontalAlignment: Text.AlignHCenter }
        }
        Column {
            id: content
            visible: !view.dialog.loading && view.dialog.error.length === 0
            anchors.fill: parent
            spacing: 10
            Rectangle {
                objectName: "compareRawBanner"
                visible: view.dialog.raw
                width: parent.width; height: 36; radius: 8
                color: Qt.rgba(1, 0.6, 0, 0.16)
                Row {
                    x: 10; anchors.verticalCenter: parent.verticalCenter; spacing: 8
                    MaterialIcon { name: "warning_amber"; size: 18; color: "#FB8C00" }
                    Label { text: view.t.rawBanner; color: "#E65100"; font.pixelSize: 13 }
                }
            }
            Row {
                id: metaRow
                width: parent.width
                spacing: 12
                Repeater {
                    model: [
                        { side: "local", label: view.t.local, icon: "computer", tint: "#1E88E5", stat: view.dialog.localStat },
                        { side: "cloud", label: view.t.cloud, icon: "cloud", tint: "#FFA000", stat: view.dialog.cloudStat }
                    ]
                    delegate: Rectangle {
                        required property var modelData
                        objectName: "compareCard_" + modelData.side
                        property bool recommended: view.dialog.recommendedSide === modelData.side
                        width: (metaRow.width - 12) / 2
                        height: 58
                        radius: 10
                        color: Qt.rgba(0, 0, 0, 0)
                        border.width: recommended ? 2 : 1
                        border.color: recommended ? view.theme.primary : Qt.rgba(Qt.color(modelData.tint).r, Qt.color(modelData.tint).g, Qt.color(modelData.tint).b, 0.3)
                        Column {
                            x: 12; anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Row {
                                spacing: 6
                                MaterialIcon { name: modelData.icon; size: 16; color: modelData.tint }
                                Label { text: modelData.label; font.weight: Font.DemiBold; color: modelData.tint }
                                Rectangle {
                                    objectName: "compareRecommendedBadge"
                                    visible: parent.parent.parent.recommended
                                    width: badgeText.implicitWidth + 12; height: 18; radius: 9
                                    color: view.theme.primary
                                    Label { id: badgeText; anchors.centerIn: parent; text: view.t.recommended; font.pixelSize: 10; color: view.theme.onPrimary }
                                }
                            }
                            Label { visible: modelData.stat.length > 0; text: modelData.stat; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "compareReason"
                property string text: view.dialog.reason
                visible: view.dialog.recommendedSide.length > 0
                width: parent.width; height: reasonRow.height + 16; radius: 8
                color: view.dialog.recommendedSide !== "none" ? view.theme.alpha(view.theme.primary, 0.08) : view.theme.alpha(view.theme.onSurface, 0.05)
                Row {
                    id: reasonRow
                    x: 10; y: 8; width: parent.width - 20; spacing: 8
                    MaterialIcon { name: view.dialog.recommendedSide !== "none" ? "lightbulb" : "info_outline"; size: 16; color: view.dialog.recommendedSide !== "none" ? view.theme.primary : view.theme.onSurfaceVariant }
                    Label {
                        width: parent.width - 24; wrapMode: Text.Wrap; text: view.dialog.reason
                        font.weight: view.dialog.recommendedSide !== "none" ? Font.Medium : Font.Normal
                        color: view.dialog.recommendedSide !== "none" ? view.theme.primary : view.theme.onSurfaceVariant
                    }
                }
            }
            Rectangle {
                objectName: "compareLocked"
                visible: view.dialog.locked
                width: parent.width
                height: content.height - y
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: view.theme.outlineVariant
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 12
                    MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "lock"; size: 40; color: view.theme.onSurfaceVariant }
                    Label {
                        objectName: "compareLockedText"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: view.t.locked
                        color: view.theme.onSurfaceVariant
                    }
                    DialogButton {
                        objectName: "compareUnlock"
                        anchors.horizontalCenter: parent.horizontalCenter
                        enabled: !view.dialog.loading && !view.dialog.resolving
                        theme: view.theme; kind: "filled"; iconName: "lock_open"
                        text: view.t.unlock
                        onClicked: view.dialog.unlock()
                    }
                }
            }
            Rectangle {
                id: diffBox
                visible: !view.dialog.locked
                width: parent.width
                height: content.height - y
                radius: 10
                color: "transparent"
                border.width: 1
                border.color: view.theme.outlineVariant
                clip: true
                Label {
                    anchors.centerIn: parent
                    visible: view.dialog.bothMissing
                    text: view.t.notFound
                    color: view.theme.onSurfaceVariant
                }
                Item {
                    id: diffHeader
                    visible: !view.dialog.bothMissing
                    width: parent.width; height: 36
                    Row {
                        x: 10; anchors.verticalCenter: parent.verticalCenter; spacing: 6
                        MaterialIcon { name: "compare_arrows"; size: 16; color: view.theme.onSurfaceVariant }
                        Label { text: view.t.differences; font.weight: Font.DemiBold; color: view.theme.onSurface }
                    }
                    Row {
                        anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter; spacing: 6
                        Rectangle { objectName: "compareAdded"; property string text: "+" + view.dialog.added; width: addedText.implicitWidth + 12; height: 20; radius: 10; color: "#E8F5E9"; Label { id: addedText; anchors.centerIn: parent; text: "+" + view.dialog.added; color: "#1B5E20"; font.pixelSize: 11 } }
                        Rectangle { objectName: "compareRemoved"; property string text: "-" + view.dialog.removed; width: removedText.implicitWidth + 12; height: 20; radius: 10; color: "#FFEBEE"; Label { id: removedText; anchors.centerIn: parent; text: "-" + view.dialog.removed; color: "#B71C1C"; font.pixelSize: 11 } }
                    }
                }
                Label {
                    anchors.centerIn: parent
                    visible: !view.dialog.bothMissing && view.dialog.added + view.dialog.removed === 0
                    text: view.t.identical
                    color: view.theme.onSurfaceVariant
                }
                ListView {
                    objectName: "compareDiffList"
                    visible: !view.dialog.bothMissing && view.dialog.added + view.dialog.removed > 0
                    y: diffHeader.height
                    width: parent.width; height: parent.height - y - 2
                    clip: true
                    model: view.dialog.diffLines
                    boundsBehavior: Flickable.StopAtBounds
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "compareDiffLine_" + index
                        property string text: (modelData.kind === "removed" ? "- " : modelData.kind === "added" ? "+ " : "  ") + modelData.text
                        width: ListView.view.width
                        height: lineText.implicitHeight + 2
                        color: modelData.kind === "removed" ? "#FFEBEE" : modelData.kind === "added" ? "#E8F5E9" : "transparent"
                        Label {
                            id: lineText
                            x: 8; width: parent.width - 16
                            wrapMode: Text.WrapAnywhere
                            text: parent.text
                            font.family: "monospace"; font.pixelSize: 13
                            lineHeight: 1.5
                            color: modelData.kind === "removed" ? "#B71C1C" : modelData.kind === "added" ? "#1B5E20" : view.theme.alpha(view.theme.onSurface, 0.7)
                        }
                    }
                }
            }
        }
    }

    actions: Flow {
        width: parent ? parent.width : 0
        layoutDirection: Qt.RightToLeft
        spacing: 8
        DialogButton {
            objectName: "compareApply"
            visible: view.dialog.recommendedSide === "local" || view.dialog.recommendedSide === "cloud"
            enabled: !view.dialog.loading && !view.dialog.resolving
            theme: view.theme; kind: "filled"; iconName: "auto_awesome"
            text: view.t.apply
            onClicked: view.dialog.applyRecommendation()
        }
        DialogButton {
            objectName: "compareUseCloud"
            enabled: !view.dialog.loading && !view.dialog.resolving
            theme: view.theme; kind: "outlined"; iconName: "cloud_download"
            text: view.t.useCloud
            onClicked: view.dialog.useCloudVersion()
        }
        DialogButton {
            objectName: "compareKeepLocal"
            enabled: !view.dialog.loading && !view.dialog.resolving
            theme: view.theme; kind: "outlined"; iconName: "computer"
            text: view.t.keepLocal
            onClicked: view.dialog.keepLocalVersion()
        }
        DialogButton {
            objectName: "compareCancel"
            theme: view.theme; kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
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
