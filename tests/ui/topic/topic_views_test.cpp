#include "ui/topic/topic_board.h"
#include "ui/topic/topic_timeline.h"

#include "core/ai/topic/ai_topic_service.h"
#include "models/note_model.h"
#include "support/ai_fakes.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace tessik::detail_topic_views_test {

std::shared_ptr<NoteEntry> topicEntry(const QString& title, QStringList tags, const QDateTime& updated = {}) {
    NoteMeta meta(title, tags);
    if (updated.isValid()) meta.updatedMs = updated.toMSecsSinceEpoch();
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(title), meta, QString(),
                                       updated.isValid() ? std::optional<QDateTime>(updated) : std::nullopt);
}

QStringList titlesOf(const QList<std::shared_ptr<NoteEntry>>& notes) {
    QStringList out;
    for (const auto& n : notes) out << n->title();
    return out;
}

// The period starts as Python's datetime computes them, "yyyy-MM-dd" each.
QStringList pythonStarts(const QDate& day) {
    const QString script = QStringLiteral(
        "import datetime,sys\n"
        "d=datetime.date.fromisoformat(sys.argv[1])\n"
        "mon=d-datetime.timedelta(days=d.weekday())\n"
        "first=d.replace(day=1)\n"
        "prev=(first-datetime.timedelta(days=1)).replace(day=1)\n"
        "print(mon, mon-datetime.timedelta(days=7), first, prev)\n");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, day.toString(Qt::ISODate)});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
}

// A row of a view's list: its kind, its lane or period, its note's place and
// title, and "last" on a card's last note.
QStringList rowsOf(const QAbstractItemModel& rows) {
    const QHash<int, QByteArray> names = rows.roleNames();
    const auto value = [&](int r, const QByteArray& name) { return rows.data(rows.index(r, 0), names.key(name)); };
    QStringList out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString kind = value(r, "kind").toString();
        QStringList parts{kind};
        if (kind == QLatin1String("top")) {
            out << kind;
            continue;
        }
        if (names.values().contains("role")) {
            if (kind != QLatin1String("plain")) parts << value(r, "role").toString();
        } else {
            parts << value(r, "label").toString();
        }
        if (kind == QLatin1String("lane") || kind == QLatin1String("header")) {
            parts << QString::number(value(r, "noteCount").toInt());
        } else {
            parts << QString::number(value(r, "noteIndex").toInt()) << value(r, "title").toString();
            if (value(r, "last").toBool()) parts << QStringLiteral("last");
        }
        out << parts.join(QLatin1Char(' '));
    }
    return out;
}

}  // namespace tessik::detail_topic_views_test

using namespace tessik::detail_topic_views_test;

TEST(TopicBoard, TopicChoiceFallsBackToTheTopicWithMostNotes) {
    const auto a = topicEntry("a", {"ml", " ai "});
    const auto b = topicEntry("b", {"ai"});
    const auto c = topicEntry("c", {"ai", "", "ml"});
    const auto d = topicEntry("d", {"misc"});
    const auto index = topic_board::topicIndex({a, b, c, d});
    QStringList tags;
    for (const auto& t : index) tags << t.tag + QString::number(t.notes.size());
    EXPECT_EQ(tags, (QStringList{"ai3", "ml2", "misc1"}));
    struct Case {
        QStringList selected;
        const char* topic;
    };
    const Case cases[] = {
        {{}, "ai"},
        {{"ml"}, "ml"},
        {{"ML"}, "ai"},           // another letter case is not a topic
        {{"none", "misc"}, "misc"},  // the first selected tag that is a topic
    };
    for (const Case& k : cases) {
        EXPECT_EQ(topic_board::currentTopic(index, k.selected), QString::fromLatin1(k.topic)) << k.selected.join(',').toStdString();
    }
    EXPECT_EQ(topic_board::dock(index, 2).size(), 2);
    EXPECT_EQ(topic_board::dock(index, 0).size(), 3);
    EXPECT_TRUE(topic_board::currentTopic({}, {"x"}).isEmpty());
}

TEST(TopicBoard, DockMarksTheCurrentTopicOnlyWhenItIsAmongTheTopN) {
    QList<std::shared_ptr<NoteEntry>> notes;
    // t0 has 8 notes, t1 7, ... t7 1: "t7" is outside the first 6.
    for (int t = 0; t < 8; ++t) {
        for (int n = 0; n < 8 - t; ++n) notes << topicEntry(QStringLiteral("n%1_%2").arg(t).arg(n), {QStringLiteral("t%1").arg(t)});
    }
    TopicBoardModel board;
    QStringList selectedCalls;
    TopicBoardModel::Callbacks callbacks;
    callbacks.onTagSelected = [&](const QString& tag) { selectedCalls << tag; };
    board.setCallbacks(callbacks);
    board.setContent(notes, {QStringLiteral("t7")}, QDateTime::currentDateTime(), Brightness::light);
    board.setTopN(6);
    EXPECT_EQ(board.topic(), "t7");
    ASSERT_EQ(board.dockChips().size(), 6);
    for (const QVariant& chip : board.dockChips()) EXPECT_FALSE(chip.toMap().value("selected").toBool());
    ASSERT_EQ(board.lanes().size(), 1);
    EXPECT_EQ(board.lanes()[0].notes.size(), 1);
    board.setContent(notes, {}, QDateTime::currentDateTime(), Brightness::light);
    EXPECT_TRUE(board.dockChips()[0].toMap().value("selected").toBool());
    board.chipToggled(QStringLiteral("t3"), true);
    board.chipToggled(QStringLiteral("t0"), false);
    EXPECT_EQ(selectedCalls, (QStringList{"t3", ""})) << "deselecting clears the explorer's filter";
}

TEST(TopicBoard, LanesFollowTheRolesAndAClassificationMovesANote) {
    AiTopicService service;
    AiTopicService::setInstance(&service);
    const auto task = topicEntry("Fix todo", {"work"}, QDateTime::currentDateTime().addSecs(-60));
    const auto plain = topicEntry("Plain", {"work"}, QDateTime::currentDateTime().addSecs(-120));
    TopicBoardModel board;
    QList<std::pair<QString, TopicRole>> classified;
    TopicBoardModel::Callbacks callbacks;
    callbacks.onClassify = [&](const QString& id, TopicRole role) {
        classified.append({id, role});
        service.setUserOverride(id, role);
    };
    board.setCallbacks(callbacks);
    board.setContent({task, plain}, {}, QDateTime::currentDateTime(), Brightness::light);
    EXPECT_EQ(rowsOf(*board.rows()), (QStringList{"top", "lane task 1", "note task 0 Fix todo last", "lane other 1", "note other 0 Plain last"}));
    EXPECT_EQ(board.activeCount(), 2);
    board.classify(plain->file(), QStringLiteral("task"));
    EXPECT_EQ(classified, (QList<std::pair<QString, TopicRole>>{{"Plain", TopicRole::task}}));
    EXPECT_EQ(rowsOf(*board.rows()), (QStringList{"top", "lane task 2", "note task 0 Fix todo", "note task 1 Plain last"}))
        << "the change notification regroups the lanes";
    board.classify(plain->file(), QStringLiteral("bogus"));
    EXPECT_EQ(classified.size(), 1);
    AiTopicService::setInstance(nullptr);
}

TEST(TopicBoard, WithoutTagsEveryNoteIsAPlainRowAndTheSameNotesKeepTheRows) {
    AiTopicService service;
    AiTopicService::setInstance(&service);
    const auto alpha = topicEntry("Alpha", {});
    const auto untitled = topicEntry("", {" "});
    TopicBoardModel board;
    board.setContent({alpha, untitled}, {}, QDateTime::currentDateTime(), Brightness::light);
    ASSERT_TRUE(board.untagged());
    EXPECT_EQ(rowsOf(*board.rows()), (QStringList{"plain 0 Alpha", "plain 1 (Untitled)"}));
    EXPECT_TRUE(board.lanes().isEmpty());

    QSignalSpy resets(board.rows(), &QAbstractItemModel::modelReset);
    board.setContent({alpha, untitled}, {}, QDateTime::currentDateTime(), Brightness::light);
    EXPECT_EQ(resets.count(), 0) << "a rebuild over the same notes refreshes the rows in place";

    const auto tagged = topicEntry("Tagged", {"work", "home", "a", "b", "c"});
    board.setContent({alpha, untitled, tagged}, {}, QDateTime::currentDateTime(), Brightness::light);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rowsOf(*board.rows()), (QStringList{"top", "lane other 1", "note other 0 Tagged last"}));
    const QString detail = board.rows()->data(board.rows()->index(2, 0), TopicBoardRows::detailRole).toString();
    EXPECT_TRUE(detail.endsWith(QStringLiteral("  ·  home, a, b"))) << detail.toStdString() << ": the topic's own tag left out, three others";
    board.setContent({}, {}, QDateTime::currentDateTime(), Brightness::light);
    EXPECT_TRUE(board.empty());
    EXPECT_EQ(board.rows()->rowCount(), 0);
    AiTopicService::setInstance(nullptr);
}

TEST(TopicBoard, InsightsWithoutAProviderFailIntoTheSnackLine) {
    const auto n = topicEntry("a", {"work"});
    TopicBoardModel board;
    QStringList failures;
    TopicBoardModel::Callbacks callbacks;
    callbacks.onFailure = [&](const QString& m) { failures << m; };
    board.setCallbacks(callbacks);
    board.setContent({n}, {}, QDateTime::currentDateTime(), Brightness::light);
    EXPECT_FALSE(board.aiConfigured());
    board.generateInsight();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty(); }, 2000)) << "no failure came back";
    EXPECT_EQ(failures, QStringList{"AI insight failed: AI provider is not configured"});
    EXPECT_FALSE(board.insightLoading());
}

TEST(TopicTimeline, PeriodStartsAgreeWithPythonsCalendar) {
    // A Monday, a Sunday, the first days of a month, January, a leap day.
    const QDate days[] = {QDate(2026, 3, 16), QDate(2026, 3, 15), QDate(2026, 4, 1), QDate(2026, 4, 2),
                          QDate(2026, 1, 3), QDate(2024, 2, 29), QDate(2027, 1, 1)};
    for (const QDate& day : days) {
        const topic_timeline::PeriodStarts s = topic_timeline::periodStarts(QDateTime(day, QTime(15, 30)));
        const QStringList got{s.thisWeek.date().toString(Qt::ISODate), s.lastWeek.date().toString(Qt::ISODate),
                              s.thisMonth.date().toString(Qt::ISODate), s.lastMonth.date().toString(Qt::ISODate)};
        EXPECT_EQ(got, pythonStarts(day)) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s.thisWeek.time(), QTime(0, 0));
    }
}

TEST(TopicTimeline, NotesFallIntoTheFirstPeriodThatStartsBeforeThem) {
    // Wednesday 1 April 2026: this week from Monday 30 March, last week from 23 March.
    const QDateTime now(QDate(2026, 4, 1), QTime(9, 0));
    const auto notes = QList<std::shared_ptr<NoteEntry>>{
        topicEntry("monday", {}, QDateTime(QDate(2026, 3, 30), QTime(8, 0))),
        topicEntry("sunday", {}, QDateTime(QDate(2026, 3, 29), QTime(23, 0))),
        topicEntry("march10", {}, QDateTime(QDate(2026, 3, 10), QTime(8, 0))),
        topicEntry("feb", {}, QDateTime(QDate(2026, 2, 20), QTime(8, 0))),
        topicEntry("never", {}),
        topicEntry("today", {}, QDateTime(QDate(2026, 4, 1), QTime(8, 0))),
    };
    QStringList got;
    for (const auto& g : topic_timeline::buildGroups(notes, now)) {
        got << topic_timeline::periodLabel(g.period, false) + QLatin1Char(':') + titlesOf(g.notes).join(QLatin1Char(','));
    }
    EXPECT_EQ(got, (QStringList{"This Week:today,monday", "Last Week:sunday", "Last Month:march10", "Older:feb,never"}))
        << "this month holds nothing older than last week's start; the epoch is older";
    const QDateTime january(QDate(2027, 1, 6), QTime(9, 0));
    const auto december = topic_timeline::buildGroups({topicEntry("dec", {}, QDateTime(QDate(2026, 12, 10), QTime(1, 0)))}, january);
    ASSERT_EQ(december.size(), 1);
    EXPECT_EQ(december[0].period, topic_timeline::Period::lastMonth);
    EXPECT_EQ(topic_timeline::periodLabel(topic_timeline::Period::older, true), QString::fromUtf8("更早"));
}

TEST(TopicTimeline, AnEditedNoteRegroupsWhileUnchangedPeriodsKeepTheirSummaries) {
    auto provider = std::make_shared<FakeAiProvider>();
    provider->result.text = QStringLiteral("It went well.");
    ScopedFakeAiProvider scoped(provider);
    const QDateTime now(QDate(2026, 4, 1), QTime(9, 0));
    auto recent = topicEntry("recent", {"t"}, now.addDays(-1));
    auto old = topicEntry("old", {"t"}, now.addDays(-60));
    TopicTimelineModel model;
    model.setChinese(false);
    model.setContent(QStringLiteral("t"), {recent, old}, now);
    ASSERT_EQ(model.groups().size(), 2);
    EXPECT_EQ(rowsOf(*model.rows()),
              (QStringList{"header This Week 1", "note This Week 0 recent last", "header Older 1", "note Older 0 old last"}));
    QSignalSpy resets(model.rows(), &QAbstractItemModel::modelReset);
    QSignalSpy refreshed(model.rows(), &QAbstractItemModel::dataChanged);
    model.summarize(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.groups()[1].summary.has_value(); }, 2000));
    EXPECT_EQ(model.groups()[1].summary, std::optional<QString>("It went well."));
    EXPECT_EQ(resets.count(), 0) << "a summary keeps the rows the view made";
    ASSERT_FALSE(refreshed.isEmpty());
    EXPECT_EQ(refreshed.last().at(0).toModelIndex().row(), 2);
    EXPECT_EQ(refreshed.last().at(1).toModelIndex().row(), 3) << "the period's header and its notes, whose rail follows the summary";
    EXPECT_EQ(model.rows()->data(model.rows()->index(2, 0), TopicTimelineRows::summaryRole).toString(), "It went well.");
    model.summarize(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.groups()[0].summary.has_value(); }, 2000));

    // Same topic, same count, but a note moved into another period.
    recent->setUpdated(now.addDays(-20));
    model.setContent(QStringLiteral("t"), {recent, old}, now);
    QStringList labels;
    for (const auto& g : model.groups()) labels << topic_timeline::periodLabel(g.period, false);
    EXPECT_EQ(labels, (QStringList{"Last Month", "Older"}));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(model.groups()[0].summary.has_value()) << "a period with other notes starts without a summary";
    EXPECT_EQ(model.groups()[1].summary, std::optional<QString>("It went well.")) << "the unchanged period keeps its summary";

    // A new topic drops every summary.
    model.setContent(QStringLiteral("u"), {recent, old}, now);
    EXPECT_FALSE(model.groups()[1].summary.has_value());
    provider->result.text.clear();
    model.summarize(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.groups()[1].summary.has_value(); }, 2000));
    EXPECT_EQ(model.groups()[1].summary, std::optional<QString>("No summary generated."));
}
