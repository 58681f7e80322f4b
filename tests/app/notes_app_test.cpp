#include "app/notes_app.h"
#include "widgets/dialogs/dialog_theme.h"
#include "l10n/s.h"
#include "support/coro.h"
#include "support/qt_printers.h"
#include "support/shell_doubles.h"
#include "support/json_text.h"
#include "platform/keychain.h"

#include <gtest/gtest.h>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <atomic>

using namespace shell_test;
using namespace std::chrono_literals;

namespace {

TEST(ParseHex, ReadsColourTexts) {
    struct Row {
        const char* text;
        QRgb argb;
    };
    const Row rows[] = {
        {"#5B7553", 0xFF5B7553},
        {"5b7553", 0xFF5B7553},       // lower-case digits
        {"#5B#75#53", 0xFF5B7553},    // every "#" is dropped
        {"80FF0000", 0x80FF0000},     // eight digits keep their alpha
        {"ABC", 0x00000ABC},          // only six digits get the opaque alpha
        {"not a colour", 0xFF9E9E9E},
        {"", 0xFF9E9E9E},
        {"0x123456", 0xFF9E9E9E},
        {"1FF5B7553", 0xFF5B7553},    // the low 32 bits
    };
    for (const Row& r : rows) EXPECT_EQ(notes_app::parseHex(QString::fromUtf8(r.text)).rgba(), r.argb) << r.text;
}

TEST(ParseHex, ColourTextDropsTheAlpha) {
    EXPECT_EQ(notes_app::hexText(QColor::fromRgba(0x80FF0000)), QStringLiteral("#FF0000"));
    EXPECT_EQ(notes_app::hexText(QColor::fromRgba(0xFF0a0b0c)), QStringLiteral("#0A0B0C"));
}

TEST(ClampEditorFont, KeepsSizesBetween12And80) {
    const std::pair<double, double> rows[] = {{8, 12}, {120, 80}, {16.5, 16.5}, {12, 12}, {80, 80}};
    for (auto [in, out] : rows) EXPECT_EQ(notes_app::clampEditorFont(in), out) << in;
}

TEST(AdaptivePaperEdgeColor, FadesWithTheLuminanceGap) {
    const auto same = notes_app::adaptivePaperEdgeColor(QColor("#EFF3E8"), QColor("#EFF3E8"));
    ASSERT_TRUE(same);
    EXPECT_NEAR(same->alphaF(), 0.22, 0.005);
    EXPECT_FALSE(notes_app::adaptivePaperEdgeColor(Qt::white, Qt::black));
    // Two greys whose luminances differ by about 0.1: alpha 0.22 − 0.1/0.15 × 0.12.
    const QColor a = QColor::fromRgbF(0.5f, 0.5f, 0.5f), b = QColor::fromRgbF(0.58f, 0.58f, 0.58f);
    const auto near = notes_app::adaptivePaperEdgeColor(a, b);
    ASSERT_TRUE(near);
    EXPECT_GT(near->alphaF(), 0.10);
    EXPECT_LT(near->alphaF(), 0.22);
}

class NotesAppTest : public ::testing::Test {
protected:
    void TearDown() override { S::initFromSetting(QStringLiteral("en")); }

    std::unique_ptr<NotesApp> makeApp(std::optional<AppLocale> system = AppLocale{"en", "US"}) {
        NotesApp::Options o;
        o.settings = &file.store;
        o.timers = timers;
        o.systemPrefersDark = [] { return false; };
        o.systemLocale = [system] { return system; };
        return std::make_unique<NotesApp>(o);
    }
    std::unique_ptr<NotesApp> loaded(std::optional<AppLocale> system = AppLocale{"en", "US"}) {
        auto app = makeApp(system);
        runSync(app->loadAppSettings());
        return app;
    }

    SettingsFile file;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    RecordingBus bus;
};

TEST_F(NotesAppTest, LoadsThemeAndColoursInTheirOrder) {
    struct Row {
        const char* name;
        Json file;
        const char* mode;
        QRgb seed, highlight;
        // The settings keep the mode's text as read (none: not changed).
        const char* settingsMode = nullptr;
    };
    const Row rows[] = {
        {"no ui_editor section", parseJson(R"({"app":{"themeMode":"light"}})"), "light", 0xFF5B7553, 0xFFFFEB3B, "light"},
        {"mode wins over the app key", parseJson(R"({"app":{"themeMode":"light"},"ui_editor":{"mode":"dark"}})"),
         "dark", 0xFF5B7553, 0xFFFFEB3B, "dark"},
        {"colours read", parseJson(R"({"ui_editor":{"mode":"light","seed":"#112233","highlight":"#80445566"}})"),
         "light", 0xFF112233, 0x80445566, "light"},
        {"unknown mode is system", parseJson(R"({"ui_editor":{"mode":"sepia"}})"), "system", 0xFF5B7553, 0xFFFFEB3B,
         "sepia"},
        // A value that is no text stops the update there: the mode before it
        // is taken, the colours after it keep what they were.
        {"seed not a text", parseJson(R"({"ui_editor":{"mode":"dark","seed":42,"highlight":"#000000"}})"), "dark",
         0xFF5B7553, 0xFFFFEB3B, "dark"},
        {"mode not a text", parseJson(R"({"app":{"themeMode":"dark"},"ui_editor":{"mode":1,"seed":"#000000"}})"),
         "system", 0xFF5B7553, 0xFFFFEB3B},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        file.write(r.file);
        auto app = loaded();
        EXPECT_EQ(app->themeModeText(), QString::fromLatin1(r.mode));
        const QString settingsMode = r.settingsMode ? QString::fromLatin1(r.settingsMode) : QStringLiteral("system");
        EXPECT_EQ(app->settings().themeMode, settingsMode) << "the settings follow the mode";
        EXPECT_EQ(app->seedColor().rgba(), r.seed);
        EXPECT_EQ(app->highlightColor().rgba(), r.highlight);
    }
}

// Every theme notice re-evaluates each colour binding of the window, so a
// load that changes nothing (a new user's defaults) sends none, and a load
// that changes several things sends one.
TEST_F(NotesAppTest, ALoadAnnouncesTheThemeOnceAndOnlyWhenItChanged) {
    struct Row {
        const char* name;
        std::optional<Json> file;  // none: no settings file yet
        int notices;
        bool dark;
    };
    const Row rows[] = {
        {"no settings file", std::nullopt, 0, false},
        {"the defaults written out", parseJson(R"({"ui_editor":{"mode":"system","seed":"#5B7553","highlight":"#FFEB3B"}})"),
         0, false},
        {"a settings change that is not the theme", parseJson(R"({"app":{"locale":"en"}})"), 0, false},
        {"dark mode", parseJson(R"({"ui_editor":{"mode":"dark"}})"), 1, true},
        {"mode, seed and highlight", parseJson(R"({"ui_editor":{"mode":"dark","seed":"#112233","highlight":"#445566"}})"),
         1, true},
        {"a new seed, then a value that stops the update", parseJson(R"({"ui_editor":{"seed":"#112233","highlight":7}})"),
         1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QFile::remove(file.store.filePath());
        if (r.file) file.write(*r.file);
        auto app = makeApp();
        const QColor before = app->colors()->primary();
        int notices = 0;
        QObject::connect(app.get(), &NotesApp::themeChanged, [&] { ++notices; });
        runSync(app->loadAppSettings());
        EXPECT_EQ(notices, r.notices);
        EXPECT_EQ(app->isDark(), r.dark);
        // What the views read agrees with the notices they got.
        if (r.notices == 0) {
            EXPECT_EQ(app->colors()->primary(), before);
        }
        EXPECT_EQ(app->colors()->primary(), app->scheme().primary);
    }
}

TEST_F(NotesAppTest, LocaleFollowsTheSettingThenTheSystem) {
    struct Row {
        const char* setting;
        std::optional<AppLocale> system;
        const char* shown;
    };
    const Row rows[] = {
        {"zh_CN", AppLocale{"en", "US"}, "zh"},
        {"zh", AppLocale{"en", "US"}, "zh"},
        {"en", AppLocale{"zh", "CN"}, "en"},
        {"system", AppLocale{"zh", "TW"}, "zh"},
        {"", AppLocale{"zh", ""}, "zh"},
        {"system", AppLocale{"fr", "FR"}, "en"},
        {"fr_FR", AppLocale{"zh", "CN"}, "en"},
        {"system", std::nullopt, "en"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.setting);
        file.write(Json{{"app", {{"locale", r.setting}}}});
        auto app = loaded(r.system);
        EXPECT_EQ(app->locale().languageCode, QString::fromLatin1(r.shown));
        EXPECT_EQ(S::currentIsChinese(), QLatin1String(r.shown) == QLatin1String("zh")) << "bilingual texts follow";
    }
    auto requested = NotesApp::resolveLocale(QStringLiteral("zh_CN"));
    ASSERT_TRUE(requested);
    EXPECT_EQ(requested->languageCode, QStringLiteral("zh"));
    EXPECT_EQ(requested->countryCode, QStringLiteral("CN"));
    EXPECT_FALSE(NotesApp::resolveLocale(QStringLiteral("system")));
}

TEST_F(NotesAppTest, ToggleCyclesThroughTheModesAndSavesEach) {
    auto app = loaded();
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        app->toggleThemeMode();
        seen << app->themeModeText();
        ASSERT_TRUE(pumpUntil([&] {
            return json::str(file.read().value("ui_editor", Json::object()), "mode") == app->themeModeText();
        }));
    }
    EXPECT_EQ(seen, (QStringList{"light", "dark", "system"}));
    EXPECT_EQ(json::str(file.read()["app"], "themeMode"), QStringLiteral("system"));
}

TEST_F(NotesAppTest, TheColoursViewsReadFollowTheModeAndTheSeed) {
    auto app = loaded();
    auto surface = [&] { return app->colors()->surface(); };
    auto primary = [&] { return app->colors()->primary(); };
    const QColor light = surface();
    EXPECT_EQ(light, app->scheme().surface);
    while (app->themeModeText() != QLatin1String("dark")) app->toggleThemeMode();
    EXPECT_NE(surface(), light) << "the colours read before the switch are not served again";
    EXPECT_EQ(surface(), app->scheme().surface);
    const QColor before = primary();
    app->pickSeed(QColor("#C0392B"));
    EXPECT_NE(primary(), before);
    EXPECT_EQ(primary(), app->scheme().primary);
}

TEST_F(NotesAppTest, ABindingToOneColourFollowsEveryThemeChange) {
    auto app = loaded();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nQtObject { property var app; property color surface: app.colors.surface;"
                      " property bool dark: app.colors.dark; property var missing: app.colors[\"noSuchRole\"] }",
                      QUrl(QStringLiteral("qrc:/test/Colours.qml")));
    ASSERT_TRUE(component.isReady()) << qPrintable(component.errorString());
    std::unique_ptr<QObject> view(component.createWithInitialProperties({{"app", QVariant::fromValue(app.get())}}));
    ASSERT_NE(view, nullptr);
    const auto shown = [&] { return view->property("surface").value<QColor>(); };
    EXPECT_EQ(shown(), app->scheme().surface);
    EXPECT_FALSE(view->property("missing").isValid()) << "a role that is none reads as undefined";
    for (int i = 0; i < 3; ++i) {
        app->toggleThemeMode();
        EXPECT_EQ(shown(), app->scheme().surface) << app->themeModeText().toStdString();
        EXPECT_EQ(view->property("dark").toBool(), app->isDark());
    }
    app->pickSeed(QColor("#2E86C1"));
    EXPECT_EQ(shown(), app->scheme().surface) << "a new seed reaches the binding too";
}

TEST_F(NotesAppTest, DialogsOpenInTheThemeTheUserChose) {
    auto app = loaded();
    for (const char* mode : {"light", "dark", "system"}) {
        while (app->themeModeText() != QLatin1String(mode)) app->toggleThemeMode();
        const DialogColors colors = DialogTheme::current();
        EXPECT_EQ(colors.dark, app->isDark()) << mode;
        EXPECT_EQ(colors.surface, app->theme().scheme.surface) << mode;
    }
    app->toggleThemeMode();  // light
    app->toggleThemeMode();  // dark
    ASSERT_TRUE(DialogTheme::current().dark);
    app.reset();
    EXPECT_FALSE(DialogTheme::current().dark) << "a gone app leaves the default theme";
}

TEST_F(NotesAppTest, ASaveAskedForJustBeforeTheAppGoesIsWrittenWhole) {
    auto app = loaded();
    app->pickHighlight(QColor::fromRgb(0x12, 0x34, 0x56));
    app.reset();
    file.store.waitForIdle();
    ASSERT_TRUE(pumpUntil([&] {
        return json::str(file.read().value("ui_editor", Json::object()), "highlight") == QStringLiteral("#123456");
    }));
    EXPECT_TRUE(file.read().contains("app"));
}

TEST_F(NotesAppTest, AHalfTransparentSeedIsSavedWithoutItsAlphaAndLoadsOpaque) {
    auto app = loaded();
    app->pickSeed(QColor::fromRgba(0x80336699));
    ASSERT_TRUE(pumpUntil([&] { return file.read().value("ui_editor", Json::object()).contains("seed"); }));
    EXPECT_EQ(json::str(file.read()["ui_editor"], "seed"), QStringLiteral("#336699"));
    EXPECT_EQ(json::str(file.read()["ui_editor"], "highlight"), QStringLiteral("#FFEB3B"));
    auto again = loaded();
    EXPECT_EQ(again->seedColor().rgba(), 0xFF336699);
}

TEST_F(NotesAppTest, FontSizesAreClampedAndTheThemeModeIsTheRootsOwn) {
    auto app = loaded();
    app->setEditorFontSize(8);
    EXPECT_EQ(app->settings().editorFontSize, 12);
    AppSettings other = app->settings();
    other.themeMode = QStringLiteral("dark");
    other.searchWeightTitle = 9;
    app->updateFullSettings(other);
    EXPECT_EQ(app->settings().themeMode, QStringLiteral("system"));
    EXPECT_EQ(app->settings().searchWeightTitle, 9);
    EditorStylePick pick;
    pick.fontSize = 100;  // taken as picked
    pick.paperColorHex = QStringLiteral("#FAF0E6");
    app->applyEditorStylePick(pick);
    EXPECT_EQ(app->settings().editorFontSize, 100);
    EXPECT_EQ(app->settings().editorPaperColorHex, QStringLiteral("#FAF0E6"));
    // The pick reaches the settings file too.
    ASSERT_TRUE(pumpUntil([&] {
        const Json editor = file.read().value("app", Json::object()).value("editor", Json::object());
        return json::str(editor, "paperColorHex") == "#FAF0E6";
    }));
    EXPECT_EQ(file.read()["app"]["editor"].value("size", 0.0), 100.0);
}

TEST_F(NotesAppTest, ChangesWithinHalfASecondAreAnnouncedOnce) {
    auto app = loaded();
    int savesSeen = 0;
    for (int i = 0; i < 5; ++i) {
        app->pickHighlight(QColor::fromRgb(10 * i, 0, 0));
        const QString want = notes_app::hexText(QColor::fromRgb(10 * i, 0, 0));
        ASSERT_TRUE(pumpUntil([&] { return json::str(file.read().value("ui_editor", Json::object()), "highlight") == want; }));
        // The save arms its announcement only once its writes have returned to this thread, which on a busy
        // machine can take more than one pass of the event loop; the previous save's timer has 425 ms left.
        ASSERT_TRUE(pumpUntil([&] { return timers->pendingDelays().contains(500ms); }));
        ++savesSeen;
        timers->advance(75ms);
    }
    EXPECT_EQ(savesSeen, 5);
    EXPECT_TRUE(bus.sent.isEmpty());
    // 500 ms after the last save's writes (which ended before its 75 ms step).
    timers->advance(424ms);
    EXPECT_TRUE(bus.sent.isEmpty());
    timers->advance(1ms);
    EXPECT_EQ(bus.sent, QStringList{"settings_changed@0"});
    timers->advance(5s);
    EXPECT_EQ(bus.sent.size(), 1);
}

// Counts the saves: each one clears the three key entries it holds none for.
class CountingKeychain : public MemoryKeychain {
public:
    QCoro::Task<void> remove(QString key) override {
        ++removes;
        return MemoryKeychain::remove(std::move(key));
    }
    std::atomic<int> removes = 0;
};

// A slider drag asks for a save per step; they are gathered into one write
// behind the one running, the file ends with the last value, a save that is
// waited for ends once its value is in the file, and one gathered when the
// app goes is still written.
TEST_F(NotesAppTest, SavesAskedWhileOneIsWrittenAreGatheredIntoOneMoreWrite) {
    auto counting = std::make_unique<CountingKeychain>();
    CountingKeychain* keychain = counting.get();
    Keychain::setInstance(std::move(counting));
    auto app = loaded();
    const auto sizeInFile = [&] { return file.read().value("app", Json::object()).value("editor", Json::object()).value("size", 0.0); };
    const auto withSize = [&](double size) {
        AppSettings next = app->settings();
        next.editorFontSize = size;
        return next;
    };

    for (int size = 13; size <= 40; ++size) app->updateFullSettings(withSize(size));
    EXPECT_EQ(app->settings().editorFontSize, 40) << "the app holds each step at once";
    ASSERT_TRUE(pumpUntil([&] { return sizeInFile() == 40; }));
    file.store.waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(keychain->removes, 2 * 3) << "28 steps, two writes";

    app->updateFullSettings(withSize(20));
    app->updateFullSettings(withSize(30));
    QCoro::Task<void> waited = app->saveAppSettings();
    runSync(std::move(waited));
    EXPECT_EQ(sizeInFile(), 30);

    app->updateFullSettings(withSize(21));
    app->updateFullSettings(withSize(22));
    app.reset();
    file.store.waitForIdle();
    ASSERT_TRUE(pumpUntil([&] { return sizeInFile() == 22; }));
}

}  // namespace
