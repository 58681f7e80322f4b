import QtQuick
import QtQuick.Controls.Basic
import Tessik
// The tag center over the home page: a draggable frame with the sidebar
// (from 600 px), the search bar, the current view, the multi-select bar, the
// questions drawn over it and its snack bar. TagCenterPage holds the state.
Item {
    id: view
    objectName: "tagCenter"
    required property TagCenterPage dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool compact: dialog.compact
    function t(en, zh) { return dialog.chinese ? zh : en }
    function alpha(c, a) { return theme.alpha(c, a) }
    anchors.fill: parent
    Item {
        id: frame
        objectName: "tagCenterFrame"
        x: view.dialog.insetH + view.dialog.offsetX
        y: view.dialog.insetV + view.dialog.offsetY
        width: view.width - 2 * view.dialog.insetH
        height: view.height - 2 * view.dialog.insetV
        FrostedPanel {
            visible: !view.compact
            anchors.fill: parent
            style: FrostStyles.floating
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { visible: view.compact; anchors.fill: parent; radius: 16; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => { wheel.accepted = false } }
        Item {
            id: strip
            objectName: "tagCenterDragStrip"
            width: parent.width
            height: 22
            Rectangle {
                anchors.centerIn: parent
                width: 36; height: 4; radius: 2
                color: view.alpha(view.theme.onSurface, 0.2)
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                property point last
                onPressed: (mouse) => { last = mapToGlobal(mouse.x, mouse.y) }
                onPositionChanged: (mouse) => {
                    const p = mapToGlobal(mouse.x, mouse.y)
                    view.dialog.updateOffset(p.x - last.x, p.y - last.y)
                    last = p
                }
                onDoubleClicked: view.dialog.recenter()
            }
        }
        Row {
            id: body
            y: strip.height
            width: parent.width
            height: parent.height - strip.height
            TagCenterSidebar {
                id: sidebar
                visible: !view.compact
                // 200, or what its longest label needs, within a third of the panel.
                width: visible ? Math.min(Math.max(200, naturalWidth), Math.max(200, body.width / 3)) : 0
                height: parent.height
                page: view.dialog
            }
            Item {
                id: main
                objectName: "tagCenterPage"
                width: parent.width - sidebar.width
                height: parent.height
                focus: true
                function takeKeys() { if (view.dialog.prompt === "") forceActiveFocus() }
                Component.onCompleted: forceActiveFocus()
                Keys.onPressed: (event) => { event.accepted = view.dialog.handleKey(event.key, event.modifiers) }
                // The window's command keys (F2 renames a note there) must not take the page's own.
                Keys.onShortcutOverride: (event) => {
                    event.accepted = event.key === Qt.Key_F2 || event.key === Qt.Key_Delete
                                     || (event.key === Qt.Key_F && (event.modifiers & Qt.ControlModifier))
                }
                // Top bar.
                Item {
                    id: topBar
                    width: parent.width
                    height: 56
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: view.alpha(view.theme.outlineVariant, 0.4) }
                    TextField {
                        id: search
                        objectName: "tagCenterSearch"
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - (view.compact ? 96 : 60)
                        height: 38
                        leftPadding: 38
                        rightPadding: 34
                        font.pixelSize: 14
                        color: view.theme.onSurface
                        placeholderTextColor: view.theme.onSurfaceVariant
                        placeholderText: view.t("Search tags…", "搜索标签…") + (view.compact ? "" : "  (Ctrl+F)")
                        text: view.dialog.searchQuery
                        onTextEdited: view.dialog.setSearchQuery(text)
                        background: Rectangle {
                            radius: 19
                            color: view.alpha(view.theme.onSurface, 0.06)
                            border.width: search.activeFocus ? 1.5 : 0
                            border.color: view.theme.primary
                        }
                        MaterialIcon {
                            x: 12; anchors.verticalCenter: parent.verticalCenter
                            name: "search"; size: 18; color: view.theme.onSurfaceVariant
                        }
                        Rectangle {
                            objectName: "tagCenterSearchClear"
                            visible: view.dialog.searchQuery.length > 0
                            anchors.right: parent.right; anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            width: 26; height: 26; radius: 13
                            color: clearHover.hovered ? view.alpha(view.theme.onSurface, 0.08) : "transparent"
                            MaterialIcon { anchors.centerIn: parent; name: "close"; size: 16; color: view.theme.onSurfaceVariant }
                            HoverHandler { id: clearHover }
                            TapHandler { onTapped: view.dialog.setSearchQuery("") }
                        }
                    }
                    Connections {
                        target: view.dialog
                        function onFocusSearch() { search.forceActiveFocus() }
                        // The page's keys again once a question is answered.
                        function onPromptChanged() { if (view.dialog.prompt === "") Qt.callLater(main.takeKeys) }
                        // A tag chosen in a view is the target of F2 and Delete.
                        function onViewChanged() { if (view.dialog.prompt === "" && !search.activeFocus) main.takeKeys() }
                    }
                    Rectangle {
                        id: viewMenuButton
                        objectName: "tagCenterViewMenu"
                        visible: view.compact
                        anchors.right: closeButton.left; anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36; height: 36; radius: 18
                        color: menuHover.hovered ? view.alpha(view.theme.onSurface, 0.08) : "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "tune"; size: 20; color: view.theme.onSurface }
                        HoverHandler { id: menuHover }
                        TapHandler { onTapped: modeMenu.popup(viewMenuButton, 0, viewMenuButton.height) }
                        ToolTipText { shown: menuHover.hovered; text: view.t("View", "视图") }
                        Menu {
                            id: modeMenu
                            Repeater {
                                model: view.dialog.viewModes
                                MenuItem {
                                    required property var modelData
                                    objectName: "tagCenterModeItem_" + modelData.mode
                                    height: 48
                                    text: modelData.label
                                    leftPadding: view.dialog.viewMode === modelData.mode ? 12 : 44
                                    icon.source: ""
                                    contentItem: Row {
                                        spacing: 12
                                        MaterialIcon {
                                            visible: view.dialog.viewMode === modelData.mode
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: "check"; size: 20; color: view.theme.primary
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: modelData.label
                                            font.pixelSize: 14
                                            color: view.theme.onSurface
                                        }
                                    }
                                    onTriggered: view.dialog.setViewMode(modelData.mode)
                                }
                            }
                        }
                    }
                    Rectangle {
                        id: closeButton
                        objectName: "tagCenterClose"
                        anchors.right: parent.right; anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36; height: 36; radius: 18
                        color: closeHover.hovered ? view.alpha(view.theme.onSurface, 0.08) : "transparent"
                        MaterialIcon { anchors.centerIn: parent; name: "close"; size: 20; color: view.theme.onSurface }
                        HoverHandler { id: closeHover }
                        TapHandler { onTapped: view.dialog.close() }
                        ToolTipText { shown: closeHover.hovered; text: view.t("Close", "关闭") }
                    }
                }
                // The current view, cross-fading on a change of mode.
                Item {
                    id: content
                    y: topBar.height
                    width: parent.width
                    height: parent.height - topBar.height - (multiBar.visible ? multiBar.height : 0)
                    clip: true
                    Loader {
                        id: viewLoader
                        anchors.fill: parent
                        property string mode: view.dialog.viewMode
                        onModeChanged: fade.restart()
                        sourceComponent: mode === "tree" ? treePane : mode === "card" ? cardPane : mode === "cloud" ? cloudPane : listPane
                        Component { id: treePane; TagTreePane { page: view.dialog } }
                        Component { id: listPane; TagListPane { page: view.dialog } }
                        Component { id: cardPane; TagCardPane { page: view.dialog } }
                        Component { id: cloudPane; TagCloudPane { page: view.dialog } }
                        NumberAnimation { id: fade; target: viewLoader; property: "opacity"; from: 0; to: 1; duration: 200 }
                    }
                }
                // Multi-select bar (fed by the card view).
                Rectangle {
                    id: multiBar
                    objectName: "tagCenterMultiBar"
                    visible: view.dialog.selectedTagIds.length > 0
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 52
                    color: view.alpha(view.theme.primaryContainer, 0.6)
                    Rectangle { width: parent.width; height: 1; color: view.alpha(view.theme.primary, 0.3) }
                    Row {
                        x: 16; spacing: 8
                        anchors.verticalCenter: parent.verticalCenter
                        MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "check_circle"; size: 20; color: view.theme.primary }
                        Text {
                            objectName: "tagCenterMultiCount"
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.dialog.selectedTagIds.length + " " + view.t("selected", "已选择")
                            color: view.theme.onPrimaryContainer
                            font.pixelSize: 14; font.weight: Font.DemiBold
                        }
                    }
                    Row {
                        anchors.right: parent.right; anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        DialogButton {
                            objectName: "tagCenterMultiDelete"
                            theme: view.theme
                            kind: "text"
                            iconName: "delete"
                            text: view.compact ? "" : view.t("Delete", "删除")
                            accent: view.theme.error
                            onClicked: view.dialog.askBatchDelete()
                            ToolTipText { shown: view.compact && parent.hovered; text: view.t("Delete", "删除") }
                        }
                        DialogButton {
                            objectName: "tagCenterMultiCancel"
                            theme: view.theme
                            kind: "text"
                            iconName: view.compact ? "close" : ""
                            text: view.compact ? "" : view.t("Cancel", "取消")
                            onClicked: view.dialog.clearSelection()
                            ToolTipText { shown: view.compact && parent.hovered; text: view.t("Cancel", "取消") }
                        }
                    }
                }
            }
        }
        TagCenterPrompt {
            anchors.fill: parent
            page: view.dialog
        }
        Rectangle {
            objectName: "tagCenterSnack"
            visible: view.dialog.snackText.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: Math.min(snackText.implicitWidth + 36, parent.width - 32)
            height: snackText.implicitHeight + 20
            radius: 8
            color: view.dialog.snackError ? view.theme.error : view.theme.onSurface
            Text {
                id: snackText
                objectName: "tagCenterSnackText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 36)
                wrapMode: Text.Wrap
                text: view.dialog.snackText
                color: view.dialog.snackError ? view.theme.onError : view.theme.surface
                font.pixelSize: 13
            }
        }
    }
}
