// The library's list logic: entries and their order, pin positions and their
// file, navigation prefs, search and score, filters and sorts, tag lists and
// icon colours.
#include "core/app_settings/app_settings.h"
#include "core/library/icon_colors.h"
#include "models/note_model.h"
#include "core/library/library_entries.h"
#include "core/library/library_search.h"
#include "core/library/nav_prefs.h"
#include "core/library/pin_order.h"
#include "core/library/tag_lists.h"

#include "services/enc_store/index_record.h"
#include "theme/hct.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

namespace library_logic_test {

using namespace library;

const QString kVault = QStringLiteral("/v/Vault");

IndexRecord rec(const QString& id, qint64 updated, bool pinned = false, QStringList tags = {}) {
    return IndexRecord::make(id, QStringLiteral("note"), id, std::move(tags), pinned, false, false, updated, updated,
                             Json::object());
}

QStringList ids(const EntryList& list) {
    QStringList out;
    for (const EntryPtr& e : list) out << noteIdFromPath(e->file());
    return out;
}

EntryPtr note(const QString& id, const QString& title, QStringList tags = {}, const QString& body = QString(),
              qint64 updated = 1000) {
    NoteMeta m(title, std::move(tags));
    m.updatedMs = updated;
    m.createdMs = updated;
    const bool masked = body.isNull();
    return std::make_shared<NoteEntry>(entryPathFor(kVault, id), m, masked ? NoteEntry::maskedText() : body,
                                       std::nullopt, masked);
}

TEST(LibraryEntries, NoteIdsFromPaths) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/v/notes/abc.md.enc"), QStringLiteral("abc")},
        {QStringLiteral("abc.md"), QStringLiteral("abc")},
        {QStringLiteral("/v/notes/abc.json.enc"), QStringLiteral("abc.json")},
        {QStringLiteral("C:\\v\\notes\\abc.txt"), QStringLiteral("abc")},
        {QStringLiteral("/v/notes/noext"), QStringLiteral("noext")},
        // The last separator of either kind ends the folder part.
        {QStringLiteral("C:\\v\\notes/abc.md.enc"), QStringLiteral("abc")},
        {QStringLiteral("/v/notes\\abc.md"), QStringLiteral("abc")},
        {QStringLiteral("/v.d/notes/noext"), QStringLiteral("noext")},
        {QStringLiteral("abc"), QStringLiteral("abc")},
    };
    for (const auto& [path, id] : cases) EXPECT_EQ(noteIdFromPath(path), id) << path.toStdString();
    // An entry's id for the library is its path's, whether the path is kept
    // or made from the entry's own id.
    for (const char* id : {"abc", "abc.md", "abc.json", "sub/abc", "a\\b", "", "a.md.enc"}) {
        const IndexRecord r = IndexRecord::make(QString::fromUtf8(id), QStringLiteral("note"), QStringLiteral("T"), {},
                                                false, false, false, 1, 1, Json::object());
        const EntryPtr listed = NoteEntry::fromIndexRecord(r, QStringLiteral("/v"));
        const EntryPtr plain = std::make_shared<NoteEntry>(listed->file(), NoteMeta(), QString());
        for (const EntryPtr& e : {listed, plain}) EXPECT_EQ(noteIdOf(*e), noteIdFromPath(e->file())) << id;
    }
}

TEST(LibraryEntries, ScanKeepsEveryStoredTagAndListsShowOnlyRealOnes) {
    IndexRecord r = rec(QStringLiteral("a"), 5, false, {QStringLiteral("  "), QStringLiteral("Today"),
                                                        QStringLiteral("work"), QStringLiteral("本月")});
    r.taskStatus = QStringLiteral("in_progress");
    r.taskPriority = QStringLiteral("high");
    r.kind = QStringLiteral("diary");
    const EntryList list = entriesFromRecords({r}, kVault);
    ASSERT_EQ(list.size(), 1);
    const NoteEntry& e = *list.front();
    // The note's own list is what its next save writes: nothing is dropped from it.
    EXPECT_EQ(e.tags(), r.tags);
    EXPECT_EQ(displayTags(e.tags()), QStringList{QStringLiteral("work")});
    EXPECT_EQ(e.file(), QStringLiteral("/v/Vault/notes/a.md.enc"));
    EXPECT_TRUE(e.isMasked());
    EXPECT_EQ(e.text(), QStringLiteral("(Encrypted)"));
    EXPECT_EQ(e.meta().kind, NoteKind::journal);
    EXPECT_EQ(e.meta().taskStatus, QStringLiteral("in_progress"));
    EXPECT_EQ(e.meta().taskPriority, QStringLiteral("high"));
    EXPECT_TRUE(e.meta().enc);
    EXPECT_EQ(e.meta().alg, QStringLiteral("aes-gcm"));
}

// A large listing makes part of its entries on a helper: every entry, in
// every slice and at the edges between them, is the one the record makes
// alone, in the records' order, and belongs to the calling thread.
TEST(LibraryEntries, ListedInPlaceMakesTheSameEntriesInOrder) {
    QList<IndexRecord> records;
    for (int i = 0; i < 1000; ++i) {
        IndexRecord r = rec(QStringLiteral("n%1").arg(i), 1000 - i, i % 7 == 0, {QStringLiteral("t%1").arg(i % 5)});
        if (i % 3 == 0) r.taskStatus = QStringLiteral("in_progress");
        if (i % 4 == 0) r.taskPriority = QStringLiteral("high");
        if (i % 5 == 0) r.aliases = {QStringLiteral("alias %1").arg(i)};
        if (i % 6 == 0) r.kind = QStringLiteral("diary");
        if (i % 8 == 0) r.reminderMinutesBefore = 15;
        records.append(r);
    }
    for (const int count : {0, 1, 255, 256, 257, 383, 1000}) {
        SCOPED_TRACE(count);
        std::vector<const IndexRecord*> listed;
        for (int i = 0; i < count; ++i) listed.push_back(&records[i]);
        const EntryList made = entriesFromListed(listed, kVault);
        ASSERT_EQ(made.size(), count);
        for (int i = 0; i < count; ++i) {
            const EntryPtr alone = entryFromRecord(records[i], kVault);
            const NoteEntry& e = *made[i];
            EXPECT_EQ(e.file(), alone->file()) << i;
            EXPECT_EQ(e.text(), alone->text()) << i;
            EXPECT_EQ(e.isMasked(), alone->isMasked()) << i;
            EXPECT_EQ(e.isDirty(), alone->isDirty()) << i;
            EXPECT_TRUE(e.meta().sameAs(alone->meta())) << i;
        }
    }
}

TEST(LibraryEntries, PinnedByPositionThenNewestFirst) {
    EntryList list = entriesFromRecords({rec(QStringLiteral("old"), 1), rec(QStringLiteral("p2"), 2, true),
                                         rec(QStringLiteral("pnone"), 9, true), rec(QStringLiteral("new"), 7),
                                         rec(QStringLiteral("p0"), 3, true)},
                                        kVault);
    PinOrder pins(kVault);
    pins.set(entryPathFor(kVault, QStringLiteral("p2")), 2);
    pins.set(entryPathFor(kVault, QStringLiteral("p0")), 0);
    sortLibrary(list, pins);
    EXPECT_EQ(ids(list), (QStringList{QStringLiteral("p0"), QStringLiteral("p2"), QStringLiteral("pnone"),
                                      QStringLiteral("new"), QStringLiteral("old")}));
}

// Lists already in order (the usual launch) and lists out of order must end
// alike: newest first, equal times in list order, pinned notes ahead.
TEST(LibraryEntries, NewestFirstKeepsEqualTimesInListOrder) {
    struct Case {
        const char* name;
        QList<IndexRecord> records;
        QStringList expected;
    };
    const auto r = [](const char* id, qint64 updated, bool pinned = false) {
        return rec(QString::fromLatin1(id), updated, pinned);
    };
    const QList<Case> cases{
        {"in order", {r("a", 9), r("b", 5), r("c", 5), r("d", 1)}, {"a", "b", "c", "d"}},
        {"the last out of place", {r("a", 9), r("b", 5), r("c", 5), r("d", 7)}, {"a", "d", "b", "c"}},
        {"reversed", {r("d", 1), r("c", 5), r("b", 5), r("a", 9)}, {"a", "c", "b", "d"}},
        {"a pinned note last", {r("a", 9), r("b", 5), r("p", 1, true)}, {"p", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryList list = entriesFromRecords(c.records, kVault);
        sortLibrary(list, PinOrder(kVault));
        EXPECT_EQ(ids(list), c.expected);
    }
}

TEST(PinOrderFile, WrittenByteForByteAndReadByNoteId) {
    QTemporaryDir tmp;
    PinOrder pins(tmp.path());
    EXPECT_EQ(pins.toBytes(), QByteArray("{}"));
    for (const char* id : {"n1", "n2", "n3"}) EXPECT_TRUE(pins.applyPinned(entryPathFor(tmp.path(), id), true));
    EXPECT_EQ(pins.positionOf(QStringLiteral("n3")), 2);
    pins.applyPinned(entryPathFor(tmp.path(), QStringLiteral("n2")), false);
    pins.applyPinned(entryPathFor(tmp.path(), QStringLiteral("n4")), true);
    EXPECT_EQ(pins.positionOf(QStringLiteral("n4")), 3);
    EXPECT_FALSE(pins.applyPinned(entryPathFor(tmp.path(), QStringLiteral("n1")), true));  // keeps its position
    ASSERT_TRUE(pins.save());
    QFile f(QDir(tmp.path()).filePath(QStringLiteral("pin_order.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString p = tmp.path() + QStringLiteral("/notes/");
    const QByteArray expected = "{\n  \"" + (p + "n1.md.enc").toUtf8() + "\": 0,\n  \"" + (p + "n3.md.enc").toUtf8() +
                                "\": 2,\n  \"" + (p + "n4.md.enc").toUtf8() + "\": 3\n}";
    EXPECT_EQ(f.readAll(), expected);

    // A file written where the vault used to be: positions follow the ids,
    // and the next save names the notes where they are now.
    const QByteArray moved = R"({"/old/place/notes/n1.md.enc": 5, "/elsewhere/notes/n9.md.enc": 2.7})";
    const PinOrder read = PinOrder::fromBytes(moved, tmp.path());
    EXPECT_EQ(read.positionOf(entryPathFor(tmp.path(), QStringLiteral("n1"))), 5);
    EXPECT_EQ(read.positionOf(entryPathFor(tmp.path(), QStringLiteral("n9"))), 2);
    EXPECT_TRUE(read.toBytes().contains((p + "n9.md.enc").toUtf8()));
    EXPECT_FALSE(read.toBytes().contains("/old/place"));
}

TEST(PinOrderFile, FaultyFilesReadAsEmpty) {
    for (const QByteArray& bad : {QByteArray("[1,2]"), QByteArray("not json"), QByteArray(R"({"a": "x"})"),
                                 QByteArray(R"({"a": 1, "b": null})")}) {
        EXPECT_TRUE(PinOrder::fromBytes(bad, kVault).isEmpty()) << bad.constData();
    }
    QTemporaryDir tmp;
    EXPECT_TRUE(PinOrder::load(tmp.path()).isEmpty());
    EXPECT_FALSE(PinOrder().save());
}

TEST(NavPrefs, LoadingTable) {
    struct Case {
        const char* json;
        NavDimension dim;
        ListMode mode;
        ActivityItem activity;
    };
    const Case cases[] = {
        {R"({})", NavDimension::all, ListMode::titles, ActivityItem::library},
        {R"({"lastActivity":"graph","lastDimension":"tags"})", NavDimension::all, ListMode::titles,
         ActivityItem::library},
        {R"({"lastDimension":"topics"})", NavDimension::topics, ListMode::topicBoard, ActivityItem::topics},
        {R"({"lastActivity":"calendar","viewPrefs":{"time":"agenda"}})", NavDimension::time, ListMode::agenda,
         ActivityItem::calendar},
        {R"({"lastActivity":"calendar","viewPrefs":{"time":"weekly"}})", NavDimension::time, ListMode::calendar,
         ActivityItem::calendar},
        {R"({"lastActivity":"nope","lastDimension":"nope"})", NavDimension::all, ListMode::titles,
         ActivityItem::library},
    };
    for (const Case& c : cases) {
        NavState s;
        loadNavPrefs(*json::parse(QByteArray(c.json)), s, QStringLiteral("2026-12-15"), false);
        EXPECT_EQ(s.navDimension, c.dim) << c.json;
        EXPECT_EQ(s.listMode, c.mode) << c.json;
        EXPECT_EQ(s.activeActivity, c.activity) << c.json;
    }
}

TEST(NavPrefs, ClampsTruncatesAndStopsAtAWrongType) {
    NavState s;
    loadNavPrefs(*json::parse(QByteArray(R"({"sidebarWidth":100,"toolboxTab":2.7,"toolboxSwipeHintShown":true})")), s,
                 QStringLiteral("2026-12-15"), false);
    EXPECT_EQ(s.sidebarWidth, 240.0);
    EXPECT_EQ(s.toolboxLastTab, 2);
    EXPECT_FALSE(s.toolboxSwipeHintPending);
    NavState t;
    loadNavPrefs(*json::parse(QByteArray(R"({"sidebarWidth":1200,"toolboxTab":9})")), t, QStringLiteral("x"), false);
    EXPECT_EQ(t.sidebarWidth, 800.0);
    EXPECT_EQ(t.toolboxLastTab, 4);
    EXPECT_TRUE(t.toolboxSwipeHintPending);

    NavState u;
    loadNavPrefs(*json::parse(QByteArray(R"({"lastDimension":"tags","quickFilterExpanded":"yes",
        "searchBarHidden":true,"sidebarCollapsed":true,"toolboxOpen":true})")),
                 u, QStringLiteral("x"), false);
    EXPECT_EQ(u.navDimension, NavDimension::tags);
    EXPECT_TRUE(u.quickFilterExpanded);
    EXPECT_FALSE(u.searchBarHidden);
    EXPECT_FALSE(u.sidebarCollapsed);
    EXPECT_FALSE(u.reopenToolbox);
}

TEST(NavPrefs, SaveWritesTheWholeObjectAndReadsBack) {
    NavState s;
    switchToDimension(s, NavDimension::tags);
    switchToListMode(s, ListMode::flat);
    switchToDimension(s, NavDimension::all);
    switchToDimension(s, NavDimension::tags);
    EXPECT_EQ(s.listMode, ListMode::flat);
    s.activeActivity = ActivityItem::tags;
    s.setViewPref(NavDimension::all, ListMode::flat);
    jumpToLibraryTitlesList(s);
    s.activeActivity = ActivityItem::tags;
    s.navDimension = NavDimension::tags;
    EXPECT_EQ(json::dump(saveNavPrefs(s)),
              QByteArray(R"({"lastDimension":"tags","lastActivity":"tags","viewPrefs":{"tags":"flat","all":"titles"},)"
                         R"("quickFilterExpanded":false,"searchBarHidden":false,"sidebarCollapsed":false,)"
                         R"("sidebarWidth":380.0,"toolboxOpen":false,"toolboxTab":0,"toolboxSwipeHintShown":true})"));
    NavState back;
    loadNavPrefs(saveNavPrefs(s), back, QStringLiteral("x"), false);
    EXPECT_EQ(back.navDimension, NavDimension::tags);
    EXPECT_EQ(back.listMode, ListMode::flat);
    EXPECT_EQ(back.viewPrefFor(NavDimension::all), ListMode::titles);
}

TEST(NavPrefs, WelcomePanelAndFocusMode) {
    NavState s;
    const NavLoadEffects fx = loadNavPrefs(*json::parse(QByteArray(R"({"lastWelcomePanelDate":"2026-12-14"})")), s,
                                           QStringLiteral("2026-12-15"), true);
    EXPECT_TRUE(s.welcomePanelExpanded);
    EXPECT_TRUE(fx.saveNow && fx.startWelcomeCollapse && fx.startCrossDayCheck);
    EXPECT_EQ(s.lastWelcomePanelDate, QStringLiteral("2026-12-15"));
    s.welcomePanelExpanded = false;
    EXPECT_FALSE(crossDayTick(s, QStringLiteral("2026-12-15")));
    EXPECT_TRUE(crossDayTick(s, QStringLiteral("2026-12-16")));
    EXPECT_TRUE(s.welcomePanelExpanded);

    NavState f;
    f.sidebarCollapsed = true;
    toggleFocusMode(f);
    toggleFocusMode(f);
    EXPECT_TRUE(f.sidebarCollapsed);
    EXPECT_FALSE(f.focusMode);
}

TEST(LibrarySearch, ScoreOfTheKnownExample) {
    EntryPtr n = note(QStringLiteral("p"), QStringLiteral("Plan and plan B"), {QStringLiteral("planning")},
                      QStringLiteral("no plan"));
    n->setPinned(true);
    EXPECT_DOUBLE_EQ(searchScore(*n, QStringLiteral("plan"), {}, SearchWeights{}), 14.5);
    // An index hit decides the body term, whatever the loaded body holds.
    SearchResult titleOnly;
    titleOnly.noteId = QStringLiteral("p");
    SearchHits hits = hitsById({titleOnly});
    EXPECT_DOUBLE_EQ(searchScore(*n, QStringLiteral("plan"), hits, SearchWeights{}), 13.5);
    // A masked note gets no body term from its placeholder.
    EntryPtr masked = note(QStringLiteral("m"), QStringLiteral("x"), {}, QString());
    EXPECT_DOUBLE_EQ(searchScore(*masked, QStringLiteral("encrypted"), {}, SearchWeights{}), 0);
}

TEST(LibrarySearch, KeywordAndMergedPathsApplyTheSameFilters) {
    EntryPtr a = note(QStringLiteral("a"), QStringLiteral("Alpha"), {}, QString(), 1000);
    EntryPtr b = note(QStringLiteral("b"), QStringLiteral("beta alpha"), {}, QString(), 5000);
    EntryPtr c = note(QStringLiteral("c"), QStringLiteral("gamma"), {}, QStringLiteral("alpha inside"), 1000);
    EntryPtr d = note(QStringLiteral("d"), QStringLiteral("delta"), {}, QString(), 1000);
    b->meta().hasNp = true;
    const EntryList all{a, b, c, d};
    LibraryFilters none;
    EXPECT_EQ(ids(filterKeyword(all, QString(), {}, none)), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(ids(filterKeyword(all, QStringLiteral("alpha"), {}, none)), (QStringList{"a", "b", "c"}));
    // A masked body is found through the index only.
    SearchResult hit;
    hit.noteId = QStringLiteral("d");
    EXPECT_EQ(ids(filterKeyword(all, QStringLiteral("alpha"), hitsById({hit}), none)),
              (QStringList{"a", "b", "c", "d"}));

    const QList<SemanticHit> semantic{{QStringLiteral("d"), 0.9}, {QStringLiteral("a"), 0.8}};
    QSet<QString> keyword;
    EXPECT_EQ(ids(filterSemanticMerged(all, QStringLiteral("beta"), {}, semantic, none, &keyword)),
              (QStringList{"b", "d", "a"}));
    EXPECT_EQ(keyword, QSet<QString>{QStringLiteral("b")});
    // Old semantic hits with an empty query list only those notes.
    EXPECT_EQ(ids(filterSemanticMerged(all, QString(), {}, semantic, none, &keyword)), (QStringList{"d", "a"}));

    LibraryFilters locked;
    locked.lockedFilter = true;
    EXPECT_EQ(ids(filterKeyword(all, QString(), {}, locked)), QStringList{"b"});
    EXPECT_EQ(ids(filterSemanticMerged(all, QStringLiteral("alpha"), {}, semantic, locked, &keyword)),
              QStringList{"b"});
    LibraryFilters ranged;
    ranged.dateRange = DateRange{4000, 6000};
    EXPECT_EQ(ids(filterKeyword(all, QString(), {}, ranged)), QStringList{"b"});
    EXPECT_EQ(ids(filterSemanticMerged(all, QString(), {}, semantic, ranged, &keyword)), QStringList{});
}

TEST(LibrarySearch, SemanticBonusAndThresholds) {
    EntryPtr a = note(QStringLiteral("a"), QStringLiteral("Budget plan"));
    EntryPtr b = note(QStringLiteral("b"), QStringLiteral("x"), {}, QStringLiteral("the budget"));
    const QList<SemanticHit> out = applySemanticBonus(
        {{QStringLiteral("b"), 0.6}, {QStringLiteral("a"), 0.95}, {QStringLiteral("gone"), 0.7}},
        QStringLiteral(" Budget "), {a, b}, 0.15, 0.05);
    EXPECT_EQ(out, (QList<SemanticHit>{{QStringLiteral("a"), 1.0}, {QStringLiteral("gone"), 0.7},
                                       {QStringLiteral("b"), 0.65}}));
    EXPECT_EQ(semanticThreshold(QStringLiteral("broad")), 0.4);
    EXPECT_EQ(semanticThreshold(QStringLiteral("precise")), 0.7);
    EXPECT_EQ(semanticThreshold(QStringLiteral("other")), 0.55);
}

TEST(LibraryFilters, FocusFiltersAroundMidnight) {
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
    auto at = [](const QDateTime& t) {
        EntryPtr e = note(t.toString(QStringLiteral("MMddHHmmss")), QStringLiteral("n"));
        e->meta().updatedMs = t.toMSecsSinceEpoch();
        return e;
    };
    EntryPtr early = at(QDateTime(QDate(2026, 12, 15), QTime(0, 0, 30)));
    EntryPtr lateYesterday = at(QDateTime(QDate(2026, 12, 14), QTime(23, 59)));
    EntryPtr sevenDays = at(now.addDays(-7));
    EntryPtr sixDays = at(now.addDays(-6).addSecs(60));
    EntryPtr midnight = at(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    const EntryList all{early, lateYesterday, sevenDays, sixDays, midnight};
    EXPECT_EQ(applyFocusFilter(all, FocusFilter::today, now), (EntryList{early, midnight}));
    EXPECT_EQ(applyFocusFilter(all, FocusFilter::recent7, now), (EntryList{lateYesterday, sixDays}));
    EXPECT_EQ(applyFocusFilter(all, FocusFilter::none, now), all);
}

TEST(LibraryFilters, RangesOfTheTimeFilter) {
    const DateRange dec = monthRange(QDate(2026, 12, 9));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(dec.startMs), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(dec.endMs), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)));
    const DateRange day = daysRange(QDate(2026, 3, 4), QDate(2026, 3, 4));
    EXPECT_EQ(day, dayRange(QDate(2026, 3, 4)));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(day.endMs), QDateTime(QDate(2026, 3, 4), QTime(23, 59, 59, 999)));
}

TEST(LibraryFilters, TaskRoleCountsAndClearing) {
    EntryPtr unset = note(QStringLiteral("t1"), QStringLiteral("t"));
    unset->meta().kind = NoteKind::task;
    EntryPtr urgent = note(QStringLiteral("t2"), QStringLiteral("t"));
    urgent->meta().kind = NoteKind::task;
    urgent->meta().taskStatus = QStringLiteral("completed");
    urgent->meta().taskPriority = QStringLiteral("urgent");
    EntryPtr looksLikeTask = note(QStringLiteral("n"), QStringLiteral("TODO"));
    const EntryList all{unset, urgent, looksLikeTask};
    LibraryFilters f;
    f.taskStatusFilter = QStringLiteral("pending");
    EXPECT_EQ(applyTaskFilters(all, f), EntryList{unset});
    f.taskStatusFilter.reset();
    f.taskPriorityFilter = QStringLiteral("urgent");
    EXPECT_EQ(applyTaskFilters(all, f), EntryList{urgent});
    f.kindFilter = NoteKind::task;
    EXPECT_EQ(applyRoleFilter(all, f, [](const NoteEntry& n) {
                  return n.title() == QLatin1String("TODO") ? NoteKind::task : n.meta().kind;
              }),
              all);
    f.selectedTags = {QStringLiteral("x")};
    f.pinnedOnly = true;
    f.showHidden = true;
    f.focusFilter = FocusFilter::pinned;
    EXPECT_EQ(f.activeDimensionCount(), 4);
    f.clearAll();
    EXPECT_EQ(f.activeDimensionCount(), 0);
    EXPECT_EQ(f.focusFilter, FocusFilter::pinned);
}

TEST(LibraryFilters, SortOrders) {
    EntryPtr a = note(QStringLiteral("a"), QStringLiteral("apple"), {}, QString(), 3000);
    EntryPtr b = note(QStringLiteral("b"), QStringLiteral("Apple"), {}, QString(), 2000);
    EntryPtr c = note(QStringLiteral("c"), QStringLiteral("banana"), {}, QString(), 1000);
    EntryPtr d = note(QStringLiteral("d"), QStringLiteral("cherry"), {}, QString(), 4000);
    c->meta().remindAtMs = 50;
    a->meta().remindAtMs = 10;
    b->meta().createdMs.reset();
    auto sorted = [&](NoteSortBy by) {
        EntryList l{a, b, c, d};
        std::stable_sort(l.begin(), l.end(), [by](const EntryPtr& x, const EntryPtr& y) {
            return compareBySort(*x, *y, by) < 0;
        });
        return ids(l);
    };
    EXPECT_EQ(sorted(NoteSortBy::updated), (QStringList{"d", "a", "b", "c"}));
    EXPECT_EQ(sorted(NoteSortBy::created), (QStringList{"d", "a", "b", "c"}));
    EXPECT_EQ(sorted(NoteSortBy::title), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(compareBySort(*a, *b, NoteSortBy::title), 0);
    EXPECT_EQ(sorted(NoteSortBy::remindAt), (QStringList{"a", "c", "d", "b"}));

    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath(QStringLiteral("notes"));
    QFile big(QDir(tmp.path()).filePath(QStringLiteral("notes/big.json.enc")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(100, 'x'));
    big.close();
    const NoteEntry bigNote(entryPathFor(tmp.path(), QStringLiteral("big")), NoteMeta(), QString());
    const NoteEntry missing(entryPathFor(tmp.path(), QStringLiteral("none")), NoteMeta(), QString());
    EXPECT_EQ(notePrimaryJsonSize(bigNote), 100);
    EXPECT_EQ(notePrimaryJsonSize(missing), 0);
    EXPECT_LT(compareBySort(bigNote, missing, NoteSortBy::fileSize), 0);
}

// Keys read once must order as the comparison does: ties keep the list's
// order, a missing creation time falls back to the update, titles ignore case.
TEST(LibraryFilters, SortedByEachOrderWithTiesPinsAndScores) {
    EntryPtr a = note(QStringLiteral("a"), QStringLiteral("apple"), {}, QString(), 3000);
    EntryPtr b = note(QStringLiteral("b"), QStringLiteral("Apple"), {}, QString(), 2000);
    EntryPtr c = note(QStringLiteral("c"), QStringLiteral("banana"), {}, QString(), 1000);
    EntryPtr d = note(QStringLiteral("d"), QStringLiteral("cherry"), {}, QString(), 4000);
    EntryPtr e = note(QStringLiteral("e"), QStringLiteral("apple"), {}, QString(), 3000);
    a->meta().remindAtMs = 10;
    c->meta().remindAtMs = 50;
    b->meta().createdMs.reset();
    c->meta().createdMs = 5000;
    d->setPinned(true);
    const EntryList all{a, b, c, d, e};
    const NoteScore byId = [](const NoteEntry& n) {
        const QString id = noteIdFromPath(n.file());
        return id == QLatin1String("b") || id == QLatin1String("c") ? 2.0 : 0.0;
    };
    struct Case {
        const char* name;
        NoteSortBy by;
        NoteScore score;
        QStringList want;
    };
    const Case cases[] = {
        {"updated", NoteSortBy::updated, {}, {"d", "a", "e", "b", "c"}},
        {"created", NoteSortBy::created, {}, {"d", "c", "a", "e", "b"}},
        {"title", NoteSortBy::title, {}, {"d", "a", "b", "e", "c"}},
        {"remindAt", NoteSortBy::remindAt, {}, {"d", "a", "c", "e", "b"}},
        {"fileSize, nothing on disk", NoteSortBy::fileSize, {}, {"d", "a", "b", "c", "e"}},
        {"score before pinned", NoteSortBy::updated, byId, {"b", "c", "d", "a", "e"}},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(ids(sortedBy(all, t.by, t.score)), t.want) << t.name;
        // The same order as the pairwise comparison.
        EntryList ref = all;
        std::stable_sort(ref.begin(), ref.end(), [&](const EntryPtr& x, const EntryPtr& y) {
            const double sx = t.score ? t.score(*x) : 0, sy = t.score ? t.score(*y) : 0;
            if (sx != sy) return sx > sy;
            if (x->pinned() != y->pinned()) return x->pinned();
            return compareBySort(*x, *y, t.by) < 0;
        });
        EXPECT_EQ(ids(ref), t.want) << t.name;
    }
    EXPECT_TRUE(sortedBy({}, NoteSortBy::title).isEmpty());
}

// A list long enough that the sort leaves its small-list path, full of equal
// times, pins, reminders, missing creation times and times before 1970: every
// order still matches the pairwise comparison with ties in list order.
TEST(LibraryFilters, SortedByKeepsTiesInOrderOnALongList) {
    EntryList all;
    for (int i = 0; i < 600; ++i) {
        EntryPtr n = note(QStringLiteral("n%1").arg(i), QStringLiteral("t"), {}, QString(), (i * 7 % 13 - 6) * 1000);
        if (i % 5 == 0) n->meta().createdMs.reset();
        if (i % 3 == 0) n->meta().remindAtMs = (i * 11 % 4) * 100;
        if (i % 17 == 0) n->meta().updatedMs.reset();
        n->setPinned(i % 7 == 0);
        all << n;
    }
    for (const NoteSortBy by : {NoteSortBy::updated, NoteSortBy::created, NoteSortBy::remindAt, NoteSortBy::fileSize}) {
        EntryList ref = all;
        std::stable_sort(ref.begin(), ref.end(), [&](const EntryPtr& x, const EntryPtr& y) {
            if (x->pinned() != y->pinned()) return x->pinned();
            return compareBySort(*x, *y, by) < 0;
        });
        EXPECT_EQ(ids(sortedBy(all, by)), ids(ref)) << int(by);
        // A list already in that order comes back as it is.
        EXPECT_EQ(ids(sortedBy(ref, by)), ids(ref)) << int(by);
    }
}

// Filters that drop nothing hand the same list on; one that drops notes keeps
// the others in order.
TEST(LibraryFilters, NarrowKeepsOrderAndDropsOnlyWhatFiltersSay) {
    EntryPtr a = note(QStringLiteral("a"), QStringLiteral("one"), {QStringLiteral("Work")}, QString(), 1000);
    EntryPtr b = note(QStringLiteral("b"), QStringLiteral("two"), {}, QString(), 2000);
    EntryPtr h = note(QStringLiteral("h"), QStringLiteral("three"), {QStringLiteral("work")}, QString(), 3000);
    EntryPtr p = note(QStringLiteral("p"), QStringLiteral("four"), {}, QString(), 4000);
    h->meta().hidden = true;
    p->setPinned(true);
    const EntryList all{a, b, h, p};
    ListInputs in;
    in.nowLocal = QDateTime::currentDateTime();
    EXPECT_EQ(ids(narrow(all, in)), (QStringList{"a", "b", "p"}));
    in.filters.showHidden = true;
    EXPECT_EQ(ids(narrow(all, in)), (QStringList{"a", "b", "h", "p"}));
    in.filters.selectedTags = {QStringLiteral("WORK")};
    EXPECT_EQ(ids(narrow(all, in)), (QStringList{"a", "h"}));
    in.filters.selectedTags.clear();
    in.filters.pinnedOnly = true;
    EXPECT_EQ(ids(narrow(all, in)), QStringList{"p"});
    in.filters.pinnedOnly = false;
    in.filters.showHidden = false;
    EXPECT_EQ(ids(filterKeyword(all, QStringLiteral("t"), {}, in.filters)), (QStringList{"b", "h"}));
    EXPECT_EQ(ids(filterKeyword(all, QString(), {}, in.filters)), (QStringList{"a", "b", "h", "p"}));
}

TEST(LibraryFilters, TitlesListScoresThenPinsThenOrder) {
    EntryPtr a = note(QStringLiteral("a"), QStringLiteral("plan"), {}, QString(), 1000);
    EntryPtr b = note(QStringLiteral("b"), QStringLiteral("plan plan"), {}, QString(), 500);
    EntryPtr c = note(QStringLiteral("c"), QStringLiteral("other"), {QStringLiteral("Work")}, QString(), 3000);
    EntryPtr h = note(QStringLiteral("h"), QStringLiteral("hidden"), {}, QString(), 9000);
    h->meta().hidden = true;
    c->setPinned(true);
    ListInputs in;
    in.nowLocal = QDateTime::currentDateTime();
    EXPECT_EQ(ids(buildTitlesList({a, b, c, h}, in)), (QStringList{"c", "a", "b"}));
    in.query = QStringLiteral("plan");
    EXPECT_EQ(ids(buildTitlesList({a, b}, in)), (QStringList{"b", "a"}));
    in.query.clear();
    in.filters.selectedTags = {QStringLiteral("work")};
    EXPECT_EQ(ids(buildTitlesList({a, b, c, h}, in)), QStringList{"c"});
}

TEST(LibraryTags, ListsCountsAndIncrementalAdds) {
    TagLists empty = buildTagLists({}, {});
    EXPECT_TRUE(empty.allTags.isEmpty());
    EXPECT_TRUE(empty.tagFreq.isEmpty());

    const EntryList notes{note(QStringLiteral("1"), QStringLiteral("x"), {QStringLiteral("beta"), QStringLiteral("Today")}),
                          note(QStringLiteral("2"), QStringLiteral("x"), {QStringLiteral("Alpha")}),
                          note(QStringLiteral("3"), QStringLiteral("x"), {QStringLiteral("alpha"), QStringLiteral("beta")})};
    TagLists lists = buildTagLists(notes, {QStringLiteral("styled")});
    ASSERT_EQ(lists.allTags.size(), 4);
    EXPECT_EQ(lists.allTags.mid(2), (QStringList{QStringLiteral("beta"), QStringLiteral("styled")}));
    EXPECT_EQ(lists.tagFreq.value(QStringLiteral("beta")), 2);
    EXPECT_EQ(lists.tagFreq.value(QStringLiteral("Alpha")), 1);
    EXPECT_EQ(lists.tagFreq.value(QStringLiteral("styled")), 0);
    EXPECT_FALSE(lists.tagFreq.contains(QStringLiteral("Today")));
    EXPECT_EQ(lists.noteTags.find(QStringLiteral("1"))->size(), 1);

    lists.tagFreq[QStringLiteral("a")] = 3;
    lists.allTags.push_front(QStringLiteral("a"));
    addTagsIncremental(lists, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(lists.tagFreq.value(QStringLiteral("a")), 4);
    EXPECT_EQ(lists.tagFreq.value(QStringLiteral("b")), 1);
    EXPECT_EQ(lists.allTags.back(), QStringLiteral("b"));
}

TEST(LibraryTags, RenameAndRemoveInListsAndDocuments) {
    EXPECT_EQ(withTagRenamed({"A", "x", "A"}, "A", "B"), (QStringList{"B", "x", "A"}));
    EXPECT_EQ(withTagRenamed({"A", "B"}, "A", "B"), QStringList{"B"});
    EXPECT_EQ(withoutTag({"A", "x", "A"}, "A"), QStringList{"x"});

    Json doc = *json::parse(QByteArray(R"({"tags":{"assignments":[{"tag_id":"A","kind":"static"},
        {"tag_id":"B","kind":"static"},{"tag_id":"C","kind":"static"}],"tag_ids":["A","B","C"]}})"));
    ASSERT_TRUE(renameTagInDocument(doc, QStringLiteral("A"), QStringLiteral("B"), 77));
    const Json& list = doc["tags"]["assignments"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["tag_id"], "C");
    EXPECT_EQ(list[1]["tag_id"], "B");
    EXPECT_EQ(list[1]["source"], "user");
    EXPECT_EQ(list[1]["created_at"], 77);
    EXPECT_EQ(doc["tags"]["tag_ids"], Json::array({"B", "C"}));
    EXPECT_FALSE(renameTagInDocument(doc, QStringLiteral("zzz"), QStringLiteral("B"), 1));
    ASSERT_TRUE(removeTagFromDocument(doc, QStringLiteral("C")));
    EXPECT_EQ(doc["tags"]["assignments"].size(), 1u);
    EXPECT_EQ(doc["tags"]["tag_ids"], Json::array({"B"}));
    EXPECT_FALSE(removeTagFromDocument(doc, QStringLiteral("C")));
}

TEST(IconColors, DerivedOverHct) {
    // A white paper is neutral: tone 52 on light, 72 on dark, a grey (sRGB
    // greys keep a trace of CAM16 chroma, below the colourful threshold).
    for (const auto& [dark, tone] : {std::pair{false, 52.0}, std::pair{true, 72.0}}) {
        const QColor c = deriveIconColor(Qt::white, dark);
        const hct::Hct h = hct::Hct::fromArgb(c.rgb());
        EXPECT_NEAR(h.tone(), tone, 0.6);
        EXPECT_EQ(c.red(), c.green());
        EXPECT_EQ(c.green(), c.blue());
    }
    // A strong paper keeps its hue with a tamed chroma on both rules.
    const QColor red(0xE5, 0x39, 0x35);
    const hct::Hct base = hct::Hct::fromArgb(red.rgb());
    const hct::Hct icon = hct::Hct::fromArgb(deriveIconColor(red, false).rgb());
    const hct::Hct badge = hct::Hct::fromArgb(deriveBadgeBg(red, true).rgb());
    EXPECT_NEAR(icon.hue(), base.hue(), 2.0);
    EXPECT_NEAR(icon.chroma(), 36, 1.5);
    EXPECT_NEAR(icon.tone(), 52, 0.6);
    EXPECT_NEAR(badge.chroma(), 12, 1.5);
    EXPECT_NEAR(badge.tone(), 15, 0.6);
    EXPECT_EQ(parsePaperHex(QStringLiteral("#FFF8E1")), QColor(0xFF, 0xF8, 0xE1));
    EXPECT_FALSE(parsePaperHex(QStringLiteral("FFF8E1")).has_value());
    EXPECT_FALSE(parsePaperHex(QStringLiteral("#GGGGGG")).has_value());
}

TEST(IconColors, PaperComesFromTheNoteThenItsHintThenItsKindThenTheSettings) {
    AppSettings settings;
    settings.editorPaperColorHex = QStringLiteral("#EFF3E8");
    NoteStyleOverride taskTheme;
    taskTheme.paperColorHex = QStringLiteral("#FFF8E1");
    settings.kindThemes.insert(NoteKind::task, taskTheme);
    auto withOwn = [](std::optional<QString> paper) {
        NoteStyleOverride o;
        o.paperColorHex = std::move(paper);
        return o;
    };
    struct Case {
        const char* name;
        NoteKind kind;
        std::optional<NoteStyleOverride> own;
        std::optional<QString> hint;
        QString want;
    };
    const Case cases[] = {
        {"own override wins", NoteKind::task, withOwn(QStringLiteral("#112233")), QStringLiteral("#445566"), "#112233"},
        {"an empty own value is unset", NoteKind::task, withOwn(QString()), QStringLiteral("#445566"), "#445566"},
        {"hint before the kind", NoteKind::task, std::nullopt, QStringLiteral("#445566"), "#445566"},
        {"kind theme", NoteKind::task, withOwn(std::nullopt), std::nullopt, "#FFF8E1"},
        {"kind without a theme", NoteKind::note, std::nullopt, std::nullopt, "#EFF3E8"},
    };
    for (const Case& c : cases) {
        NoteMeta meta(QStringLiteral("t"));
        meta.kind = c.kind;
        meta.styleOverride = c.own;
        EXPECT_EQ(resolveNotePaperHex(meta, c.hint, settings), c.want) << c.name;
    }

    const auto colors = iconColorsForPaper(QStringLiteral("#FFF8E1"), true);
    ASSERT_TRUE(colors.has_value());
    EXPECT_EQ(colors->icon, deriveIconColor(QColor(0xFF, 0xF8, 0xE1), true));
    EXPECT_EQ(colors->badge, deriveBadgeBg(QColor(0xFF, 0xF8, 0xE1), true));
    // Asked again, and in the other mode: the remembered colours are the mode's own.
    for (const bool dark : {false, true, false}) {
        const auto again = iconColorsForPaper(QStringLiteral("#fff8e1"), dark);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->icon, deriveIconColor(QColor(0xFF, 0xF8, 0xE1), dark)) << dark;
        EXPECT_EQ(again->badge, deriveBadgeBg(QColor(0xFF, 0xF8, 0xE1), dark)) << dark;
    }
    EXPECT_NE(iconColorsForPaper(QStringLiteral("#FFF8E1"), false)->icon, colors->icon);
    EXPECT_FALSE(iconColorsForPaper(QStringLiteral("#FFF8E1CC"), false)) << "only six digits parse";
}

}  // namespace library_logic_test

namespace library_logic_test {

TEST(LibrarySearch, OnlyTheLatestSemanticRequestIsApplied) {
    RequestSequence seq;
    const quint64 older = seq.begin();
    const quint64 newer = seq.begin();
    EXPECT_FALSE(seq.isLatest(older));  // its late answer is dropped
    EXPECT_TRUE(seq.isLatest(newer));
    seq.cancelAll();
    EXPECT_FALSE(seq.isLatest(newer));
}

}  // namespace library_logic_test

#include "core/library/trash_rules.h"

namespace library_logic_test {

TEST(TrashRules, TabsAfterTrashing) {
    struct Case {
        int active, removed, count;
        TabsAfter expected;
    };
    const Case cases[] = {
        {0, 0, 1, {0, std::nullopt}},  // the only tab: no tab, no current note
        {2, 2, 3, {1, 1}},             // the active last of three: the second becomes current
        {1, 1, 3, {1, 1}},             // the active middle one: the next takes its place
        {2, 0, 3, {1, 1}},             // a tab before the active one shifts it left
        {0, 2, 3, {0, 0}},             // a tab after it changes nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(afterTabRemoved(c.active, c.removed, c.count), c.expected) << c.active << " " << c.removed;
    }
    EXPECT_EQ(afterTabsRemoved(4, {3, 4}, 5), (TabsAfter{2, 2}));
    EXPECT_EQ(afterTabsRemoved(1, {0, 1, 2}, 3), (TabsAfter{0, std::nullopt}));
}

TEST(TrashRules, RestoredTabAndMessages) {
    const QList<RestoredTab> three{{false, false}, {true, false}, {false, false}};
    EXPECT_EQ(restoredActiveIndex(7, three), 0);
    EXPECT_EQ(restoredActiveIndex(2, three), 2);
    EXPECT_EQ(restoredActiveIndex(1, three), 0);  // hidden gives way
    EXPECT_EQ(restoredActiveIndex(1, {{false, true}, {false, true}}), 1);  // none qualifies: stays
    EXPECT_EQ(trashMessage(3, 2, false), QStringLiteral("Failed to move to trash: 3 moved, 2 failed"));
    EXPECT_EQ(trashMessage(3, 2, true), QStringLiteral("移动到回收站失败：3 moved, 2 failed"));
    EXPECT_EQ(trashMessage(5, 0, false), QStringLiteral("Moved to trash"));
}

}  // namespace library_logic_test
