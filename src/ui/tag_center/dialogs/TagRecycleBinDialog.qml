import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The recycle bin of tags: the deleted tags, newest first, with their marks
// and their own restore and delete buttons, and the bin's actions.
Item {
    id: view
    required property TagRecycleBinState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "tagRecycleBin"
    anchors.fill: parent

    Item {
        id: panel
        objectName: "tagRecycleBinPanel"
        width: Math.min(400, view.width - 32)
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
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

        Column {
            id: column
            x: 20; y: 16
            width: parent.width - 40
            spacing: 12
            Item {
                width: parent.width; height: 28
                Row {
                    spacing: 8; anchors.verticalCenter: parent.verticalCenter
                    MaterialIcon { name: "delete"; size: 22; color: view.theme.error }
                    Text { text: view.t("Recycle Bin", "回收站"); font.pixelSize: 17; font.weight: Font.DemiBold; color: view.theme.onSurface }
                }
                Text {
                    objectName: "recycleBinCount"
                    visible: view.dialog.count > 0
                    anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                    text: view.dialog.count
                    font.pixelSize: 13; color: view.theme.onSurfaceVariant
                }
            }
            Column {
                objectName: "recycleBinEmpty"
                visible: view.dialog.count === 0
                width: parent.width; spacing: 8; topPadding: 16; bottomPadding: 16
                MaterialIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "delete_outline"; size: 48; color: view.theme.alpha(view.theme.onSurface, 0.3) }
                Text { anchors.horizontalCenter: parent.horizontalCenter; text: view.t("Recycle bin is empty", "回收站为空"); font.pixelSize: 13; color: view.theme.onSurfaceVariant }
            }
            ListView {
                id: list
                visible: view.dialog.count > 0
                width: parent.width
                height: Math.min(contentHeight, view.dialog.wide ? 400 : 300)
                clip: true
                model: view.dialog.rows
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    objectName: "binRow_" + modelData.id
                    width: list.width; height: 52; radius: 8
                    color: modelData.marked ? view.theme.alpha(view.theme.primary, 0.08) : "transparent"
                    TapHandler { onTapped: view.dialog.toggleMark(row.modelData.id) }
                    CheckBox {
                        id: box
                        objectName: "binMark_" + row.modelData.id
                        anchors.verticalCenter: parent.verticalCenter
                        checked: row.modelData.marked
                        onToggled: view.dialog.toggleMark(row.modelData.id)
                    }
                    Column {
                        x: box.width + 4; anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        QVTagChip { label: row.modelData.name; tagStyle: row.modelData.style; dense: true; dark: view.theme.dark }
                        Text { visible: text.length > 0; text: row.modelData.time; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                    }
                    Row {
                        anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        TagStyleIconButton {
                            objectName: "binRestore_" + row.modelData.id
                            theme: view.theme
                            glyphName: "restore"; ink: view.theme.primary; tip: view.t("Restore", "恢复")
                            onClicked: view.dialog.restoreOne(row.modelData.id)
                        }
                        TagStyleIconButton {
                            objectName: "binDelete_" + row.modelData.id
                            theme: view.theme
                            glyphName: "delete_forever"; ink: view.theme.error; tip: view.t("Delete Permanently", "永久删除")
                            onClicked: view.dialog.deleteOne(row.modelData.id)
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 6
                DialogButton {
                    objectName: "binClear"
                    visible: view.dialog.count > 0
                    theme: view.theme; accent: view.theme.error
                    text: view.t("Clear", "清空")
                    onClicked: view.dialog.emptyBin()
                }
                DialogButton {
                    objectName: "binRestoreMarked"
                    visible: view.dialog.markedCount > 0
                    theme: view.theme
                    text: view.t("Restore", "恢复") + " (" + view.dialog.markedCount + ")"
                    onClicked: view.dialog.restoreMarked()
                }
                DialogButton {
                    objectName: "binDeleteMarked"
                    visible: view.dialog.markedCount > 0
                    theme: view.theme; accent: view.theme.error
                    text: view.t("Delete", "删除")
                    onClicked: view.dialog.deleteMarked()
                }
                DialogButton {
                    objectName: "binClose"
                    theme: view.theme
                    text: view.t("Close", "关闭")
                    onClicked: view.dialog.close()
                }
            }
        }
    }

    Rectangle {
        objectName: "binSnack"
        visible: view.dialog.snackText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom; anchors.bottomMargin: 32
        width: snackLabel.implicitWidth + 32; height: 40; radius: 8
        color: view.theme.dark ? "#E6E6E6" : "#323232"
        Text { id: snackLabel; anchors.centerIn: parent; text: view.dialog.snackText; font.pixelSize: 13; color: view.theme.dark ? "#202020" : "#FFFFFF" }
    }
}
