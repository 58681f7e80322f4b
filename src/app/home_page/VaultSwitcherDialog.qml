import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The vault switcher; VaultSwitcherDialogState holds the rows and takes the choice.
DialogFrame {
    id: view
    required property VaultSwitcherDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "vaultSwitcherDialog"
    controller: dialog
    maxContentWidth: 480 - 2 * contentPadding
    radius: 20
    narrowForm: "alert"

    function openMenu(anchor, path, entries) {
        const m = FrostedMenus.showFrostedMenu(anchor, entries, view.theme.onSurface, view.theme.surface, { width: 200 })
        if (!m)
            return
        m.finished.connect(function(value) {
            if (value !== undefined && value !== null)
                view.dialog.menuChosen(path, value)
        })
    }

    component MenuDots: Item {
        id: dots
        property string path: ""
        property var entries: []
        property string tip: ""
        width: 32; height: 32
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: dotsHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
        }
        MaterialIcon { anchors.centerIn: parent; name: "more_vert"; color: view.theme.onSurfaceVariant }
        HoverHandler { id: dotsHover }
        TapHandler { onTapped: view.openMenu(dots, dots.path, dots.entries) }
        ToolTip.visible: dotsHover.hovered
        ToolTip.delay: 400
        ToolTip.text: dots.tip
    }

    title: DialogTitleRow {
        theme: view.theme
        iconName: "folder"
        title: view.t.title
    }

    Rectangle {
        objectName: "currentVaultCard"
        visible: view.dialog.hasCurrent
        width: parent.width
        height: visible ? 64 : 0
        radius: 12
        color: view.theme.alpha(view.theme.primary, 0.08)
        border.width: 1
        border.color: view.theme.alpha(view.theme.primary, 0.3)
        MaterialIcon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "folder_open"
            color: view.theme.primary
        }
        Column {
            x: 46
            width: parent.width - 46 - 44
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                width: parent.width
                spacing: 8
                Label {
                    objectName: "currentVaultLabel"
                    width: Math.min(implicitWidth, parent.width - badge.width - 8)
                    text: view.dialog.currentLabel
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: view.theme.onSurface
                }
                Rectangle {
                    id: badge
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 12
                    height: 18
                    radius: 9
                    color: view.theme.primary
                    Label {
                        id: badgeText
                        anchors.centerIn: parent
                        text: view.t.current
                        font.pixelSize: 10
                        color: view.theme.onPrimary
                    }
                }
            }
            Label {
                width: parent.width
                text: view.dialog.currentPath
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 11
                color: view.theme.onSurfaceVariant
            }
        }
        MenuDots {
            objectName: "currentVaultMenu"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            path: ""
            entries: view.dialog.currentMenu()
            tip: view.t.moreActions
        }
    }

    Label {
        objectName: "switchToCaption"
        visible: view.dialog.rows.length > 0
        topPadding: 4
        text: view.t.switchTo
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: view.theme.onSurfaceVariant
    }

    Rectangle {
        objectName: "vaultRowsBox"
        visible: view.dialog.rows.length > 0
        width: parent.width
        height: visible ? Math.min(rowList.contentHeight, 280) + 2 : 0
        radius: 12
        color: "transparent"
        border.width: 1
        border.color: view.theme.outlineVariant
        clip: true
        ListView {
            id: rowList
            objectName: "vaultRows"
            anchors.fill: parent
            anchors.margins: 1
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            model: view.dialog.rows
            delegate: Item {
                id: row
                required property var modelData
                required property int index
                objectName: "vaultRow" + index
                width: rowList.width
                height: 58
                Rectangle {
                    anchors.fill: parent
                    color: rowHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent"
                }
                Rectangle {
                    visible: row.index > 0
                    x: 52
                    width: parent.width - 52
                    height: 1
                    color: view.theme.outlineVariant
                }
                MaterialIcon {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "folder"
                    color: view.theme.onSurfaceVariant
                }
                Column {
                    x: 52
                    width: parent.width - 52 - tools.width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label {
                        objectName: "rowLabel"
                        width: parent.width
                        text: row.modelData.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 14
                        font.weight: Font.Bold
                        color: view.theme.onSurface
                    }
                    Label {
                        width: parent.width
                        text: row.modelData.path
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        font.pixelSize: 11
                        color: view.theme.onSurfaceVariant
                    }
                }
                HoverHandler { id: rowHover }
                TapHandler { onTapped: view.dialog.openRow(row.modelData.path) }
                Row {
                    id: tools
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Item {
                        objectName: "fingerprintButton"
                        visible: row.modelData.biometric
                        width: 32; height: 32
                        MaterialIcon { anchors.centerIn: parent; name: "fingerprint"; color: view.theme.primary }
                        HoverHandler { id: fpHover }
                        TapHandler { onTapped: view.dialog.fingerprintRow(row.modelData.path) }
                        ToolTip.visible: fpHover.hovered
                        ToolTip.delay: 400
                        ToolTip.text: view.t.fingerprint
                    }
                    MenuDots {
                        objectName: "rowMenu"
                        path: row.modelData.path
                        entries: view.dialog.rowMenu(row.modelData.path)
                        tip: view.t.more
                    }
                }
            }
        }
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "openOtherButton"
            theme: view.theme
            kind: "outlined"
            iconName: "folder_open"
            text: view.t.openOther
            onClicked: view.dialog.openOther()
        }
        DialogButton {
            objectName: "newVaultButton"
            theme: view.theme
            kind: "filled"
            iconName: "add"
            text: view.t.newVault
            onClicked: view.dialog.newVault()
        }
    }
}
