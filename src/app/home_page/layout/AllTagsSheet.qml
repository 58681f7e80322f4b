import QtQuick
import QtQuick.Controls.Basic
import Tessik

// "Select More Tags": the tags past the filter card's six, searchable, picked
// into a working selection that Apply hands back.
DialogFrame {
    id: view
    required property AllTagsSheetState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "allTagsSheet"
    controller: dialog
    maxContentWidth: 480 - 2 * contentPadding
    maxPanelHeight: dialog.panelHeight
    radius: 16
    contentPadding: 16
    titleGap: 12
    actionsGap: 8

    component IconAction: Item {
        id: action
        property string icon
        property string tip
        signal clicked()
        width: 32; height: 32
        MaterialIcon { anchors.centerIn: parent; name: action.icon; size: 20; color: view.theme.alpha(view.theme.onSurface, 0.7) }
        HoverHandler { id: hover }
        TapHandler { onTapped: action.clicked() }
        ToolTip.visible: hover.hovered
        ToolTip.delay: 300
        ToolTip.text: action.tip
    }

    title: Item {
        width: view.contentWidth
        height: 36
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: view.t("Select More Tags", "选择更多标签")
            color: view.theme.onSurface
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            IconAction {
                objectName: "allTagsClearSelection"
                icon: "clear_all"
                tip: view.t("Clear Selection", "清空选择")
                onClicked: view.dialog.clearSelection()
            }
            IconAction {
                objectName: "allTagsClose"
                icon: "close"
                tip: view.t("Close", "关闭")
                onClicked: view.dialog.close()
            }
        }
    }

    Rectangle {
        width: parent.width
        height: 40
        radius: 8
        color: "transparent"
        border.width: search.activeFocus ? 1.5 : 1
        border.color: search.activeFocus ? view.theme.primary : view.theme.alpha(view.theme.onSurface, 0.25)
        MaterialIcon {
            id: searchIcon
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 18
            color: view.theme.alpha(view.theme.onSurface, 0.6)
        }
        TextInput {
            id: search
            objectName: "allTagsSearch"
            anchors.left: searchIcon.right
            anchors.leftMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            color: view.theme.onSurface
            font.pixelSize: 14
            selectByMouse: true
            text: view.dialog.search
            onTextChanged: if (text !== view.dialog.search) view.dialog.search = text
            Text {
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                visible: search.text.length === 0 && search.preeditText.length === 0
                text: view.t("Search tags…", "搜索标签…")
                color: view.theme.alpha(view.theme.onSurface, 0.45)
                font: search.font
            }
        }
    }
    Flickable {
        id: chipScroller
        objectName: "allTagsList"
        width: parent.width
        height: Math.max(120, view.dialog.panelHeight - view.panelItem.chrome - 52)
        contentWidth: width
        contentHeight: chipFlow.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: chipScroller.contentHeight > chipScroller.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        Flow {
            id: chipFlow
            width: chipScroller.width - 12
            spacing: 8
            Repeater {
                model: view.dialog.chips
                delegate: QVTagChip {
                    required property var modelData
                    objectName: "allTagsChip_" + modelData.label
                    label: modelData.label
                    tagStyle: modelData.tagStyle
                    selected: modelData.selected
                    selectable: true
                    selectionEnabled: true
                    dark: view.theme.dark
                    onSelectionToggled: view.dialog.toggle(modelData.label)
                }
            }
        }
    }

    actions: Column {
        width: view.contentWidth
        spacing: 8
        Rectangle { width: parent.width; height: 1; color: view.theme.alpha(view.theme.onSurface, 0.12) }
        Row {
            anchors.right: parent.right
            spacing: 8
            DialogButton {
                objectName: "allTagsReset"
                theme: view.theme
                kind: "text"
                iconName: "refresh"
                text: view.t("Reset", "重置")
                onClicked: view.dialog.reset()
            }
            DialogButton {
                objectName: "allTagsApply"
                theme: view.theme
                kind: "filled"
                iconName: "check"
                text: view.t("Apply", "应用")
                onClicked: view.dialog.apply()
            }
        }
    }
}
