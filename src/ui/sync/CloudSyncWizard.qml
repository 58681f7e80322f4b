import QtQuick
import QtQuick.Controls.Basic
import Tessik

// "Sync from Cloud": account, vault, local folder. CloudSyncWizardState decides.
DialogFrame {
    id: view
    required property CloudSyncWizardState dialog
    readonly property DialogTheme theme: dialog.theme
    readonly property var t: dialog.texts
    objectName: "cloudSyncWizard"
    controller: dialog
    maxContentWidth: 452
    maxPanelHeight: 560
    radius: 16

    title: Row {
        width: parent ? parent.width : 0
        spacing: 10
        MaterialIcon { name: "cloud_download"; size: 24; color: view.theme.primary; anchors.verticalCenter: parent.verticalCenter }
        Label {
            width: parent.width - 34 - badge.width - 10
            anchors.verticalCenter: parent.verticalCenter
            text: view.t.title
            font.pixelSize: 18
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            color: view.theme.onSurface
        }
        Rectangle {
            id: badge
            objectName: "wizardStepBadge"
            property string text: view.dialog.stepBadge
            anchors.verticalCenter: parent.verticalCenter
            width: badgeLabel.implicitWidth + 16; height: 24; radius: 12
            color: view.theme.primaryContainer
            Label { id: badgeLabel; anchors.centerIn: parent; text: view.dialog.stepBadge; font.pixelSize: 12; color: view.theme.onPrimaryContainer }
        }
    }

    // ---- step 1: the account
    Column {
        objectName: "wizardAccountStep"
        visible: view.dialog.step === 0
        width: parent.width
        spacing: 12
        Label { text: view.t.service; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
        ComboBox {
            objectName: "wizardProvider"
            width: parent.width
            model: ["WebDAV", view.t.externalFolder]
            currentIndex: view.dialog.provider === "local_folder" ? 1 : 0
            onActivated: index => view.dialog.provider = index === 1 ? "local_folder" : "webdav"
            delegate: ItemDelegate {
                required property int index
                required property var modelData
                objectName: "wizardProvider_" + (index === 1 ? "local_folder" : "webdav")
                width: ListView.view ? ListView.view.width : 0
                text: modelData
                highlighted: ListView.view ? ListView.view.currentIndex === index : false
            }
        }
        Column {
            visible: view.dialog.provider === "webdav"
            width: parent.width
            spacing: 12
            UrlInputField {
                objectName: "wizardUrl"
                theme: view.theme
                width: parent.width
                label: view.t.urlLabel
                hintText: view.t.urlHint
                prefixIcon: "link"
                controller: view.dialog.urlController
            }
            DialogField {
                objectName: "wizardUser"
                theme: view.theme
                label: view.t.user
                prefixIcon: "person"
                text: view.dialog.user
                onEdited: view.dialog.user = input.text
            }
            DialogField {
                objectName: "wizardPassword"
                theme: view.theme
                label: view.t.password
                prefixIcon: "key"
                masked: view.dialog.obscurePassword
                maskToggle: true
                text: view.dialog.password
                onEdited: view.dialog.password = input.text
                onMaskToggled: view.dialog.toggleObscurePassword()
                onAccepted: view.dialog.testAndProceed()
            }
            Row {
                spacing: 6
                MaterialIcon { name: "lock_outline"; size: 14; color: view.theme.onSurfaceVariant }
                Label { text: view.t.passwordNote; font.pixelSize: 12; color: view.theme.onSurfaceVariant; width: view.contentWidth - 20; wrapMode: Text.Wrap }
            }
        }
        Rectangle {
            visible: view.dialog.provider === "local_folder"
            width: parent.width
            height: folderNotes.height + 24
            radius: 10
            color: view.theme.alpha(view.theme.primary, 0.08)
            Column {
                id: folderNotes
                x: 12; y: 12
                width: parent.width - 24
                spacing: 6
                Label { width: parent.width; wrapMode: Text.Wrap; text: view.t.folderNote1; color: view.theme.onSurface; font.pixelSize: 13 }
                Label { width: parent.width; wrapMode: Text.Wrap; text: view.t.folderNote2; color: view.theme.onSurfaceVariant; font.pixelSize: 12 }
            }
        }
        DialogField {
            objectName: "wizardExternalFolder"
            visible: view.dialog.provider === "local_folder"
            theme: view.theme
            label: view.t.syncFolder
            prefixIcon: "folder"
            text: view.dialog.externalFolder
            suffixIcon: "folder_open"
            suffixTooltip: view.t.chooseFolder
            onEdited: view.dialog.externalFolder = input.text
            onSuffixClicked: view.dialog.browseExternalFolder()
            onAccepted: view.dialog.testAndProceed()
        }
        Rectangle {
            objectName: "wizardError"
            property string text: view.dialog.error
            visible: view.dialog.error.length > 0
            width: parent.width
            height: errorRow.height + 20
            radius: 10
            color: view.theme.errorContainer
            Row {
                id: errorRow
                x: 10; y: 10
                width: parent.width - 20
                spacing: 8
                MaterialIcon { name: "error_outline"; size: 18; color: view.theme.onErrorContainer }
                Label { width: parent.width - 26; wrapMode: Text.Wrap; text: view.dialog.error; color: view.theme.onErrorContainer; font.pixelSize: 13 }
            }
        }
        Column {
            visible: view.dialog.untrustedFingerprint.length > 0
            width: parent.width
            spacing: 6
            Label {
                objectName: "wizardCertFingerprint"
                width: parent.width
                wrapMode: Text.WrapAnywhere
                text: "SHA-256: " + view.dialog.untrustedFingerprint
                font.family: "monospace"; font.pixelSize: 12
                color: view.theme.onSurfaceVariant
            }
            DialogButton {
                objectName: "wizardTrustCertificate"
                theme: view.theme; kind: "outlined"; iconName: "verified_user"
                text: view.t.trust
                onClicked: view.dialog.trustCertificate()
            }
        }
    }

    // ---- step 2: the vault
    Column {
        objectName: "wizardVaultStep"
        visible: view.dialog.step === 1
        width: parent.width
        spacing: 12
        BusyRing {
            visible: view.dialog.loadingVaults
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Column {
            visible: !view.dialog.loadingVaults && (view.dialog.vaultsError.length > 0 || view.dialog.vaults.length === 0)
            width: parent.width
            spacing: 10
            MaterialIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: view.dialog.vaultsError.length > 0 ? "error_outline" : "cloud_off"
                size: 48
                color: view.dialog.vaultsError.length > 0 ? view.theme.error : view.theme.onSurfaceVariant
            }
            Label {
                objectName: "wizardVaultsMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.dialog.vaultsError.length > 0 ? view.dialog.vaultsError : view.t.noVaults
                color: view.dialog.vaultsError.length > 0 ? view.theme.error : view.theme.onSurface
                font.pixelSize: 14
            }
            Label {
                visible: view.dialog.vaultsError.length === 0
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: view.t.noVaultsHint
                color: view.theme.onSurfaceVariant
                font.pixelSize: 12
            }
            DialogButton {
                objectName: "wizardRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                theme: view.theme; kind: "outlined"; iconName: "refresh"
                text: view.t.retry
                onClicked: view.dialog.loadVaults()
            }
        }
        Label {
            visible: !view.dialog.loadingVaults && view.dialog.vaultsError.length === 0 && view.dialog.vaults.length > 0
            text: view.t.selectVault
            color: view.theme.onSurfaceVariant
            font.pixelSize: 13
        }
        Repeater {
            model: !view.dialog.loadingVaults && view.dialog.vaultsError.length === 0 ? view.dialog.vaults : []
            delegate: Rectangle {
                id: tile
                required property var modelData
                required property int index
                objectName: "wizardVault_" + index
                property string text: modelData.displayName
                width: view.contentWidth
                height: 60
                radius: 12
                color: modelData.selected ? view.theme.primaryContainer : view.theme.alpha(view.theme.onSurface, 0.04)
                border.width: 1
                border.color: modelData.selected ? view.theme.primary : view.theme.outlineVariant
                Rectangle {
                    id: square
                    x: 12; anchors.verticalCenter: parent.verticalCenter
                    width: 36; height: 36; radius: 8
                    color: view.theme.alpha(view.theme.primary, 0.12)
                    MaterialIcon { anchors.centerIn: parent; name: tile.modelData.encrypted ? "lock" : "folder"; size: 20; color: view.theme.primary }
                }
                Column {
                    anchors.left: square.right; anchors.leftMargin: 12
                    anchors.right: mark.left; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Label { width: parent.width; text: tile.modelData.displayName; font.weight: Font.DemiBold; elide: Text.ElideRight; color: view.theme.onSurface }
                    Row {
                        spacing: 4
                        MaterialIcon { visible: tile.modelData.encrypted; name: "lock"; size: 12; color: view.theme.onSurfaceVariant }
                        Label { visible: tile.modelData.encrypted; text: view.t.encrypted; font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                        MaterialIcon { visible: tile.modelData.device.length > 0; name: "devices"; size: 12; color: view.theme.onSurfaceVariant }
                        Label { visible: tile.modelData.device.length > 0; text: tile.modelData.device; elide: Text.ElideRight; width: Math.min(implicitWidth, 200); font.pixelSize: 11; color: view.theme.onSurfaceVariant }
                    }
                }
                MaterialIcon {
                    id: mark
                    anchors.right: parent.right; anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: tile.modelData.selected ? "check_circle" : "radio_button_unchecked"
                    size: 22
                    color: tile.modelData.selected ? view.theme.primary : view.theme.onSurfaceVariant
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.dialog.selectVault(tile.modelData.vaultId) }
            }
        }
    }

    // ---- step 3: the local folder
    Column {
        objectName: "wizardFolderStep"
        visible: view.dialog.step === 2
        width: parent.width
        spacing: 10
        Rectangle {
            objectName: "wizardBanner"
            property string text: view.dialog.banner
            width: parent.width
            height: bannerRow.height + 20
            radius: 10
            color: view.theme.alpha(view.theme.primary, 0.08)
            Row {
                id: bannerRow
                x: 10; y: 10
                width: parent.width - 20
                spacing: 8
                MaterialIcon { name: "cloud_done"; size: 20; color: view.theme.primary }
                Label { width: parent.width - 28; wrapMode: Text.Wrap; text: view.dialog.banner; color: view.theme.onSurface; font.pixelSize: 13 }
            }
        }
        DialogField {
            objectName: "wizardPath"
            theme: view.theme
            label: view.t.storage
            prefixIcon: "folder"
            text: view.dialog.localPath
            errorText: view.dialog.pathError
            suffixIcon: "folder_open"
            suffixTooltip: view.t.selectDirectory
            onEdited: view.dialog.localPath = input.text
            onSuffixClicked: view.dialog.browse()
            onAccepted: view.dialog.startSync()
        }
        Label { text: view.t.autoCreate; font.pixelSize: 12; color: view.theme.onSurfaceVariant }
    }

    actions: Item {
        width: parent ? parent.width : 0
        height: 40
        DialogButton {
            objectName: view.dialog.leftIsCancel ? "wizardCancel" : "wizardBack"
            anchors.left: parent.left
            theme: view.theme
            kind: "text"
            text: view.dialog.leftIsCancel ? view.t.cancel : view.t.back
            onClicked: view.dialog.leftIsCancel ? view.dialog.cancel() : view.dialog.back()
        }
        DialogButton {
            objectName: "wizardTest"
            visible: view.dialog.step === 0
            anchors.right: parent.right
            theme: view.theme; kind: "filled"
            busy: view.dialog.testing
            enabled: !view.dialog.testing
            text: view.dialog.provider === "local_folder" ? view.t.next : view.t.test
            onClicked: view.dialog.testAndProceed()
        }
        DialogButton {
            objectName: "wizardNext"
            visible: view.dialog.step === 1
            anchors.right: parent.right
            theme: view.theme; kind: "filled"
            enabled: view.dialog.hasSelection
            text: view.t.next
            onClicked: view.dialog.next()
        }
        DialogButton {
            objectName: "wizardStartSync"
            visible: view.dialog.step === 2
            anchors.right: parent.right
            theme: view.theme; kind: "filled"; iconName: "sync"
            text: view.t.start
            onClicked: view.dialog.startSync()
        }
    }

    Rectangle {
        objectName: "snackBar"
        property string text: view.dialog.snackText
        parent: view
        visible: view.dialog.snackText !== ""
        width: Math.min(view.width - 32, snackLabel.implicitWidth + 32)
        height: snackLabel.height + 24
        x: (view.width - width) / 2
        y: view.height - height - 24
        z: 10
        radius: 12
        color: view.theme.surfaceContainerHighest
        border.width: 1
        border.color: view.theme.outlineVariant
        Label {
            id: snackLabel
            x: 16; y: 12
            width: Math.min(implicitWidth, view.width - 64)
            text: view.dialog.snackText
            wrapMode: Text.Wrap
            color: view.theme.onSurface
            font.pixelSize: 14
        }
    }
}
