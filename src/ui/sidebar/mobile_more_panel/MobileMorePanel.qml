import QtQuick
import Tessik

// The narrow layout's More list: the open vault and one other, the tools,
// focus mode and help. It shows what it is given and hands every tap back.
Flickable {
    id: panel
    objectName: "mobileMorePanel"
    property NotesApp app
    property string currentVaultPath: ""
    property var otherVaultPaths: []
    property bool focusMode: false
    property real bottomInset: 0
    signal openVault(string path)
    signal openOtherVault()
    signal newVault()
    signal openGraph()
    signal openToolbox()
    signal openVaultCenter()
    signal openSettings()
    signal toggleFocusMode()
    signal openUserGuide()
    signal openAbout()
    // Which tool tiles have a view to open.
    property bool graphAvailable: false
    property bool toolboxAvailable: false
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }

    MobileMorePanelModel {
        id: vaults
        currentVaultPath: panel.currentVaultPath
        otherVaultPaths: panel.otherVaultPaths
    }

    contentWidth: width
    contentHeight: body.implicitHeight + panel.bottomInset + 24
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    component Tile: Rectangle {
        id: tile
        property string icon
        property string title
        signal tapped()
        width: body.width
        height: 52
        radius: 12
        color: tileHover.hovered ? panel.tint(panel.app.colors.onSurface, 0.05) : "transparent"
        Rectangle {
            id: square
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 34; height: 34; radius: 10
            color: panel.tint(panel.app.colors.primary, 0.12)
            MaterialIcon { anchors.centerIn: parent; name: tile.icon; size: 18; color: panel.app.colors.primary }
        }
        Text {
            anchors.left: square.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: tile.title
            font.family: panel.app.fontFamily; font.pixelSize: 15
            color: panel.app.colors.onSurface
        }
        HoverHandler { id: tileHover }
        TapHandler { onTapped: tile.tapped() }
    }
    component Header: Text {
        leftPadding: 10
        topPadding: 14
        bottomPadding: 4
        font.family: panel.app.fontFamily; font.pixelSize: 12; font.bold: true
        color: panel.tint(panel.app.colors.onSurface, 0.5)
    }

    Column {
        id: body
        x: 4
        width: panel.width - 8
        spacing: 2

        // The open vault.
        Rectangle {
            objectName: "moreCurrentVault"
            visible: panel.currentVaultPath.length > 0
            width: parent.width
            height: visible ? 64 : 0
            radius: 14
            color: panel.tint(panel.app.colors.primary, 0.10)
            MaterialIcon {
                id: folderIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "folder"; size: 22; color: panel.app.colors.primary
            }
            Column {
                anchors.left: folderIcon.right
                anchors.leftMargin: 12
                anchors.right: chip.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "moreCurrentVaultLabel"
                    width: parent.width
                    text: vaults.currentLabel
                    elide: Text.ElideRight
                    font.family: panel.app.fontFamily; font.pixelSize: 15; font.bold: true
                    color: panel.app.colors.onSurface
                }
                Text {
                    width: parent.width
                    text: panel.currentVaultPath
                    elide: Text.ElideMiddle
                    font.family: panel.app.fontFamily; font.pixelSize: 11
                    color: panel.tint(panel.app.colors.onSurface, 0.5)
                }
            }
            Rectangle {
                id: chip
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                height: 22; radius: 11
                width: chipText.implicitWidth + 16
                color: panel.tint(panel.app.colors.primary, 0.16)
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: panel.t("Current Vault", "当前库")
                    font.family: panel.app.fontFamily; font.pixelSize: 11
                    color: panel.app.colors.primary
                }
            }
        }
        // One other vault.
        Rectangle {
            objectName: "moreOtherVault"
            visible: vaults.otherPath.length > 0
            width: parent.width
            height: visible ? 56 : 0
            radius: 12
            color: otherHover.hovered ? panel.tint(panel.app.colors.onSurface, 0.05) : "transparent"
            MaterialIcon {
                id: otherIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "folder_open"; size: 20; color: panel.tint(panel.app.colors.onSurface, 0.6)
            }
            Column {
                anchors.left: otherIcon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "moreOtherVaultLabel"
                    width: parent.width
                    text: vaults.otherLabel
                    elide: Text.ElideRight
                    font.family: panel.app.fontFamily; font.pixelSize: 14; font.bold: true
                    color: panel.app.colors.onSurface
                }
                Text {
                    width: parent.width
                    text: vaults.otherPath
                    elide: Text.ElideMiddle
                    font.family: panel.app.fontFamily; font.pixelSize: 11
                    color: panel.tint(panel.app.colors.onSurface, 0.5)
                }
            }
            HoverHandler { id: otherHover }
            TapHandler { onTapped: panel.openVault(vaults.otherPath) }
        }
        Row {
            width: parent.width
            height: 48
            spacing: 8
            topPadding: 6
            Rectangle {
                objectName: "moreOpenOtherVault"
                width: (parent.width - 8) / 2
                height: 40
                radius: 12
                color: "transparent"
                border.width: 1
                border.color: panel.tint(panel.app.colors.outline, 0.6)
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "folder_open"; size: 16; color: panel.app.colors.primary }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.t("Open Other", "打开其他")
                        elide: Text.ElideRight
                        font.family: panel.app.fontFamily; font.pixelSize: 13
                        color: panel.app.colors.primary
                    }
                }
                TapHandler { onTapped: panel.openOtherVault() }
            }
            Rectangle {
                objectName: "moreNewVault"
                width: (parent.width - 8) / 2
                height: 40
                radius: 12
                color: panel.app.colors.primary
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "add"; size: 16; color: panel.app.colors.onPrimary }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.t("New Vault", "新笔记库")
                        elide: Text.ElideRight
                        font.family: panel.app.fontFamily; font.pixelSize: 13
                        color: panel.app.colors.onPrimary
                    }
                }
                TapHandler { onTapped: panel.newVault() }
            }
        }
        Item { width: 1; height: 10 }
        Tile {
            objectName: "moreGraph"
            visible: panel.graphAvailable
            height: visible ? 52 : 0
            icon: "scatter_plot"; title: panel.t("Graph", "知识图谱")
            onTapped: panel.openGraph()
        }
        Tile {
            objectName: "moreToolbox"
            visible: panel.toolboxAvailable
            height: visible ? 52 : 0
            icon: "tune"; title: panel.t("Toolbox", "工具箱")
            onTapped: panel.openToolbox()
        }
        Header { text: panel.t("Toolbox", "工具箱") }
        Tile {
            objectName: "moreVaultCenter"
            icon: "dns"; title: panel.t("Vault Center", "库中心")
            onTapped: panel.openVaultCenter()
        }
        Tile {
            objectName: "moreSettings"
            icon: "settings"; title: panel.t("Settings", "设置")
            onTapped: panel.openSettings()
        }
        Rectangle {
            objectName: "moreFocusMode"
            width: parent.width
            height: 52
            radius: 12
            color: "transparent"
            Rectangle {
                id: focusSquare
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 34; height: 34; radius: 10
                color: panel.tint(panel.app.colors.primary, 0.12)
                MaterialIcon {
                    anchors.centerIn: parent
                    name: panel.focusMode ? "center_focus_strong" : "center_focus_weak"
                    size: 18; color: panel.app.colors.primary
                }
            }
            Text {
                anchors.left: focusSquare.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: panel.t("Focus Mode", "专注模式")
                font.family: panel.app.fontFamily; font.pixelSize: 15
                color: panel.app.colors.onSurface
            }
            // The switch.
            Rectangle {
                objectName: "moreFocusSwitch"
                readonly property bool checked: panel.focusMode
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 44; height: 24; radius: 12
                color: checked ? panel.app.colors.primary : panel.tint(panel.app.colors.onSurface, 0.2)
                Rectangle {
                    x: parent.checked ? parent.width - width - 3 : 3
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18; radius: 9
                    color: panel.app.colors.surface
                }
            }
            TapHandler { onTapped: panel.toggleFocusMode() }
        }
        Header { text: panel.t("User Guide", "用户手册") }
        Tile {
            objectName: "moreUserGuide"
            icon: "menu_book"; title: panel.t("User Guide", "用户手册")
            onTapped: panel.openUserGuide()
        }
        Tile {
            objectName: "moreAbout"
            icon: "info"; title: panel.t("About", "关于")
            onTapped: panel.openAbout()
        }
    }
}
