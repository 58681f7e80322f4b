import QtQuick
import QtQuick.Controls.Basic
import Tessik

// Import / Export of tags: two sections with their buttons and the status
// of whichever operation ended last.
Item {
    id: view
    required property TagImportExportState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagImportExport"
    anchors.fill: parent

    Item {
        id: panel
        objectName: "tagImportExportPanel"
        width: Math.min(400, view.width - (view.dialog.wide ? 80 : 32))
        height: column.height + 32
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
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Column {
            id: column
            x: 20; y: 16
            width: parent.width - 40
            spacing: 14
            Row {
                spacing: 8
                MaterialIcon { name: "import_export"; size: 22; color: view.theme.primary }
                Text {
                    text: view.t("Import", "导入") + " / " + view.t("Export", "导出")
                    font.pixelSize: 17; font.weight: Font.DemiBold; color: view.theme.onSurface
                }
            }
            Repeater {
                model: [
                    { key: "export", icon: "upload", title: view.t("Export", "导出"),
                      text: view.t("Export all tags and styles to a JSON file", "将所有标签和样式导出为 JSON 文件") },
                    { key: "import", icon: "download", title: view.t("Import", "导入"),
                      text: view.t("Import tags and styles from a JSON file", "从 JSON 文件导入标签和样式") }
                ]
                delegate: Item {
                    id: section
                    required property var modelData
                    required property int index
                    width: column.width
                    height: Math.max(52, sectionText.height + 8) + (index === 1 ? 14 : 0)
                    Rectangle {
                        visible: section.index === 1
                        width: parent.width; height: 1; color: view.theme.outlineVariant
                    }
                    Item {
                        y: section.index === 1 ? 14 : 0
                        width: parent.width; height: parent.height - y
                        Rectangle {
                            id: tile
                            width: 40; height: 40; radius: 10
                            anchors.verticalCenter: parent.verticalCenter
                            color: view.theme.alpha(view.theme.primary, 0.12)
                            MaterialIcon { anchors.centerIn: parent; name: section.modelData.icon; size: 22; color: view.theme.primary }
                        }
                        Column {
                            id: sectionText
                            x: 52; width: parent.width - 52 - button.width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Text { text: section.modelData.title; font.pixelSize: 14; font.weight: Font.DemiBold; color: view.theme.onSurface }
                            Text { width: parent.width; wrapMode: Text.Wrap; text: section.modelData.text; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
                        }
                        DialogButton {
                            id: button
                            objectName: section.modelData.key === "export" ? "tagExportButton" : "tagImportButton"
                            anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                            theme: view.theme; kind: "filled"; minHeight: 36
                            text: section.modelData.title
                            readonly property bool running: section.modelData.key === "export" ? view.dialog.exporting : view.dialog.importing
                            busy: running
                            enabled: !running
                            onClicked: section.modelData.key === "export" ? view.dialog.startExport() : view.dialog.startImport()
                        }
                    }
                }
            }
            Rectangle {
                objectName: "tagImportExportStatus"
                visible: view.dialog.statusMessage.length > 0
                width: parent.width; height: statusText.height + 20; radius: 8
                color: view.dialog.statusIsError ? view.theme.errorContainer : view.theme.primaryContainer
                MaterialIcon {
                    x: 10; y: 10
                    name: view.dialog.statusIsError ? "error_outline" : "check_circle"; size: 18
                    color: view.dialog.statusIsError ? view.theme.error : view.theme.primary
                }
                Text {
                    id: statusText
                    objectName: "tagImportExportStatusText"
                    x: 36; y: 10; width: parent.width - 46
                    wrapMode: Text.WrapAnywhere
                    text: view.dialog.statusMessage
                    font.pixelSize: 13
                    color: view.dialog.statusIsError ? view.theme.error : view.theme.onPrimaryContainer
                }
            }
            DialogButton {
                objectName: "tagImportExportClose"
                anchors.right: parent.right
                theme: view.theme
                text: view.t("Close", "关闭")
                onClicked: view.dialog.close()
            }
        }
    }
}
