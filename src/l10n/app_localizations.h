#pragma once
// The message catalogue of the settings dialog, in English and in Chinese.
// Every other text of the application is an inline bilingual pair (see
// utils/bilingual.h) whose language follows the catalogue held by `S`.
#include "l10n/locale_resolution.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <memory>
#include <optional>

// Keys of the messages without arguments. Each language implements every one
// of them; a missing text is a link error.
#define TESSIK_L10N_KEYS(X)                                                                              \
    /* Buttons and general */                                                                            \
    X(btn_clear) X(btn_close) X(btn_save) X(cmd_lock_all_notes) X(dev_mode_deactivate) X(noteTitle)      \
    X(pref_about) X(tooltip_help) X(tooltip_hide_password) X(tooltip_show_password) X(vault_not_opened)  \
    X(view_canvas)                                                                                       \
    /* Help */                                                                                           \
    X(help_keyboard_shortcuts) X(help_user_guide)                                                        \
    /* Whiteboard and decorations */                                                                     \
    X(canvas_smart_guides_desc) X(canvas_smart_guides_setting) X(deco_sync_settings_hint)                \
    X(deco_sync_settings_label)                                                                          \
    /* Diagnostics */                                                                                    \
    X(diag_export_desc) X(diag_export_title)                                                             \
    /* Extensions and migration */                                                                       \
    X(ext_all_migrated) X(ext_data_migration) X(ext_dry_run) X(ext_execute) X(ext_migrated)              \
    X(ext_migration_desc) X(ext_migration_running) X(ext_migration_status) X(ext_np_unlocked)            \
    X(ext_pending) X(ext_primary_json) X(ext_primary_json_on) X(ext_requires_np) X(ext_view_report)      \
    /* Pen and handwriting */                                                                            \
    X(iosUndoBridgeV2_setting) X(iosUndoBridgeV2_setting_desc) X(pageInk_nativePencilKit_setting)        \
    X(pageInk_nativePencilKit_setting_desc) X(pageInk_setting) X(pageInk_setting_desc)                   \
    X(pageInk_stylusAutoEnter_setting) X(pageInk_stylusAutoEnter_setting_desc)                           \
    /* Language and theme */                                                                             \
    X(lang_system) X(lang_zh) X(theme_dark) X(theme_light) X(theme_system)                               \
    /* Lists */                                                                                          \
    X(list_break_any_non_list) X(list_break_block_level) X(list_break_heading_only)                      \
    X(list_style_academic) X(list_style_chinese) X(list_style_numeric) X(list_style_outline)             \
    X(list_style_simple)                                                                                 \
    /* Recovery key */                                                                                   \
    X(recovery_not_set_card) X(recovery_not_set_card_desc) X(recovery_regenerate) X(recovery_set_card)   \
    X(recovery_setup_title)                                                                              \
    /* Settings */                                                                                       \
    X(settings_backup_notes_vault) X(settings_canvas_layout_generation)                                  \
    X(settings_canvas_layout_generation_desc) X(settings_canvas_layout_v1)                               \
    X(settings_canvas_layout_v2_routing) X(settings_chat_history_enabled)                                \
    X(settings_chat_history_enabled_desc) X(settings_chat_history_max_sessions)                          \
    X(settings_chat_history_max_sessions_desc) X(settings_chat_history_retention_days)                   \
    X(settings_chat_history_retention_days_desc) X(settings_clear_clipboard) X(settings_compression)     \
    X(settings_daily_backup) X(settings_diagnostics_title) X(settings_editor_choice)                     \
    X(settings_editor_show_footer_stats) X(settings_editor_show_footer_stats_desc)                       \
    X(settings_enable_multi_tab) X(settings_enable_multi_tab_desc) X(settings_enable_welcome_panel)      \
    X(settings_enable_welcome_panel_desc) X(settings_export_debounce_2s) X(settings_export_debounce_5s)  \
    X(settings_export_on_idle) X(settings_export_on_leave) X(settings_export_timing)                     \
    X(settings_export_tip_idle) X(settings_export_tip_leave) X(settings_force_reauth)                    \
    X(settings_history_checkpoint_interval) X(settings_history_checkpoint_interval_desc)                 \
    X(settings_history_enabled) X(settings_history_enabled_desc) X(settings_history_max_entries)         \
    X(settings_history_max_entries_desc) X(settings_history_min_interval)                                \
    X(settings_history_min_interval_desc) X(settings_history_retention_days_desc) X(settings_keep_days)  \
    X(settings_language) X(settings_layout_classic) X(settings_layout_classic_desc)                      \
    X(settings_layout_mode) X(settings_layout_modern) X(settings_layout_modern_desc)                     \
    X(settings_list_break_behavior) X(settings_markdown_desc) X(settings_markdown_preview)               \
    X(settings_max_backup) X(settings_notification_privacy_level)                                        \
    X(settings_notification_privacy_promise) X(settings_notification_section) X(settings_np_cache_none)  \
    X(settings_np_cache_policy) X(settings_np_cache_policy_desc) X(settings_np_cache_session)            \
    X(settings_np_idle_timeout) X(settings_open_last_vault) X(settings_open_last_vault_desc)             \
    X(settings_ordered_list_style) X(settings_privacy_full) X(settings_privacy_full_desc)                \
    X(settings_privacy_normal) X(settings_privacy_normal_desc) X(settings_privacy_strict)                \
    X(settings_privacy_strict_desc) X(settings_provider) X(settings_pwd) X(settings_pwd_hint)            \
    X(settings_pwd_hint_saved) X(settings_pwd_saved) X(settings_remember_window_layout)                  \
    X(settings_remember_window_layout_desc) X(settings_restore_default) X(settings_rich_desc)            \
    X(settings_rich_editor) X(settings_section_appearance) X(settings_section_chat_history)              \
    X(settings_section_editor) X(settings_section_extensions) X(settings_section_history)                \
    X(settings_section_security) X(settings_section_sync) X(settings_select_dir)                         \
    X(settings_select_time) X(settings_show_mini_toolbar) X(settings_show_mini_toolbar_desc)             \
    X(settings_show_preview) X(settings_smart_punctuation) X(settings_smart_punctuation_desc)            \
    X(settings_storage_log_desc) X(settings_storage_log_enabled) X(settings_sync_note)                   \
    X(settings_sync_per_vault_hint) X(settings_system_notifications)                                     \
    X(settings_system_notifications_desc) X(settings_theme_color) X(settings_theme_mode)                 \
    X(settings_title) X(settings_unlock_mode_hint) X(settings_unlock_mode_hint_desc)                     \
    X(settings_username) X(settings_webdav_nas) X(settings_webdav_url) X(settings_wys_export)            \
    /* Sync */                                                                                           \
    X(sync_jianguoyun_account) X(sync_jianguoyun_app_pwd) X(sync_jianguoyun_hint)                        \
    X(sync_jianguoyun_open_settings) X(sync_local_folder_browse) X(sync_local_folder_hint)               \
    X(sync_local_folder_multi_device_hint) X(sync_local_folder_path_label)                               \
    X(sync_provider_local_folder) X(sync_test_connection) X(sync_wizard_skip_cert)                       \
    X(sync_wizard_skip_cert_hint)                                                                        \
    /* Vault centre */                                                                                   \
    X(vault_center_maximize) X(vault_center_restore_size) X(vault_center_title)

class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

    // "en" or "zh", never a regional form.
    const QString& localeName() const { return localeName_; }

#define TESSIK_L10N_DECLARE(key) virtual QString key() const = 0;
    TESSIK_L10N_KEYS(TESSIK_L10N_DECLARE)
#undef TESSIK_L10N_DECLARE

    virtual QString ext_migration_progress(int done, int total) const = 0;
    virtual QString settings_backup_dir_label(const QString& path) const = 0;
    virtual QString settings_time_label(const QString& time) const = 0;
    virtual QString msg_operation_failed(const QString& detail) const = 0;

    // Every key of a message without arguments, in catalogue order.
    static const QStringList& keys();
    // The text of a message without arguments by its key, for views that
    // look messages up by name; nullopt for an unknown key.
    std::optional<QString> text(QStringView key) const;

protected:
    explicit AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}

private:
    QString localeName_;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
#define TESSIK_L10N_OVERRIDE(key) QString key() const override;
    TESSIK_L10N_KEYS(TESSIK_L10N_OVERRIDE)
#undef TESSIK_L10N_OVERRIDE
    QString ext_migration_progress(int done, int total) const override;
    QString settings_backup_dir_label(const QString& path) const override;
    QString settings_time_label(const QString& time) const override;
    QString msg_operation_failed(const QString& detail) const override;
};

class AppLocalizationsZh final : public AppLocalizations {
public:
    AppLocalizationsZh() : AppLocalizations(QStringLiteral("zh")) {}
#define TESSIK_L10N_OVERRIDE(key) QString key() const override;
    TESSIK_L10N_KEYS(TESSIK_L10N_OVERRIDE)
#undef TESSIK_L10N_OVERRIDE
    QString ext_migration_progress(int done, int total) const override;
    QString settings_backup_dir_label(const QString& path) const override;
    QString settings_time_label(const QString& time) const override;
    QString msg_operation_failed(const QString& detail) const override;
};

// A new catalogue for the locale's language code ("en" or "zh"; country and
// script do not matter). Throws ArgumentError naming any other locale.
std::shared_ptr<const AppLocalizations> lookupAppLocalizations(const AppLocale& locale);

// How a window loads its catalogue: only the two languages are admitted, a
// load is complete at once, and a catalogue is replaced only when the locale
// changes.
class AppLocalizationsDelegate {
public:
    static bool isSupported(const AppLocale& locale);
    static std::shared_ptr<const AppLocalizations> load(const AppLocale& locale);
    static bool shouldReload() { return false; }
};
