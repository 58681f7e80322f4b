import QtQuick
import Tessik

// What the user sees while no vault is open; VaultWelcomeScreenState holds
// the choices and hands each to the home page. Built on plain items only: it
// is the first screen a new user's start draws.
Item {
    id: screen
    required property VaultWelcomeScreenState welcome
    readonly property DialogTheme theme: welcome.theme
    readonly property color accent: "#5B7553"
    readonly property color accentText: theme.dark ? "#A9C79F" : "#5B7553"
    readonly property var t: welcome.texts
    objectName: "vaultWelcomeScreen"
    implicitWidth: 480
    implicitHeight: welcome.compact ? content.implicitHeight : 600

    Flickable {
        id: scroller
        anchors.fill: parent
        objectName: "welcomeScroller"
        contentWidth: width
        contentHeight: content.implicitHeight
        interactive: !screen.welcome.compact && contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: !screen.welcome.compact

        Column {
            id: content
            width: scroller.width
            spacing: 16
            topPadding: screen.welcome.compact ? 0 : 8
            bottomPadding: 8

            // Header card, when the host draws no brand header of its own.
            // Made only then: each of its texts costs a start a font, and
            // the leaf a painted item.
            Loader {
                width: parent.width
                active: !screen.welcome.compact
                sourceComponent: Rectangle {
                    objectName: "welcomeHeader"
                    height: 88
                    radius: 16
                    color: screen.theme.alpha(screen.accent, screen.theme.dark ? 0.14 : 0.07)
                    Row {
                        x: 18
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 14
                        Rectangle {
                            width: 52
                            height: 52
                            radius: 14
                            color: screen.theme.alpha(screen.accent, 0.16)
                            TesLeafIcon { anchors.centerIn: parent; size: 34 }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text {
                                objectName: "welcomeTitle"
                                font.family: screen.theme.fontFamily
                                text: screen.t.title
                                font.pixelSize: 24
                                font.weight: Font.Black
                                color: screen.theme.onSurface
                            }
                            Text { font.family: screen.theme.fontFamily; text: screen.t.tagline; font.pixelSize: 13; color: screen.theme.onSurfaceVariant }
                        }
                    }
                }
            }

            // ---- recent layout
            // Made only when there are recent vaults to list: a first start
            // never shows it.
            Loader {
                width: parent.width
                active: !screen.welcome.firstRun
                sourceComponent: Rectangle {
                    objectName: "recentCard"
                    height: recentColumn.implicitHeight
                    radius: 16
                    color: screen.theme.surfaceContainerHigh
                    border.width: 1
                    border.color: screen.theme.outlineVariant
                    clip: true
                    Column {
                        id: recentColumn
                        width: parent.width
                        Item {
                            width: parent.width
                            height: 48
                            Row {
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                MaterialIcon { name: "history"; size: 20; color: screen.accentText; anchors.verticalCenter: parent.verticalCenter }
                                Text {
                                    font.family: screen.theme.fontFamily
                                    text: screen.t.recentHeading
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    color: screen.theme.onSurface
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Rectangle {
                                    objectName: "recentBadge"
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: Math.max(22, badgeText.implicitWidth + 12)
                                    height: 20
                                    radius: 10
                                    color: screen.accent
                                    Text {
                                        id: badgeText
                                        font.family: screen.theme.fontFamily
                                        anchors.centerIn: parent
                                        text: screen.welcome.badge
                                        font.pixelSize: 11
                                        font.weight: Font.Bold
                                        color: "white"
                                    }
                                }
                            }
                        }
                        Repeater {
                            model: screen.welcome.entries
                            delegate: Item {
                                id: row
                                required property var modelData
                                required property int index
                                objectName: "recentVault" + index
                                width: recentColumn.width
                                height: 62
                                Rectangle { width: parent.width; height: 1; color: screen.theme.outlineVariant }
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.topMargin: 1
                                    color: rowArea.pressed ? screen.theme.alpha(screen.accent, 0.12)
                                         : rowArea.containsMouse ? screen.theme.alpha(screen.accent, 0.06) : "transparent"
                                    // The last row's highlight follows the card's corners.
                                    radius: row.index === screen.welcome.entries.length - 1 ? 16 : 0
                                    Rectangle {
                                        visible: parent.radius > 0
                                        width: parent.width
                                        height: parent.radius
                                        color: parent.color
                                    }
                                }
                                Rectangle {
                                    x: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 36
                                    height: 36
                                    radius: 10
                                    color: screen.theme.alpha(screen.accent, 0.12)
                                    MaterialIcon { anchors.centerIn: parent; name: "folder"; size: 20; color: screen.accentText }
                                }
                                Column {
                                    x: 62
                                    width: parent.width - 62 - 40
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    Text {
                                        objectName: "recentLabel"
                                        font.family: screen.theme.fontFamily
                                        width: parent.width
                                        text: row.modelData.label
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                        color: screen.theme.onSurface
                                    }
                                    Text {
                                        font.family: screen.theme.fontFamily
                                        width: parent.width
                                        text: row.modelData.path
                                        elide: Text.ElideMiddle
                                        maximumLineCount: 1
                                        font.pixelSize: 11
                                        color: screen.theme.onSurfaceVariant
                                    }
                                }
                                MaterialIcon {
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "chevron_right"
                                    color: screen.theme.onSurfaceVariant
                                }
                                MouseArea {
                                    id: rowArea
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: screen.welcome.openRecent(row.modelData.path)
                                }
                            }
                        }
                    }
                }
            }
            // What a layout or a platform does not show is made only when it
            // does: hidden, each still costs the start its objects and fonts.
            Loader {
                width: parent.width
                active: !screen.welcome.firstRun
                sourceComponent: Item {
                    height: orLabel.height
                    Rectangle { width: (parent.width - orLabel.width) / 2 - 10; height: 1; anchors.verticalCenter: parent.verticalCenter; color: screen.theme.outlineVariant }
                    Text {
                        id: orLabel
                        font.family: screen.theme.fontFamily
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screen.t.or
                        font.pixelSize: 12
                        color: screen.theme.onSurfaceVariant
                    }
                    Rectangle { anchors.right: parent.right; width: (parent.width - orLabel.width) / 2 - 10; height: 1; anchors.verticalCenter: parent.verticalCenter; color: screen.theme.outlineVariant }
                }
            }
            Loader {
                width: parent.width
                active: !screen.welcome.firstRun
                sourceComponent: Row {
                    spacing: 12
                    WelcomeButton {
                        objectName: "openOtherButton"
                        width: (parent.width - 12) / 2
                        theme: screen.theme
                        kind: "outlined"
                        accent: screen.accentText
                        iconName: "folder_open"
                        text: screen.t.openOther
                        minHeight: 44
                        onClicked: screen.welcome.openOther()
                    }
                    WelcomeButton {
                        objectName: "createNewButton"
                        width: (parent.width - 12) / 2
                        theme: screen.theme
                        kind: "filled"
                        accent: screen.accent
                        onAccent: "white"
                        iconName: "add"
                        text: screen.t.createNew
                        minHeight: 44
                        onClicked: screen.welcome.create(screen)
                    }
                }
            }

            // ---- first-run layout
            Row {
                id: pillars
                objectName: "pillars"
                readonly property real pillarHeight: Math.max(p1.implicitHeight, p2.implicitHeight, p3.implicitHeight)
                visible: screen.welcome.firstRun
                width: parent.width
                spacing: 10
                FeaturePillar {
                    id: p1
                    objectName: "pillar1"
                    width: (parent.width - 20) / 3
                    height: pillars.pillarHeight
                    iconName: "edit_note"; title: screen.t.pillar1Title; description: screen.t.pillar1Text
                    dark: screen.theme.dark; textColor: screen.theme.onSurface; mutedColor: screen.theme.onSurfaceVariant
                    fontFamily: screen.theme.fontFamily
                }
                FeaturePillar {
                    id: p2
                    objectName: "pillar2"
                    width: (parent.width - 20) / 3
                    height: pillars.pillarHeight
                    iconName: "lock"; title: screen.t.pillar2Title; description: screen.t.pillar2Text
                    dark: screen.theme.dark; textColor: screen.theme.onSurface; mutedColor: screen.theme.onSurfaceVariant
                    fontFamily: screen.theme.fontFamily
                }
                FeaturePillar {
                    id: p3
                    objectName: "pillar3"
                    width: (parent.width - 20) / 3
                    height: pillars.pillarHeight
                    iconName: "auto_awesome"; title: screen.t.pillar3Title; description: screen.t.pillar3Text
                    dark: screen.theme.dark; textColor: screen.theme.onSurface; mutedColor: screen.theme.onSurfaceVariant
                    fontFamily: screen.theme.fontFamily
                }
            }
            Loader {
                width: parent.width
                active: screen.welcome.showSandboxNote
                // The dialogs' notice box, on plain items.
                sourceComponent: Rectangle {
                    objectName: "sandboxNote"
                    height: noteRow.height + 24
                    radius: 10
                    color: screen.theme.alpha("#FFC107", 0.14)
                    Row {
                        id: noteRow
                        x: 12
                        y: 12
                        width: parent.width - 24
                        spacing: 10
                        MaterialIcon { name: "info_outline"; size: 20; color: "#FFA000" }
                        Text {
                            objectName: "noticeText"
                            width: noteRow.width - 30
                            text: screen.t.sandboxNote
                            wrapMode: Text.Wrap
                            font.family: screen.theme.fontFamily
                            font.pixelSize: 13
                            lineHeight: 1.15
                            color: screen.theme.onSurface
                        }
                    }
                }
            }
            WelcomeButton {
                objectName: "getStartedButton"
                visible: screen.welcome.firstRun
                width: parent.width
                theme: screen.theme
                kind: "filled"
                accent: screen.accent
                onAccent: "white"
                iconName: "rocket_launch"
                text: screen.t.getStarted
                minHeight: 52
                pixelSize: 16
                onClicked: screen.welcome.create(screen)
            }

            // ---- both layouts
            Loader {
                width: parent.width
                active: screen.welcome.exampleAvailable
                sourceComponent: WelcomeButton {
                    objectName: "exampleButton"
                    theme: screen.theme
                    kind: "tonal"
                    iconName: "menu_book"
                    text: screen.t.example
                    minHeight: 44
                    onClicked: screen.welcome.openExample()
                }
            }
            Loader {
                width: parent.width
                active: !screen.welcome.firstRun && screen.welcome.cloudAvailable
                sourceComponent: WelcomeButton {
                    objectName: "cloudButton"
                    theme: screen.theme
                    kind: "outlined"
                    accent: screen.accentText
                    iconName: "cloud_download"
                    text: screen.t.cloud
                    minHeight: 44
                    onClicked: screen.welcome.syncFromCloud()
                }
            }
            Row {
                visible: screen.welcome.firstRun
                width: parent.width
                spacing: 12
                WelcomeButton {
                    objectName: "openExistingButton"
                    width: screen.welcome.cloudAvailable ? (parent.width - 12) / 2 : parent.width
                    theme: screen.theme
                    kind: "outlined"
                    accent: screen.accentText
                    iconName: "folder_open"
                    text: screen.t.openExisting
                    minHeight: 44
                    onClicked: screen.welcome.openOther()
                }
                WelcomeButton {
                    objectName: "firstRunCloudButton"
                    visible: screen.welcome.cloudAvailable
                    width: (parent.width - 12) / 2
                    theme: screen.theme
                    kind: "outlined"
                    accent: screen.accentText
                    iconName: "cloud_download"
                    text: screen.t.cloud
                    minHeight: 44
                    onClicked: screen.welcome.syncFromCloud()
                }
            }
        }
    }
}
