#include "l10n/app_localizations.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

namespace {

// The keys the settings dialog relies on, written out independently of the
// catalogue's own list.
const QStringList kExpectedKeys = {
    "btn_clear",
    "btn_close",
    "btn_save",
    "cmd_lock_all_notes",
    "dev_mode_deactivate",
    "noteTitle",
    "pref_about",
    "tooltip_help",
    "tooltip_hide_password",
    "tooltip_show_password",
    "vault_not_opened",
    "view_canvas",
    "help_keyboard_shortcuts",
    "help_user_guide",
    "canvas_smart_guides_desc",
    "canvas_smart_guides_setting",
    "deco_sync_settings_hint",
    "deco_sync_settings_label",
    "diag_export_desc",
    "diag_export_title",
    "ext_all_migrated",
    "ext_data_migration",
    "ext_dry_run",
    "ext_execute",
    "ext_migrated",
    "ext_migration_desc",
    "ext_migration_running",
    "ext_migration_status",
    "ext_np_unlocked",
    "ext_pending",
    "ext_primary_json",
    "ext_primary_json_on",
    "ext_requires_np",
    "ext_view_report",
    "iosUndoBridgeV2_setting",
    "iosUndoBridgeV2_setting_desc",
    "pageInk_nativePencilKit_setting",
    "pageInk_nativePencilKit_setting_desc",
    "pageInk_setting",
    "pageInk_setting_desc",
    "pageInk_stylusAutoEnter_setting",
    "pageInk_stylusAutoEnter_setting_desc",
    "lang_system",
    "lang_zh",
    "theme_dark",
    "theme_light",
    "theme_system",
    "list_break_any_non_list",
    "list_break_block_level",
    "list_break_heading_only",
    "list_style_academic",
    "list_style_chinese",
    "list_style_numeric",
    "list_style_outline",
    "list_style_simple",
    "recovery_not_set_card",
    "recovery_not_set_card_desc",
    "recovery_regenerate",
    "recovery_set_card",
    "recovery_setup_title",
    "settings_backup_notes_vault",
    "settings_canvas_layout_generation",
    "settings_canvas_layout_generation_desc",
    "settings_canvas_layout_v1",
    "settings_canvas_layout_v2_routing",
    "settings_chat_history_enabled",
    "settings_chat_history_enabled_desc",
    "settings_chat_history_max_sessions",
    "settings_chat_history_max_sessions_desc",
    "settings_chat_history_retention_days",
    "settings_chat_history_retention_days_desc",
    "settings_clear_clipboard",
    "settings_compression",
    "settings_daily_backup",
    "settings_diagnostics_title",
    "settings_editor_choice",
    "settings_editor_show_footer_stats",
    "settings_editor_show_footer_stats_desc",
    "settings_enable_multi_tab",
    "settings_enable_multi_tab_desc",
    "settings_enable_welcome_panel",
    "settings_enable_welcome_panel_desc",
    "settings_export_debounce_2s",
    "settings_export_debounce_5s",
    "settings_export_on_idle",
    "settings_export_on_leave",
    "settings_export_timing",
    "settings_export_tip_idle",
    "settings_export_tip_leave",
    "settings_force_reauth",
    "settings_history_checkpoint_interval",
    "settings_history_checkpoint_interval_desc",
    "settings_history_enabled",
    "settings_history_enabled_desc",
    "settings_history_max_entries",
    "settings_history_max_entries_desc",
    "settings_history_min_interval",
    "settings_history_min_interval_desc",
    "settings_history_retention_days_desc",
    "settings_keep_days",
    "settings_language",
    "settings_layout_classic",
    "settings_layout_classic_desc",
    "settings_layout_mode",
    "settings_layout_modern",
    "settings_layout_modern_desc",
    "settings_list_break_behavior",
    "settings_markdown_desc",
    "settings_markdown_preview",
    "settings_max_backup",
    "settings_notification_privacy_level",
    "settings_notification_privacy_promise",
    "settings_notification_section",
    "settings_np_cache_none",
    "settings_np_cache_policy",
    "settings_np_cache_policy_desc",
    "settings_np_cache_session",
    "settings_np_idle_timeout",
    "settings_open_last_vault",
    "settings_open_last_vault_desc",
    "settings_ordered_list_style",
    "settings_privacy_full",
    "settings_privacy_full_desc",
    "settings_privacy_normal",
    "settings_privacy_normal_desc",
    "settings_privacy_strict",
    "settings_privacy_strict_desc",
    "settings_provider",
    "settings_pwd",
    "settings_pwd_hint",
    "settings_pwd_hint_saved",
    "settings_pwd_saved",
    "settings_remember_window_layout",
    "settings_remember_window_layout_desc",
    "settings_restore_default",
    "settings_rich_desc",
    "settings_rich_editor",
    "settings_section_appearance",
    "settings_section_chat_history",
    "settings_section_editor",
    "settings_section_extensions",
    "settings_section_history",
    "settings_section_security",
    "settings_section_sync",
    "settings_select_dir",
    "settings_select_time",
    "settings_show_mini_toolbar",
    "settings_show_mini_toolbar_desc",
    "settings_show_preview",
    "settings_smart_punctuation",
    "settings_smart_punctuation_desc",
    "settings_storage_log_desc",
    "settings_storage_log_enabled",
    "settings_sync_note",
    "settings_sync_per_vault_hint",
    "settings_system_notifications",
    "settings_system_notifications_desc",
    "settings_theme_color",
    "settings_theme_mode",
    "settings_title",
    "settings_unlock_mode_hint",
    "settings_unlock_mode_hint_desc",
    "settings_username",
    "settings_webdav_nas",
    "settings_webdav_url",
    "settings_wys_export",
    "sync_jianguoyun_account",
    "sync_jianguoyun_app_pwd",
    "sync_jianguoyun_hint",
    "sync_jianguoyun_open_settings",
    "sync_local_folder_browse",
    "sync_local_folder_hint",
    "sync_local_folder_multi_device_hint",
    "sync_local_folder_path_label",
    "sync_provider_local_folder",
    "sync_test_connection",
    "sync_wizard_skip_cert",
    "sync_wizard_skip_cert_hint",
    "vault_center_maximize",
    "vault_center_restore_size",
    "vault_center_title",
};

bool hasHan(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
    }
    return false;
}

TEST(AppLocalizations, EveryKeyHasTextInBothLanguages) {
    ASSERT_EQ(kExpectedKeys.size(), 181);
    const QStringList& keys = AppLocalizations::keys();
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()), QSet<QString>(kExpectedKeys.begin(), kExpectedKeys.end()));
    EXPECT_EQ(keys.size(), kExpectedKeys.size()) << "a key is listed twice";

    const AppLocalizationsEn en;
    const AppLocalizationsZh zh;
    for (const QString& key : kExpectedKeys) {
        SCOPED_TRACE(key.toStdString());
        const std::optional<QString> enText = en.text(key);
        const std::optional<QString> zhText = zh.text(key);
        ASSERT_TRUE(enText && zhText);
        EXPECT_FALSE(enText->trimmed().isEmpty());
        EXPECT_FALSE(zhText->trimmed().isEmpty());
        EXPECT_FALSE(hasHan(*enText) && key != QLatin1String("list_style_chinese"))
            << "Chinese in the English catalogue";
        // Only a product name may read the same in Chinese.
        if (key != QLatin1String("settings_webdav_nas")) {
            EXPECT_TRUE(hasHan(*zhText)) << "untranslated: " << zhText->toStdString();
        }
    }
}

TEST(AppLocalizations, FixedTexts) {
    struct Case {
        const char* key;
        QString en;
        QString zh;
    };
    const Case cases[] = {
        {"settings_title", "Settings", "设置中心"},
        {"settings_section_security", "Security", "安全"},
        {"settings_notification_section", "Notifications", "通知"},
        {"settings_section_history", "Note History", "笔记历史"},
        {"settings_section_sync", "Sync (WebDAV)", "同步（WebDAV）"},
        {"settings_section_editor", "Editor", "编辑器"},
        {"settings_section_appearance", "Appearance & Language", "外观和语言"},
        {"settings_section_extensions", "Extensions & Tools", "扩展与工具"},
        {"settings_section_chat_history", "AI Chat History", "AI 对话历史"},
        {"settings_diagnostics_title", "Diagnostics", "诊断"},
        {"tooltip_help", "Help", "帮助 / Help"},
        {"lang_zh", "Chinese", "中文"},
        {"theme_light", "Light", "浅色"},
        {"theme_dark", "Dark", "深色"},
        {"theme_system", "System", "跟随系统"},
        {"settings_np_idle_timeout", "Auto re-lock after idle (min, 0=off)", "自动重新锁定（分钟，0=关闭）"},
        {"settings_np_cache_none", "On every switch", "切换笔记时"},
        {"settings_np_cache_session", "Until app closes", "关闭应用时"},
        {"settings_clear_clipboard", "Clear clipboard after N seconds (0=disabled)", "复制后 N 秒清除剪贴板（0=不清除）"},
        {"settings_force_reauth", "Force re-authentication when switching vaults", "切换库时强制重新验证（忽略「记住本设备」）"},
        {"settings_compression", "Compression level (0=fast/large, 9=slow/small)", "压缩等级（0=快而体积大，9=慢而体积小）"},
        {"settings_max_backup", "Max backup count (0=unlimited)", "最大备份份数（0=不限制）"},
        {"settings_keep_days", "Retention days", "保留天数"},
        {"settings_privacy_strict", "Strict", "严格"},
        {"settings_privacy_strict_desc", "Fixed message: \"You have a pending reminder\", no note info shown",
         "固定提示「你有一个待处理提醒」，不显示笔记信息"},
        {"settings_privacy_normal_desc", "Shows note title", "显示笔记标题"},
        {"settings_privacy_full", "Full", "完整"},
        {"settings_privacy_full_desc", "Shows title and time", "显示标题和时间"},
        {"settings_export_on_idle", "Export on idle (Recommended)", "空闲时导出（推荐）"},
        {"settings_export_debounce_2s", "Debounce 2s", "防抖 2 秒"},
        {"settings_export_debounce_5s", "Debounce 5s", "防抖 5 秒"},
        {"settings_export_on_leave", "Export only on leave/switch/exit (minimal writes)", "仅离开/切换/退出时导出（写盘最少）"},
        {"list_style_outline", "Outline: 1. → 1.1 → 1.1.1", "层级大纲：1. → 1.1 → 1.1.1"},
        {"list_style_numeric", "Numeric: 1. → 1. → 1.", "纯数字：1. → 1. → 1."},
        {"list_style_chinese", "Chinese Legal: 一、→（一）→ 1.", "中式法规：一、→（一）→ 1."},
        {"list_style_academic", "Academic: 1. → a) → i.", "学术风格：1. → a) → i."},
        {"list_style_simple", "Simple: 1. → 1) → (1)", "简单递进：1. → 1) → (1)"},
        {"list_break_heading_only", "Heading only (Recommended)", "仅标题中断（推荐）"},
        {"list_break_block_level", "Block-level elements", "块级元素中断"},
        {"list_break_any_non_list", "Any non-list content", "任何非列表内容中断"},
        {"settings_smart_punctuation_desc",
         "Automatically convert straight quotes and dashes to typographic equivalents (e.g. ' → ', \" → \", -- → —)",
         "自动将直引号和短横线转换为排版字符（如 ' → '、\" → \"、-- → —）"},
        {"settings_sync_note", "Note: Password is stored in system keychain. Use HTTPS WebDAV recommended.",
         "说明：密码存放在本机系统安全区；不同库分别记录。建议使用 HTTPS 的 WebDAV。"},
        {"sync_jianguoyun_hint", "Create an app password in Jianguoyun: Settings → Security → Third-party Apps",
         "请在坚果云网页端 → 设置 → 安全选项 → 第三方应用管理 中创建应用密码"},
        {"sync_wizard_skip_cert", "Ignore SSL certificate errors", "忽略 SSL 证书错误"},
        {"ext_requires_np", "Requires NP", "已锁定"},
        {"recovery_not_set_card", "Recovery key not set (recommended)", "未设置恢复密钥（推荐设置）"},
        {"settings_canvas_layout_v1", "Standard", "标准"},
        {"settings_canvas_layout_v2_routing", "Enhanced", "增强"},
    };
    const AppLocalizationsEn en;
    const AppLocalizationsZh zh;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(en.text(QString::fromLatin1(c.key)).value_or(QString()), c.en);
        EXPECT_EQ(zh.text(QString::fromLatin1(c.key)).value_or(QString()), c.zh);
    }
    // The getters and the lookup by key agree.
    EXPECT_EQ(zh.settings_title(), QStringLiteral("设置中心"));
    EXPECT_EQ(en.btn_save(), en.text(u"btn_save"));
}

TEST(AppLocalizations, MessagesWithArguments) {
    const AppLocalizationsEn en;
    const AppLocalizationsZh zh;
    EXPECT_EQ(en.ext_migration_progress(3, 40), QStringLiteral("Progress: 3/40"));
    EXPECT_EQ(zh.ext_migration_progress(3, 40), QStringLiteral("进度：3/40"));
    EXPECT_EQ(en.settings_backup_dir_label("/home/a/备份"), QStringLiteral("Backup directory: /home/a/备份"));
    EXPECT_EQ(zh.settings_backup_dir_label("/home/a/备份"), QStringLiteral("备份目录：/home/a/备份"));
    EXPECT_EQ(en.settings_time_label("03:30"), QStringLiteral("Time: 03:30"));
    EXPECT_EQ(zh.settings_time_label("03:30"), QStringLiteral("时间：03:30"));
    EXPECT_EQ(en.msg_operation_failed("disk full"), QStringLiteral("Operation failed: disk full"));
    EXPECT_EQ(zh.msg_operation_failed("disk full"), QStringLiteral("操作失败: disk full"));
    // Argument texts are inserted as they are, placeholders included.
    EXPECT_EQ(en.msg_operation_failed("%1 %2"), QStringLiteral("Operation failed: %1 %2"));
}

TEST(AppLocalizations, LookupByLanguageCodeAlone) {
    struct Case {
        AppLocale locale;
        QString expected;
    };
    const Case cases[] = {
        {{"en", ""}, "en"}, {{"en", "GB"}, "en"}, {{"zh", ""}, "zh"},
        {{"zh", "TW"}, "zh"}, {{"zh", "Hant"}, "zh"}, {{"zh", "CN"}, "zh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_TRUE(AppLocalizationsDelegate::isSupported(c.locale));
        const auto catalogue = lookupAppLocalizations(c.locale);
        ASSERT_TRUE(catalogue);
        EXPECT_EQ(catalogue->localeName(), c.expected);
        EXPECT_EQ(AppLocalizationsDelegate::load(c.locale)->localeName(), c.expected);
    }
    // Each load makes a new object.
    EXPECT_NE(lookupAppLocalizations({"zh", ""}), lookupAppLocalizations({"zh", ""}));
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload());
}

TEST(AppLocalizations, UnsupportedLocaleIsRefusedByName) {
    for (const AppLocale& locale : {AppLocale{"fr", ""}, AppLocale{"de", "AT"}, AppLocale{"", ""}}) {
        EXPECT_FALSE(AppLocalizationsDelegate::isSupported(locale));
        try {
            lookupAppLocalizations(locale);
            ADD_FAILURE() << "no error for " << locale.name().toStdString();
        } catch (const ArgumentError& e) {
            EXPECT_TRUE(e.en().contains(QLatin1Char('"') + locale.name() + QLatin1Char('"'))) << e.what();
        }
    }
    const AppLocalizationsEn en;
    EXPECT_FALSE(en.text(u"no_such_key").has_value());
}

}  // namespace
