import QtQuick
import QtQuick.Controls.Basic
import Tessik

// The target vault of a copy or move; VaultPickerDialogState decides.
DialogFrame {
    id: view
    required property VaultPickerDialogState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "vaultPickerDialog"
    controller: dialog
    maxContentWidth: 352
    radius: 16
    narrowForm: "fullscreen"

    Connections {
        target: view.dialog
        function onPasswordFocusRequested() { Qt.callLater(function() { passwordField.input.forceActiveFocus() }) }
    }

    title: DialogTitleRow {
        theme: view.theme
        badge: false
        iconName: view.dialog.isMove ? "drive_file_move" : "content_copy"
        title: view.dialog.title
    }

    BusyRing {
        objectName: "loadingRing"
        visible: view.dialog.loading
        anchors.horizontalCenter: parent.horizontalCenter
        size: 28
        color: view.theme.primary
    }

    Column {
        objectName: "emptyList"
        visible: !view.dialog.loading && view.dialog.vaults.length === 0
        width: parent.width
        spacing: 6
        MaterialIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "folder_off"
            size: 36
            color: view.theme.onSurfaceVariant
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.t.empty
            color: view.theme.onSurfaceVariant
            font.pixelSize: 13
        }
    }

    ListView {
        id: vaultList
        objectName: "vaultList"
        visible: !view.dialog.loading && view.dialog.vaults.length > 0
        width: parent.width
        height: Math.min(contentHeight, 240)
        spacing: 6
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: view.dialog.vaults
        delegate: Rectangle {
            id: tile
            required property var modelData
            required property int index
            readonly property bool chosen: view.dialog.selectedIndex === index
            objectName: "vaultTile" + index
            width: vaultList.width
            height: 56
            radius: 12
            color: chosen ? view.theme.alpha(view.theme.primary, 0.12)
                          : tileArea.containsMouse ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent"
            border.width: chosen ? 1.5 : 1
            border.color: chosen ? view.theme.primary : view.theme.outlineVariant
            MaterialIcon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                name: tile.modelData.isEncrypted ? "shield" : "folder"
                color: tile.chosen ? view.theme.primary : view.theme.onSurfaceVariant
            }
            Column {
                x: 44
                width: parent.width - 44 - 36
                anchors.verticalCenter: parent.verticalCenter
                Row {
                    width: parent.width
                    spacing: 6
                    Label {
                        objectName: "vaultLabel"
                        width: Math.min(implicitWidth, parent.width - (browsedTag.visible ? browsedTag.width + 6 : 0))
                        text: tile.modelData.label
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 14
                        font.weight: tile.chosen ? Font.Bold : Font.Normal
                        color: view.theme.onSurface
                    }
                    Label {
                        id: browsedTag
                        visible: tile.modelData.isBrowsed
                        text: view.t.browsed
                        font.pixelSize: 11
                        color: view.theme.onSurfaceVariant
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Label {
                    width: parent.width
                    text: tile.modelData.shortPath
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 11
                    color: view.theme.onSurfaceVariant
                }
            }
            MaterialIcon {
                visible: tile.chosen
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "check_circle"
                color: view.theme.primary
            }
            MouseArea {
                id: tileArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: view.dialog.select(tile.index)
            }
        }
    }

    AbstractButton {
        objectName: "browseRow"
        width: parent.width
        height: 40
        enabled: !view.dialog.browsing
        onClicked: view.dialog.browse()
        background: Rectangle {
            radius: 10
            color: parent.hovered ? view.theme.alpha(view.theme.onSurface, 0.05) : "transparent"
        }
        contentItem: Row {
            spacing: 10
            leftPadding: 12
            Item {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                BusyRing { anchors.centerIn: parent; visible: view.dialog.browsing; size: 16; color: view.theme.primary }
                MaterialIcon { anchors.centerIn: parent; visible: !view.dialog.browsing; name: "folder_open"; color: view.theme.primary }
            }
            Label {
                text: view.t.browse
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 14
                color: view.theme.primary
            }
        }
    }
    Label {
        objectName: "browseError"
        visible: view.dialog.browseError !== ""
        width: parent.width
        leftPadding: 12
        text: view.dialog.browseError
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: view.theme.error
    }

    Rectangle {
        visible: view.dialog.needsPassword
        width: parent.width
        height: 1
        color: view.theme.outlineVariant
    }
    DialogField {
        id: passwordField
        objectName: "pickerPasswordField"
        visible: view.dialog.needsPassword
        theme: view.theme
        label: view.t.passwordLabel
        prefixIcon: "shield"
        masked: view.dialog.obscurePassword
        maskToggle: true
        maskToggleTooltip: view.dialog.obscurePassword ? view.t.showPassword : view.t.hidePassword
        errorText: view.dialog.passwordError
        enabled: !view.dialog.verifying
        text: view.dialog.password
        onEdited: view.dialog.password = input.text
        onAccepted: view.dialog.confirm()
        onMaskToggled: view.dialog.toggleObscurePassword()
    }

    DialogCheckRow {
        objectName: "preserveRow"
        visible: view.dialog.selectedIndex >= 0
        theme: view.theme
        boxEnabled: !view.dialog.isMove
        checkedState: view.dialog.preserveCreationDate
        label: view.t.preserve
        onToggleRequested: view.dialog.setPreserveCreationDate(!view.dialog.preserveCreationDate)
    }
    Label {
        visible: view.dialog.selectedIndex >= 0 && view.dialog.isMove
        width: parent.width
        leftPadding: 38
        topPadding: -8
        text: view.t.preserveMove
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: view.theme.onSurfaceVariant
    }

    actions: Row {
        anchors.right: parent.right
        spacing: 8
        DialogButton {
            objectName: "cancelButton"
            theme: view.theme
            kind: "text"
            text: view.t.cancel
            onClicked: view.dialog.cancel()
        }
        DialogButton {
            objectName: "transferButton"
            theme: view.theme
            kind: "filled"
            iconName: view.dialog.isMove ? "drive_file_move" : "content_copy"
            busy: view.dialog.verifying
            text: view.dialog.primaryLabel
            enabled: view.dialog.primaryEnabled
            onClicked: view.dialog.confirm()
        }
    }
}
