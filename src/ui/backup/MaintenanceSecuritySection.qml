import QtQuick
import Tessik

// Vault security: the master password change and the unlock mode.
Column {
    id: section
    objectName: "maintenanceSecurity"
    required property MaintenanceCenterState dialog
    required property var view
    readonly property DialogTheme theme: dialog.theme
    function t(en, zh) { return view.t(en, zh) }
    spacing: 6
    Text { text: section.t("Vault Security", "库安全"); color: section.theme.onSurface; font.pixelSize: 18; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    MaintenanceActionTile {
        objectName: "maintenanceChangePassword"
        theme: section.theme
        iconName: "key"
        title: section.t("Change Vault Password", "修改库密码")
        subtitle: section.t("Change the password used to encrypt this vault", "更改用于加密此库的密码")
        onActivated: section.dialog.changePassword()
    }
    Rectangle { width: parent.width; height: 1; color: section.theme.outlineVariant }
    Text { topPadding: 6; text: section.t("Unlock Mode", "解锁方式"); color: section.theme.onSurfaceVariant; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: section.theme.fontFamily }
    MaintenanceModeRow {
        objectName: "maintenanceMode_password"
        theme: section.theme
        mode: "password"; iconName: "lock_outline"
        selected: section.dialog.localUnlockMode === mode
        title: section.t("Always Ask Password", "每次输入密码")
        description: section.t("Maximum security. No credentials stored.", "最高安全性，不存储任何密钥材料。")
        onChosen: function(m) { section.dialog.chooseUnlockMode(m) }
    }
    MaintenanceModeRow {
        objectName: "maintenanceMode_biometric"
        theme: section.theme
        mode: "biometric"; iconName: "fingerprint"
        enabled: section.dialog.biometricSupported
        selected: section.dialog.localUnlockMode === mode
        title: section.t("Biometric Unlock (Recommended)", "生物识别解锁 （推荐）")
        description: section.t("Verify with fingerprint/face to unlock.", "验证指纹/面容后自动解锁。")
                     + (enabled ? "" : "\n" + section.t("Biometrics not available on this device", "此设备不支持或未配置生物识别"))
        onChosen: function(m) { section.dialog.chooseUnlockMode(m) }
    }
    MaintenanceModeRow {
        objectName: "maintenanceMode_trust_device"
        theme: section.theme
        mode: "trust_device"; iconName: "verified_user"
        selected: section.dialog.localUnlockMode === mode
        title: section.t("Trust This Device", "信任此设备")
        description: section.t("Auto-unlock without verification. Private devices only.", "自动解锁，无需验证。仅限私人设备。")
        warning: section.t("Not recommended on shared devices", "不建议在共享设备上开启")
        onChosen: function(m) { section.dialog.chooseUnlockMode(m) }
    }
}
