import QtQuick
import QtQuick.Controls.Basic
import Tessik
// Every icon by category, a search over their names, and the emoji set.
DialogFrame {
    id: view
    required property IconSelectorDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "iconSelectorDialog"
    controller: dialog
    maxContentWidth: 372
    maxPanelHeight: 520
    radius: 16

    title: Row {
        width: parent ? parent.width : 0
        spacing: 8
        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "apps"; size: 20; color: view.theme.primary }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 64
            text: view.t("Choose Icon...", "选择图标...")
            color: view.theme.onSurface
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        TagStyleIconButton {
            objectName: "iconSelectorClose"
            anchors.verticalCenter: parent.verticalCenter
            theme: view.theme
            glyphName: "close"
            onClicked: view.dialog.cancel()
        }
    }

    Column {
        width: view.contentWidth
        spacing: 10
        TextField {
            id: search
            objectName: "iconSearch"
            width: parent.width
            height: 40
            leftPadding: 36
            rightPadding: 36
            placeholderText: view.t("Search icons...", "搜索图标...")
            color: view.theme.onSurface
            background: Rectangle {
                radius: 10
                color: view.theme.alpha(view.theme.onSurface, 0.05)
                border.width: search.activeFocus ? 1 : 0
                border.color: view.theme.primary
            }
            onTextChanged: view.dialog.setSearchText(text)
            MaterialIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; name: "search"; size: 18; color: view.theme.onSurfaceVariant }
            TagStyleIconButton {
                objectName: "iconSearchClear"
                visible: view.dialog.searchQuery.length > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 32; implicitHeight: 32
                theme: view.theme
                glyphName: "clear"
                onClicked: search.text = ""
            }
            Component.onCompleted: forceActiveFocus()
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: view.dialog.categories
                TagStyleChoiceChip {
                    required property var modelData
                    objectName: "iconCategory_" + modelData.key
                    implicitHeight: 28
                    theme: view.theme
                    text: modelData.label
                    selected: view.dialog.selectedCategory === modelData.key
                    onClicked: view.dialog.selectCategory(modelData.key)
                }
            }
        }
        Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.outlineVariant, 0.6) }
        Item {
            width: parent.width
            height: 230
            GridView {
                id: grid
                objectName: "iconGrid"
                anchors.fill: parent
                clip: true
                cellWidth: Math.floor(width / 8)
                cellHeight: cellWidth
                boundsBehavior: Flickable.StopAtBounds
                model: view.dialog.items
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Item {
                    required property var modelData
                    required property int index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    TagStyleTile {
                        objectName: "iconTile_" + parent.modelData.label
                        anchors.fill: parent
                        anchors.margins: 2
                        theme: view.theme
                        glyph: parent.modelData.glyph
                        emoji: parent.modelData.emoji
                        iconFont: view.dialog.iconFont
                        tip: parent.modelData.label
                        selected: parent.modelData.selected
                        onClicked: view.dialog.pick(parent.index)
                    }
                }
            }
            Label {
                objectName: "iconGridEmpty"
                anchors.centerIn: parent
                visible: grid.count === 0
                text: view.t("No tags selected", "未选择标签")
                color: view.theme.onSurfaceVariant
            }
        }
    }

    actions: Row {
        anchors.right: parent ? parent.right : undefined
        spacing: 8
        DialogButton {
            objectName: "iconSelectorClear"
            theme: view.theme
            kind: "text"
            text: view.t("Clear", "清空")
            onClicked: view.dialog.clearIcon()
        }
        DialogButton {
            objectName: "iconSelectorCancel"
            theme: view.theme
            kind: "text"
            text: view.t("Cancel", "取消")
            onClicked: view.dialog.cancel()
        }
    }
}
