import QtQuick
import Tessik

// The day's greeting over the library list.
FrostedPanel {
    id: panel
    objectName: "welcomePanel"
    property NotesApp app
    property HomeLayout layout
    readonly property WelcomePanelModel model: layout ? layout.welcomeView.welcome : null
    function t(en, zh) { return app && app.chinese ? zh : en }
    function tint(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    style: FrostStyles.menu
    radius: 14
    surface: app.colors.surface
    onSurface: app.colors.onSurface
    // Not animated: the panel fills with the list's own refresh, and the
    // list's rows below it would slide down after they first showed.
    height: content.implicitHeight + 24

    Column {
        id: content
        x: 12; y: 12
        width: panel.width - 24
        spacing: 10
        Item {
            width: parent.width
            height: greeting.implicitHeight
            Text {
                id: greeting
                objectName: "welcomeGreeting"
                width: parent.width - 32
                text: panel.model ? panel.model.greeting : ""
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.family: panel.app.fontFamily; font.pixelSize: 22; font.weight: Font.Bold
                color: panel.app.colors.onSurface
            }
            Item {
                objectName: "welcomeCollapse"
                anchors.right: parent.right
                width: 28; height: 28
                LayoutIcon { anchors.centerIn: parent; width: 18; height: 18; name: "chevron-up"; color: panel.tint(panel.app.colors.onSurface, 0.6) }
                HoverHandler { id: collapseHover }
                TapHandler { onTapped: panel.model.collapse() }
                ToolTipText { shown: collapseHover.hovered; text: panel.t("Collapse", "收起") }
            }
        }
        Rectangle {
            objectName: "welcomeMoment"
            width: parent.width
            height: 60
            radius: 10
            clip: true
            color: panel.tint(panel.app.colors.primary, 0.06)
            LayoutIcon {
                anchors.right: parent.right
                anchors.rightMargin: -10
                anchors.verticalCenter: parent.verticalCenter
                width: 72; height: 72
                name: panel.model ? panel.model.momentIcon : ""
                color: panel.tint(panel.app.colors.primary, 0.12)
            }
            Row {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: panel.model ? panel.model.momentIcon : ""; color: panel.app.colors.primary }
                Text {
                    id: moment
                    objectName: "welcomeMomentText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: content.width - 60
                    text: panel.model ? panel.model.momentText : ""
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    font.family: panel.app.fontFamily; font.pixelSize: 13; font.italic: true
                    color: panel.tint(panel.app.colors.onSurface, 0.8)
                    onTextChanged: fade.restart()
                    NumberAnimation { id: fade; target: moment; property: "opacity"; from: 0; to: 1; duration: 320 }
                }
            }
        }
        Row {
            spacing: 8
            Repeater {
                model: [
                    { name: "welcomeToday", icon: "today", label: panel.t("Today", "今天"), count: panel.model ? panel.model.todayCount : 0 },
                    { name: "welcomeWeek", icon: "date_range", label: panel.t("This Week", "本周"), count: panel.model ? panel.model.weekCount : 0 }
                ]
                delegate: Rectangle {
                    required property var modelData
                    objectName: modelData.name
                    width: (content.width - 8) / 2
                    height: 34
                    radius: 8
                    color: panel.tint(panel.app.colors.onSurface, 0.05)
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 10
                        spacing: 6
                        LayoutIcon { anchors.verticalCenter: parent.verticalCenter; width: 15; height: 15; name: parent.parent.modelData.icon; color: panel.app.colors.primary }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: parent.parent.modelData.label; elide: Text.ElideRight; font.family: panel.app.fontFamily; font.pixelSize: 12; color: panel.tint(panel.app.colors.onSurface, 0.7) }
                        Text { anchors.verticalCenter: parent.verticalCenter; text: parent.parent.modelData.count; font.pixelSize: 13; font.weight: Font.Bold; color: panel.app.colors.onSurface }
                    }
                }
            }
        }
        Text {
            visible: panel.model && panel.model.recentNotes.length > 0
            text: panel.t("Continue Editing", "继续编辑")
            font.family: panel.app.fontFamily; font.pixelSize: 12; font.weight: Font.DemiBold
            color: panel.tint(panel.app.colors.onSurface, 0.6)
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: panel.model ? panel.model.recentNotes : []
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "welcomeNote_" + index
                    width: 140; height: 32
                    radius: 8
                    border.width: 1
                    border.color: panel.tint(panel.app.colors.onSurface, 0.12)
                    color: cardHover.hovered ? panel.tint(panel.app.colors.primary, 0.06) : "transparent"
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 8
                        width: parent.width - 16
                        text: parent.modelData.title
                        elide: Text.ElideRight
                        font.family: panel.app.fontFamily; font.pixelSize: 12
                        color: panel.app.colors.onSurface
                    }
                    HoverHandler { id: cardHover }
                    TapHandler { onTapped: panel.model.open(parent.modelData.file) }
                }
            }
        }
    }
}
