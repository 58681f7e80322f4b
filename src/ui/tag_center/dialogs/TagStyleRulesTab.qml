import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// The Rules & Info tab: description and aliases, then the dynamic rules.
Flickable {
    id: tab
    required property TagStyleEditorState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "rulesTab"
    clip: true
    contentWidth: width
    contentHeight: body.implicitHeight + 40
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    component MetaField: TextArea {
        id: field
        property int lines: 2
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(implicitHeight, lines * 20 + topPadding + bottomPadding)
        wrapMode: TextEdit.Wrap
        font.pixelSize: 13
        color: tab.theme.onSurface
        placeholderTextColor: tab.theme.alpha(tab.theme.onSurface, 0.4)
        background: Rectangle { radius: 8; color: tab.theme.alpha(tab.theme.onSurface, 0.05) }
    }
    component Subsection: RowLayout {
        property string icon
        property string text
        spacing: 6
        Layout.topMargin: 8
        MaterialIcon { name: parent.icon; size: 16; color: tab.theme.primary }
        Label { text: parent.text; font.pixelSize: 12; font.weight: Font.Medium; color: tab.theme.primary }
    }
    component Caption: Label {
        font.pixelSize: 12
        color: tab.theme.onSurfaceVariant
    }
    component MiniPicker: Row {
        id: picker
        property var choices: []
        property string key
        spacing: 4
        Repeater {
            model: 5
            TagStyleColorCircle {
                required property int index
                readonly property var entry: picker.choices[index] || ({})
                objectName: "ruleColor_" + picker.key + "_" + (entry.name || "none")
                theme: tab.theme
                diameter: 24
                ring: 2
                checkSize: 12
                none: index === 0
                fill: entry.color || "transparent"
                check: entry.check || "white"
                selected: !!entry.selected
                onClicked: tab.dialog.setRuleColor(picker.key, entry.name || "")
            }
        }
    }

    ColumnLayout {
        id: body
        x: 20
        y: 20
        width: tab.width - 40
        spacing: 8

        TagStyleSectionLabel { theme: tab.theme; text: tab.t("Description", "描述") }
        MetaField {
            objectName: "styleDescription"
            lines: 2
            placeholderText: tab.t("Optional tag description", "可选的标签说明文字")
            text: tab.dialog.descriptionText
            onTextChanged: tab.dialog.descriptionText = text
        }
        TagStyleSectionLabel { Layout.topMargin: 8; theme: tab.theme; text: tab.t("Tag Aliases", "标签别名") }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: tab.t("One alias per line. All aliases will be matched when searching.", "每行一个别名，搜索时会匹配所有别名")
            font.pixelSize: 11
            color: tab.theme.outline
        }
        MetaField {
            objectName: "styleAliases"
            lines: 3
            placeholderText: "AI\nArtificial Intelligence\nML"
            text: tab.dialog.aliasesText
            onTextChanged: tab.dialog.aliasesText = text
        }

        // Dynamic styles
        AbstractButton {
            objectName: "styleDynamicHeader"
            Layout.fillWidth: true
            Layout.topMargin: 16
            implicitHeight: 40
            hoverEnabled: true
            background: Rectangle { radius: 8; color: parent.hovered ? tab.theme.alpha(tab.theme.onSurface, 0.05) : "transparent" }
            contentItem: RowLayout {
                spacing: 8
                MaterialIcon { name: tab.dialog.dynamicEnabled ? "expand_less" : "expand_more"; size: 20; color: tab.theme.primary }
                Label { text: tab.t("Dynamic Styles", "动态样式"); font.pixelSize: 13; font.weight: Font.DemiBold; color: tab.theme.onSurface }
                Rectangle {
                    Layout.preferredWidth: advanced.implicitWidth + 10
                    Layout.preferredHeight: advanced.implicitHeight + 4
                    radius: 4
                    color: tab.theme.alpha(tab.theme.primaryContainer, 0.6)
                    Label { id: advanced; anchors.centerIn: parent; text: tab.t("Advanced", "高级"); font.pixelSize: 10; color: tab.theme.primary }
                }
                Item { Layout.fillWidth: true }
            }
            onClicked: tab.dialog.toggleDynamic()
        }

        ColumnLayout {
            objectName: "styleDynamicRules"
            visible: tab.dialog.dynamicEnabled
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 8

            Subsection { icon: "account_tree"; text: tab.t("Hierarchy", "层级") }
            TagStyleCheckRow {
                objectName: "ruleInherit"
                Layout.fillWidth: true
                theme: tab.theme
                label: tab.t("Inherit color from membership", "从所属标签继承颜色")
                checked: !!tab.dialog.flags.inheritFromParent
                onToggled: (on) => tab.dialog.setFlag("inheritFromParent", on)
            }
            TagStyleCheckRow {
                objectName: "ruleDepthIndicator"
                Layout.fillWidth: true
                theme: tab.theme
                label: tab.t("Show depth indicator", "显示深度指示器")
                checked: !!tab.dialog.flags.showDepthIndicator
                onToggled: (on) => tab.dialog.setFlag("showDepthIndicator", on)
            }
            TagStyleSliderRow {
                Layout.fillWidth: true
                theme: tab.theme
                dialog: tab.dialog
                chinese: tab.dialog.chinese
                entry: tab.dialog.dynamicSliders[0]
            }

            Subsection { icon: "toggle_on"; text: tab.t("State", "状态") }
            TagStyleCheckRow {
                objectName: "ruleStrikethrough"
                Layout.fillWidth: true
                theme: tab.theme
                label: tab.t("Strikethrough when completed", "完成时显示删除线")
                checked: !!tab.dialog.flags.completedStrikethrough
                onToggled: (on) => tab.dialog.setFlag("completedStrikethrough", on)
            }
            TagStyleSliderRow {
                Layout.fillWidth: true
                theme: tab.theme
                dialog: tab.dialog
                chinese: tab.dialog.chinese
                entry: tab.dialog.dynamicSliders[1]
            }

            Subsection { icon: "schedule"; text: tab.t("Time", "时间") }
            RowLayout {
                spacing: 8
                Caption { text: tab.t("Urgent within:", "紧急时间窗口：") }
                TextField {
                    id: hoursField
                    objectName: "ruleUrgentHours"
                    Layout.preferredWidth: 60
                    Layout.preferredHeight: 30
                    font.pixelSize: 13
                    placeholderText: "24"
                    text: tab.dialog.urgentHoursText
                    color: tab.theme.onSurface
                    background: Rectangle {
                        radius: 6
                        color: "transparent"
                        border.width: 1
                        border.color: hoursField.activeFocus ? tab.theme.primary : tab.theme.outline
                    }
                    onTextEdited: {
                        tab.dialog.setUrgentHoursText(text)
                        // What is not a whole number does not stay in the field.
                        if (text !== tab.dialog.urgentHoursText)
                            text = Qt.binding(() => tab.dialog.urgentHoursText)
                    }
                }
                Caption { text: tab.t("hours", "小时") }
            }
            TagStyleCheckRow {
                objectName: "rulePulse"
                Layout.fillWidth: true
                theme: tab.theme
                label: tab.t("Pulse animation when urgent", "紧急时显示脉冲动画")
                checked: !!tab.dialog.flags.pulseWhenUrgent
                onToggled: (on) => tab.dialog.setFlag("pulseWhenUrgent", on)
            }
            RowLayout {
                spacing: 8
                Caption { text: tab.t("Urgent color:", "紧急颜色：") }
                MiniPicker { key: "urgent"; choices: tab.dialog.urgentColorChoices }
            }
            RowLayout {
                spacing: 8
                Caption { text: tab.t("Overdue color:", "过期颜色：") }
                MiniPicker { key: "overdue"; choices: tab.dialog.overdueColorChoices }
            }
        }
    }
}
