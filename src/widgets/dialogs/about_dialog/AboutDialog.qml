import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The about dialog: a frosted panel of at most 360 × 580 from 600 px up,
// else a plain dialog over the whole window.
Item {
    id: view
    objectName: "aboutDialog"
    required property CustomAboutDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool wide: dialog.wide
    function t(en, zh) { return dialog.chinese ? zh : en }
    anchors.fill: parent

    Item {
        id: panel
        width: view.wide ? Math.min(360 + 48, view.width - 80) : view.width
        height: view.wide ? Math.min(column.implicitHeight + 48, 580, view.height - 48) : view.height
        anchors.centerIn: parent
        FrostedPanel {
            visible: view.wide
            anchors.fill: parent
            style: FrostStyles.dialog
            radius: 20
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { visible: !view.wide; anchors.fill: parent; radius: 20; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: column.implicitHeight
            clip: true
            Column {
                id: column
                width: parent.width
                spacing: 14
                Row {
                    spacing: 14
                    Rectangle {
                        width: 52; height: 52; radius: 14
                        color: view.theme.primaryContainer
                        TesLeafIcon { anchors.centerIn: parent; size: 30; color: view.theme.primary }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text { text: "Tessik Notes"; font.bold: true; font.pixelSize: 18; color: view.theme.onSurface; font.family: view.theme.fontFamily }
                        Row {
                            spacing: 4
                            MaterialIcon { visible: view.dialog.devMode; name: "developer_mode"; size: 14; color: view.theme.primary }
                            Text {
                                objectName: "aboutVersion"
                                text: view.dialog.versionLine
                                color: view.dialog.devMode ? view.theme.primary : view.theme.onSurfaceVariant
                                font.pixelSize: 13
                                font.family: view.theme.fontFamily
                                TapHandler { onTapped: (eventPoint) => view.dialog.versionTapped(eventPoint.timestamp) }
                            }
                        }
                        Text { objectName: "aboutBuildDate"; text: view.dialog.buildDateLine; color: view.theme.onSurfaceVariant; font.pixelSize: 11; font.family: view.theme.fontFamily }
                    }
                }
                Grid {
                    columns: 2
                    spacing: 8
                    width: parent.width
                    Repeater {
                        model: view.dialog.links
                        delegate: Rectangle {
                            required property var modelData
                            width: (column.width - 8) / 2
                            height: 40
                            radius: 10
                            color: "transparent"
                            border.width: 1
                            border.color: view.theme.alpha(view.theme.onSurface, 0.12)
                            Row {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                MaterialIcon { name: modelData.icon; size: 16; color: view.theme.primary }
                                Text { width: (column.width - 8) / 2 - 44; text: modelData.label; elide: Text.ElideRight; color: view.theme.onSurface; font.pixelSize: 12; font.family: view.theme.fontFamily }
                            }
                            TapHandler { onTapped: view.dialog.openLink(modelData.url) }
                        }
                    }
                }
                AbstractButton {
                    objectName: "aboutLicenses"
                    visible: view.dialog.showLicenses
                    width: parent.width
                    height: 44
                    onClicked: view.dialog.openLicenses()
                    background: Rectangle { radius: 10; color: "transparent"; border.width: 1; border.color: view.theme.alpha(view.theme.onSurface, 0.12) }
                    contentItem: Item {
                        MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: "balance"; size: 18; color: view.theme.onSurfaceVariant }
                        Text { x: 36; anchors.verticalCenter: parent.verticalCenter; text: view.t("Open Source Licenses", "开源许可"); color: view.theme.onSurface; font.pixelSize: 13 }
                        MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; name: "chevron_right"; size: 18; color: view.theme.onSurfaceVariant }
                    }
                }
                Rectangle {
                    visible: view.dialog.showUpdates
                    width: parent.width
                    height: updates.implicitHeight + 20
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: view.theme.alpha(view.theme.onSurface, 0.12)
                    Column {
                        id: updates
                        x: 12; y: 10
                        width: parent.width - 24
                        spacing: 8
                        Item {
                            width: parent.width
                            height: 32
                            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "update"; size: 18; color: view.theme.onSurfaceVariant }
                            Text { x: 26; anchors.verticalCenter: parent.verticalCenter; width: parent.width - 90; text: view.t("Automatically check for updates", "自动检查更新"); color: view.theme.onSurface; font.pixelSize: 13; wrapMode: Text.Wrap }
                            Rectangle {
                                objectName: "aboutAutoCheck"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 44; height: 24; radius: 12
                                color: view.dialog.autoCheck ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.14)
                                Rectangle { width: 18; height: 18; radius: 9; y: 3; x: view.dialog.autoCheck ? 23 : 3; color: view.dialog.autoCheck ? view.theme.onPrimary : view.theme.surface }
                                TapHandler { onTapped: view.dialog.setAutoCheck(!view.dialog.autoCheck) }
                            }
                        }
                        AbstractButton {
                            objectName: "aboutCheckRow"
                            width: parent.width
                            height: 30
                            enabled: !view.dialog.checking
                            onClicked: view.dialog.checkNow()
                            readonly property color tone: view.dialog.marker === "latest" ? "#2E7D32" : view.dialog.marker === "error" ? view.theme.error : view.theme.primary
                            contentItem: Row {
                                spacing: 8
                                BusyRing { visible: view.dialog.checking; size: 13; color: view.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                MaterialIcon {
                                    visible: !view.dialog.checking
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: view.dialog.marker === "latest" ? "check_circle" : view.dialog.marker === "error" ? "error" : view.dialog.marker === "available" ? "system_update" : "cloud_sync"
                                    size: 13
                                    color: parent.parent.tone
                                }
                                Text {
                                    objectName: "aboutCheckText"
                                    anchors.verticalCenter: parent.verticalCenter
                                    textFormat: Text.StyledText
                                    text: view.dialog.checking ? view.t("Check for Updates", "检查更新")
                                          : view.dialog.marker === "latest" ? view.t("You're up to date", "已是最新版本")
                                          : view.dialog.marker === "error" ? view.t("Update check failed. Please try again later.", "检查更新失败，请稍后重试")
                                          : view.dialog.marker === "available" ? view.t("New version <b>" + view.dialog.latestVersion + "</b> available", "发现新版本 <b>" + view.dialog.latestVersion + "</b>")
                                          : view.t("Check for Updates", "检查更新")
                                    color: parent.parent.tone
                                    font.pixelSize: 13
                                }
                            }
                        }
                        AbstractButton {
                            visible: view.dialog.marker === "available"
                            width: parent.width
                            height: 28
                            onClicked: view.dialog.openDownload()
                            contentItem: Row {
                                spacing: 8
                                MaterialIcon { name: "download"; size: 14; color: view.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: view.t("Download", "前往下载"); color: view.theme.primary; font.pixelSize: 13; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }
                Text { width: parent.width; horizontalAlignment: Text.AlignHCenter; text: view.dialog.legalese; color: view.theme.onSurfaceVariant; font.pixelSize: 10; wrapMode: Text.Wrap }
            }
        }
        Rectangle {
            objectName: "aboutClose"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 10
            width: 30; height: 30; radius: 15
            color: "transparent"
            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 18; color: view.theme.onSurfaceVariant }
            TapHandler { onTapped: view.dialog.close() }
        }
        Rectangle {
            visible: view.dialog.snackText.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            width: devText.implicitWidth + 28; height: 34; radius: 8
            color: view.theme.onSurface
            Text { id: devText; anchors.centerIn: parent; text: view.dialog.snackText; color: view.theme.surface; font.pixelSize: 12 }
        }
    }
}
