import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The settings center: a frosted panel of at most 860 × 640 (larger when
// maximized) with the section rail on the left, or, below 600 px, the whole
// window with the section list and one pane at a time.
Item {
    id: view
    objectName: "settingsDialog"
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool narrow: dialog.narrow
    function t(en, zh) { return dialog.chinese ? zh : en }
    anchors.fill: parent

    Item {
        id: panel
        objectName: "settingsPanel"
        width: view.narrow ? view.width : Math.min(view.dialog.contentMaxWidth, view.width - 48)
        height: view.narrow ? view.height : Math.min(view.dialog.contentMaxHeight, view.height - 48)
        anchors.centerIn: parent

        FrostedPanel {
            visible: !view.narrow
            anchors.fill: parent
            style: FrostStyles.copyWith(FrostStyles.dialog, 26, 0.44)
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle {
            visible: view.narrow
            anchors.fill: parent
            color: view.theme.surface
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = false }
        }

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
                    objectName: "settingsBack"
                    visible: view.narrow && view.dialog.mobileSectionOpen
                    width: 32; height: 32; radius: 16
                    color: backHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon { anchors.centerIn: parent; name: "arrow_back"; size: 20; color: view.theme.onSurface }
                    HoverHandler { id: backHover }
                    TapHandler { onTapped: view.dialog.back() }
                }
                MaterialIcon {
                    visible: !(view.narrow && view.dialog.mobileSectionOpen)
                    anchors.verticalCenter: parent.verticalCenter
                    name: "settings"
                    size: 22
                    color: view.theme.primary
                }
                Text {
                    objectName: "settingsTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - 140
                    text: view.narrow && view.dialog.mobileSectionOpen ? view.dialog.currentSectionLabel
                                                                       : view.t("Settings", "设置中心")
                    color: view.theme.onSurface
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    font.family: view.theme.fontFamily
                    elide: Text.ElideRight
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Rectangle {
                    objectName: "settingsMaximize"
                    visible: !view.narrow
                    width: 32; height: 32; radius: 16
                    color: maxHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: view.dialog.maximized ? "close_fullscreen" : "open_in_full"
                        size: 18
                        color: view.theme.onSurfaceVariant
                    }
                    HoverHandler { id: maxHover }
                    TapHandler { onTapped: view.dialog.toggleMaximized() }
                    ToolTipText { shown: maxHover.hovered; text: view.dialog.maximized ? view.t("Restore size", "还原大小") : view.t("Maximize", "放大") }
                }
                Rectangle {
                    objectName: "settingsClose"
                    width: 32; height: 32; radius: 16
                    color: closeHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    MaterialIcon { anchors.centerIn: parent; name: "close"; size: 20; color: view.theme.onSurfaceVariant }
                    HoverHandler { id: closeHover }
                    TapHandler { onTapped: view.dialog.close() }
                    ToolTipText { shown: closeHover.hovered; text: view.t("Close", "关闭") }
                }
            }
        }

        // Body: the rail and the pane, or on a narrow window the list or one pane.
        Item {
            id: body
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            Column {
                id: rail
                objectName: "settingsRail"
                visible: !view.narrow
                x: 8
                // 160 wide, or as wide as its longest label needs: a label is
                // never cut while the dialog has room for it.
                width: Math.min(Math.max(160, widest), Math.max(160, body.width / 3))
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
                    delegate: Rectangle {
                        id: navItem
                        required property var modelData
                        readonly property bool selected: modelData.section === view.dialog.currentSection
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
                        objectName: "settingsNav_" + modelData.section
                        width: rail.width
                        height: 38
                        radius: 10
                        color: selected ? view.theme.alpha(view.theme.primaryContainer, 0.7)
                                        : (navHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent")
                        MaterialIcon {
                            id: navIcon
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: navItem.modelData.icon
                            size: 18
                            color: navItem.selected ? view.theme.primary : view.theme.onSurfaceVariant
                        }
                        Text {
                            x: 36
                            width: parent.width - 42
                            anchors.verticalCenter: parent.verticalCenter
                            text: navItem.modelData.label
                            color: navItem.selected ? view.theme.primary : view.theme.onSurface
                            font.pixelSize: 13
                            font.weight: navItem.selected ? Font.DemiBold : Font.Normal
                            font.family: view.theme.fontFamily
                            elide: Text.ElideRight
                        }
                        HoverHandler { id: navHover }
                        TapHandler { onTapped: view.dialog.tapNav(navItem.modelData.section) }
                    }
                }
            }

            ListView {
                id: sectionList
                objectName: "settingsSectionList"
                visible: view.narrow && !view.dialog.mobileSectionOpen
                anchors.fill: parent
                clip: true
                model: view.dialog.navItems
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    objectName: "settingsListItem_" + modelData.section
                    width: sectionList.width
                    height: 52
                    color: tileHover.hovered ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent"
                    MaterialIcon { x: 18; anchors.verticalCenter: parent.verticalCenter; name: tile.modelData.icon; size: 22; color: view.theme.onSurfaceVariant }
                    Text {
                        x: 56
                        width: parent.width - 100
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.modelData.label
                        color: view.theme.onSurface
                        font.pixelSize: 15
                        font.family: view.theme.fontFamily
                        elide: Text.ElideRight
                    }
                    MaterialIcon {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        name: tile.modelData.section === "tagCenter" ? "open_in_new" : "chevron_right"
                        size: 20
                        color: view.theme.onSurfaceVariant
                    }
                    HoverHandler { id: tileHover }
                    TapHandler { onTapped: view.dialog.tapNav(tile.modelData.section) }
                }
            }

            Flickable {
                id: paneFlick
                objectName: "settingsPane"
                visible: !view.narrow || view.dialog.mobileSectionOpen
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                x: view.narrow ? 12 : rail.width + 20
                width: parent.width - x - 12
                contentHeight: paneLoader.implicitHeight + 24
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Loader {
                    id: paneLoader
                    width: paneFlick.width - 8
                    readonly property var panes: ({
                        "security": "SettingsSecurityPane.qml", "notifications": "SettingsNotificationsPane.qml",
                        "backup": "SettingsBackupPane.qml", "history": "SettingsHistoryPane.qml",
                        "sync": "SettingsSyncPane.qml",
                        "editor": "SettingsEditorPane.qml",
                        "appearance": "SettingsAppearancePane.qml", "noteKind": "SettingsNoteKindPane.qml",
                        "extensions": "SettingsExtensionsPane.qml", "aiSettings": "SettingsAiPane.qml",
                        "helpAndInfo": "SettingsHelpPane.qml"
                    })
                    readonly property string file: panes[view.dialog.currentSection] || ""
                    onFileChanged: {
                        paneFlick.contentY = 0
                        if (file === "") setSource("")
                        else setSource(file, { dialog: view.dialog })
                    }
                    Component.onCompleted: if (file !== "") setSource(file, { dialog: view.dialog })
                }
            }
        }

        // The dialog's own messages.
        Rectangle {
            objectName: "settingsSnack"
            visible: view.dialog.snackText.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 18
            width: Math.min(snackText.implicitWidth + 36, parent.width - 32)
            height: snackText.implicitHeight + 20
            radius: 8
            color: view.dialog.snackError ? view.theme.error : view.theme.onSurface
            Text {
                id: snackText
                objectName: "settingsSnackText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.parent.width - 68)
                wrapMode: Text.Wrap
                text: view.dialog.snackText
                color: view.dialog.snackError ? view.theme.onError : view.theme.surface
                font.pixelSize: 13
                font.family: view.theme.fontFamily
            }
        }
    }
}
