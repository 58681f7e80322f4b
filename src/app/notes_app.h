#pragma once
// The root of the main window: loads the settings, owns the theme mode, the
// seed and highlight colours and the settings value, applies the language,
// and saves and announces every settings change made in this window.
#include "app/theme_colors.h"
#include "core/app_settings/app_settings.h"
#include "l10n/locale_resolution.h"
#include "models/editor_style_pick.h"
#include "theme/theme_config.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class SettingsService;

enum class ThemeModeChoice { system, light, dark };

namespace notes_app {

inline constexpr QRgb kDefaultSeed = 0xFF5B7553;
inline constexpr QRgb kDefaultHighlight = 0xFFFFEB3B;

// "#5B7553", "5b7553", "80FF0000" (own alpha), … as a colour; "#" anywhere
// is dropped and six digits get an opaque alpha; anything that is no
// hexadecimal number gives 0xFF9E9E9E.
QColor parseHex(const QString& text);
// "#RRGGBB" in upper case: the alpha is dropped.
QString hexText(const QColor& color);
// Editor font sizes stay between 12 and 80.
double clampEditorFont(double size);
// A faint outline for a tab whose paper is close to the surface in
// luminance; none when they differ enough to stand apart.
std::optional<QColor> adaptivePaperEdgeColor(const QColor& paper, const QColor& surface);

QString themeModeText(ThemeModeChoice mode);
ThemeModeChoice themeModeFromText(const QString& text);

}  // namespace notes_app

class NotesApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application entry")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString themeMode READ themeModeText NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY themeChanged)
    // Every colour role of the theme in force, by name ("surface", "primary", …).
    Q_PROPERTY(ThemeColors* colors READ colors CONSTANT)
    Q_PROPERTY(QColor seedColor READ seedColor NOTIFY themeChanged)
    Q_PROPERTY(QColor highlightColor READ highlightColor NOTIFY themeChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY themeChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeChanged)
    Q_PROPERTY(bool chinese READ isChinese NOTIFY localeChanged)
    // The language the AI answers in, from the locale setting.
    Q_PROPERTY(QString aiLanguageCode READ aiLanguageCode NOTIFY localeChanged)
    // The editor's paper ("#RRGGBB"), which a slides window presents on.
    Q_PROPERTY(QString editorPaperColorHex READ editorPaperColorHex NOTIFY editorPaperChanged)
    // Said at the foot of the window when secrets cannot outlive the session.
    Q_PROPERTY(QString keychainNotice READ keychainNotice NOTIFY keychainNoticeChanged)

public:
    struct Options {
        SettingsService* settings = nullptr;  // the process one when null
        std::shared_ptr<TimerSource> timers = TimerSource::system();
        // Whether the desktop prefers dark colours (for the "system" mode).
        std::function<bool()> systemPrefersDark;
        // The desktop's locale, for the "system" setting.
        std::function<std::optional<AppLocale>()> systemLocale;
        // An editor window: the brand seed and the system's light or dark,
        // whatever the settings choose.
        bool brandLook = false;
    };

    explicit NotesApp(QObject* parent = nullptr);
    NotesApp(Options options, QObject* parent = nullptr);
    ~NotesApp() override;

    // Reads the "app" and "ui_editor" sections; a failure keeps every field.
    QCoro::Task<void> loadAppSettings();
    // Finished once the first load ended, whatever its outcome.
    QFuture<void> whenLoaded() const { return loadedFuture_; }

    QString title() const { return QStringLiteral("Tessik Notes"); }
    ThemeModeChoice themeMode() const { return themeMode_; }
    QString themeModeText() const { return notes_app::themeModeText(themeMode_); }
    bool isDark() const;
    ColorScheme scheme() const { return theme().scheme; }
    ThemeColors* colors() const { return colors_.get(); }
    const AppTheme& theme() const;
    QColor seedColor() const { return seed_; }
    QColor highlightColor() const { return highlight_; }
    QString fontFamily() const { return theme().fontFamily; }
    const AppSettings& settings() const { return settings_; }
    QString aiLanguageCode() const { return effectiveAiLanguageCode(&settings_); }
    QString editorPaperColorHex() const { return settings_.editorPaperColorHex; }
    // Where the settings are kept.
    SettingsService& settingsStore() const { return *store_; }
    // The locale the window shows ("en" or "zh").
    AppLocale locale() const { return locale_; }
    QString localeName() const { return locale_.name(); }
    bool isChinese() const { return locale_.languageCode == QLatin1String("zh"); }
    // The locale the "locale" setting asks for: none for "system" or empty.
    static std::optional<AppLocale> resolveLocale(const QString& localeSetting);
    QString keychainNotice() const;

    // Each changes the state at once and then saves without waiting.
    Q_INVOKABLE void toggleThemeMode();
    Q_INVOKABLE void pickSeed(const QColor& color);
    Q_INVOKABLE void pickHighlight(const QColor& color);
    Q_INVOKABLE void updateWeights(double title, double tag, double body, double pin);
    void updateFullSettings(const AppSettings& settings);
    // The page writes its open tabs itself; the root keeps them so that its
    // next save, and the copy it hands the page, do not bring back older tabs.
    void rememberOpenTabs(const QStringList& paths, int activeIndex);
    // The Agent API's token for this run; never saved (the keychain keeps it).
    void adoptAgentApiToken(const QString& token);
    Q_INVOKABLE void setEditorFontSize(double size);
    void applyEditorStylePick(const EditorStylePick& pick);

    // Writes "app" and the "ui_editor" keys, then announces
    // "settings_changed" once per 500 ms; any failure ends the save quietly.
    // Saves asked for while one is written are gathered into one more write
    // of the settings as they are then; each ends when that write has.
    QCoro::Task<void> saveAppSettings();

Q_SIGNALS:
    void themeChanged();
    void localeChanged();
    // Its language changed, or a keychain that answered late now keeps secrets.
    void keychainNoticeChanged();
    void editorPaperChanged();
    // The settings value was replaced; `previous` is what it was.
    void settingsChanged(const AppSettings& previous);

private:
    void setSettings(AppSettings settings);
    void applyLocale();
    void startSave();
    QCoro::Task<void> writeSettingsNow();

    Options options_;
    SettingsService* store_;
    ThemeModeChoice themeMode_ = ThemeModeChoice::system;
    QColor seed_ = QColor::fromRgba(notes_app::kDefaultSeed);
    QColor highlight_ = QColor::fromRgba(notes_app::kDefaultHighlight);
    AppSettings settings_;
    AppLocale locale_{QStringLiteral("en"), QString()};
    mutable std::optional<AppTheme> lightTheme_, darkTheme_;
    std::unique_ptr<ThemeColors> colors_;
    std::unique_ptr<TimerSource::Handle> broadcastTimer_;
    bool settingsWriting_ = false;
    // Finishes when the write that gathers the saves asked for meanwhile ends.
    std::shared_ptr<QPromise<void>> gatheredSave_;
    std::shared_ptr<QPromise<void>> loaded_ = std::make_shared<QPromise<void>>();
    QFuture<void> loadedFuture_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
