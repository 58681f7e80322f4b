import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tessik

// The domain preview: a dialog on windows from 600 wide, a full page below.
// DomainPreviewState holds the working copies; this file lays them out.
Item {
    id: view
    required property DomainPreviewState dialog
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return dialog.chinese ? zh : en }
    objectName: "domainPreview"
    anchors.fill: parent

    // Dialog
    Item {
        id: panel
        objectName: "domainPreviewDialog"
        visible: !view.dialog.asPage
        width: Math.min(view.dialog.contentWidth + 48, view.width - 40)
        height: Math.min(view.dialog.heightLimit, view.height - 24)
        anchors.centerIn: parent

        FrostedPanel {
            anchors.fill: parent
            style: FrostStyles.dialog
            radius: 16
            surface: view.theme.surface
            onSurface: view.theme.onSurface
        }
        // Presses on the dialog never reach the barrier.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = false }
        }

        // Title row and actions fill the 120 pixels around the content.
        RowLayout {
            id: titleRow
            x: 24; y: 20
            width: parent.width - 48
            height: 36
            spacing: 10
            MaterialIcon { name: "category"; size: 22; color: view.theme.primary }
            Label {
                objectName: "domainPreviewTitle"
                Layout.fillWidth: true
                text: view.t("Tag Domain Classification Preview", "标签领域分类预览")
                elide: Text.ElideRight
                color: view.theme.onSurface
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            DomainSourceBadge { theme: view.theme; label: view.dialog.sourceLabel; ai: view.dialog.aiSource }
        }

        DomainListContent {
            objectName: "domainPreviewDialogContent"
            x: 24
            y: 64
            width: parent.width - 48
            height: Math.max(0, Math.min(view.dialog.contentHeight, panel.height - (view.dialog.heightLimit - view.dialog.contentHeight)))
            dialog: view.dialog
            visible: panel.visible
        }

        RowLayout {
            x: 24
            width: parent.width - 48
            height: 40
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            spacing: 8
            Item { Layout.fillWidth: true }
            DialogButton {
                objectName: "domainPreviewCancel"
                theme: view.theme
                kind: "text"
                text: view.t("Cancel", "取消")
                onClicked: view.dialog.cancel()
            }
            DialogButton {
                objectName: "domainPreviewApply"
                theme: view.theme
                kind: "filled"
                iconName: "check"
                text: view.t("Apply", "应用分类")
                onClicked: view.dialog.apply()
            }
        }
    }

    // Page
    Rectangle {
        objectName: "domainPreviewPage"
        visible: view.dialog.asPage
        anchors.fill: parent
        color: view.theme.surface

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function(wheel) { wheel.accepted = false }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                Layout.leftMargin: 4
                Layout.rightMargin: 8
                spacing: 6
                AbstractButton {
                    id: back
                    objectName: "domainPreviewBack"
                    implicitWidth: 40
                    implicitHeight: 40
                    hoverEnabled: true
                    background: Rectangle {
                        radius: width / 2
                        color: back.hovered ? view.theme.alpha(view.theme.onSurface, 0.08) : "transparent"
                    }
                    contentItem: MaterialIcon { name: "arrow_back"; size: 22; color: view.theme.onSurface }
                    ToolTip.visible: hovered
                    ToolTip.text: view.t("Back", "返回")
                    ToolTip.delay: 500
                    onClicked: view.dialog.cancel()
                }
                Label {
                    Layout.fillWidth: true
                    text: view.t("Tag Domain Classification Preview", "标签领域分类预览")
                    elide: Text.ElideRight
                    color: view.theme.onSurface
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                DomainSourceBadge { theme: view.theme; label: view.dialog.sourceLabel; ai: view.dialog.aiSource }
                DialogButton {
                    objectName: "domainPreviewPageApply"
                    theme: view.theme
                    kind: "text"
                    iconName: "check"
                    text: view.t("Apply", "应用分类")
                    onClicked: view.dialog.apply()
                }
            }

            DomainListContent {
                objectName: "domainPreviewPageContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                dialog: view.dialog
                visible: view.dialog.asPage
            }
        }
    }
}
