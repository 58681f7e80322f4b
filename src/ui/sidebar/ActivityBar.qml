import QtQuick
import Tessik

// The 48 px column at the window's left edge: one button per activity the
// window offers, then the vault's switcher when one can be used.
Rectangle {
    id: bar
    objectName: "activityBar"
    property NotesApp app
    // Activity names in bar order; only activities with a view are listed.
    property var items: ["library", "calendar", "tags", "topics"]
    property string currentItem: "library"
    property string vaultLabel: ""
    property bool switchVaultAvailable: false
    property bool updateAvailable: false
    signal itemSelected(string item)
    signal switchVault()
    signal openSettings()
    signal openVaultCenter()
    signal openAbout()
    signal openUserGuide()
    signal openFeatureTour()
    signal openShortcuts()

    implicitWidth: 48
    color: "transparent"

    function t(en, zh) { return app && app.chinese ? zh : en }
    function labelOf(item) {
        switch (item) {
        case "library": return t("Library", "笔记库")
        case "calendar": return t("Calendar", "日历")
        case "tags": return t("Tags", "标签")
        case "topics": return t("Topics", "主题")
        case "graph": return t("Graph", "知识图谱")
        }
        return item
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        Repeater {
            model: bar.items
            delegate: Rectangle {
                id: button
                required property string modelData
                objectName: "activity_" + modelData
                readonly property bool selected: bar.currentItem === modelData
                width: 36; height: 36; radius: 10
                color: selected ? Qt.rgba(bar.app.colors.primary.r, bar.app.colors.primary.g, bar.app.colors.primary.b, 0.14)
                                : (hover.hovered ? Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.06) : "transparent")
                LayoutIcon {
                    anchors.centerIn: parent
                    width: 20; height: 20
                    name: button.modelData === "tags" ? "tag" : button.modelData === "topics" ? "lightbulb"
                        : button.modelData === "calendar" ? "calendar_today" : button.modelData === "graph" ? "scatter_plot" : button.modelData
                    color: button.selected ? bar.app.colors.primary
                                           : Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.6)
                }
                HoverHandler { id: hover }
                TapHandler { onTapped: bar.itemSelected(button.modelData) }
                ToolTipText { shown: hover.hovered; waitMs: 120; text: bar.labelOf(button.modelData) }
            }
        }
    }

    // From the foot up: help, settings, the vault center, then the vault's switcher.
    Rectangle {
        id: vaultButton
        objectName: "activitySwitchVault"
        visible: bar.switchVaultAvailable && bar.vaultLabel.length > 0
        anchors.bottom: centerButton.top
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36; height: 36; radius: 10
        color: vaultHover.hovered ? Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.06) : "transparent"
        LayoutIcon {
            anchors.centerIn: parent
            width: 20; height: 20
            name: "folder_copy"
            color: Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.6)
        }
        HoverHandler { id: vaultHover }
        TapHandler { onTapped: bar.switchVault() }
        ToolTipText { shown: vaultHover.hovered; waitMs: 120; text: bar.t("Switch Vault · ", "切换笔记库 · ") + bar.vaultLabel }
    }

    Rectangle {
        id: centerButton
        objectName: "activityVaultCenter"
        visible: bar.switchVaultAvailable
        anchors.bottom: settingsButton.top
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36; height: 36; radius: 10
        color: centerHover.hovered ? Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.06) : "transparent"
        LayoutIcon {
            anchors.centerIn: parent
            width: 20; height: 20
            name: "dns"
            color: Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.6)
        }
        HoverHandler { id: centerHover }
        TapHandler { onTapped: bar.openVaultCenter() }
        ToolTipText { shown: centerHover.hovered; waitMs: 120; text: bar.t("Vault Center", "库中心") }
    }

    Rectangle {
        id: settingsButton
        objectName: "activitySettings"
        anchors.bottom: helpButton.top
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36; height: 36; radius: 10
        color: gearHover.hovered ? Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.06) : "transparent"
        LayoutIcon {
            anchors.centerIn: parent
            width: 20; height: 20
            name: "settings"
            color: Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.6)
        }
        HoverHandler { id: gearHover }
        TapHandler { onTapped: bar.openSettings() }
        ToolTipText { shown: gearHover.hovered; waitMs: 120; text: CommandTooltips.text(bar.t("Settings", "设置"), "app.settings") }
    }

    // The menu's About row is the bar's own, so it can carry the update dot.
    Component {
        id: aboutRow
        Item {
            id: about
            objectName: "helpAboutRow"
            implicitHeight: 26
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                TintedIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18
                    name: "info_outline"
                    color: Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.7)
                }
                Text {
                    objectName: "rowLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: bar.t("About", "关于")
                    font.pixelSize: 14
                    color: bar.app.colors.onSurface
                }
            }
            Rectangle {
                objectName: "aboutUpdateDot"
                visible: bar.updateAvailable
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 7; height: 7; radius: 3.5
                color: bar.app.colors.primary
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            TapHandler { onTapped: about.parent.select("about") }
        }
    }

    Rectangle {
        id: helpButton
        objectName: "activityHelp"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36; height: 36; radius: 10
        property FrostedMenuController menu: null
        color: helpHover.hovered ? Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.06) : "transparent"
        LayoutIcon {
            anchors.centerIn: parent
            width: 20; height: 20
            name: "help_outline"
            color: Qt.rgba(bar.app.colors.onSurface.r, bar.app.colors.onSurface.g, bar.app.colors.onSurface.b, 0.6)
        }
        Rectangle {
            objectName: "activityUpdateDot"
            visible: bar.updateAvailable
            x: parent.width - 12; y: 6
            width: 7; height: 7; radius: 3.5
            color: bar.app.colors.primary
        }
        HoverHandler { id: helpHover }
        TapHandler {
            onTapped: {
                if (helpButton.menu) return
                const rows = [{ value: "user_guide", icon: "menu_book", label: bar.t("User Guide", "用户手册") },
                              { value: "feature_tour", icon: "explore", label: bar.t("Feature Tour", "功能导览") },
                              { value: "shortcuts", icon: "keyboard", label: bar.t("Keyboard Shortcuts", "快捷键速查") },
                              FrostedMenus.divider(),
                              { value: "about", builder: aboutRow }]
                const m = FrostedMenus.showFrostedMenu(helpButton, rows,
                                                       bar.app.colors.onSurface, bar.app.colors.surface, { offset: Qt.point(48, 0) })
                if (!m) return
                helpButton.menu = m
                m.finished.connect(function(value) {
                    helpButton.menu = null
                    if (value === "about") bar.openAbout()
                    else if (value === "user_guide") bar.openUserGuide()
                    else if (value === "feature_tour") bar.openFeatureTour()
                    else if (value === "shortcuts") bar.openShortcuts()
                })
            }
        }
        ToolTipText { shown: helpHover.hovered && !helpButton.menu; waitMs: 120; text: bar.t("Help", "帮助 / Help") }
    }
}
