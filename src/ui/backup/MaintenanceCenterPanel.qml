import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The vault center: a frosted panel of at most 640 × 520 (larger when
// maximised) with the vault card and a section rail, or below 600 px the
// whole window with a list of sections and one section at a time.
// MaintenanceCenterState holds every value, text and action.
Item {
    id: view
    objectName: "maintenanceCenter"
    required property MaintenanceCenterState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool narrow: dialog.narrow
    function t(en, zh) { return dialog.chinese ? zh : en }
    function tone(name) {
        switch (name) {
        case "primary": return theme.primary
        case "tertiary": return theme.secondary
        case "red": return "#E53935"
        case "lightRed": return "#E57373"
        case "orange": return "#FB8C00"
        case "green": return "#43A047"
        case "blue": return "#1E88E5"
        case "teal": return "#00897B"
        case "purple": return "#8E24AA"
        case "faint": return theme.alpha(theme.onSurfaceVariant, 0.6)
        }
        return theme.onSurfaceVariant
    }
    anchors.fill: parent

    Item {
        id: panel
        objectName: "maintenancePanel"
        width: view.narrow ? view.width : Math.min(view.dialog.panelMaxWidth, view.width - 48)
        height: view.narrow ? view.height : Math.min(view.dialog.panelMaxHeight, view.height - 48)
        anchors.centerIn: parent

        FrostedPanel {
            visible: !view.narrow
            anchors.fill: parent
            style: FrostStyles.copyWith(FrostStyles.dialog, 26, 0.44)
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { visible: view.narrow; anchors.fill: parent; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = false } }

        // Header bar.
        Item {
            id: header
            width: parent.width
            height: 52
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle {
                    objectName: "maintenanceBack"
                    visible: view.narrow && view.dialog.showSectionContent
                    width: 32; height: 32; radius: 16
                    color: backHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon { anchors.centerIn: parent; name: "arrow_back"; size: 20; color: view.theme.onSurface }
                    HoverHandler { id: backHover }
                    TapHandler { onTapped: view.dialog.back() }
                    ToolTipText { shown: backHover.hovered; text: view.t("Back", "返回") }
                }
                MaterialIcon {
                    visible: !(view.narrow && view.dialog.showSectionContent)
                    anchors.verticalCenter: parent.verticalCenter
                    name: "dns"; size: 22; color: view.theme.primary
                }
                Text {
                    objectName: "maintenanceTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 140
                    text: view.dialog.title
                    color: view.theme.onSurface
                    font.pixelSize: 17; font.weight: Font.DemiBold; font.family: view.theme.fontFamily
                    elide: Text.ElideRight
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Rectangle {
                    objectName: "maintenanceMaximize"
                    visible: !view.narrow
                    width: 32; height: 32; radius: 16
                    color: maxHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon { anchors.centerIn: parent; name: view.dialog.maximized ? "close_fullscreen" : "open_in_full"; size: 18; color: view.theme.onSurfaceVariant }
                    HoverHandler { id: maxHover }
                    TapHandler { onTapped: view.dialog.toggleMaximized() }
                    ToolTipText { shown: maxHover.hovered; text: view.dialog.maximized ? view.t("Restore size", "还原大小") : view.t("Maximize", "放大") }
                }
                Rectangle {
                    objectName: "maintenanceClose"
                    width: 32; height: 32; radius: 16
                    color: closeHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon { anchors.centerIn: parent; name: "close"; size: 20; color: view.theme.onSurfaceVariant }
                    HoverHandler { id: closeHover }
                    TapHandler { onTapped: view.dialog.close() }
                    ToolTipText { shown: closeHover.hovered; text: view.t("Close", "关闭") }
                }
            }
        }

        // Vault card.
        Rectangle {
            id: card
            objectName: "maintenanceVaultCard"
            anchors.top: header.bottom
            x: 12
            width: parent.width - 24
            height: view.narrow ? 104 : 64
            radius: 12
            color: view.theme.alpha(view.theme.onSurface, 0.04)
            Rectangle {
                id: lockTile
                x: 10; y: 12
                width: 40; height: 40; radius: 10
                color: view.theme.primaryContainer
                MaterialIcon { anchors.centerIn: parent; name: "lock"; size: 22; color: view.theme.onPrimaryContainer }
            }
            Column {
                x: 60; y: 12
                width: parent.width - x - (view.narrow ? 10 : actions.width + 20)
                spacing: 4
                Row {
                    spacing: 8
                    width: parent.width
                    Text {
                        objectName: "maintenanceVaultName"
                        text: view.dialog.vaultName
                        width: Math.min(implicitWidth, parent.width - countChip.width - badge.width - 16)
                        color: view.theme.onSurface; font.pixelSize: 15; font.weight: Font.Bold; font.family: view.theme.fontFamily
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        id: countChip
                        height: 20; radius: 10
                        width: countText.implicitWidth + 14
                        color: view.theme.alpha(view.theme.onSurface, 0.07)
                        Text { id: countText; anchors.centerIn: parent; text: view.dialog.noteCountText; color: view.theme.onSurfaceVariant; font.pixelSize: 11; font.family: view.theme.fontFamily }
                    }
                    Rectangle {
                        id: badge
                        objectName: "maintenanceModeBadge"
                        readonly property color ink: view.tone(view.dialog.badgeTone)
                        property string text: view.dialog.badgeText
                        height: 20; radius: 10
                        width: badgeRow.implicitWidth + 14
                        color: Qt.rgba(ink.r, ink.g, ink.b, 0.12)
                        Row {
                            id: badgeRow
                            anchors.centerIn: parent
                            spacing: 3
                            MaterialIcon { name: view.dialog.badgeIcon; size: 13; color: badge.ink }
                            Text { text: view.dialog.badgeText; color: badge.ink; font.pixelSize: 11; font.family: view.theme.fontFamily }
                        }
                    }
                }
                Text {
                    width: parent.width
                    text: view.dialog.vaultDir
                    color: view.theme.onSurfaceVariant; font.pixelSize: 12; font.family: view.theme.fontFamily
                    elide: Text.ElideMiddle
                }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 10
                y: view.narrow ? 60 : 12
                spacing: 4
                DialogButton {
                    objectName: "maintenanceSwitchVault"
                    theme: view.theme; kind: "outlined"; minHeight: 36
                    text: view.t("Switch Vault", "切换库")
                    onClicked: view.dialog.switchVault()
                }
                Rectangle {
                    objectName: "maintenanceRename"
                    width: 36; height: 36; radius: 18
                    color: renameHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon { anchors.centerIn: parent; name: "edit"; size: 18; color: view.theme.onSurfaceVariant }
                    HoverHandler { id: renameHover }
                    TapHandler { onTapped: view.dialog.renameVault() }
                    ToolTipText { shown: renameHover.hovered; text: view.t("Rename", "重命名") }
                }
            }
        }

        // Body: the rail and the section, or on a narrow window the list or one section.
        Item {
            id: body
            anchors.top: card.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Column {
                id: rail
                objectName: "maintenanceRail"
                visible: !view.narrow
                x: 8
                // 140 wide, or as wide as its longest label needs: a label is
                // never cut while the dialog has room for it.
                width: Math.min(Math.max(140, widest), Math.max(140, body.width / 3))
                property real widest: 0
                function measure() {
                    let most = 0
                    for (let i = 0; i < children.length; ++i) {
                        if (children[i].needs !== undefined) most = Math.max(most, children[i].needs)
                    }
                    widest = Math.ceil(most)
                }
                spacing: 2
                Repeater {
                    model: view.dialog.navItems
                    delegate: Item {
                        id: navItem
                        required property var modelData
                        readonly property bool selected: modelData.section === view.dialog.section
                        // Measured in the selected entry's weight, so that choosing
                        // an entry never makes it wider than the rail.
                        readonly property real needs: 36 + navMeasure.advanceWidth + 10
                        onNeedsChanged: rail.measure()
                        Component.onCompleted: rail.measure()
                        TextMetrics {
                            id: navMeasure
                            text: navItem.modelData.label
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            font.family: view.theme.fontFamily
                        }
                        objectName: "maintenanceNav_" + modelData.section
                        width: rail.width
                        height: 38
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: view.theme.primaryContainer
                            opacity: navItem.selected ? 0.8 : 0
                            Behavior on opacity { NumberAnimation { duration: 200 } }
                        }
                        Rectangle { anchors.fill: parent; radius: 10; visible: navHover.hovered && !navItem.selected; color: view.theme.alpha(view.theme.onSurface, 0.05) }
                        MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: navItem.modelData.icon; size: 18; color: navItem.selected ? view.theme.primary : view.theme.onSurfaceVariant }
                        Text {
                            x: 36
                            width: parent.width - 42
                            anchors.verticalCenter: parent.verticalCenter
                            text: navItem.modelData.label
                            color: navItem.selected ? view.theme.primary : view.theme.onSurfaceVariant
                            font.pixelSize: 13; font.weight: navItem.selected ? Font.DemiBold : Font.Normal; font.family: view.theme.fontFamily
                            elide: Text.ElideRight
                        }
                        HoverHandler { id: navHover }
                        TapHandler { onTapped: view.dialog.tapNav(navItem.modelData.section) }
                    }
                }
            }

            ListView {
                id: sectionList
                objectName: "maintenanceSectionList"
                visible: view.narrow && !view.dialog.showSectionContent
                anchors.fill: parent
                clip: true
                model: view.dialog.navItems
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "maintenanceListItem_" + modelData.section
                    width: sectionList.width
                    height: 52
                    color: tileHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent"
                    MaterialIcon { x: 18; anchors.verticalCenter: parent.verticalCenter; name: tile.modelData.icon; size: 22; color: view.theme.onSurfaceVariant }
                    Text { x: 56; width: parent.width - 100; anchors.verticalCenter: parent.verticalCenter; text: tile.modelData.label; color: view.theme.onSurface; font.pixelSize: 15; font.family: view.theme.fontFamily; elide: Text.ElideRight }
                    MaterialIcon { anchors.right: parent.right; anchors.rightMargin: 16; anchors.verticalCenter: parent.verticalCenter; name: "chevron_right"; size: 20; color: view.theme.onSurfaceVariant }
                    HoverHandler { id: tileHover }
                    TapHandler { onTapped: view.dialog.tapNav(tile.modelData.section) }
                }
            }

            Flickable {
                id: contentFlick
                objectName: "maintenanceContent"
                visible: !view.narrow || view.dialog.showSectionContent
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                x: view.narrow ? 12 : rail.width + 20
                width: parent.width - x - 12
                contentHeight: sectionLoader.implicitHeight + 24
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Loader {
                    id: sectionLoader
                    width: contentFlick.width - 8
                    readonly property var files: ({
                        "security": "MaintenanceSecuritySection.qml", "data": "MaintenanceDataSection.qml",
                        "repair": "MaintenanceRepairSection.qml", "sync": "MaintenanceSyncSection.qml",
                        "trash": "MaintenanceTrashSection.qml"
                    })
                    readonly property string file: files[view.dialog.section] || ""
                    onFileChanged: {
                        contentFlick.contentY = 0
                        setSource(file, { dialog: view.dialog, view: view })
                    }
                    Component.onCompleted: setSource(file, { dialog: view.dialog, view: view })
                }
            }
        }

        // The question of the moment, over the content.
        Rectangle {
            objectName: "maintenanceConfirmBarrier"
            visible: view.dialog.confirmKind.length > 0 || view.dialog.previewOpen || view.dialog.progressOpen || view.dialog.reportOpen
            anchors.fill: parent
            radius: view.narrow ? 0 : 16
            color: Qt.rgba(0, 0, 0, 0.3)
            TapHandler { gesturePolicy: TapHandler.WithinBounds; onTapped: view.dialog.shadeTapped() }
        }
        // A repair at work: it cannot be closed until its result is in.
        Rectangle {
            objectName: "maintenanceProgress"
            visible: view.dialog.progressOpen
            anchors.centerIn: parent
            width: Math.min(360, parent.width - 32)
            height: 76
            radius: 14
            color: view.theme.surface
            border.color: view.theme.outlineVariant
            TapHandler { gesturePolicy: TapHandler.WithinBounds }
            BusyIndicatorRing { x: 22; anchors.verticalCenter: parent.verticalCenter; width: 28; height: 28 }
            Text {
                objectName: "maintenanceProgressText"
                x: 66; width: parent.width - 86
                anchors.verticalCenter: parent.verticalCenter
                text: view.dialog.progressText
                color: view.theme.onSurface; font.pixelSize: 14; font.family: view.theme.fontFamily
                elide: Text.ElideRight
            }
        }
        MaintenanceScanReport {
            visible: view.dialog.reportOpen
            dialog: view.dialog
            view: view
            anchors.centerIn: parent
            width: Math.min(420 + 48, parent.width - 32)
        }
        MaintenanceConfirm {
            visible: view.dialog.confirmKind.length > 0
            dialog: view.dialog
            view: view
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 32)
        }
        Rectangle {
            objectName: "maintenancePreview"
            visible: view.dialog.previewOpen
            anchors.centerIn: parent
            width: Math.min(640, parent.width - 32)
            height: Math.min(480, parent.height - 32)
            radius: 14
            color: view.theme.surface
            border.color: view.theme.outlineVariant
            TapHandler { gesturePolicy: TapHandler.WithinBounds }
            Text {
                objectName: "maintenancePreviewTitle"
                x: 20; y: 16
                width: parent.width - 40
                text: view.dialog.previewTitle
                color: view.theme.onSurface; font.pixelSize: 17; font.weight: Font.DemiBold; font.family: view.theme.fontFamily
                elide: Text.ElideRight
            }
            Flickable {
                x: 20; y: 52
                width: parent.width - 40
                height: parent.height - 52 - 64
                contentHeight: previewBody.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                TextEdit {
                    id: previewBody
                    objectName: "maintenancePreviewText"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: view.dialog.previewText
                    color: view.theme.onSurface; font.pixelSize: 14; font.family: view.theme.fontFamily
                }
            }
            DialogButton {
                objectName: "maintenancePreviewClose"
                theme: view.theme
                anchors.right: parent.right; anchors.rightMargin: 16
                anchors.bottom: parent.bottom; anchors.bottomMargin: 12
                text: view.t("Close", "关闭")
                onClicked: view.dialog.closePreview()
            }
        }
    }
}
