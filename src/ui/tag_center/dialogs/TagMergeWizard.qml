import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The merge wizard's three steps on a frosted panel (the whole window below
// 600). TagMergeWizardState holds the choices; this draws them.
Item {
    id: view
    required property TagMergeWizardState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagMergeWizard"
    anchors.fill: parent

    Item {
        id: panel
        objectName: "tagMergeWizardPanel"
        width: view.dialog.wide ? Math.min(520, view.width - 40) : view.width
        height: view.dialog.wide ? Math.min(600, view.height - 40) : view.height
        anchors.centerIn: parent

        FrostedPanel {
            anchors.fill: parent
            visible: view.dialog.wide
            style: FrostStyles.dialog
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        Rectangle { anchors.fill: parent; visible: !view.dialog.wide; color: view.theme.surface }
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

        Item {
            id: header
            x: 20; y: 16
            width: parent.width - 40; height: 44
            MaterialIcon { anchors.verticalCenter: parent.verticalCenter; name: "merge_type"; size: 24; color: view.theme.primary }
            Column {
                x: 36; anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: view.t("Merge Tags", "合并标签")
                    font.pixelSize: 17; font.weight: Font.DemiBold; color: view.theme.onSurface
                }
                Text {
                    objectName: "mergeStepLabel"
                    text: view.dialog.chinese ? "第 " + (view.dialog.step + 1) + " 步，共 3 步"
                                              : "Step " + (view.dialog.step + 1) + " of 3"
                    font.pixelSize: 12; color: view.theme.onSurfaceVariant
                }
            }
            MaterialIcon {
                objectName: "mergeClose"
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                name: "close"; size: 22; color: view.theme.onSurfaceVariant
                TapHandler { onTapped: view.dialog.close() }
            }
        }
        Rectangle {
            id: progress
            x: 20; y: header.y + header.height + 6
            width: parent.width - 40; height: 4; radius: 2
            color: view.theme.alpha(view.theme.primary, 0.15)
            Rectangle { width: parent.width * (view.dialog.step + 1) / 3; height: parent.height; radius: 2; color: view.theme.primary }
        }

        Flickable {
            id: body
            x: 20; y: progress.y + 16
            width: parent.width - 40
            height: footer.y - y - 8
            contentHeight: stepColumn.height
            clip: true
            Column {
                id: stepColumn
                width: body.width
                spacing: 10

                // ---- Step 1: sources
                Item {
                    visible: view.dialog.step === 0
                    width: parent.width; height: 36
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.t("Select tags to merge", "选择要合并的标签")
                        font.pixelSize: 15; font.weight: Font.DemiBold; color: view.theme.onSurface
                    }
                    DialogButton {
                        objectName: "mergeDetectDuplicates"
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                        theme: view.theme; kind: "outlined"; iconName: "find_replace"; minHeight: 32
                        text: view.t("Detect Duplicates", "检测重复")
                        onClicked: view.dialog.detectDuplicates()
                    }
                }
                Text {
                    visible: view.dialog.step === 0
                    width: parent.width; wrapMode: Text.Wrap
                    text: view.t("These tags will be replaced with the target tag", "这些标签将被替换为目标标签")
                    font.pixelSize: 12; color: view.theme.onSurfaceVariant
                }
                Rectangle {
                    objectName: "mergeDuplicatesPanel"
                    visible: view.dialog.step === 0 && view.dialog.duplicatesHeader.length > 0
                    width: parent.width; height: dupColumn.height + 16; radius: 10
                    color: view.theme.alpha(view.theme.primary, 0.08)
                    Column {
                        id: dupColumn
                        x: 10; y: 8; width: parent.width - 20; spacing: 4
                        Text { text: view.dialog.duplicatesHeader; font.pixelSize: 13; font.weight: Font.DemiBold; color: view.theme.primary }
                        Repeater {
                            model: view.dialog.duplicateLines
                            Text { required property string modelData; text: modelData; width: dupColumn.width; wrapMode: Text.Wrap; font.pixelSize: 12; color: view.theme.onSurface }
                        }
                    }
                }
                Flow {
                    visible: view.dialog.step === 0
                    width: parent.width; spacing: 6
                    Repeater {
                        model: view.dialog.tagRows
                        delegate: Rectangle {
                            id: srcChip
                            required property var modelData
                            objectName: "mergeSource_" + modelData.id
                            height: 30; radius: 8
                            width: srcRow.implicitWidth + 16
                            color: modelData.selected ? modelData.fill : "transparent"
                            border.color: view.theme.outlineVariant; border.width: 1
                            Row {
                                id: srcRow
                                x: 8; anchors.verticalCenter: parent.verticalCenter; spacing: 5
                                MaterialIcon { visible: srcChip.modelData.selected; name: "check"; size: 14; color: srcChip.modelData.primary; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: srcChip.modelData.id; font.pixelSize: 13; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: countText.implicitWidth + 10; height: 16; radius: 8
                                    color: view.theme.alpha(view.theme.onSurface, 0.08)
                                    Text { id: countText; anchors.centerIn: parent; text: srcChip.modelData.count; font.pixelSize: 10; color: view.theme.onSurfaceVariant }
                                }
                            }
                            TapHandler { onTapped: view.dialog.toggleSource(srcChip.modelData.id) }
                        }
                    }
                }
                Row {
                    visible: view.dialog.step === 0 && view.dialog.summary.length > 0
                    spacing: 6
                    MaterialIcon { name: "info_outline"; size: 16; color: view.theme.primary }
                    Text { objectName: "mergeSummary"; text: view.dialog.summary; font.pixelSize: 12; color: view.theme.onSurface }
                }

                // ---- Step 2: target
                Text {
                    visible: view.dialog.step === 1
                    text: view.t("Select target tag", "选择目标标签")
                    font.pixelSize: 15; font.weight: Font.DemiBold; color: view.theme.onSurface
                }
                Text {
                    visible: view.dialog.step === 1
                    width: parent.width; wrapMode: Text.Wrap
                    text: view.t("All source tags will be replaced with this tag", "所有源标签将被替换为此标签")
                    font.pixelSize: 12; color: view.theme.onSurfaceVariant
                }
                Text {
                    visible: view.dialog.step === 1 && view.dialog.targetSourceRows.length > 0
                    text: view.t("From source tags:", "从源标签选择："); font.pixelSize: 13; color: view.theme.onSurface
                }
                Flow {
                    visible: view.dialog.step === 1
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: view.dialog.targetSourceRows
                        delegate: Rectangle {
                            id: tChip
                            required property var modelData
                            objectName: "mergeTarget_" + modelData.id
                            height: 30; radius: 8
                            width: tLabel.implicitWidth + 20
                            color: modelData.selected ? modelData.fill : "transparent"
                            border.color: modelData.selected ? modelData.primary : view.theme.outlineVariant
                            border.width: 1
                            Text { id: tLabel; anchors.centerIn: parent; text: tChip.modelData.id; font.pixelSize: 13; color: view.theme.onSurface }
                            TapHandler { onTapped: view.dialog.toggleTarget(tChip.modelData.id) }
                        }
                    }
                }
                Rectangle { visible: view.dialog.step === 1 && view.dialog.targetSourceRows.length > 0; width: parent.width; height: 1; color: view.theme.outlineVariant }
                Text {
                    visible: view.dialog.step === 1
                    text: view.t("Or select an existing tag:", "或选择其他现有标签："); font.pixelSize: 13; color: view.theme.onSurface
                }
                Flow {
                    visible: view.dialog.step === 1
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: view.dialog.targetOtherRows
                        delegate: Rectangle {
                            id: tChip
                            required property var modelData
                            objectName: "mergeTarget_" + modelData.id
                            height: 30; radius: 8
                            width: tLabel.implicitWidth + 20
                            color: modelData.selected ? modelData.fill : "transparent"
                            border.color: modelData.selected ? modelData.primary : view.theme.outlineVariant
                            border.width: 1
                            Text { id: tLabel; anchors.centerIn: parent; text: tChip.modelData.id; font.pixelSize: 13; color: view.theme.onSurface }
                            TapHandler { onTapped: view.dialog.toggleTarget(tChip.modelData.id) }
                        }
                    }
                }
                Text {
                    visible: view.dialog.step === 1 && view.dialog.targetOtherRows.length === 0
                    text: view.t("No other tags available", "没有其他可用标签")
                    font.pixelSize: 12; font.italic: true; color: view.theme.onSurfaceVariant
                }

                // ---- Step 3: confirm
                Text {
                    visible: view.dialog.step === 2
                    text: view.t("Confirm merge", "确认合并")
                    font.pixelSize: 15; font.weight: Font.DemiBold; color: view.theme.onSurface
                }
                Rectangle {
                    visible: view.dialog.step === 2
                    width: parent.width; height: confirmColumn.height + 24; radius: 12
                    color: "transparent"; border.color: view.theme.outlineVariant; border.width: 1
                    Column {
                        id: confirmColumn
                        x: 12; y: 12; width: parent.width - 24; spacing: 8
                        Flow {
                            width: parent.width; spacing: 6
                            Text { text: view.t("From:", "从："); font.pixelSize: 13; color: view.theme.onSurfaceVariant }
                            Repeater {
                                model: view.dialog.confirmSources
                                Row {
                                    required property var modelData
                                    spacing: 3
                                    QVTagChip { label: parent.modelData.id; tagStyle: parent.modelData.style; dense: true; dark: view.theme.dark }
                                    Text { text: "(" + parent.modelData.count + ")"; font.pixelSize: 12; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                                }
                            }
                        }
                        MaterialIcon { name: "arrow_downward"; size: 18; color: view.theme.onSurfaceVariant }
                        Row {
                            spacing: 6
                            Text { text: view.t("To:", "到："); font.pixelSize: 13; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                            QVTagChip { objectName: "mergeConfirmTarget"; label: view.dialog.targetTag; tagStyle: view.dialog.targetStyle; dark: view.theme.dark }
                        }
                        Rectangle { width: parent.width; height: 1; color: view.theme.outlineVariant }
                        Row {
                            spacing: 32
                            Row {
                                spacing: 6
                                MaterialIcon { name: "description"; size: 20; color: view.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                Text { objectName: "mergeNotesFigure"; text: view.dialog.affectedCount; font.pixelSize: 20; font.weight: Font.DemiBold; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: view.t("Notes", "篇笔记"); font.pixelSize: 12; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                            }
                            Row {
                                spacing: 6
                                MaterialIcon { name: "label"; size: 20; color: view.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                Text { objectName: "mergeTagsFigure"; text: view.dialog.sourceTags.length; font.pixelSize: 20; font.weight: Font.DemiBold; color: view.theme.onSurface; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: view.t("Tags merged", "个标签合并"); font.pixelSize: 12; color: view.theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                            }
                        }
                    }
                }
                Text {
                    visible: view.dialog.step === 2
                    text: view.t("Options", "选项"); font.pixelSize: 13; font.weight: Font.DemiBold; color: view.theme.onSurface
                }
                DialogCheckRow {
                    objectName: "mergeDeleteSources"
                    visible: view.dialog.step === 2
                    width: parent.width
                    theme: view.theme
                    checkedState: view.dialog.deleteSources
                    label: view.t("Delete source tags after merge", "合并后删除源标签")
                    onToggleRequested: view.dialog.deleteSources = !view.dialog.deleteSources
                }
                Text {
                    visible: view.dialog.step === 2
                    leftPadding: 34
                    text: view.t("Source tags will be removed from the tag list", "源标签将从标签列表中移除")
                    font.pixelSize: 11; color: view.theme.onSurfaceVariant
                }
                Rectangle {
                    visible: view.dialog.step === 2
                    width: parent.width; height: warnText.height + 20; radius: 10
                    color: Qt.rgba(1, 0.7, 0.1, 0.15); border.color: Qt.rgba(1, 0.6, 0, 0.5); border.width: 1
                    MaterialIcon { x: 10; y: 10; name: "warning_amber"; size: 18; color: "#E65100" }
                    Text {
                        id: warnText
                        x: 36; y: 10; width: parent.width - 46; wrapMode: Text.Wrap
                        text: view.t("This action cannot be undone. Make sure to backup your vault before proceeding.",
                                     "此操作无法撤销。请在继续前备份您的仓库。")
                        font.pixelSize: 12; color: view.theme.onSurface
                    }
                }
            }
        }

        Item {
            id: footer
            x: 20; width: parent.width - 40; height: 44
            anchors.bottom: parent.bottom; anchors.bottomMargin: 14
            DialogButton {
                objectName: "mergeBack"
                anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter
                theme: view.theme; text: view.t("Back", "返回")
                enabled: view.dialog.step > 0
                onClicked: view.dialog.back()
            }
            DialogButton {
                objectName: "mergeNext"
                visible: view.dialog.step < 2
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                theme: view.theme; kind: "filled"; text: view.t("Next", "下一步")
                enabled: view.dialog.canProceed
                onClicked: view.dialog.next()
            }
            DialogButton {
                objectName: "mergeExecute"
                visible: view.dialog.step === 2
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                theme: view.theme; kind: "filled"; text: view.t("Execute Merge", "执行合并")
                busy: view.dialog.merging
                enabled: !view.dialog.merging
                onClicked: view.dialog.execute()
            }
        }

        Rectangle {
            objectName: "mergeSnack"
            visible: view.dialog.snackText.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: footer.top; anchors.bottomMargin: 8
            width: Math.min(parent.width - 40, snackLabel.implicitWidth + 32); height: snackLabel.height + 20; radius: 8
            color: view.dialog.snackError ? view.theme.error : (view.theme.dark ? "#E6E6E6" : "#323232")
            Text {
                id: snackLabel
                anchors.centerIn: parent; width: parent.width - 32; wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: view.dialog.snackText; font.pixelSize: 13
                color: view.dialog.snackError ? view.theme.onError : (view.theme.dark ? "#202020" : "#FFFFFF")
            }
        }
    }
}
