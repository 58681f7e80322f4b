import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Tag analytics: eight overview cards, the ranked lists and the orphan tags.
Item {
    id: view
    required property TagAnalyticsState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagAnalytics"
    anchors.fill: parent

    Item {
        id: panel
        objectName: "tagAnalyticsPanel"
        width: view.dialog.wide ? Math.min(600, view.width - 40) : view.width - 16
        height: view.dialog.wide ? Math.min(700, view.height - 40) : view.height - 16
        anchors.centerIn: parent
        FrostedPanel {
            anchors.fill: parent
            visible: view.dialog.wide
            style: FrostStyles.dialog
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { anchors.fill: parent; visible: !view.dialog.wide; radius: 12; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

        Item {
            id: header
            x: 20; y: 16; width: parent.width - 40; height: 36
            Row {
                spacing: 8; anchors.verticalCenter: parent.verticalCenter
                MaterialIcon { name: "analytics"; size: 22; color: view.theme.primary }
                Text { text: view.t("Tag Analytics", "标签分析"); font.pixelSize: 17; font.weight: Font.DemiBold; color: view.theme.onSurface }
            }
            Row {
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                TagStyleIconButton {
                    objectName: "analyticsRefresh"
                    theme: view.theme; glyphName: "refresh"; tip: view.t("Refresh", "刷新")
                    onClicked: view.dialog.refresh()
                }
                TagStyleIconButton {
                    theme: view.theme; glyphName: "close"
                    onClicked: view.dialog.close()
                }
            }
        }
        Flickable {
            id: body
            x: 20; y: header.y + header.height + 10
            width: parent.width - 40
            height: footer.y - y - 8
            contentHeight: bodyColumn.height
            clip: true
            Column {
                id: bodyColumn
                width: body.width
                spacing: 16
                Flow {
                    width: parent.width; spacing: 8
                    Repeater {
                        model: view.dialog.cards
                        delegate: Rectangle {
                            id: card
                            required property var modelData
                            required property int index
                            objectName: "analyticsCard" + index
                            readonly property color tone: modelData.tone === "error" ? view.theme.error
                                                          : modelData.tone === "muted" ? view.theme.outline : modelData.tone
                            width: (bodyColumn.width - 24) / 4; height: 72; radius: 12
                            color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
                            Column {
                                anchors.centerIn: parent; spacing: 2
                                Row {
                                    anchors.horizontalCenter: parent.horizontalCenter; spacing: 4
                                    MaterialIcon { name: card.modelData.icon; size: 16; color: card.tone; anchors.verticalCenter: parent.verticalCenter }
                                    Text { objectName: "analyticsValue" + card.index; text: card.modelData.value; font.pixelSize: 20; font.weight: Font.DemiBold; color: card.tone }
                                }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: card.modelData.caption; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                            }
                        }
                    }
                }
                Repeater {
                    model: view.dialog.sections
                    delegate: Column {
                        id: sectionItem
                        required property var modelData
                        objectName: "analyticsSection_" + modelData.key
                        width: bodyColumn.width; spacing: 6
                        Row {
                            spacing: 6
                            MaterialIcon { name: sectionItem.modelData.icon; size: 18; color: sectionItem.modelData.error ? view.theme.error : view.theme.primary }
                            Text { text: sectionItem.modelData.title; font.pixelSize: 14; font.weight: Font.DemiBold; color: view.theme.onSurface }
                        }
                        Rectangle {
                            width: parent.width; height: rows.height; radius: 10
                            color: "transparent"; border.color: view.theme.outlineVariant; border.width: 1
                            Column {
                                id: rows
                                width: parent.width
                                Repeater {
                                    model: sectionItem.modelData.rows
                                    delegate: Item {
                                        required property var modelData
                                        width: rows.width; height: 38
                                        Rectangle {
                                            x: 10; width: 22; height: 22; radius: 11
                                            anchors.verticalCenter: parent.verticalCenter
                                            color: parent.modelData.rank === 1 ? "#FFB300" : parent.modelData.rank === 2 ? "#BDBDBD"
                                                 : parent.modelData.rank === 3 ? "#BCAAA4" : view.theme.alpha(view.theme.onSurface, 0.08)
                                            Text { anchors.centerIn: parent; text: parent.parent.modelData.rank; font.pixelSize: 11; color: parent.parent.modelData.rank <= 3 ? "white" : view.theme.onSurface }
                                        }
                                        QVTagChip {
                                            x: 42; anchors.verticalCenter: parent.verticalCenter
                                            label: parent.modelData.name; tagStyle: parent.modelData.style; dense: true; dark: view.theme.dark
                                        }
                                        Text {
                                            anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
                                            text: parent.modelData.detail; font.pixelSize: 12; color: view.theme.onSurfaceVariant
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Column {
                    objectName: "analyticsSuggestions"
                    visible: view.dialog.orphans.length > 0
                    width: parent.width; spacing: 6
                    Row {
                        spacing: 6
                        MaterialIcon { name: "tips_and_updates"; size: 18; color: "#FFA000" }
                        Text { text: view.t("Smart Suggestions", "智能建议"); font.pixelSize: 14; font.weight: Font.DemiBold; color: view.theme.onSurface }
                    }
                    Rectangle {
                        width: parent.width; height: orphanColumn.height + 20; radius: 10
                        color: Qt.rgba(1, 0.7, 0.1, 0.12); border.color: Qt.rgba(1, 0.6, 0, 0.4); border.width: 1
                        Column {
                            id: orphanColumn
                            x: 10; y: 10; width: parent.width - 20; spacing: 6
                            Row {
                                spacing: 6
                                Text { text: view.t("Orphan Tags", "孤儿标签"); font.pixelSize: 13; font.weight: Font.DemiBold; color: view.theme.onSurface }
                                Rectangle {
                                    width: badge.implicitWidth + 10; height: 16; radius: 8; color: "#FFA000"
                                    Text { id: badge; objectName: "analyticsOrphanBadge"; anchors.centerIn: parent; text: view.dialog.orphans.length; font.pixelSize: 10; color: "white" }
                                }
                            }
                            Text {
                                width: parent.width; wrapMode: Text.Wrap
                                text: view.t("These tags are not used by any notes and include nothing. Consider deleting or using them.",
                                             "以下标签未被任何笔记使用且没有包含项，建议删除或开始使用")
                                font.pixelSize: 12; color: view.theme.onSurfaceVariant
                            }
                            Flow {
                                width: parent.width; spacing: 6
                                Repeater {
                                    model: view.dialog.orphans
                                    delegate: Rectangle {
                                        id: orphan
                                        required property var modelData
                                        height: 26; radius: 13; width: orphanRow.implicitWidth + 14
                                        color: view.theme.alpha(view.theme.onSurface, 0.06)
                                        Row {
                                            id: orphanRow
                                            x: 7; anchors.verticalCenter: parent.verticalCenter; spacing: 4
                                            Text { text: orphan.modelData.name; font.pixelSize: 12; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                            MaterialIcon {
                                                objectName: "analyticsDeleteOrphan_" + orphan.modelData.id
                                                name: "close"; size: 14; color: view.theme.onSurfaceVariant
                                                anchors.verticalCenter: parent.verticalCenter
                                                TapHandler { onTapped: view.dialog.deleteOrphan(orphan.modelData.id) }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        DialogButton {
            id: footer
            objectName: "analyticsClose"
            anchors.right: parent.right; anchors.rightMargin: 20
            anchors.bottom: parent.bottom; anchors.bottomMargin: 14
            theme: view.theme
            text: view.t("Close", "关闭")
            onClicked: view.dialog.close()
        }
    }
    Rectangle {
        visible: view.dialog.snackText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom; anchors.bottomMargin: 32
        width: snackLabel.implicitWidth + 32; height: 40; radius: 8
        color: view.theme.dark ? "#E6E6E6" : "#323232"
        Text { id: snackLabel; anchors.centerIn: parent; text: view.dialog.snackText; font.pixelSize: 13; color: view.theme.dark ? "#202020" : "#FFFFFF" }
    }
}
