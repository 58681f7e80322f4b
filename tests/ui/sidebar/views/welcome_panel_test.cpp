#include "ui/sidebar/views/welcome_panel.h"

#include "core/app_settings/settings_service.h"
#include "models/note_model.h"
#include "support/ai_fakes.h"
#include "support/json_text.h"
#include "support/coro.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace tessik::detail_welcome_panel_test {

QDateTime at(int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// The settings file as jq reads it.
QString jq(const QString& file, const QString& filter) {
    QProcess p;
    p.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, file});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace tessik::detail_welcome_panel_test

using namespace tessik::detail_welcome_panel_test;

TEST(WelcomePanel, GreetingMomentAndPeriodFollowTheirOwnBoundaries) {
    struct Case {
        int hour;
        int minute;
        const char* greeting;
        welcome::MomentList list;
        const char* period;
    };
    using L = welcome::MomentList;
    const Case cases[] = {
        {5, 59, "Still up?", L::lateNight, "late_night"},
        {6, 0, "Good Morning", L::morning, "morning"},
        {10, 59, "Good Morning", L::morning, "morning"},
        {11, 30, "Good Morning", L::noon, "morning"},
        {12, 0, "Hello there", L::noon, "noon"},
        {14, 0, "Good Afternoon", L::afternoon, "afternoon"},
        {18, 0, "Good Evening", L::evening, "evening"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(welcome::greeting(c.hour), QString::fromUtf8(c.greeting)) << c.hour;
        EXPECT_EQ(welcome::momentListAt(c.hour), c.list) << c.hour;
        EXPECT_EQ(welcome::aiPeriodWord(c.hour), QString::fromLatin1(c.period)) << c.hour;
    }
    EXPECT_EQ(welcome::momentIcon(L::noon), "local_cafe");
    EXPECT_EQ(welcome::periodName(QStringLiteral("morning")), "Morning");
    EXPECT_EQ(welcome::periodName(QStringLiteral("dusk")), "dusk");
    EXPECT_EQ(welcome::cacheKey(at(2026, 3, 7, 9, 15)), "2026-03-07_morning");
    EXPECT_EQ(welcome::cacheKey(at(2026, 3, 7, 11, 30)), "2026-03-07_morning");
    setInterfaceChinese(true);
    const QString zhGreeting = welcome::greeting(11);
    const QString zhPeriod = welcome::periodName(QStringLiteral("late_night"));
    setInterfaceChinese(false);
    EXPECT_EQ(zhGreeting, QString::fromUtf8("清晨"));
    EXPECT_EQ(zhPeriod, QString::fromUtf8("深夜"));
}

TEST(WelcomePanel, BuiltInMomentRotatesByDayOfTheYear) {
    EXPECT_EQ(welcome::builtInMoment(at(2026, 1, 1, 9)), QString::fromUtf8("Morning clarity — your freshest thoughts"));
    EXPECT_EQ(welcome::builtInMoment(at(2026, 1, 2, 9)), "Ideas wake with you");
    EXPECT_EQ(welcome::builtInMoment(at(2026, 1, 5, 9)), QString::fromUtf8("Morning clarity — your freshest thoughts"));
    EXPECT_EQ(welcome::builtInMoment(at(2026, 1, 2, 23)), QString::fromUtf8("The day is ending — your thoughts are still here"));
    EXPECT_EQ(welcome::builtInMoment(at(2026, 1, 1, 0, 30)), QString::fromUtf8("Quiet hours — ideas grow in stillness"));
}

TEST(WelcomePanel, TheCacheKeepsSevenCalendarDaysAtLoadAndAtSave) {
    QTemporaryDir dir;
    SettingsService settings(dir.filePath(QStringLiteral("app_settings.json")));
    runSync(settings.saveUiAndEditor(parseJson(R"({"other":1,"welcomePanelAiCache":{
        "2026-03-07_morning":"seven days old","2026-03-08_evening":"six days old","2026-03-14":"today, no period",
        "garbage_noon":"no date","2026-03-09_noon":5}})")));
    settings.waitForIdle();
    welcome::MomentCache& cache = welcome::MomentCache::instance();
    cache.resetForTests();
    const QDateTime now = at(2026, 3, 14, 10);
    runSync(cache.ensureLoaded(settings, now));
    EXPECT_FALSE(cache.line(QStringLiteral("2026-03-07_morning")).has_value());
    EXPECT_EQ(cache.line(QStringLiteral("2026-03-08_evening")), std::optional<QString>("six days old"));
    EXPECT_TRUE(cache.line(QStringLiteral("2026-03-14")).has_value());
    EXPECT_FALSE(cache.line(QStringLiteral("garbage_noon")).has_value());
    EXPECT_FALSE(cache.line(QStringLiteral("2026-03-09_noon")).has_value());
    cache.store(settings, QStringLiteral("2026-03-14_morning"), QStringLiteral("new line"), now);
    const QString file = dir.filePath(QStringLiteral("app_settings.json"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return jq(file, ".ui_editor.welcomePanelAiCache | length") == "3"; }, 3000));
    settings.waitForIdle();
    EXPECT_EQ(jq(file, ".ui_editor.welcomePanelAiCache | keys"),
              R"(["2026-03-08_evening","2026-03-14","2026-03-14_morning"])");
    EXPECT_EQ(jq(file, ".ui_editor.other"), "1") << "the section's other keys stay";
    cache.resetForTests();
}

TEST(WelcomePanel, CountsRecentCardsAndTheAiLineOncePerShowing) {
    const QDateTime now = at(2026, 3, 14, 10);
    QList<std::shared_ptr<NoteEntry>> notes;
    const qint64 agesHours[] = {1, 5, 20, 30, 24 * 6 + 1, 24 * 7 + 1, 2};
    int i = 0;
    for (qint64 h : agesHours) {
        NoteMeta meta(i == 6 ? QString() : QStringLiteral("n%1").arg(i));
        notes << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.md.enc").arg(i), meta, QString(),
                                             now.addSecs(-h * 3600));
        ++i;
    }
    WelcomePanelModel model;
    model.setContent(notes, now);
    EXPECT_EQ(model.todayCount(), 3) << "1 h, 5 h and 2 h ago fall on today's date";
    EXPECT_EQ(model.weekCount(), 6);
    const QVariantList cards = model.recentNotes();
    ASSERT_EQ(cards.size(), 5);
    EXPECT_EQ(cards[0].toMap().value("title").toString(), "n0");
    EXPECT_EQ(cards[1].toMap().value("title").toString(), "Untitled");
    EXPECT_EQ(model.momentText(), welcome::builtInMoment(now));

    QTemporaryDir dir;
    SettingsService settings(dir.filePath(QStringLiteral("app_settings.json")));
    welcome::MomentCache::instance().resetForTests();
    auto provider = std::make_shared<FakeAiProvider>();
    provider->result.text = QStringLiteral("  A bright line.  ");
    ScopedFakeAiProvider scoped(provider);
    model.shown(settings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.aiMoment().has_value(); }, 3000));
    EXPECT_EQ(model.momentText(), "A bright line.");
    ASSERT_EQ(provider->requests.size(), 1);
    EXPECT_EQ(provider->requests[0].userPrompt, "Current time: Morning. Generate a greeting.");
    EXPECT_EQ(provider->requests[0].maxTokens, 60);
    // A second panel of the same period reads the cached line.
    WelcomePanelModel second;
    second.setContent(notes, now);
    second.shown(settings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.aiMoment().has_value(); }, 3000));
    EXPECT_EQ(second.momentText(), "A bright line.");
    EXPECT_EQ(provider->requests.size(), 1);
    settings.waitForIdle();

    // A late answer, after the time limit, leaves the built-in line.
    welcome::MomentCache::instance().resetForTests();
    WelcomePanelModel late;
    late.setContent(notes, now.addDays(1));
    late.shown(settings, std::chrono::milliseconds(-1));
    QTest::qWait(50);
    settings.waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(late.aiMoment().has_value());
    welcome::MomentCache::instance().resetForTests();
}
