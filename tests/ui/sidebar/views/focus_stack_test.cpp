#include "ui/sidebar/views/focus_stack.h"

#include "models/note_model.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 0));

std::shared_ptr<NoteEntry> noteAged(const QString& title, qint64 hoursAgo, bool pinned = false,
                                    const QString& file = {}) {
    NoteMeta meta(title);
    meta.pinned = pinned;
    return std::make_shared<NoteEntry>(file.isEmpty() ? QStringLiteral("/v/notes/%1.md.enc").arg(title) : file, meta,
                                       QString(), kNow.addSecs(-hoursAgo * 3600));
}

}  // namespace

TEST(FocusStack, TodayCountsOnlyUnderTodayAndAStackOfNoCountsTakesNoRoom) {
    // 10 h ago is today's 00:00; 11 h ago is yesterday, one whole day is not yet past.
    const QList<std::shared_ptr<NoteEntry>> notes{
        noteAged("a", 1), noteAged("b", 10), noteAged("c", 11), noteAged("d", 24 * 6 + 23, true),
        noteAged("e", 24 * 7 + 1, true), noteAged("f", -2)};
    const focus_stack::Counts c = focus_stack::countsOf(notes, kNow);
    EXPECT_EQ(c.today, 3) << "a, b and the note dated later today";
    EXPECT_EQ(c.recent, 2) << "c and d: 0 to 6 whole days ago, not today";
    EXPECT_EQ(c.pinned, 2);

    FocusStackModel model;
    FocusStackModel::Content content;
    content.counts = c;
    content.collapsed = false;
    model.setContent(content);
    EXPECT_EQ(model.form(), "expanded");
    content.collapsed = true;
    model.setContent(content);
    EXPECT_EQ(model.form(), "collapsed");
    content.counts = focus_stack::countsOf({noteAged("old", 24 * 30)}, kNow);
    content.activeFilterCount = 3;
    content.collapsed = false;
    model.setContent(content);
    EXPECT_EQ(model.form(), "empty") << "filters in force do not keep an empty stack";
}

TEST(FocusStack, FilterCountRecentNotesChipWidthsAndTitles) {
    library::LibraryFilters f;
    EXPECT_EQ(focus_stack::activeFilterCount(f), 0);
    f.kindFilter = NoteKind::task;
    f.selectedTags = {QStringLiteral("work")};
    f.dateRange = library::dayRange(kNow.date());
    f.showHidden = true;
    f.pinnedOnly = true;
    f.lockedFilter = true;
    f.taskStatusFilter = QStringLiteral("todo");
    f.focusFilter = library::FocusFilter::today;
    EXPECT_EQ(focus_stack::activeFilterCount(f), 6) << "the task filters and the focus filter are not counted";
    f.lockedFilter = false;
    EXPECT_EQ(focus_stack::activeFilterCount(f), 5);

    const auto recent = focus_stack::recentNotes({noteAged("old", 50), noteAged("new", 1), noteAged("mid", 5), noteAged("x", 90)});
    ASSERT_EQ(recent.size(), 3);
    EXPECT_EQ(recent[0]->title(), "new");
    EXPECT_EQ(recent[2]->title(), "old");
    // Equal times keep the list's order (the vault's), whatever the limit.
    const auto titles = [](const QList<std::shared_ptr<NoteEntry>>& notes) {
        QStringList out;
        for (const auto& n : notes) out << n->title();
        return out;
    };
    const QList<std::shared_ptr<NoteEntry>> tied = {noteAged("a", 5), noteAged("b", 9), noteAged("c", 5),
                                                    noteAged("d", 1), noteAged("e", 5)};
    EXPECT_EQ(titles(focus_stack::recentNotes(tied)), (QStringList{"d", "a", "c"}));
    EXPECT_EQ(titles(focus_stack::recentNotes(tied, 10)), (QStringList{"d", "a", "c", "e", "b"}));
    EXPECT_TRUE(focus_stack::recentNotes(tied, 0).isEmpty());
    EXPECT_TRUE(focus_stack::recentNotes({}).isEmpty());
    // Against a stable sort, over few and many kept notes, in lists that grow
    // newer, older, and jump about with many equal times.
    for (const int order : {0, 1, 2}) {
        QList<std::shared_ptr<NoteEntry>> many;
        for (int i = 0; i < 40; ++i) {
            const int age = order == 0 ? 40 - i : order == 1 ? i : (i * 7) % 9;
            many << noteAged(QStringLiteral("n%1").arg(i), age);
        }
        auto sorted = many;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a->updatedMs() > b->updatedMs(); });
        for (const int limit : {1, 3, 8, 9, 12, 40, 50}) {
            EXPECT_EQ(titles(focus_stack::recentNotes(many, limit)), titles(sorted.mid(0, limit)))
                << "order " << order << ", limit " << limit;
        }
    }

    const std::pair<double, double> widths[] = {{0, 220}, {-1, 220}, {std::numeric_limits<double>::infinity(), 220},
                                                {100, 120}, {200, 192}, {400, 260}};
    for (const auto& [available, widest] : widths) EXPECT_EQ(focus_stack::chipMaxWidth(available), widest) << available;

    setInterfaceChinese(false);
    EXPECT_EQ(focus_stack::chipTitle(*noteAged("  Plan  ", 1)), "Plan");
    EXPECT_EQ(focus_stack::chipTitle(*noteAged("", 1, false, QStringLiteral("/v/notes/abc.md.enc"))), "abc.md.enc");
    EXPECT_EQ(focus_stack::chipTitle(*noteAged(" ", 1, false, QStringLiteral("/v/notes/"))), "(Untitled)");
    setInterfaceChinese(true);
    EXPECT_EQ(focus_stack::chipTitle(*noteAged("", 1, false, QStringLiteral("/v/notes/"))), "(无标题)");
    setInterfaceChinese(false);
}

// The one pass gives what the list without hidden notes gives to the two
// calls: hidden notes neither counted nor among the newest, ties in order.
TEST(FocusStack, SummaryLeavesHiddenNotesOutAsTheTwoCallsOnTheShownList) {
    QList<std::shared_ptr<NoteEntry>> notes;
    for (int i = 0; i < 30; ++i) {
        auto n = noteAged(QStringLiteral("n%1").arg(i), (i * 5) % 11 * 20, i % 4 == 0);
        // The newest and some of each group hidden.
        n->meta().hidden = i % 3 == 0;
        notes << n;
    }
    const auto titles = [](const QList<std::shared_ptr<NoteEntry>>& list) {
        QStringList out;
        for (const auto& n : list) out << n->title();
        return out;
    };
    auto shown = notes;
    shown.removeIf([](const auto& n) { return n->meta().hidden; });
    for (const bool withHidden : {false, true}) {
        const auto& counted = withHidden ? notes : shown;
        const focus_stack::Counts want = focus_stack::countsOf(counted, kNow);
        for (const int limit : {0, 3, 8, 12}) {
            const focus_stack::Summary got = focus_stack::summaryOf(notes, kNow, withHidden, limit);
            EXPECT_EQ(got.counts.today, want.today) << withHidden << " " << limit;
            EXPECT_EQ(got.counts.recent, want.recent) << withHidden << " " << limit;
            EXPECT_EQ(got.counts.pinned, want.pinned) << withHidden << " " << limit;
            EXPECT_EQ(titles(got.recent), titles(focus_stack::recentNotes(counted, limit))) << withHidden << " " << limit;
        }
    }
    EXPECT_NE(focus_stack::countsOf(shown, kNow).pinned, focus_stack::countsOf(notes, kNow).pinned)
        << "the fixture hides some pinned notes";
    EXPECT_NE(titles(focus_stack::recentNotes(shown)), titles(focus_stack::recentNotes(notes)))
        << "the fixture hides one of the newest";
}

TEST(FocusStack, ATapOnTheActivePillTurnsItOffAndAnotherSwitchesToIt) {
    FocusStackModel model;
    std::vector<library::FocusFilter> asked;
    std::shared_ptr<NoteEntry> opened;
    FocusStackModel::Handlers h;
    h.focus = [&](library::FocusFilter f) { asked.push_back(f); };
    h.open = [&](const std::shared_ptr<NoteEntry>& n) { opened = n; };
    model.setHandlers(std::move(h));
    using F = library::FocusFilter;
    const struct {
        F active;
        const char* tapped;
        F asked;
    } cases[] = {{F::none, "today", F::today}, {F::today, "today", F::none}, {F::today, "recent7", F::recent7},
                 {F::pinned, "pinned", F::none}, {F::recent7, "pinned", F::pinned}};
    for (const auto& c : cases) {
        FocusStackModel::Content content;
        content.focus = c.active;
        model.setContent(content);
        asked.clear();
        model.tapFocus(QString::fromLatin1(c.tapped));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], c.asked) << c.tapped;
    }
    FocusStackModel::Content content;
    content.recent = {noteAged("a", 1), noteAged("b", 2)};
    model.setContent(content);
    ASSERT_EQ(model.recentNotes().size(), 2);
    EXPECT_EQ(model.recentNotes()[1].toMap().value("icon").toString(), "article");
    model.open(QStringLiteral("/v/notes/b.md.enc"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->title(), "b");
    // The clearing and opening handlers are left unset: a tap does nothing.
    model.clearFilters();
    model.quickToday();
}
