#include "app/notes_app.h"

#include "core/ai/writing/ai_writing_service.h"
#include "core/app_settings/settings_service.h"
#include "core/distribution_channel/distribution_channel.h"
#include "core/window_manager/window_message_bus.h"
#include "l10n/app_localizations.h"
#include "l10n/s.h"
#include "theme/seed_scheme.h"
#include "platform/keychain.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/errors.h"
#include "utils/json.h"
#include "widgets/dialogs/dialog_theme.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <algorithm>
#include <cmath>

namespace notes_app {

QColor parseHex(const QString& text) {
    QString hex = text;
    hex.remove(QLatin1Char('#'));
    hex = hex.toUpper();
    if (hex.size() == 6) hex.prepend(QStringLiteral("FF"));
    bool negative = false;
    QStringView digits(hex);
    if (!digits.isEmpty() && (digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+'))) {
        negative = digits.front() == QLatin1Char('-');
        digits = digits.mid(1);
    }
    const bool allHex = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
    bool ok = false;
    const quint64 value = allHex ? digits.toULongLong(&ok, 16) : 0;
    if (!ok) return QColor::fromRgba(0xFF9E9E9E);
    const quint64 bits = negative ? (~value + 1) : value;
    return QColor::fromRgba(static_cast<QRgb>(bits & 0xFFFFFFFFu));
}

QString hexText(const QColor& color) {
    return QStringLiteral("#") + QStringLiteral("%1").arg(color.rgba() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

double clampEditorFont(double size) { return std::clamp(size, 12.0, 80.0); }

std::optional<QColor> adaptivePaperEdgeColor(const QColor& paper, const QColor& surface) {
    const double d = std::abs(QVrelativeLuminance(paper) - QVrelativeLuminance(surface));
    if (d > 0.15) return std::nullopt;
    QColor edge = QVgetSubtleInkColor(paper);
    edge.setAlphaF(static_cast<float>(0.22 - d / 0.15 * 0.12));
    return edge;
}

QString themeModeText(ThemeModeChoice mode) {
    switch (mode) {
    case ThemeModeChoice::light: return QStringLiteral("light");
    case ThemeModeChoice::dark: return QStringLiteral("dark");
    case ThemeModeChoice::system: return QStringLiteral("system");
    }
    return QStringLiteral("system");
}

ThemeModeChoice themeModeFromText(const QString& text) {
    if (text == QLatin1String("light")) return ThemeModeChoice::light;
    if (text == QLatin1String("dark")) return ThemeModeChoice::dark;
    return ThemeModeChoice::system;
}

}  // namespace notes_app

NotesApp::NotesApp(QObject* parent) : NotesApp(Options{}, parent) {}

NotesApp::NotesApp(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      store_(options_.settings ? options_.settings : &SettingsService::instance()) {
    if (!options_.timers) options_.timers = TimerSource::system();
    loaded_->start();
    loadedFuture_ = loaded_->future();
    applyLocale();
    // The window's first colours are the seed's: worked out meanwhile.
    seed_scheme::prefetch(seed_.rgba());
    colors_ = std::make_unique<ThemeColors>([this]() -> const ColorScheme& { return theme().scheme; });
    connect(this, &NotesApp::themeChanged, colors_.get(), &ThemeColors::changed);
    // Dialogs open in the user's theme, not the default light one.
    DialogTheme::setAppThemeSource([self = QPointer<NotesApp>(this)] {
        return self ? self->theme() : QVTheme::getLightTheme();
    });
    // Open dialogs follow a switch made while they show.
    connect(this, &NotesApp::themeChanged, this, [] { DialogTheme::appThemeChanged(); });
    connect(this, &NotesApp::localeChanged, this, &NotesApp::keychainNoticeChanged);
    Keychain::whenAnsweredLate([self = QPointer<NotesApp>(this)] {
        if (self) emit self->keychainNoticeChanged();
    });
}

NotesApp::~NotesApp() {
    // Saves gathered behind a running write are written before the app goes.
    if (gatheredSave_) {
        auto last = writeSettingsNow();
        Q_UNUSED(last)
    }
    *alive_ = false;
    if (!loadedFuture_.isFinished()) loaded_->finish();
}

bool NotesApp::isDark() const {
    switch (themeMode_) {
    case ThemeModeChoice::dark: return true;
    case ThemeModeChoice::light: return false;
    case ThemeModeChoice::system: break;
    }
    if (options_.systemPrefersDark) return options_.systemPrefersDark();
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QGuiApplication::palette().window().color().lightness() < 128;
}

const AppTheme& NotesApp::theme() const {
    // Both themes grow from the seed; built on first use after a change.
    if (isDark()) {
        if (!darkTheme_) darkTheme_ = QVTheme::getDarkTheme(seed_.rgba());
        return *darkTheme_;
    }
    if (!lightTheme_) lightTheme_ = QVTheme::getLightTheme(seed_.rgba());
    return *lightTheme_;
}

QString NotesApp::keychainNotice() const {
    if (Keychain::instance().persistent()) return {};
    return bilingual(QStringLiteral("No keychain service is running: passwords and keys will not be remembered "
                                    "after you quit."),
                     QStringLiteral("未找到钥匙串服务：退出后将不会记住密码和密钥。"));
}

std::optional<AppLocale> NotesApp::resolveLocale(const QString& localeSetting) { return localeFromSetting(localeSetting); }

void NotesApp::applyLocale() {
    const std::optional<AppLocale> system =
        options_.systemLocale ? options_.systemLocale() : systemPreferredLocale();
    // A channel that fixes the language wins over the setting.
    const QString setting = kLanguageLocked() ? kChannelConfig().locale.value_or(QString()) : settings_.locale;
    const AppLocale resolved = ::resolveLocale(resolveLocale(setting), system);
    const bool changed = !(resolved == locale_) || !S::hasCurrent();
    locale_ = resolved;
    if (AppLocalizationsDelegate::isSupported(resolved)) S::init(AppLocalizationsDelegate::load(resolved), resolved.name());
    if (changed) Q_EMIT localeChanged();
}

void NotesApp::setSettings(AppSettings settings) {
    const AppSettings previous = settings_;
    settings_ = std::move(settings);
    if (settings_.locale != previous.locale) applyLocale();
    if (settings_.editorPaperColorHex != previous.editorPaperColorHex) Q_EMIT editorPaperChanged();
    Q_EMIT settingsChanged(previous);
}

QCoro::Task<void> NotesApp::loadAppSettings() {
    std::weak_ptr<bool> alive = alive_;
    // Whatever happens below, the first load has ended when this returns.
    struct MarkLoaded {
        std::shared_ptr<QPromise<void>> promise;
        ~MarkLoaded() {
            if (!promise->future().isFinished()) promise->finish();
        }
    } markLoaded{loaded_};
    AppSettings loaded;
    Json ui;
    try {
        loaded = co_await store_->loadApp();
        ui = co_await store_->loadUiAndEditor();
    } catch (...) {
        qWarning().noquote() << "[NotesApp] settings could not be loaded:" << failureMessage(std::current_exception());
        co_return;
    }
    if (alive.expired()) co_return;
    if (!ui.is_object()) ui = Json::object();

    // Taken in this order; a value that is not a text stops the update there.
    const auto textOf = [&ui](const char* key, const QString& fallback) -> std::optional<QString> {
        auto it = ui.find(key);
        if (it == ui.end() || it->is_null()) return fallback;
        if (!it->is_string()) return std::nullopt;
        return json::toQ(it->get<std::string>());
    };
    if (options_.brandLook) {
        setSettings(std::move(loaded));
        Q_EMIT themeChanged();
        co_return;
    }
    // One notice, and only for a real change: each re-evaluates every colour
    // binding of the window, and a new user's defaults change nothing.
    struct ThemeNotice {
        NotesApp* app;
        bool changed = false;
        ~ThemeNotice() {
            if (changed) Q_EMIT app->themeChanged();
        }
    } notice{this};
    const std::optional<QString> mode = textOf("mode", loaded.themeMode);
    if (!mode) co_return;
    loaded.themeMode = *mode;
    const ThemeModeChoice modeChoice = notes_app::themeModeFromText(*mode);
    notice.changed = modeChoice != themeMode_;
    themeMode_ = modeChoice;
    setSettings(std::move(loaded));

    const std::optional<QString> seed = textOf("seed", QStringLiteral("#5B7553"));
    if (!seed) co_return;
    const QColor seedColor = notes_app::parseHex(*seed);
    if (seedColor.rgba() != seed_.rgba()) {
        seed_ = seedColor;
        lightTheme_.reset();
        darkTheme_.reset();
        notice.changed = true;
    }

    const std::optional<QString> highlight = textOf("highlight", QStringLiteral("#FFEB3B"));
    if (!highlight) co_return;
    const QColor highlightColor = notes_app::parseHex(*highlight);
    if (highlightColor.rgba() != highlight_.rgba()) {
        highlight_ = highlightColor;
        notice.changed = true;
    }
}

void NotesApp::toggleThemeMode() {
    switch (themeMode_) {
    case ThemeModeChoice::system: themeMode_ = ThemeModeChoice::light; break;
    case ThemeModeChoice::light: themeMode_ = ThemeModeChoice::dark; break;
    case ThemeModeChoice::dark: themeMode_ = ThemeModeChoice::system; break;
    }
    AppSettings next = settings_;
    next.themeMode = themeModeText();
    setSettings(std::move(next));
    Q_EMIT themeChanged();
    startSave();
}

void NotesApp::pickSeed(const QColor& color) {
    seed_ = color;
    lightTheme_.reset();
    darkTheme_.reset();
    Q_EMIT themeChanged();
    startSave();
}

void NotesApp::pickHighlight(const QColor& color) {
    highlight_ = color;
    Q_EMIT themeChanged();
    startSave();
}

void NotesApp::updateWeights(double title, double tag, double body, double pin) {
    AppSettings next = settings_;
    next.searchWeightTitle = title;
    next.searchWeightTag = tag;
    next.searchWeightBody = body;
    next.searchWeightPin = pin;
    setSettings(std::move(next));
    startSave();
}

void NotesApp::updateFullSettings(const AppSettings& settings) {
    AppSettings next = settings;
    // The theme mode is the root's own; a settings value from elsewhere
    // never changes it behind the shell's back.
    next.themeMode = themeModeText();
    setSettings(std::move(next));
    startSave();
}

void NotesApp::rememberOpenTabs(const QStringList& paths, int activeIndex) {
    settings_.openedNotePaths = paths;
    settings_.lastActiveTabIndex = activeIndex;
}

void NotesApp::adoptAgentApiToken(const QString& token) {
    if (settings_.aiAgentApiToken == token) return;
    AppSettings next = settings_;
    next.aiAgentApiToken = token;
    setSettings(std::move(next));
}

void NotesApp::setEditorFontSize(double size) {
    AppSettings next = settings_;
    next.editorFontSize = notes_app::clampEditorFont(size);
    setSettings(std::move(next));
    startSave();
}

void NotesApp::applyEditorStylePick(const EditorStylePick& pick) {
    AppSettings next = settings_;
    next.editorFontFamily = pick.fontFamily;
    next.editorFontSize = pick.fontSize;
    next.editorLineHeight = pick.lineHeight;
    next.editorFontColorHex = pick.fontColorHex;
    next.editorLigatures = pick.ligatures;
    next.editorLined = pick.lined;
    next.editorLineColorHex = pick.lineColorHex;
    next.editorLineStyle = pick.lineStyle;
    next.editorPaperStyle = pick.paperStyle;
    next.editorPaperColorHex = pick.paperColorHex;
    setSettings(std::move(next));
    startSave();
}

void NotesApp::startSave() { saveAppSettings(); }

QCoro::Task<void> NotesApp::saveAppSettings() {
    std::weak_ptr<bool> alive = alive_;
    if (settingsWriting_) {
        // A slider drag asks for a save per step: the steps wait for one
        // write of the last value instead of a write each.
        if (!gatheredSave_) {
            gatheredSave_ = std::make_shared<QPromise<void>>();
            gatheredSave_->start();
        }
        const QFuture<void> written = gatheredSave_->future();
        co_await written;
        co_return;
    }
    settingsWriting_ = true;
    std::shared_ptr<QPromise<void>> served;
    for (;;) {
        co_await writeSettingsNow();
        if (served) served->finish();
        if (alive.expired()) co_return;
        served = std::exchange(gatheredSave_, nullptr);
        if (!served) break;
    }
    settingsWriting_ = false;
}

QCoro::Task<void> NotesApp::writeSettingsNow() {
    std::weak_ptr<bool> alive = alive_;
    settings_.aiTranslateTargetLang = AiWritingService::instance().currentTranslationTarget().value_or(QString());
    const AppSettings snapshot = settings_;
    Json ui = Json::object();
    ui["mode"] = json::toStd(themeModeText());
    ui["seed"] = json::toStd(notes_app::hexText(seed_));
    ui["highlight"] = json::toStd(notes_app::hexText(highlight_));
    // Both writes are asked for before the first wait: the app may be gone
    // when the first one ends, and the second must neither be lost nor reach
    // through it.
    auto savingApp = store_->saveApp(snapshot);
    auto savingUi = store_->saveUiAndEditor(std::move(ui));
    try {
        co_await std::move(savingApp);
        co_await std::move(savingUi);
    } catch (...) {
        qWarning().noquote() << "[NotesApp] settings could not be saved:" << failureMessage(std::current_exception());
        co_return;
    }
    if (alive.expired()) co_return;
    // Several saves within 500 ms are announced to the other windows once.
    broadcastTimer_ = options_.timers->startSingleShot(std::chrono::milliseconds(500), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(broadcastTimer_);
        WindowMessage message;
        message.type = QStringLiteral("settings_changed");
        message.fromWindowId = 0;
        WindowMessageBus::instance().broadcast(std::move(message));
    });
}
