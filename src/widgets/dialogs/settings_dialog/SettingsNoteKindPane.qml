import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Display names of the six note kinds in Chinese and English.
Column {
    id: pane
    required property SettingsDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    spacing: 12
    SettingsCard {
        theme: pane.theme
        title: pane.t("Note Types", "笔记类型")
        Text { width: parent.width; text: pane.t("Customize display names for the 6 note types (leave blank to use defaults)", "自定义 6 种笔记类型的显示名称（留空使用默认值）"); color: pane.theme.onSurfaceVariant; font.pixelSize: 12; font.family: pane.theme.fontFamily; wrapMode: Text.Wrap }
        Rectangle { width: parent.width; height: 1; color: pane.theme.alpha(pane.theme.onSurface, 0.08) }
        Repeater {
            model: pane.dialog.kindItems()
            delegate: Column {
                id: kind
                required property var modelData
                property bool expanded: false
                // The stored names, read again after every write-back.
                readonly property string storedZh: { pane.dialog.s; return pane.dialog.storedKindName(modelData.kind, "zh") }
                readonly property string storedEn: { pane.dialog.s; return pane.dialog.storedKindName(modelData.kind, "en") }
                width: parent.width
                AbstractButton {
                    objectName: "settingsKind_" + kind.modelData.kind
                    width: parent.width
                    height: 48
                    onClicked: kind.expanded = !kind.expanded
                    contentItem: Item {
                        MaterialIcon { x: 4; anchors.verticalCenter: parent.verticalCenter; name: kind.modelData.icon; size: 20; color: pane.theme.onSurfaceVariant }
                        Column {
                            x: 34; anchors.verticalCenter: parent.verticalCenter
                            Text { text: kind.modelData.title; color: pane.theme.onSurface; font.pixelSize: 14; font.family: pane.theme.fontFamily }
                            Text { text: kind.modelData.kind; color: pane.theme.onSurfaceVariant; font.pixelSize: 11; font.family: pane.theme.fontFamily }
                        }
                        MaterialIcon { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; name: kind.expanded ? "expand_less" : "expand_more"; size: 20; color: pane.theme.onSurfaceVariant }
                    }
                }
                Column {
                    visible: kind.expanded
                    width: parent.width
                    spacing: 6
                    DialogField {
                        objectName: "settingsKindZh_" + kind.modelData.kind
                        theme: pane.theme; width: parent.width
                        label: pane.t("Chinese Name", "中文显示名")
                        hint: kind.modelData.hintZh
                        text: kind.modelData.zh
                        suffixIcon: kind.storedZh.length > 0 ? "clear" : ""
                        onEdited: pane.dialog.updateKindCustomization(kind.modelData.kind, kind.storedEn, text)
                        onSuffixClicked: {
                            text = ""
                            pane.dialog.updateKindCustomization(kind.modelData.kind, kind.storedEn, "")
                        }
                    }
                    DialogField {
                        objectName: "settingsKindEn_" + kind.modelData.kind
                        theme: pane.theme; width: parent.width
                        label: pane.t("English Name", "英文显示名")
                        hint: kind.modelData.hintEn
                        text: kind.modelData.en
                        suffixIcon: kind.storedEn.length > 0 ? "clear" : ""
                        onEdited: pane.dialog.updateKindCustomization(kind.modelData.kind, text, kind.storedZh)
                        onSuffixClicked: {
                            text = ""
                            pane.dialog.updateKindCustomization(kind.modelData.kind, "", kind.storedZh)
                        }
                    }
                }
            }
        }
    }
}
