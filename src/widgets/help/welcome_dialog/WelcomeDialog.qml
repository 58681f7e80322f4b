import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The feature tour: a header band, a pager of three pages and the dots with
// Previous / Next; at most 520 × 480 on a frosted panel from 600 px up.
Item {
    id: view
    objectName: "welcomeDialog"
    required property WelcomeDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool wide: dialog.wide
    function t(en, zh) { return dialog.chinese ? zh : en }
    anchors.fill: parent

    Item {
        id: panel
        objectName: "welcomePanel"
        width: view.wide ? Math.min(520, view.width - 80) : view.width - 32
        height: view.wide ? Math.min(480, view.height - 48) : view.height - 48
        anchors.centerIn: parent
        FrostedPanel {
            visible: view.wide
            anchors.fill: parent
            style: FrostStyles.dialog
            radius: 28
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { visible: !view.wide; anchors.fill: parent; radius: 28; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Rectangle {
            id: band
            width: parent.width
            height: 84
            radius: 28
            color: view.theme.primaryContainer
            // Square bottom corners.
            Rectangle { y: parent.height - 28; width: parent.width; height: 28; color: parent.color }
            MaterialIcon { x: 24; anchors.verticalCenter: parent.verticalCenter; name: "waving_hand"; size: 28; color: view.theme.onPrimaryContainer }
            Column {
                x: 64
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: view.t("Welcome to Tessik Notes", "欢迎使用 Tessik Notes")
                    font.pixelSize: 22; font.weight: 600; font.family: view.theme.fontFamily
                    color: view.theme.onPrimaryContainer
                }
                Text {
                    text: view.t("Simple · Secure · Smart", "简单 · 安心 · 灵犀")
                    font.pixelSize: 12; font.family: view.theme.fontFamily
                    color: view.theme.onPrimaryContainer
                    opacity: 0.7
                }
            }
        }

        SwipeView {
            id: pager
            objectName: "welcomePager"
            y: band.height
            width: parent.width
            height: parent.height - band.height - bottomBar.height
            clip: true
            currentIndex: 0
            onCurrentIndexChanged: view.dialog.page = currentIndex
            Component.onCompleted: contentItem.highlightMoveDuration = 300
            Repeater {
                model: 3
            delegate: Flickable {
                id: pageFlick
                required property int index
                objectName: "welcomePage" + index
                contentHeight: pageColumn.implicitHeight + 40
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: pageColumn
                    x: 24; y: 20
                    width: parent.width - 48
                    spacing: 0
                    Row {
                        spacing: 8
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: ["keyboard", "auto_awesome", "lightbulb"][pageFlick.index]
                            size: 22; color: view.theme.primary
                        }
                        Text {
                            text: [view.t("Essential Shortcuts", "核心快捷键"), view.t("Key Features", "核心功能"), view.t("Pro Tips", "使用技巧")][pageFlick.index]
                            font.pixelSize: 16; font.weight: 600; font.family: view.theme.fontFamily
                            color: view.theme.onSurface
                        }
                    }
                    Item { width: 1; height: 8 }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: [view.t("Master these shortcuts to supercharge your productivity", "掌握这些快捷键，让您的效率飞起来"),
                               view.t("Tessik Notes is designed for power users", "Tessik Notes 专为专业用户设计"),
                               view.t("A few tips to help you work more efficiently", "几个让您更高效的小技巧")][pageFlick.index]
                        font.pixelSize: 14; font.family: view.theme.fontFamily
                        color: view.theme.onSurfaceVariant
                    }
                    Item { width: 1; height: 20 }
                    Loader {
                        width: parent.width
                        sourceComponent: [shortcutsPage, featuresPage, tipsPage][pageFlick.index]
                    }
                }
            }
            }
        }

        Connections {
            target: view.dialog
            function onPageRequested(page) { pager.currentIndex = page }
        }

        Item {
            id: bottomBar
            y: parent.height - height
            width: parent.width
            height: 64
            Row {
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Repeater {
                    model: 3
                    delegate: Rectangle {
                        required property int index
                        width: 8; height: 8; radius: 4
                        color: index === view.dialog.page ? view.theme.primary : view.theme.outlineVariant
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                DialogButton {
                    objectName: "welcomePrevious"
                    visible: view.dialog.showPrevious
                    theme: view.theme
                    kind: "text"
                    text: view.t("Previous", "上一步")
                    onClicked: view.dialog.previous()
                }
                DialogButton {
                    objectName: "welcomeNext"
                    theme: view.theme
                    kind: "filled"
                    text: view.dialog.nextLabel
                    onClicked: view.dialog.next()
                }
            }
        }
    }

    Component {
        id: shortcutsPage
        Column {
            Repeater {
                model: view.dialog.shortcuts
                delegate: Item {
                    required property var modelData
                    width: parent.width
                    height: 40
                    MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: parent.modelData.icon; size: 20; color: view.theme.primary }
                    Text {
                        x: 32
                        anchors.verticalCenter: parent.verticalCenter
                        text: parent.modelData.label
                        font.pixelSize: 14; font.family: view.theme.fontFamily
                        color: view.theme.onSurface
                    }
                    Rectangle {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: keysText.implicitWidth + 16
                        height: 24
                        radius: 6
                        color: view.theme.surfaceContainerHighest
                        Text {
                            id: keysText
                            anchors.centerIn: parent
                            text: parent.parent.modelData.shortcut
                            font.family: "monospace"; font.pixelSize: 12; font.weight: 500
                            color: view.theme.onSurface
                        }
                    }
                }
            }
        }
    }
    Component {
        id: featuresPage
        Flow {
            spacing: 8
            Repeater {
                model: view.dialog.features
                delegate: Rectangle {
                    required property var modelData
                    width: chipRow.implicitWidth + 20
                    height: 34
                    radius: 8
                    color: view.theme.surfaceContainerHighest
                    Row {
                        id: chipRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: modelData.icon; size: 18; color: view.theme.primary }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.label
                            font.pixelSize: 13; font.weight: 500; font.family: view.theme.fontFamily
                            color: view.theme.onSurface
                        }
                    }
                }
            }
        }
    }
    Component {
        id: tipsPage
        Column {
            Repeater {
                model: view.dialog.tips
                delegate: Item {
                    required property string modelData
                    required property int index
                    width: parent.width
                    height: tipText.implicitHeight + 16
                    Rectangle {
                        y: 8
                        width: 24; height: 24; radius: 12
                        color: view.theme.primary
                        Text {
                            anchors.centerIn: parent
                            text: index + 1
                            font.pixelSize: 12; font.weight: 600
                            color: view.theme.onPrimary
                        }
                    }
                    Text {
                        id: tipText
                        x: 36; y: 8
                        width: parent.width - 36
                        wrapMode: Text.Wrap
                        text: modelData
                        font.pixelSize: 14; font.family: view.theme.fontFamily
                        color: view.theme.onSurface
                    }
                }
            }
        }
    }
}
