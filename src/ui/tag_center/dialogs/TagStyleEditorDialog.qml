import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// The tag style editor: header, the sticky chip preview, three tabs and the
// actions. TagStyleEditorState decides every value; this file lays it out.
Item {
    id: view
    required property TagStyleEditorState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property bool compact: !dialog.wide
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagStyleEditor"
    anchors.fill: parent

    Rectangle {
        id: panel
        objectName: "tagStyleEditorPanel"
        width: view.compact ? view.width : Math.min(480, view.width - 80)
        height: view.compact ? view.height : Math.min(700, view.height - 48)
        anchors.centerIn: parent
        radius: view.compact ? 0 : 16
        color: view.theme.surface
        clip: true

        // Presses on the dialog never reach the barrier.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = false }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Header
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 8
                Layout.topMargin: 14
                spacing: 10
                MaterialIcon { name: "palette"; size: 22; color: view.theme.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        text: view.t("Edit Style", "修改样式")
                        color: view.theme.onSurface
                        font.pixelSize: 17; font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "styleEditorTagName"
                        Layout.fillWidth: true
                        text: view.dialog.tagName
                        elide: Text.ElideRight
                        color: view.theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
                TagStyleIconButton {
                    objectName: "styleEditorClose"
                    theme: view.theme
                    glyphName: "close"
                    tip: view.t("Close", "关闭")
                    onClicked: view.dialog.cancel()
                }
            }

            // Sticky preview
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 10
                spacing: 6
                Label {
                    text: view.t("Preview", "预览")
                    color: view.theme.onSurfaceVariant
                    font.pixelSize: 12
                }
                Rectangle {
                    objectName: "styleEditorPreviewBox"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 64
                    radius: 8
                    color: view.dialog.previewDark ? "#1E1E1E" : "white"
                    border.width: 1
                    border.color: view.theme.alpha(view.theme.outlineVariant, 0.6)
                    QVTagChip {
                        id: previewChip
                        objectName: "styleEditorPreviewChip"
                        anchors.centerIn: parent
                        label: view.dialog.tagName
                        tagStyle: view.dialog.styleJson
                        dark: view.dialog.previewDark
                    }
                    TagStyleIconButton {
                        objectName: "styleEditorPreviewTheme"
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        theme: view.theme
                        glyphName: view.dialog.previewDark ? "dark_mode" : "light_mode"
                        ink: view.dialog.previewDark ? "#E0E0E0" : "#5F6368"
                        tip: view.t("Preview theme", "预览主题")
                        onClicked: view.dialog.togglePreviewDark()
                    }
                }
            }

            TabBar {
                id: tabs
                objectName: "styleEditorTabs"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 8
                background: Rectangle {
                    color: "transparent"
                    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: view.theme.alpha(view.theme.outlineVariant, 0.5) }
                }
                Repeater {
                    model: [["Style", "样式"], ["Texture", "质感"], ["Rules & Info", "规则与信息"]]
                    TabButton {
                        id: tab
                        required property var modelData
                        required property int index
                        objectName: "styleEditorTab" + index
                        text: view.t(modelData[0], modelData[1])
                        font.pixelSize: 13
                        font.weight: checked ? Font.DemiBold : Font.Normal
                        background: Item {
                            Rectangle {
                                visible: tab.checked
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: tabLabel.implicitWidth
                                height: 2
                                radius: 1
                                color: view.theme.primary
                            }
                        }
                        contentItem: Label {
                            id: tabLabel
                            text: tab.text
                            font: tab.font
                            horizontalAlignment: Text.AlignHCenter
                            color: tab.checked ? view.theme.primary : view.theme.onSurfaceVariant
                        }
                    }
                }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: tabs.currentIndex
                TagStyleStyleTab { dialog: view.dialog; context: view }
                TagStyleTextureTab { dialog: view.dialog; context: view }
                TagStyleRulesTab { dialog: view.dialog }
            }

            // Actions
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 16
                Layout.topMargin: 6
                Layout.bottomMargin: 12
                spacing: 8
                DialogButton {
                    objectName: "styleEditorReset"
                    theme: view.theme
                    kind: "text"
                    text: view.t("Reset to Default", "重置为默认")
                    onClicked: view.dialog.resetToDefault()
                }
                Item { Layout.fillWidth: true }
                DialogButton {
                    objectName: "styleEditorCancel"
                    theme: view.theme
                    kind: "text"
                    text: view.t("Cancel", "取消")
                    onClicked: view.dialog.cancel()
                }
                DialogButton {
                    objectName: "styleEditorSave"
                    theme: view.theme
                    kind: "filled"
                    busy: view.dialog.saving
                    text: view.t("Save", "保存")
                    onClicked: view.dialog.save()
                }
            }
        }

        Rectangle {
            objectName: "styleEditorSnack"
            visible: view.dialog.snackText.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 68
            width: Math.min(snackLabel.implicitWidth + 32, parent.width - 32)
            height: snackLabel.implicitHeight + 20
            radius: 8
            color: view.theme.onSurface
            Label {
                id: snackLabel
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.dialog.snackText
                color: view.theme.surface
                font.pixelSize: 13
            }
        }
    }
}
