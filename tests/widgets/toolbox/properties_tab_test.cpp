#include "widgets/toolbox/tabs/properties_tab.h"

#include "core/tags/tag_recommendation.h"
#include "models/note_model.h"
#include "services/notifications/reminder_history_service.h"
#include "support/coro.h"
#include "support/node_oracle.h"
#include "utils/bilingual.h"
#include "utils/text_stats.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

namespace pt = properties_text;

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

TEST(PropertiesText, StatisticsOfHelloWorld) {
    const QString text = QStringLiteral("Hello 世界");
    EXPECT_EQ(countWords(text), 3);
    EXPECT_EQ(countCharacters(text), 7);
    EXPECT_EQ(pt::readingMinutes(3), 1);
    EXPECT_EQ(countWords(QString()), 0);
    EXPECT_EQ(countCharacters(QString()), 0);
    EXPECT_EQ(pt::readingMinutes(0), 1);
    EXPECT_EQ(pt::readingMinutes(250), 1);
    EXPECT_EQ(pt::readingMinutes(251), 2);
}

// White space as ECMAScript's \s has it, by Node.js, for the characters
// where it and Qt part ways.
TEST(PropertiesText, WhiteSpaceMatchesEcmaScript) {
    const QList<QString> texts = {
        QStringLiteral("a\u00A0b"), QStringLiteral("a\u3000b"), QStringLiteral("a\uFEFFb"), QStringLiteral("a\u0085b"),
        QStringLiteral("a\u2007b\u200Bc"), QStringLiteral("\u1680x\u180Ey"),
        QString::fromUcs4(U"\U00020000 \U0002A700x"), QStringLiteral("tab\tline\nend\r\n"),
    };
    Json request = Json::array();
    for (const QString& t : texts) request.push_back(t.toStdString());
    const Json answer = askNode(
        {QStringLiteral("-e"),
         QStringLiteral("let s='';process.stdin.on('data',d=>s+=d).on('end',()=>{const cjk=/[\\u4E00-\\u9FFF\\u3400-\\u4DBF"
                        "\\uF900-\\uFAFF\\u{20000}-\\u{2A6DF}\\u{2A700}-\\u{2B73F}\\u{2B740}-\\u{2B81F}\\u{2B820}-\\u{2CEAF}"
                        "\\u3040-\\u309F\\u30A0-\\u30FF\\uAC00-\\uD7AF]/gu;"
                        "console.log(JSON.stringify(JSON.parse(s).map(t=>{const n=(t.match(cjk)||[]).length;"
                        "const rest=t.replace(cjk,' ').trim();"
                        "return {chars:t.replace(/\\s/g,'').length,words:n+(rest?rest.split(/\\s+/).filter(x=>x).length:0)};})));});")},
        request);
    ASSERT_TRUE(answer.is_array());
    ASSERT_EQ(answer.size(), size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(countCharacters(texts[i]), answer[i]["chars"].get<int>());
        EXPECT_EQ(countWords(texts[i]), answer[i]["words"].get<int>());
    }
}

TEST(PropertiesText, NumbersAndSizes) {
    struct Case {
        qint64 n;
        const char* value;
        QString unit;
    };
    const Case nums[] = {{0, "0", ""}, {999, "999", ""}, {1000, "1.0", "k"}, {1500, "1.5", "k"},
                         {9999, "10.0", "k"}, {12345, "1.2", QStringLiteral("万")}, {10000, "1.0", QStringLiteral("万")}};
    for (const Case& c : nums) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(pt::fmtNum(c.n).value, QString::fromLatin1(c.value));
        EXPECT_EQ(pt::fmtNum(c.n).unit, c.unit);
    }
    const Case sizes[] = {{0, "-", ""},         {1, "1", "B"},          {1023, "1023", "B"},
                          {1024, "1.0", "KB"},  {1048575, "1024.0", "KB"}, {1048576, "1.0", "MB"}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(pt::fmtSizeNum(c.n).value, QString::fromLatin1(c.value));
        EXPECT_EQ(pt::fmtSizeNum(c.n).unit, c.unit);
    }
    EXPECT_EQ(pt::fmtSizeNum(std::nullopt).value, "-");
    EXPECT_EQ(pt::fmtSizeNum(std::nullopt).unit, "");
}

TEST(PropertiesText, RelativeTimesInBothLanguages) {
    const auto restore = qScopeGuard([] { setInterfaceChinese(false); });
    const QDateTime now = local(2025, 6, 15, 12, 0);
    struct Case {
        qint64 secondsAgo;
        const char* en;
        const char* zh;
    };
    const qint64 day = 86400;
    const Case cases[] = {
        {59, "Just now", "刚刚"},
        {-3600, "Just now", "刚刚"},
        {60, "1 minutes ago", "1 分钟前"},
        {3599, "59 minutes ago", "59 分钟前"},
        {3600, "1 hours ago", "1 小时前"},
        {6 * day + 23 * 3600, "6 days ago", "6 天前"},
        {29 * day, "4 weeks ago", "4 周前"},
        {30 * day, "1 months ago", "1 个月前"},
        {364 * day, "12 months ago", "12 个月前"},
        {365 * day, "1 years ago", "1 年前"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        setInterfaceChinese(false);
        EXPECT_EQ(pt::relativeTime(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.en));
        setInterfaceChinese(true);
        EXPECT_EQ(pt::relativeTime(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.zh));
    }
    EXPECT_EQ(pt::fmtDateFull(local(2024, 3, 5, 9, 7)), QStringLiteral("2024年3月5日 09:07"));
}

// Around midnight: today and tomorrow follow the calendar, not 24-hour spans.
TEST(PropertiesText, DueTextsOnADrivenClock) {
    const auto restore = qScopeGuard([] { setInterfaceChinese(false); });
    struct Case {
        QDateTime now;
        std::optional<QDateTime> due;
        const char* en;
        const char* zh;
    };
    const QDateTime ten = local(2025, 6, 15, 22, 0);
    const Case cases[] = {
        {ten, std::nullopt, "Set due date", "设置截止日期"},
        {ten, ten, "Due in 0 minutes", "0 分钟后到期"},
        {ten, ten.addSecs(-30 * 60), "Overdue by 30 minutes", "已过期 30 分钟"},
        {ten, ten.addSecs(-59 * 60 - 59), "Overdue by 59 minutes", "已过期 59 分钟"},
        {ten, ten.addSecs(-5 * 3600), "Overdue by 5 hours", "已过期 5 小时"},
        {ten, ten.addSecs(-25 * 3600), "Overdue by 1 days", "已过期 1 天"},
        {ten, ten.addSecs(45 * 60), "Due in 45 minutes", "45 分钟后到期"},
        {ten, local(2025, 6, 15, 23, 30), "Due today at 23:30", "今天 23:30 到期"},
        // 11 hours ahead, on the next calendar day.
        {ten, local(2025, 6, 16, 9, 0), "Due tomorrow at 09:00", "明天 09:00 到期"},
        {local(2025, 6, 15, 0, 30), local(2025, 6, 15, 23, 59), "Due today at 23:59", "今天 23:59 到期"},
        {local(2025, 6, 15, 23, 59), local(2025, 6, 16, 0, 59), "Due tomorrow at 00:59", "明天 00:59 到期"},
        {ten, local(2025, 6, 17, 1, 0), "Due in 2 days", "2 天后到期"},
        {ten, local(2025, 6, 21, 23, 0), "Due in 6 days", "6 天后到期"},
        {ten, local(2025, 6, 22, 8, 5), "6/22 08:05", "6/22 08:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.en);
        setInterfaceChinese(false);
        EXPECT_EQ(pt::dueText(c.due, c.now), QString::fromUtf8(c.en));
        setInterfaceChinese(true);
        EXPECT_EQ(pt::dueText(c.due, c.now), QString::fromUtf8(c.zh));
    }
}

class PropertiesTabTest : public testing::Test {
protected:
    void SetUp() override {
        NoteMeta meta(QStringLiteral("Plan"));
        meta.createdMs = clock->nowMs() - 3 * 3600 * 1000;
        meta.updatedMs = clock->nowMs() - 120 * 1000;
        entry = std::make_shared<NoteEntry>(dir.filePath(QStringLiteral("plan.md.enc")), meta, QStringLiteral("body"));
        entry->setTags({"a", "b", "a"});
    }
    PropertiesTabInputs inputs(std::shared_ptr<NoteEntry> e) {
        PropertiesTabInputs in;
        in.entry = std::move(e);
        in.paperColorHex = QStringLiteral("#FFFFFF");
        in.clock = clock;
        in.onTitleChanged = [this](const QString& t) { titles << t; };
        in.onTagsChanged = [this](const QStringList& t) { tagReports << t; };
        in.onKindChanged = [this](NoteKind k) { kinds << k; };
        in.onPinnedChanged = [this] { ++pins; };
        in.getPlainText = [] { return QStringLiteral("Hello 世界"); };
        return in;
    }
    QTemporaryDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<NoteEntry> entry;
    QStringList titles;
    QList<QStringList> tagReports;
    QList<NoteKind> kinds;
    int pins = 0;
};

TEST_F(PropertiesTabTest, TitleCommitsOnceAndReportsBlankTitles) {
    PropertiesTabState tab(inputs(entry));
    tab.beginTitleEdit();
    tab.setTitleText(QStringLiteral("  Plan  "));
    tab.commitTitle();
    tab.titleFocusLost();
    EXPECT_TRUE(titles.isEmpty()) << "the current title with spaces around it reports nothing";
    EXPECT_FALSE(tab.editingTitle());

    tab.beginTitleEdit();
    tab.setTitleText(QStringLiteral("Renamed "));
    tab.commitTitle();   // Enter
    tab.titleFocusLost();  // then the focus leaves
    EXPECT_EQ(titles, QStringList{"Renamed"});

    tab.beginTitleEdit();
    tab.setTitleText(QStringLiteral("   "));
    tab.titleFocusLost();
    EXPECT_EQ(titles, (QStringList{"Renamed", ""}));
}

TEST_F(PropertiesTabTest, NewNoteReplacesTheTitleBeingEdited) {
    PropertiesTabState tab(inputs(entry));
    tab.beginTitleEdit();
    tab.setTitleText(QStringLiteral("half typed"));
    tab.setInputs(inputs(entry));
    EXPECT_EQ(tab.titleText(), "half typed") << "the same note keeps the field";
    auto other = std::make_shared<NoteEntry>(dir.filePath(QStringLiteral("other.md.enc")), NoteMeta(QStringLiteral("Other")), QString());
    tab.setInputs(inputs(other));
    EXPECT_EQ(tab.titleText(), "Other");
    EXPECT_TRUE(tab.editingTitle());
}

TEST_F(PropertiesTabTest, TagsKindAndFlags) {
    PropertiesTabState tab(inputs(entry));
    tab.removeTag(QStringLiteral("a"));
    tab.addTag(QStringLiteral("b"));  // present: nothing
    tab.addTag(QStringLiteral("B"));
    ASSERT_EQ(tagReports.size(), 2);
    EXPECT_EQ(tagReports[0], (QStringList{"b", "a"}));
    EXPECT_EQ(tagReports[1], (QStringList{"a", "b", "a", "B"}));

    tab.chooseKind(QStringLiteral("note"));  // the current kind
    tab.chooseKind(QStringLiteral("task"));
    EXPECT_EQ(kinds, QList<NoteKind>{NoteKind::task});
    const QVariantList entries = tab.kindEntries();
    ASSERT_EQ(entries.size(), 6);
    EXPECT_TRUE(entries[0].toMap()[QStringLiteral("selected")].toBool());

    tab.toggleState(QStringLiteral("pinned"));
    EXPECT_TRUE(entry->meta().pinned);
    EXPECT_EQ(pins, 1);
}

TEST_F(PropertiesTabTest, ViewStatisticsTimelineAndPath) {
    // The relative times follow the interface language, which a test before
    // this one in the same process may have left in Chinese.
    setInterfaceChinese(false);
    const auto english = qScopeGuard([] { setInterfaceChinese(false); });
    entry->meta().title = QString();
    PropertiesTabState tab(inputs(entry));
    QVariantMap v = tab.view();
    EXPECT_EQ(v[QStringLiteral("words")].toString(), "3");
    EXPECT_EQ(v[QStringLiteral("chars")].toString(), "7");
    EXPECT_EQ(v[QStringLiteral("minutes")].toString(), "1");
    EXPECT_EQ(v[QStringLiteral("size")].toString(), "-");
    EXPECT_EQ(v[QStringLiteral("createdAgo")].toString(), "3 hours ago");
    EXPECT_EQ(v[QStringLiteral("modifiedAgo")].toString(), "2 minutes ago");
    EXPECT_TRUE(v[QStringLiteral("path")].toString().endsWith("plan.json.enc"));
    setInterfaceChinese(true);
    v = tab.view();
    EXPECT_EQ(v[QStringLiteral("createdAgo")].toString(), QStringLiteral("3 小时前"));
    EXPECT_EQ(v[QStringLiteral("modifiedAgo")].toString(), QStringLiteral("2 分钟前"));
    setInterfaceChinese(false);

    entry->meta().createdMs = 0;
    entry->meta().updatedMs = 0;
    v = tab.view();
    EXPECT_FALSE(v[QStringLiteral("hasCreated")].toBool());
    EXPECT_FALSE(v[QStringLiteral("hasModified")].toBool()) << "no file facts to fall back on";
    EXPECT_FALSE(tab.dark());

    PropertiesTabInputs bad = inputs(entry);
    bad.paperColorHex = QStringLiteral("oops");
    EXPECT_TRUE(PropertiesTabState(bad).dark()) << "a malformed paper reads as black";
}

TEST_F(PropertiesTabTest, TheNotesLastTenReminderActionsShowWhileItHasAReminder) {
    setInterfaceChinese(false);
    const auto english = qScopeGuard([] { setInterfaceChinese(false); });
    ReminderHistoryService history(clock);
    ReminderHistoryService::setInstanceForTests(&history);
    const auto restore = qScopeGuard([] { ReminderHistoryService::setInstanceForTests(nullptr); });
    runSync(history.init(dir.path(), false));
    const QString id = entry->id();
    clock->setMs(local(2026, 3, 7, 9, 5).toMSecsSinceEpoch());
    runSync(history.record(QStringLiteral("snoozed"), id, 1, QStringLiteral("Plan"), 2));
    for (int i = 0; i < 11; ++i) {
        clock->advanceMs(60 * 1000);
        runSync(history.record(i == 10 ? QStringLiteral("odd") : QStringLiteral("auto_advanced"), id, 1, QStringLiteral("Plan")));
    }
    runSync(history.record(QStringLiteral("dismissed"), QStringLiteral("another"), 1, QStringLiteral("Other")));
    PropertiesTabState tab(inputs(entry));
    EXPECT_TRUE(tab.view()[QStringLiteral("reminderHistory")].toList().isEmpty()) << "no reminder, no history";
    entry->meta().remindFiredMs = 1;
    const QVariantList rows = tab.view()[QStringLiteral("reminderHistory")].toList();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("label")].toString(), QStringLiteral("odd"));
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("icon")].toString(), QStringLiteral("info"));
    EXPECT_EQ(rows[0].toMap()[QStringLiteral("time")].toString(), QStringLiteral("3/7 09:16"));
    EXPECT_EQ(rows[1].toMap()[QStringLiteral("label")].toString(), QStringLiteral("Auto-advanced"));
    setInterfaceChinese(true);
    EXPECT_EQ(tab.view()[QStringLiteral("reminderHistory")].toList()[1].toMap()[QStringLiteral("label")].toString(),
              QStringLiteral("自动推进"));
    EXPECT_EQ(pt::historyLabel(QStringLiteral("dismissed")), QStringLiteral("已完成"));
}

TEST_F(PropertiesTabTest, FileFactsOfTheNoteShownOnlyForIt) {
    QFile f(dir.filePath(QStringLiteral("plan.json.enc")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1500, 'x'));
    f.close();
    entry->meta().updatedMs = 0;
    PropertiesTabState tab(inputs(entry));
    QSignalSpy loaded(&tab, &PropertiesTabState::fileStatLoaded);
    ASSERT_TRUE(loaded.wait(3000));
    EXPECT_EQ(tab.view()[QStringLiteral("size")].toString(), "1.5");
    EXPECT_EQ(tab.view()[QStringLiteral("sizeUnit")].toString(), "KB");
    EXPECT_TRUE(tab.view()[QStringLiteral("hasModified")].toBool()) << "the file's time stands in";

    // A lookup for the first note finishing after the switch is dropped.
    auto other = std::make_shared<NoteEntry>(dir.filePath(QStringLiteral("gone.md.enc")), NoteMeta(QStringLiteral("Gone")), QString());
    tab.setInputs(inputs(entry));
    tab.loadFileStat();
    tab.setInputs(inputs(other));
    QTest::qWait(200);
    EXPECT_FALSE(tab.fileStat().has_value());
    EXPECT_EQ(tab.view()[QStringLiteral("size")].toString(), "-");
}

TEST(AddTagDialog, BlankStaysOpenAndFiveRecommendationsAtMost) {
    QStringList added;
    std::function<void(QList<TagRecommendation>)> finish;
    AddTagDialogState dialog({"a"}, [&](const QString& t) { added << t; },
                             [&](auto done, auto) { finish = std::move(done); });
    EXPECT_TRUE(dialog.loading());
    dialog.submit(QStringLiteral("   "));
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_TRUE(added.isEmpty());

    QList<TagRecommendation> eight;
    for (int i = 0; i < 8; ++i) {
        TagRecommendation r;
        r.tagId = QStringLiteral("t%1").arg(i);
        r.confidence = 0.876;
        r.source = i % 2 ? QStringLiteral("ai") : QStringLiteral("rule");
        eight << r;
    }
    finish(eight);
    EXPECT_FALSE(dialog.loading());
    ASSERT_EQ(dialog.recommendationCount(), 5);
    const QVariantMap first = dialog.recommendationsForView().first().toMap();
    EXPECT_EQ(first[QStringLiteral("tagId")].toString(), "t0");
    EXPECT_EQ(first[QStringLiteral("percent")].toString(), "87%");

    QSignalSpy closed(&dialog, &AddTagDialogState::closed);
    dialog.submit(QStringLiteral("  work "));
    dialog.choose(QStringLiteral("late"));  // after closing: nothing
    EXPECT_EQ(added, QStringList{"work"});
    EXPECT_EQ(closed.count(), 1);
}

TEST(AddTagDialog, FailedOrEmptyRecommendationsEndLoading) {
    AddTagDialogState failed({}, {}, [](auto, auto fail) { fail(); });
    EXPECT_FALSE(failed.loading());
    EXPECT_EQ(failed.recommendationCount(), 0);
    AddTagDialogState none({}, {}, [](auto done, auto) { done({}); });
    EXPECT_FALSE(none.loading());
}

}  // namespace
