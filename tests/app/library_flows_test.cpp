#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_agent_api.h"
#include "app/home_page/home_page_state.h"
#include "core/agent_api/agent_api_controller.h"
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_tab_commands.h"
#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/home_layout_tag_tree.h"
#include "app/home_page/layout/home_layout_tag_views.h"
#include "app/home_page/library/home_page_library.h"
#include "app/home_page/library/home_page_tag_tree.h"
#include "app/home_page/page_snack.h"
#include "core/knowledge/knowledge_applicator.h"
#include "core/knowledge/knowledge_transaction.h"
#include "core/library/tag_tree.h"
#include "core/library/tag_lists.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/vault_trash.h"
#include "widgets/note_list_menu/note_context_menu.h"
#include "app/home_page/library/note_multi_select.h"
#include "app/home_page/layout/explorer_list_models.h"
#include "app/home_page/library/note_tiles.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/derived/derived_service.h"
#include "support/ai_fakes.h"
#include "support/json_text.h"
#include "core/library/icon_colors.h"
#include "core/library/library_entries.h"
#include "core/tags/tag_service.h"
#include "core/window_manager/window_registry.h"
#include "core/window_manager/window_store.h"
#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/json.h"

#include <QtCore/QScopeGuard>

#include <ctime>
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_properties.h"
#include "support/coro.h"
#include "core/commands/command_tables.h"
#include "platform/clipboard.h"
#include "platform/file_reveal.h"
#include "support/home_page_fixture.h"
#include "support/qt_printers.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

using namespace shell_test;

namespace {

// ---- Tiles ---------------------------------------------------------------------------

std::shared_ptr<NoteEntry> tileNote(const QString& title, const QString& body = {}) {
    NoteMeta meta(title);
    meta.updatedMs = 1'700'000'000'000;
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n1.md.enc"), meta, body);
}

note_tiles::Context searching(const QString& typed) {
    note_tiles::Context ctx;
    ctx.searchText = typed;
    ctx.query = typed.trimmed().toLower();
    ctx.now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    return ctx;
}

TEST(NoteTiles, StatesAndMarkers) {
    struct Case {
        const char* name;
        std::function<void(NoteMeta&)> set;
        note_tiles::Kind kind;
        QString icon;
        QString tint;
        bool locked;
        bool completed;
    };
    const QList<Case> cases{
        {"completed task", [](NoteMeta& m) { m.kind = NoteKind::task; m.taskStatus = "completed"; },
         note_tiles::Kind::note, "check_circle", "tertiary", false, true},
        {"pending task", [](NoteMeta& m) { m.kind = NoteKind::task; m.taskStatus = "pending"; },
         note_tiles::Kind::note, "radio_button_unchecked", "", false, false},
        {"task without status", [](NoteMeta& m) { m.kind = NoteKind::task; },
         note_tiles::Kind::note, note_tiles::kindIcon(NoteKind::task), "", false, false},
        // The title tile never shows a task state, but still dims a completed task.
        {"completed task, title tile", [](NoteMeta& m) { m.kind = NoteKind::task; m.taskStatus = "completed"; },
         note_tiles::Kind::title, note_tiles::kindIcon(NoteKind::task), "", false, true},
        {"deck", [](NoteMeta& m) { m.isDeck = true; }, note_tiles::Kind::note, "slideshow", "", false, false},
        {"password without enc, note tile", [](NoteMeta& m) { m.hasNp = true; }, note_tiles::Kind::note,
         note_tiles::kindIcon(NoteKind::note), "", false, false},
        {"password without enc, title tile", [](NoteMeta& m) { m.hasNp = true; }, note_tiles::Kind::title,
         note_tiles::kindIcon(NoteKind::note), "", true, false},
        {"password and enc", [](NoteMeta& m) { m.hasNp = true; m.enc = true; }, note_tiles::Kind::note,
         note_tiles::kindIcon(NoteKind::note), "", true, false},
    };
    for (const Case& c : cases) {
        auto note = tileNote("T");
        c.set(note->meta());
        const note_tiles::Tile t = note_tiles::build(*note, searching(""), c.kind);
        EXPECT_EQ(t.icon, c.icon) << c.name;
        EXPECT_EQ(t.iconTint, c.tint) << c.name;
        EXPECT_EQ(t.locked, c.locked) << c.name;
        EXPECT_EQ(t.completed, c.completed) << c.name;
    }
}

TEST(NoteTiles, UntintedIconsTakeTheirColoursFromThePaper) {
    note_tiles::Context ctx = searching("");
    ctx.dark = true;
    ctx.paperHexOf = [](const NoteEntry& n) {
        return n.title() == QStringLiteral("Bad") ? QStringLiteral("cream") : QStringLiteral("#FFF8E1");
    };
    const QColor paper(0xFF, 0xF8, 0xE1);
    auto plain = tileNote("Plain");
    for (const auto kind : {note_tiles::Kind::note, note_tiles::Kind::title}) {
        const note_tiles::Tile t = note_tiles::build(*plain, ctx, kind);
        EXPECT_EQ(t.iconColor, library::deriveIconColor(paper, true).name(QColor::HexArgb));
        EXPECT_EQ(t.badgeColor, library::deriveBadgeBg(paper, true).name(QColor::HexArgb));
    }
    // A tinted task status keeps its theme tint; an unreadable paper falls back to the theme.
    auto done = tileNote("Done");
    done->meta().kind = NoteKind::task;
    done->meta().taskStatus = QStringLiteral("completed");
    EXPECT_TRUE(note_tiles::build(*done, ctx, note_tiles::Kind::note).iconColor.isEmpty());
    EXPECT_FALSE(note_tiles::build(*done, ctx, note_tiles::Kind::title).iconColor.isEmpty());
    auto bad = tileNote("Bad");
    EXPECT_TRUE(note_tiles::build(*bad, ctx, note_tiles::Kind::note).iconColor.isEmpty());
    EXPECT_TRUE(note_tiles::build(*bad, ctx, note_tiles::Kind::note).badgeColor.isEmpty());
}

TEST(NoteTiles, TitleTagsAndOverflow) {
    auto note = tileNote("   ");
    note->setTags({"a", "Today", "b", "c", "d", "e"});
    note_tiles::Context ctx = searching("");
    EXPECT_EQ(note_tiles::build(*note, ctx, note_tiles::Kind::note).title, "(Untitled)");
    ctx.chinese = true;
    const note_tiles::Tile t = note_tiles::build(*note, ctx, note_tiles::Kind::note);
    EXPECT_EQ(t.title, "(无标题)");
    // Six tags of which one is a date label: three chips and "+2".
    EXPECT_EQ(t.tags, QStringList({"a", "b", "c"}));
    EXPECT_EQ(t.tagOverflow, 2);
    // The topic board hides its section's tag; the title tile has no chips.
    EXPECT_EQ(note_tiles::build(*note, ctx, note_tiles::Kind::note, "a").tags, QStringList({"b", "c", "d"}));
    EXPECT_TRUE(note_tiles::build(*note, ctx, note_tiles::Kind::title).tags.isEmpty());
}

TEST(NoteTiles, ExcerptsComeFromReadableBodiesOnly) {
    const QString body = QString(70, QLatin1Char('x')) + QStringLiteral(" needle here");
    auto note = tileNote("Plain", body);
    const note_tiles::Tile hit = note_tiles::build(*note, searching("needle"), note_tiles::Kind::note);
    EXPECT_TRUE(hit.excerpt.startsWith(QStringLiteral("…"))) << hit.excerpt.toStdString();
    EXPECT_TRUE(hit.excerptHtml.contains(QStringLiteral(">needle</span>"))) << hit.excerptHtml.toStdString();

    auto atStart = tileNote("Plain", QStringLiteral("needle first"));
    EXPECT_FALSE(note_tiles::build(*atStart, searching("needle"), note_tiles::Kind::note).excerpt.startsWith(QStringLiteral("…")));

    // A masked note's body is the placeholder: no excerpt from it, with or without a search.
    auto masked = tileNote("Locked body", QStringLiteral("(Encrypted)"));
    masked->mask();
    EXPECT_TRUE(note_tiles::build(*masked, searching("encrypted"), note_tiles::Kind::note).excerpt.isEmpty());
    EXPECT_TRUE(note_tiles::build(*masked, searching(""), note_tiles::Kind::note).excerpt.isEmpty());

    // A protected note shows nothing of its body when not searching.
    auto protectedNote = tileNote("P", QStringLiteral("secret words"));
    protectedNote->meta().hasNp = true;
    EXPECT_TRUE(note_tiles::build(*protectedNote, searching(""), note_tiles::Kind::note).excerpt.isEmpty());
    // Without a search, the Markdown is stripped.
    auto md = tileNote("M", QStringLiteral("# Head\n**bold** and [link](http://x)"));
    EXPECT_EQ(note_tiles::build(*md, searching(""), note_tiles::Kind::note).excerpt, "Head bold and link");
}

TEST(NoteTiles, HighlightMarksEveryMatchAndEscapesTheRest) {
    const QString html = note_tiles::highlightHtml(QStringLiteral("Ab <ab> x"), QStringLiteral("ab"), "#FFEB3B");
    EXPECT_EQ(html.count(QStringLiteral("<span")), 2);
    EXPECT_TRUE(html.contains(QStringLiteral(">Ab</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;<span")));
    EXPECT_FALSE(html.contains(QStringLiteral("<ab>")));
    // Blank text marks nothing; a trailing space marks only matches followed by one.
    EXPECT_TRUE(note_tiles::highlightHtml(QStringLiteral("ab"), QStringLiteral("  "), "#FFEB3B").isEmpty());
    EXPECT_EQ(note_tiles::highlightHtml(QStringLiteral("ab abc"), QStringLiteral("ab "), "#FFEB3B").count(QStringLiteral("<span")), 1);
}

// ---- Multi-selection ---------------------------------------------------------------------

TEST(NoteTiles, TimesReadAsTheLocalClockAndCalendarDo) {
    // What a local QDateTime gives, in zones with daylight saving, a half
    // hour offset and a fourteen hour one, across days, years and shifts.
    const QByteArray zoneBefore = qgetenv("TZ");
    const auto restore = qScopeGuard([&] {
        if (zoneBefore.isNull()) qunsetenv("TZ");
        else qputenv("TZ", zoneBefore);
        tzset();
    });
    const auto qtTime = [](qint64 ms, const QDateTime& now) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        if (at.date() == now.date()) return at.toString(QStringLiteral("HH:mm"));
        if (at.date().year() == now.date().year()) return at.toString(QStringLiteral("MM-dd"));
        return at.toString(QStringLiteral("yyyy-MM-dd"));
    };
    const qint64 hour = 3600 * 1000LL;
    // 2024-03-31 10:00 UTC: the day Europe's clocks went forward.
    const qint64 nowMs = 1711879200000LL;
    const QList<qint64> instants = {nowMs, nowMs - 1, nowMs - 9 * hour, nowMs - 10 * hour, nowMs - 11 * hour,
                                    nowMs + 13 * hour, nowMs - 24 * hour, nowMs - 90 * 24 * hour,
                                    1704067200000LL - 1, 1704067200000LL, 1704067200000LL - 14 * hour,
                                    1711846799999LL, 1711846800000LL, 0, -1, -86400001LL, 253402300799999LL,
                                    253402300800000LL};
    for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Pacific/Kiritimati"}) {
        qputenv("TZ", zone);
        tzset();
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs);
        for (const qint64 ms : instants) {
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(ms));
            EXPECT_EQ(note_tiles::absoluteTime(ms, now), qtTime(ms, now));
        }
        EXPECT_EQ(note_tiles::absoluteTime(nowMs, QDateTime::fromMSecsSinceEpoch(nowMs + 400 * 24 * hour)).size(), 10);
    }
}

TEST(NoteMultiSelect, TapsAndHeldPressesFollowTheirKeysAndTheWindowWidth) {
    NoteMultiSelect s;
    using R = NoteMultiSelect::TapResult;
    // Shift without an anchor is a plain tap: outside the mode it opens.
    EXPECT_EQ(s.tap("a", true, false), R::open);
    EXPECT_FALSE(s.active());
    // Ctrl turns the mode on with the note, and off again with the only one.
    EXPECT_EQ(s.tap("a", false, true), R::changed);
    EXPECT_TRUE(s.active());
    EXPECT_EQ(s.anchor(), std::optional<QString>("a"));
    EXPECT_EQ(s.tap("a", false, true), R::changed);
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(s.paths().isEmpty());
    // In the mode a plain tap toggles; Shift with an anchor asks for a range.
    s.tap("a", false, true);
    EXPECT_EQ(s.tap("b", false, false), R::changed);
    EXPECT_EQ(s.paths(), QSet<QString>({"a", "b"}));
    EXPECT_EQ(s.tap("c", true, false), R::range);
    // Shift with no anchor inside the mode toggles like a plain tap.
    s.setAnchor(std::nullopt);
    EXPECT_EQ(s.tap("b", true, false), R::changed);
    EXPECT_EQ(s.paths(), QSet<QString>({"a"}));

    // A held press starts the mode from 600 units; narrower, or already in
    // the mode, it is the menu's.
    NoteMultiSelect held;
    EXPECT_FALSE(held.longPress("x", 599));
    EXPECT_FALSE(held.active());
    EXPECT_TRUE(held.longPress("x", 600));
    EXPECT_TRUE(held.isNoteSelected("x"));
    EXPECT_EQ(held.anchor(), std::optional<QString>("x"));
    EXPECT_FALSE(held.longPress("y", 800));
}

TEST(NoteMultiSelect, DraggingFromASelectedRowDeselectsWhatItCrossesAndEndsTheMode) {
    NoteMultiSelect s;
    for (const char* f : {"a", "b", "c", "d"}) s.addNoteToSelection(f);
    s.pointerDown("a");
    for (const char* f : {"b", "c", "d"}) EXPECT_TRUE(s.pointerEntered(f)) << f;
    EXPECT_TRUE(s.paths().isEmpty());
    EXPECT_FALSE(s.active());
    EXPECT_TRUE(s.pointerUp());

    // From an unselected row it adds; crossing rows without a press does nothing.
    NoteMultiSelect adding;
    adding.addNoteToSelection("z");
    EXPECT_FALSE(adding.pointerEntered("a"));
    adding.pointerDown("a");
    adding.pointerEntered("b");
    EXPECT_EQ(adding.paths(), QSet<QString>({"z", "a", "b"}));
    adding.pointerUp();
    EXPECT_FALSE(adding.pointerEntered("c"));
}

TEST(NoteMultiSelect, WholeListOperationsKeepWhatTheListDoesNotShow) {
    auto entry = [](const char* id, QStringList tags = {}) {
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(id, tags), QString());
    };
    const NoteMultiSelect::NoteList all{entry("a", {"work"}), entry("b"), entry("c", {"work"}), entry("d")};
    const NoteMultiSelect::NoteList displayed{all[0], all[1]};  // a filter hides c and d
    auto files = [](const NoteMultiSelect& s) {
        QStringList out;
        for (const QString& p : s.paths()) out << QFileInfo(p).completeBaseName().section('.', 0, 0);
        out.sort();
        return out;
    };
    // Select All over the vault, Invert over the displayed list: exactly the
    // notes the filter hides stay selected.
    NoteMultiSelect s;
    s.selectAllNotes(all);
    s.invertSelection(displayed);
    EXPECT_EQ(files(s), QStringList({"c", "d"}));
    EXPECT_TRUE(s.active());
    // Inverting all that is selected and shown empties the set and ends the mode.
    NoteMultiSelect shownOnly;
    shownOnly.selectAllNotes(displayed);
    shownOnly.invertSelection(displayed);
    EXPECT_FALSE(shownOnly.active());
    EXPECT_EQ(shownOnly.count(), 0);
    // A tag no note carries still turns the mode on, with nothing selected.
    NoteMultiSelect byTag;
    byTag.selectNotesByTag("nobody", all);
    EXPECT_TRUE(byTag.active());
    EXPECT_EQ(byTag.count(), 0);
    byTag.selectNotesByTag("work", all);
    EXPECT_EQ(files(byTag), QStringList({"a", "c"}));
    // The selected notes come in the given list's order.
    NoteMultiSelect::NoteList picked = byTag.getSelectedNotes({all[2], all[1], all[0]});
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0], all[2]);
    // Removing the last one ends the mode.
    byTag.removeNoteFromSelection(all[0]->file());
    byTag.toggleNoteSelection(all[2]->file());
    EXPECT_FALSE(byTag.active());
}

TEST(FlatListPinnedCard, ShowsOneThenAllAndFoldsAway) {
    auto pin = [](const char* t) {
        NoteMeta m{QString::fromLatin1(t)};
        m.pinned = true;
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(QLatin1String(t)), m, QString());
    };
    const QList<std::shared_ptr<NoteEntry>> pinned{pin("p1"), pin("p2"), pin("p3")};
    auto kinds = [](const FlatListModel& m) {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i) {
            out << m.data(m.index(i), FlatListModel::KindRole).toString();
        }
        return out;
    };
    struct Case {
        const char* name;
        FlatListModel::PinnedCard card;
        QStringList rows;
    };
    const QList<Case> cases{
        {"closed", {false, false}, {"pinnedHeader", "pinnedNote", "pinnedFooter"}},
        {"expanded", {false, true}, {"pinnedHeader", "pinnedNote", "pinnedNote", "pinnedNote", "pinnedFooter"}},
        {"folded", {true, false}, {"pinnedHeader"}},
    };
    for (const Case& c : cases) {
        FlatListModel m;
        m.setContent(pinned, {}, {}, {}, c.card);
        EXPECT_EQ(kinds(m), c.rows) << c.name;
        EXPECT_EQ(m.data(m.index(0), FlatListModel::CountRole).toInt(), 3) << c.name;
    }
    // A single pin is shown without a footer.
    FlatListModel one;
    one.setContent({pin("solo")}, {}, {});
    EXPECT_EQ(kinds(one), QStringList({"pinnedHeader", "pinnedNote"}));
}

// ---- Flows on a real vault -----------------------------------------------------------

class LibraryFlows : public ::testing::Test {
protected:
    void SetUp() override {
        SignalService::setInstanceForTests(&statusSignals);
        FileService::setInstance(nullptr);
        FileService::instance().injectRepo(vault.repo);
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        tabs = page->part<HomePageTabs>();
        library = page->part<HomePageLibrary>();
        layout = page->part<HomeLayout>();
        explorer = page->part<ExplorerState>();
        ASSERT_TRUE(tabs && library && layout && explorer);
        HomePageTabs::Hooks h;
        h.registry = &registry;
        h.subWindowIds = []() -> QCoro::Task<QList<int>> { co_return QList<int>(); };
        h.invokeWindow = [](int, QString, Json) -> QCoro::Task<Json> { co_return Json(); };
        h.ask = [](QString, QString, QList<std::pair<QString, QString>>) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        h.showSnack = [this](QString text, int) { snacks << text; };
        tabs->setHooks(h);
        HomePageLibrary::Hooks lh;
        lh.confirm = [this](QString title, QString) -> QCoro::Task<bool> {
            asked << title;
            co_return confirmAnswer;
        };
        library->setHooks(lh);
        AppSettings s = page->pageSettings();
        s.enableMultiTab = true;
        page->setPageSettings(s);
    }
    void TearDown() override {
        drainPendingWork([this] { file.store.waitForIdle(); });
        // A scan opened this vault's vectors; the next test starts without them.
        runSync(EmbeddingService::instance().dispose());
        page.reset();
        app.reset();
        FileService::setInstance(nullptr);
        SignalService::setInstanceForTests(nullptr);
    }

    IndexRecord record(const QString& title, QStringList tags = {}) {
        return runSync(vault.repo->createNote(QStringLiteral("note"), std::move(tags), title));
    }
    QStringList listedTitles() const {
        QStringList out;
        for (const auto& n : page->listedNotes()) out << n->title();
        return out;
    }
    QStringList tabTitles() const {
        QStringList out;
        for (const auto& n : tabs->tabs()) out << n->title();
        return out;
    }
    std::shared_ptr<NoteEntry> listed(const QString& title) const {
        for (const auto& n : page->listedNotes()) {
            if (n->title() == title) return n;
        }
        return nullptr;
    }
    QString current() const { return page->currentNote() ? page->currentNote()->title() : QStringLiteral("-"); }
    QByteArray pinFile() const {
        QFile f(vault.root + "/pin_order.json");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ShellVault vault;
    SettingsFile file;
    FakeWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    QTemporaryDir support;
    WindowRegistry registry{support.path()};
    QStringList snacks;
    QStringList asked;
    bool confirmAnswer = true;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageTabs* tabs = nullptr;
    HomePageLibrary* library = nullptr;
    HomeLayout* layout = nullptr;
    ExplorerState* explorer = nullptr;
};

TEST_F(LibraryFlows, ScanOrdersPinsByTheFileAndKeepsEveryStoredTag) {
    const IndexRecord a = record("A");
    const IndexRecord b = record("B");
    const IndexRecord c = record("C");
    const IndexRecord plain = record("Plain", {"  ", "Today", "work"});
    runSync(vault.repo->batchUpdateMeta({{a.id, [](IndexRecord& r) { r.pinned = true; }},
                                         {b.id, [](IndexRecord& r) { r.pinned = true; }},
                                         {c.id, [](IndexRecord& r) { r.pinned = true; }}}));
    // Written while the vault lay in another folder: the notes are matched by id.
    QFile f(vault.root + "/pin_order.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("{\n  \"/old/place/notes/%1.md.enc\": 2,\n  \"/old/place/notes/%2.md.enc\": 0\n}")
                .arg(a.id, c.id)
                .toUtf8());
    f.close();
    page->setVaultFolder(std::nullopt);
    page->setVaultFolder(vault.root);

    runSync(library->scan());
    EXPECT_EQ(listedTitles(), QStringList({"C", "A", "B", "Plain"}));
    // Nothing but the note opened is decrypted, and the record's own tags stay
    // whole so a save keeps them.
    for (const auto& n : page->listedNotes()) {
        if (n != page->currentNote()) {
            EXPECT_TRUE(n->isMasked()) << n->title().toStdString();
        }
    }
    EXPECT_EQ(listed("Plain")->tags(), QStringList({"  ", "Today", "work"}));
    EXPECT_EQ(library->tagLists().allTags, QStringList({"work"}));
    // The first note of the list opens.
    EXPECT_EQ(current(), "C");
}

TEST_F(LibraryFlows, ANewNoteIsListedFirstOpenedAndWritten) {
    record("Older");
    runSync(library->scan());
    library->setHooks({});
    runSync(library->newNoteFlow({"a"}, QStringLiteral("Sure, here is the plan:\n\n# Weekly plan\n- item")));
    ASSERT_FALSE(page->listedNotes().isEmpty());
    const auto made = page->listedNotes().first();
    EXPECT_EQ(made->title(), "Weekly plan");
    EXPECT_EQ(current(), "Weekly plan");
    EXPECT_EQ(library->tagLists().tagFreq.value("a"), 1);
    const auto onDisk = vault.repo->recordCopy(made->id());
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_EQ(onDisk->title, "Weekly plan");
    EXPECT_EQ(onDisk->kind, "journal");
    // A later scan lists it from the index.
    runSync(library->scan());
    EXPECT_TRUE(listedTitles().contains("Weekly plan"));

    // Without content the title is the date and time.
    runSync(library->newNoteFlow());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2} \\d{1,2}, \\d{4} \\d{2}:\\d{2}$"))
                    .match(page->listedNotes().first()->title())
                    .hasMatch())
        << page->listedNotes().first()->title().toStdString();
}

// A new note's content is Markdown (an AI answer, a template): its code and
// table are stored as blocks of their own, not as lines of marks.
TEST_F(LibraryFlows, ANewNoteOfMarkdownStoresItsCodeAndTableAsBlocks) {
    library->setHooks({});
    runSync(library->newNoteFlow({}, QStringLiteral("# Plan\n\n```py\nx = 1\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |")));
    ASSERT_FALSE(page->listedNotes().isEmpty());
    const auto made = page->listedNotes().first();
    EXPECT_EQ(made->title(), "Plan");
    const std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(made->id()));
    ASSERT_TRUE(doc.has_value());
    QStringList types;
    for (const Json& id : (*doc)["doc"]["root"]) {
        const Json& block = (*doc)["doc"]["blocks"][id.get<std::string>()];
        const QString text = QString::fromStdString(block["content"].value("text", std::string()));
        EXPECT_FALSE(text.contains(QStringLiteral("```")) || text.contains(QStringLiteral("|---"))) << jsonText(block);
        types << QString::fromStdString(block.value("type", std::string()));
    }
    EXPECT_TRUE(types.contains(QStringLiteral("table"))) << types.join(u',').toStdString();
    EXPECT_GE(types.size(), 3) << types.join(u',').toStdString();
}

// Another window holds the shared window registry, so opening the new note's
// tab stays unfinished while the user types in it and quits at once. The
// quit must still leave the note and the typed words on disk.
TEST_F(LibraryFlows, QuittingRightAfterTypingInANewNoteKeepsTheNoteAndItsWords) {
    runSync(library->scan());
    library->setHooks({});
    window_store::FileLock otherWindow(registry.filePath());
    ASSERT_TRUE(otherWindow.acquire(0));
    auto flow = library->newNoteFlow();
    EditorPaneState* pane = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        pane = tabs->activeEditor();
        return pane && pane->isLoaded();
    }));
    const QString id = pane->noteId();
    pane->setParagraph(0, QStringLiteral("typed words"));

    auto quitting = page->onWindowClose();
    ASSERT_TRUE(page->quitDialog()->isOpen());
    page->quitDialog()->answer(true);
    ASSERT_TRUE(pumpUntil([&] { return quitting.isReady(); }));
    ASSERT_FALSE(flow.isReady()) << "the tab was to be still opening when the window went";
    EXPECT_EQ(window.calls.last(), QStringLiteral("destroy"));

    // What the next start finds: the vault opened afresh.
    const QString password = QStringLiteral("correct horse");
    EncryptedRepo::Options o;
    o.newVaultIterations = 1000;
    o.recoveryIterations = 1000;
    o.notePasswordIterations = 1000;
    auto fresh = EncryptedRepo::create([password](QString) -> QCoro::Task<std::optional<QString>> { co_return password; },
                                       {}, o);
    runSync(fresh->init(vault.root));
    const QList<IndexRecord> records = runSync(fresh->list());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().id, id);
    const std::optional<Json> doc = runSync(fresh->readPrimaryJson(id));
    ASSERT_TRUE(doc.has_value());
    EXPECT_NE(json::dumpString(*doc).indexOf(QStringLiteral("typed words")), -1) << json::dumpString(*doc).toStdString();

    otherWindow.release();
    runSync(std::move(flow));
}

TEST_F(LibraryFlows, TrashingTheActiveLastTabMakesTheSecondCurrent) {
    record("One");
    record("Two");
    record("Three");
    runSync(library->scan());
    runSync(tabs->closeTab(0, true));  // the scan opened the newest note
    for (const char* t : {"One", "Two", "Three"}) runSync(tabs->openNoteInTab(listed(t)));
    ASSERT_EQ(tabTitles(), QStringList({"One", "Two", "Three"}));
    ASSERT_EQ(current(), "Three");
    const QString id = listed("Three")->id();

    runSync(library->deleteCurrentToTrash());
    EXPECT_EQ(tabTitles(), QStringList({"One", "Two"}));
    EXPECT_EQ(tabs->activeTabIndex(), 1);
    EXPECT_EQ(current(), "Two");
    EXPECT_FALSE(listedTitles().contains("Three"));
    const QList<IndexRecord> trash = runSync(vault.repo->trash().listTrash());
    ASSERT_EQ(trash.size(), 1);
    EXPECT_EQ(trash.first().id, id);
    EXPECT_EQ(snacks.last(), "Moved to trash");
}

TEST_F(LibraryFlows, TheMenuDeleteAsksFirstAndACancelKeepsTheNoteCurrent) {
    record("Keep");
    record("Other");
    runSync(library->scan());
    confirmAnswer = false;
    runSync(library->deleteNote(listed("Keep")));
    EXPECT_EQ(asked, QStringList({"Move to Trash"}));
    EXPECT_EQ(current(), "Keep");
    EXPECT_TRUE(runSync(vault.repo->trash().listTrash()).isEmpty());

    // Made current without a tab of its own, the trashed note does not stay
    // open: the first listed note takes its place.
    confirmAnswer = true;
    runSync(library->deleteNote(listed("Keep")));
    EXPECT_EQ(listedTitles(), QStringList({"Other"}));
    EXPECT_EQ(current(), "Other");
    EXPECT_EQ(runSync(vault.repo->trash().listTrash()).size(), 1);
}

TEST_F(LibraryFlows, PinsTakeTheNextPositionAndTheFileKeepsItsForm) {
    for (const char* t : {"N1", "N2", "N3", "N4"}) record(t);
    runSync(library->scan());
    const auto pin = [this](const QString& t) {
        runSync(tabs->switchToNote(listed(t)));
        runSync(library->togglePin());
    };
    pin("N3");
    pin("N1");
    pin("N2");
    EXPECT_EQ(listedTitles().mid(0, 3), QStringList({"N3", "N1", "N2"}));
    const QString path = [this](const QString& t) { return listed(t)->file(); }("N3");
    EXPECT_TRUE(pinFile().startsWith("{\n  \"" + path.toUtf8() + "\": 0,\n")) << pinFile().toStdString();
    EXPECT_FALSE(pinFile().endsWith('\n'));

    pin("N1");  // unpins: N3 keeps 0, N2 keeps 2
    pin("N4");
    EXPECT_EQ(library->pinOrder().positionOf(listed("N4")->file()), 3);
    EXPECT_EQ(library->pinOrder().positionOf(listed("N2")->file()), 2);
    EXPECT_FALSE(library->pinOrder().positionOf(listed("N1")->file()).has_value());
    EXPECT_EQ(listedTitles().mid(0, 3), QStringList({"N3", "N2", "N4"}));
    // The flag reached the index, so the next scan orders the same way.
    runSync(library->scan());
    EXPECT_EQ(listedTitles().mid(0, 3), QStringList({"N3", "N2", "N4"}));
}

TEST_F(LibraryFlows, AShiftRangeTakesTheRowsDrawnBetweenItsEndsWithAPinnedNoteOnTop) {
    std::vector<IndexRecord> records;
    for (const char* t : {"N1", "N2", "N3", "N4", "N5"}) {
        records.push_back(record(t));
        timers->advance(std::chrono::seconds(1));
    }
    runSync(library->scan());
    const auto byDate = explorer->displayedNotes();
    ASSERT_EQ(byDate.size(), 5);
    // Pin the note in the middle of the date order: the list draws it on top.
    const QString middle = byDate[2]->title();
    const auto pinned = std::find_if(records.begin(), records.end(), [&](const auto& r) { return r.title == middle; });
    ASSERT_NE(pinned, records.end());
    // Pinned without a change of its date: it stays in the middle of the date order.
    runSync(vault.repo->batchUpdateMeta({{pinned->id, [](IndexRecord& r) { r.pinned = true; }}}, true));
    runSync(library->scan());
    ASSERT_EQ(explorer->displayedNotes().value(2)->title(), middle);
    layout->refreshLists();
    const QStringList drawn = layout->shownNoteFiles();
    ASSERT_EQ(drawn.size(), 5);
    TitlesListModel* m = layout->titles();
    ASSERT_EQ(m->tileAt(0).title, middle);

    library->tapNote(drawn[1], Qt::ControlModifier);
    library->tapNote(drawn[3], Qt::ShiftModifier);
    layout->refreshLists();
    QStringList selected;
    for (int i = 0; i < m->rowCount(); ++i) {
        if (m->tileAt(i).selected) selected << m->tileAt(i).title;
    }
    EXPECT_EQ(selected, QStringList({m->tileAt(1).title, m->tileAt(2).title, m->tileAt(3).title}))
        << "the pinned note drawn above the range stays out of it";
}

TEST_F(LibraryFlows, ADuplicateOfAnUntitledNoteOpensAsItsCopy) {
    record("");
    runSync(library->scan());
    runSync(library->duplicateNote(page->listedNotes().first()));
    EXPECT_EQ(current(), "Untitled - Copy");
    EXPECT_EQ(page->listedNotes().size(), 2);
    EXPECT_EQ(snacks.last(), "Note duplicated");
}

TEST_F(LibraryFlows, ShiftRangesFlashAndBatchPinWritesTheIndexThenEndsTheSelection) {
    for (const char* t : {"N1", "N2", "N3", "N4", "N5"}) record(t);
    runSync(library->scan());
    const auto shown = explorer->displayedNotes();
    ASSERT_EQ(shown.size(), 5);
    auto titlesOf = [](QList<std::shared_ptr<NoteEntry>> notes) {
        QSet<QString> out;
        for (const auto& n : notes) out.insert(n->title());
        return out;
    };

    // Ctrl on the second shown note, then Shift on the fourth: the three
    // between them, both included, flashed for 150 ms.
    library->tapNote(shown[1]->file(), Qt::ControlModifier);
    library->tapNote(shown[3]->file(), Qt::ShiftModifier);
    EXPECT_EQ(library->selectedCount(), 3);
    layout->refreshLists();
    TitlesListModel* m = layout->titles();
    QSet<QString> selected;
    QSet<QString> flashed;
    for (int i = 0; i < m->rowCount(); ++i) {
        if (m->tileAt(i).selected) selected.insert(m->tileAt(i).title);
        if (m->tileAt(i).flashed) flashed.insert(m->tileAt(i).title);
    }
    EXPECT_EQ(selected, titlesOf(shown.mid(1, 3)));
    EXPECT_EQ(flashed, selected);
    timers->advance(std::chrono::milliseconds(150));
    layout->refreshLists();
    for (int i = 0; i < m->rowCount(); ++i) EXPECT_FALSE(m->tileAt(i).flashed) << i;

    // Invert over the displayed list, then pin them all from the menu: a
    // secondary click on a selected note opens the selection's menu.
    library->invertSelection();
    EXPECT_EQ(library->selectedCount(), 2);
    QList<QStringList> menus;
    QStringList answers{"batch_pin_all"};
    NoteContextMenu::setPresenter([&](NoteContextMenu::Context, QList<NoteMenuEntry> entries, QPointF,
                                      double) -> QCoro::Task<std::optional<QString>> {
        QStringList ids;
        for (const auto& e : entries) ids << (e.divider ? QString() : e.id);
        menus << ids;
        co_return answers.isEmpty() ? std::nullopt : std::optional<QString>(answers.takeFirst());
    });
    runSync(library->noteContextMenu(shown[0], {}, {}));
    ASSERT_EQ(menus.size(), 1);
    // Only what this page can do is offered; the moves to another vault
    // wait under "more".
    EXPECT_EQ(menus[0], QStringList({"batch_pin_all", "batch_hide_all", "", "batch_tags", "batch_export", "", "batch_delete", "",
                                     "more", "cancel_selection"}));
    ASSERT_TRUE(pumpUntil([&] { return !library->multiSelect(); }));
    EXPECT_EQ(snacks.last(), "Updated pinned status for 2 notes");
    for (int i : {0, 4}) EXPECT_TRUE(vault.repo->recordCopy(shown[i]->id())->pinned) << i;
    EXPECT_FALSE(vault.repo->recordCopy(shown[2]->id())->pinned);

    // A secondary click on a note outside the selection ends it and opens
    // that note's own menu, with its More... for the duplicate.
    library->tapNote(shown[2]->file(), Qt::ControlModifier);
    runSync(library->noteContextMenu(shown[3], {}, {}));
    EXPECT_FALSE(library->multiSelect());
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[1].first(), "pin");
    EXPECT_TRUE(menus[1].contains("delete") && menus[1].contains("more"));
    EXPECT_TRUE(menus[1].contains("rename"));
    EXPECT_FALSE(menus[1].contains("export")) << "Export... waits under More...";
    NoteContextMenu::setPresenter(nullptr);
}

TEST_F(LibraryFlows, BatchTrashOfASelectionEndsIt) {
    for (const char* t : {"Keep", "Drop 1", "Drop 2"}) record(t);
    runSync(library->scan());
    library->tapNote(listed("Drop 1")->file(), Qt::ControlModifier);
    library->tapNote(listed("Drop 2")->file(), Qt::ControlModifier);
    runSync(library->batchDelete(library->selection().getSelectedNotes(page->listedNotes())));
    EXPECT_EQ(asked, QStringList({"Batch Move to Trash"}));
    EXPECT_EQ(listedTitles(), QStringList({"Keep"}));
    EXPECT_FALSE(library->multiSelect());
    EXPECT_EQ(runSync(vault.repo->trash().listTrash()).size(), 2);
}

TEST_F(LibraryFlows, ThePinnedCardFoldsAwayAndComesBackWithOneNote) {
    QList<QPair<QString, EncryptedRepo::Updater>> pins;
    for (const char* t : {"P1", "P2", "P3"}) pins.append({record(t).id, [](IndexRecord& r) { r.pinned = true; }});
    record("Loose");
    runSync(vault.repo->batchUpdateMeta(pins));
    runSync(library->scan());
    layout->switchToListMode(ListMode::flat);
    auto kinds = [this] {
        layout->refreshLists();
        QStringList out;
        const FlatListModel* m = layout->flat();
        for (int i = 0; i < m->rowCount(); ++i) {
            const QString k = m->data(m->index(i), FlatListModel::KindRole).toString();
            if (k.startsWith("pinned")) out << k;
        }
        return out;
    };
    const QStringList one{"pinnedHeader", "pinnedNote", "pinnedFooter"};
    EXPECT_EQ(kinds(), one);
    layout->togglePinnedCardExpanded();
    EXPECT_EQ(kinds().count("pinnedNote"), 3);
    // Hiding while expanded shows none; shown again, one.
    layout->togglePinnedCardCollapsed();
    EXPECT_EQ(kinds(), QStringList({"pinnedHeader"}));
    layout->togglePinnedCardCollapsed();
    EXPECT_EQ(kinds(), one);
}

TEST_F(LibraryFlows, TheVaultsTagStoreIsLoadedWithHooksThatRewriteItsNotes) {
    const IndexRecord tagged = record("Tagged", {"work", "home"});
    runSync(library->scan());
    TagServiceV2& store = TagServiceV2::instance();
    ASSERT_TRUE(store.isLoaded());
    ASSERT_TRUE(bool(store.removeTagFromNotes));
    const TagRemovalResult removed = runSync(store.removeTagFromNotes(QStringLiteral("work")));
    EXPECT_EQ(removed.removedCount, 1);
    EXPECT_EQ(vault.repo->recordCopy(tagged.id)->tags, QStringList({"home"}));
    EXPECT_EQ(library->allTags(), QStringList({"home"}));
    // The store outlives the page; the page takes its hooks with it.
    drainPendingWork([this] { file.store.waitForIdle(); });
    page.reset();
    EXPECT_FALSE(bool(store.removeTagFromNotes));
    EXPECT_FALSE(bool(store.renameTagInNotes));
}

// Tags given in the open note's pane (its header's popover) reach the
// library's tag lists and the sidebar's tree while it is shown: a tag new to
// the store, then the same tag on a second note.
TEST_F(LibraryFlows, TagsSetInTheOpenNotesPaneReachTheTagListsAndTheShownTree) {
    record("First");
    record("Second");
    runSync(library->scan());
    layout->selectActivity(ActivityItem::tags);
    layout->refreshLists();
    const auto roots = [&] {
        QStringList out;
        TagTreeModel* m = layout->tagTreeView()->tagTree();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r);
            if (i.data(TagTreeModel::KindRole).toString() != "node") continue;
            out << i.data(TagTreeModel::NameRole).toString() + " " + i.data(TagTreeModel::CountTextRole).toString();
        }
        return out;
    };
    ASSERT_EQ(roots(), QStringList({"(Untagged) 2"}));

    TagServiceV2& store = TagServiceV2::instance();
    const auto tagFromPane = [&](const char* title) {
        runSync(tabs->openNoteInTab(listed(title)));
        EditorPaneState* pane = tabs->activeEditor();
        ASSERT_TRUE(pane && pumpUntil([&] { return pane->isLoaded(); }));
        // As the popover does for a typed name: into the store, without an event.
        if (!store.graph().getNode("food")) store.graph().addTag(TagNode(QStringLiteral("food"), QStringLiteral("food")));
        pane->part<EditorPaneProperties>()->applyTagsFromPopover({QStringLiteral("food")});
        QCoreApplication::processEvents();
    };

    tagFromPane("First");
    EXPECT_EQ(listed("First")->tags(), QStringList({"food"}));
    EXPECT_EQ(library->tagLists().tagFreq.value("food"), 1);
    EXPECT_TRUE(library->allTags().contains("food"));
    EXPECT_EQ(roots(), QStringList({"(Untagged) 1", "food 1"}));

    tagFromPane("Second");
    EXPECT_EQ(library->tagLists().tagFreq.value("food"), 2);
    EXPECT_EQ(roots(), QStringList({"food 2"}));
}

// Changes made away from the list (an agent's edit, the settings) reach the
// rows it already shows, read as the view reads them, without another event.
TEST_F(LibraryFlows, ChangesMadeAwayFromTheListReachTheRowsItShows) {
    const IndexRecord first = record("First");
    record("Second");
    runSync(library->scan());
    layout->refreshLists();
    const auto row = [&](const QString& id, int role) {
        TitlesListModel* m = layout->titles();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r);
            if (library::noteIdFromPath(i.data(tile_roles::FileRole).toString()) == id) return i.data(role).toString();
        }
        return QString();
    };
    struct Case {
        const char* what;
        int role;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"an agent renames the note", tile_roles::TitleRole,
         [&] {
             AppSettings s = app->settings();
             s.aiAgentApiAllowModify = true;
             app->updateFullSettings(s);
             HomePageAgentApi* agent = page->part<HomePageAgentApi>();
             ASSERT_TRUE(agent);
             runSync(agent->applySettings());
             ASSERT_TRUE(agent->controller());
             const Json out = runSync(agent->controller()->mcpUpdateNote(
                 Json{{"id", first.id.toStdString()}, {"title", "Renamed by the agent"}}));
             ASSERT_FALSE(out.contains("error")) << jsonText(out);
         }},
        {"the settings give another paper", tile_roles::IconColorRole,
         [&] {
             const AppSettings previous = app->settings();
             AppSettings s = previous;
             s.editorPaperColorHex = QStringLiteral("#1E3A5F");
             app->updateFullSettings(s);
             page->didUpdateWidget(previous);
         }},
    };
    for (const Case& c : cases) {
        const QString before = row(first.id, c.role);
        ASSERT_FALSE(before.isEmpty()) << c.what;
        c.change();
        QCoreApplication::processEvents();
        const QString after = row(first.id, c.role);
        EXPECT_NE(after, before) << c.what;
        layout->refreshLists();
        EXPECT_EQ(after, row(first.id, c.role)) << c.what << ": the rows built anew differ";
    }
}

// A body edit of a note is written to its document and record only, never
// through the entry's own save: the list must still date and order it by the
// edit, as the next scan of the vault would, and a look at the note must not.
TEST_F(LibraryFlows, AnEditedNoteTakesTheSavesTimeAndPlaceInTheListShown) {
    const IndexRecord first = record("First");
    record("Second");
    runSync(library->scan());
    const qint64 day = 86'400'000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    listed("First")->meta().updatedMs = now - 3 * day;
    listed("Second")->meta().updatedMs = now - 2 * day;
    layout->refreshLists();
    const auto rows = [&] {
        QStringList out;
        TitlesListModel* m = layout->titles();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r).data(tile_roles::TitleRole).toString();
        return out;
    };
    const auto timeOf = [&](const QString& title) {
        TitlesListModel* m = layout->titles();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r);
            if (i.data(tile_roles::TitleRole).toString() == title) return i.data(tile_roles::TimeRole).toString();
        }
        return QString();
    };
    ASSERT_EQ(rows(), QStringList({"Second", "First"}));
    const QString before = timeOf("First");

    runSync(tabs->openNoteInTab(listed("First")));
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return pane->isLoaded(); }));
    ASSERT_EQ(pane->noteId(), first.id);
    runSync(pane->flushSaveChainAsync());
    QCoreApplication::processEvents();
    EXPECT_EQ(listed("First")->updatedMs(), now - 3 * day) << "opening and flushing an unchanged note dated it";
    EXPECT_EQ(rows(), QStringList({"Second", "First"}));

    pane->setParagraph(0, QStringLiteral("first words here and more words now"));
    runSync(pane->flushSaveChainAsync());
    ASSERT_TRUE(pumpUntil([&] { return rows() == QStringList({"First", "Second"}); })) << rows().join(", ").toStdString();
    EXPECT_NE(timeOf("First"), before);
    const std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(first.id));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(listed("First")->updatedMs(), (*doc)["meta"]["updated_at"].get<qint64>());

    // The record, which the next scan lists from, holds the same change.
    const qint64 shown = listed("First")->updatedMs();
    EXPECT_LE(std::abs(vault.repo->recordCopy(first.id)->updated - shown), 5'000);
}

// ---- Tag tree editing --------------------------------------------------------------------

class TagTreeFlows : public LibraryFlows {
protected:
    void SetUp() override {
        LibraryFlows::SetUp();
        tree = page->part<HomePageTagTree>();
        ASSERT_TRUE(tree);
        connect();
    }
    void connect() {
        QObject::connect(&statusSignals, &SignalService::posted, [this](const SignalState& s) {
            if (s.message) posts << *s.message;
        });
    }
    QStringList storedTags(const QString& id) {
        const std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(id));
        return doc ? primary_note::readMeta(*doc).tags() : QStringList{"(no document)"};
    }
    static QString path(const QStringList& parts) { return parts.join(library::tag_tree::kPathSeparator); }

    // Posts reach listeners from the event loop.
    QString lastPost() {
        QCoreApplication::processEvents();
        return posts.isEmpty() ? QString() : posts.last();
    }

    HomePageTagTree* tree = nullptr;
    QStringList posts;
};

TEST_F(TagTreeFlows, ANoteDroppedOnATagCarriesItInTheIndexAndItsStoredDocument) {
    const IndexRecord first = record("First", {"work"});
    const IndexRecord other = record("Other", {"home"});
    runSync(library->scan());
    const QString file = listed("Other")->file();
    EXPECT_FALSE(tree->acceptsNoteOnTag(file, "home")) << "it already carries it";
    EXPECT_TRUE(tree->acceptsNoteOnTag(file, "work"));
    runSync(tree->addTagToNote(listed("Other"), "work"));
    EXPECT_EQ(vault.repo->recordCopy(other.id)->tags, QStringList({"home", "work"}));
    EXPECT_EQ(listed("Other")->tags(), QStringList({"home", "work"}));
    EXPECT_EQ(storedTags(other.id), QStringList({"home", "work"})) << "the next open reads the new list";
    EXPECT_EQ(lastPost(), "Tag work added");
    EXPECT_EQ(vault.repo->recordCopy(first.id)->tags, QStringList({"work"}));
}

TEST_F(TagTreeFlows, PathMovesAndRenamesRewriteEveryNoteBelowAndReportTheCount) {
    const IndexRecord ac = record("AC", {"a", "c"});
    const IndexRecord a = record("A", {"a"});
    const IndexRecord ca = record("CA", {"c", "a"});
    runSync(library->scan());
    runSync(tree->handleTagDrag(path({"a"}), path({"b"})));
    EXPECT_EQ(vault.repo->recordCopy(ac.id)->tags, QStringList({"b", "a", "c"}));
    EXPECT_EQ(vault.repo->recordCopy(a.id)->tags, QStringList({"b", "a"}));
    EXPECT_EQ(vault.repo->recordCopy(ca.id)->tags, QStringList({"c", "a"}));
    EXPECT_EQ(storedTags(a.id), QStringList({"b", "a"}));
    EXPECT_EQ(lastPost(), "Successfully renamed 2 occurrence(s)");
    EXPECT_FALSE(tree->renaming());

    // The menu's rename of the path b, a to z.
    runSync(tree->batchRenameTag(path({"b", "a"}), path({"b", "z"})));
    EXPECT_EQ(vault.repo->recordCopy(ac.id)->tags, QStringList({"b", "z", "c"}));
    EXPECT_EQ(storedTags(ac.id), QStringList({"b", "z", "c"}));

    // A note dropped on a path keeps only the path's parts.
    runSync(tree->moveNoteToPath(listed("CA"), path({"x", "y"})));
    EXPECT_EQ(vault.repo->recordCopy(ca.id)->tags, QStringList({"x", "y"}));
    EXPECT_EQ(lastPost(), "Note moved to y");

    // Last, since an error holds the status line.
    runSync(tree->handleTagDrag(path({"b"}), path({"b", "z"})));
    EXPECT_EQ(lastPost(), "Cannot move to subfolder");
    EXPECT_EQ(vault.repo->recordCopy(a.id)->tags, QStringList({"b", "z"}));
}

TEST_F(TagTreeFlows, ARenameTheLockedVaultRefusesChangesNothingAndSaysSo) {
    const IndexRecord a = record("A", {"a"});
    runSync(library->scan());
    vault.repo->lock();
    runSync(tree->batchRenameTag(path({"a"}), path({"b"})));
    EXPECT_TRUE(lastPost().startsWith("Rename failed: ")) << lastPost().toStdString();
    EXPECT_EQ(listed("A")->tags(), QStringList({"a"})) << "memory keeps what the index holds";
    EXPECT_EQ(vault.repo->recordCopy(a.id)->tags, QStringList({"a"}));
    EXPECT_FALSE(tree->renaming());
}

TEST_F(TagTreeFlows, TagDropsReorderSiblingsOrMoveUnderTheTargetWithControl) {
    TagServiceV2& store = TagServiceV2::instance();
    record("Note", {"t1"});
    runSync(library->scan());
    for (int i = 1; i <= 5; ++i) {
        TagNode n(QStringLiteral("t%1").arg(i), QStringLiteral("t%1").arg(i));
        n.sortOrder = i * 100;
        store.graph().addTag(n);
    }
    TagNode p(QStringLiteral("p"), QStringLiteral("p"));
    p.sortOrder = 600;
    store.graph().addTag(p);
    TagNode child(QStringLiteral("c"), QStringLiteral("c"));
    child.parents = {QStringLiteral("p"), QStringLiteral("t5")};
    store.graph().addTag(child);
    store.graph().rebuildEffectiveChildrenIndex();
    layout->tagTreeView()->setTagSortMode(QStringLiteral("name"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return file.read().value("app", Json::object()).value("tagSortMode", "") == "name"; }, 3000));

    runSync(tree->reorderTag("t3", "t1", true));
    QStringList order;
    for (const QString id : {"t1", "t2", "t3", "t4", "t5"}) order << id + "=" + QString::number(*store.graph().getNode(id)->sortOrder);
    EXPECT_EQ(order, QStringList({"t1=200", "t2=300", "t3=100", "t4=400", "t5=500"}));
    EXPECT_EQ(layout->tagTreeView()->tagSortMode(), "custom") << "the tree shows the order just made";
    EXPECT_EQ(file.read().value("app", Json::object()).value("tagSortMode", ""), "name") << "not written at this moment";

    runSync(tree->reorderTag("c", "t1", true));
    EXPECT_EQ(store.graph().getNode("c")->parents, QStringList({"p", "t5"})) << "different parents: only the hint";

    EXPECT_FALSE(tree->acceptsTag("p", "c")) << "never onto its own child";
    runSync(tree->nestTag("c", "t1"));
    EXPECT_EQ(store.graph().getNode("c")->parents, QStringList({"t1"}));
    runSync(tree->makeRootTag("c"));
    EXPECT_TRUE(store.graph().getNode("c")->parents.isEmpty());
    EXPECT_EQ(lastPost(), "Set \"c\" as root tag");
}

TEST_F(TagTreeFlows, TheAutoScrollStepsEverySixteenMillisecondsUntilStopped) {
    QList<double> steps;
    QObject::connect(tree, &HomePageTagTree::autoScrollTick, [&](double step) { steps << step; });
    tree->pointerMoved(100, 700);
    timers->advance(std::chrono::milliseconds(48));
    EXPECT_EQ(steps, QList<double>({-15, -15, -15})) << "also while the pointer rests";
    tree->pointerMoved(690, 700);
    timers->advance(std::chrono::milliseconds(16));
    EXPECT_EQ(steps.last(), -15) << "a running timer keeps its step";
    tree->pointerMoved(400, 700);
    EXPECT_FALSE(tree->autoScrolling());
    timers->advance(std::chrono::milliseconds(100));
    EXPECT_EQ(steps.size(), 4);
    EXPECT_EQ(tree->autoScrollTarget(10, -15, 0, 500), QVariant());
}

// ---- Search, filters and sections -------------------------------------------------------

TEST_F(LibraryFlows, AMaskedNoteIsFoundByItsBodyThroughTheVaultsIndex) {
    library->setHooks({});
    runSync(library->newNoteFlow({}, QStringLiteral("Roses bloom in June")));
    runSync(library->newNoteFlow({}, QStringLiteral("Fence repair before winter")));
    // A fresh scan lists both masked; the index, built once for the vault, holds their text.
    runSync(library->scan());
    ASSERT_TRUE(QTest::qWaitFor([] { return DerivedService::instance().getSearchEntry(QString()).has_value() ||
                                            DerivedService::instance().searchNotes("roses").size() == 1; },
                                5000));
    explorer->setSearchText("roses");
    layout->refreshLists();
    ASSERT_EQ(layout->titles()->rowCount(), 1);
    EXPECT_EQ(layout->titles()->tileAt(0).title, "Roses bloom in June");
}

// A wiki link in a stored note reaches the link index, so the linked note
// lists it (the index was handed the stored note, which declares no links).
TEST_F(LibraryFlows, AWikiLinkInAStoredNoteReachesTheLinkIndex) {
    library->setHooks({});
    const IndexRecord garden = record("Garden");
    const IndexRecord linking = record("Linking");
    runSync(library->scan());
    ASSERT_TRUE(QTest::qWaitFor([] { return DerivedService::instance().isInitialized(); }, 5000));
    std::optional<Json> doc = runSync(vault.repo->readPrimaryJson(linking.id));
    ASSERT_TRUE(doc.has_value());
    (*doc)["doc"] = parseJson(R"({"root":["b1"],"blocks":{"b1":{"id":"b1","type":"paragraph",
        "content":{"text":"see [[garden]] soon","spans":[{"kind":"wiki","data":{"target":"garden"}}]}}}})");
    runSync(vault.repo->writePrimaryJson(linking.id, *doc));
    // Written behind the note service's back, past the copy its open tab cached.
    NoteService::instance().clearPrimaryJsonCache(linking.id);
    runSync(DerivedService::instance().updateNote(linking.id));
    const QList<BacklinkIndexEntry> links = DerivedService::instance().getBacklinksTo(garden.id);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().noteId, linking.id);
    EXPECT_EQ(links.first().context, QStringLiteral("see [[garden]] soon"));
}

TEST_F(LibraryFlows, PickedDaysBecomeWholeLocalDaysInEitherOrder) {
    const QDate a(2026, 3, 9);
    const QDate b(2026, 3, 11);
    struct Case {
        QDate first, last;
        QString text;
    };
    for (const Case& c : {Case{a, b, "2026-03-09 — 2026-03-11"}, Case{b, a, "2026-03-09 — 2026-03-11"},
                          Case{b, b, "2026-03-11 — 2026-03-11"}}) {
        explorer->setPickedRange(c.first.startOfDay().addSecs(13 * 3600), c.last.startOfDay());
        EXPECT_EQ(explorer->dateRangeText(), c.text);
        const auto range = explorer->filters().dateRange;
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->endMs - range->startMs + 1, qint64(std::abs(c.first.daysTo(c.last)) + 1) * 86400000);
    }
    // The range picker opens on the range set, else on the last six days.
    EXPECT_EQ(explorer->rangePickerStart().first().toDateTime().date(), b);
    explorer->clearDateRange();
    const QVariantList start = explorer->rangePickerStart();
    EXPECT_EQ(start[0].toDateTime().secsTo(start[1].toDateTime()), 518400);
}

TEST_F(LibraryFlows, FiltersNarrowTheListAndClearingKeepsTheFocusFilter) {
    record("Locked one");
    record("Open one");
    runSync(library->scan());
    listed("Locked one")->meta().hasNp = true;
    layout->refreshLists();
    explorer->setLockedOnly(true);
    layout->refreshLists();
    ASSERT_EQ(layout->titles()->rowCount(), 1);
    EXPECT_EQ(layout->titles()->tileAt(0).title, "Locked one");
    EXPECT_EQ(explorer->activeFilterDimensionCount(), 1);

    explorer->setFocusFilter(library::FocusFilter::pinned);
    explorer->clearAllFilters();
    EXPECT_EQ(explorer->activeFilterDimensionCount(), 0);
    EXPECT_EQ(explorer->filters().focusFilter, library::FocusFilter::pinned);
    EXPECT_EQ(snacks.last(), "Filters cleared");
    layout->refreshLists();
    EXPECT_EQ(layout->titles()->rowCount(), 0);  // nothing is pinned
    explorer->setFocusFilter(library::FocusFilter::none);
    layout->refreshLists();
    EXPECT_EQ(layout->titles()->rowCount(), 2);
}

TEST_F(LibraryFlows, ACombinedSearchListsKeywordThenSemanticSectionsEachNoteOnce) {
    const IndexRecord both = record("Garden plan");
    const IndexRecord semantic = record("Flowers");
    record("Unrelated");
    runSync(library->scan());
    explorer->setSemanticSearch(
        [&](QString, int, double) -> QCoro::Task<QList<library::SemanticHit>> {
            co_return QList<library::SemanticHit>{{semantic.id, 0.8}, {both.id, 0.7}};
        },
        true);
    explorer->setSearchText("garden");
    runSync(explorer->executeSemanticSearch());
    layout->refreshLists();
    TitlesListModel* m = layout->titles();
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->rowKindAt(0), "keywordHeader");
    EXPECT_EQ(m->data(m->index(0), TitlesListModel::SectionCountRole).toInt(), 1);
    EXPECT_EQ(m->tileAt(1).title, "Garden plan");
    EXPECT_EQ(m->rowKindAt(2), "semanticHeader");
    EXPECT_EQ(m->data(m->index(2), TitlesListModel::SectionRole).toString(), "Semantic search (AI)");
    EXPECT_EQ(m->tileAt(3).title, "Flowers");
    EXPECT_EQ(m->tileAt(3).scoreText, "") << "a title tile shows no score";
    EXPECT_EQ(layout->searchStatus(), "Keyword search: 1  ·  Semantic search (AI): 2");
    EXPECT_FALSE(layout->searchStatusLeadsToLibrary()) << "over the titles list the line is plain text";

    // The note rows end with the score, the title bonus added, where others show their time.
    layout->switchToListMode("flat");
    layout->refreshLists();
    EXPECT_TRUE(layout->searchStatusLeadsToLibrary());
    FlatListModel* flat = layout->flat();
    for (const FlatListModel::Group& g : flat->groups()) layout->toggleDateGroup(g.key);  // days start closed
    layout->refreshLists();
    QMap<QString, QString> scores;
    for (int row = 0; row < flat->rowCount(); ++row) {
        if (flat->noteAt(row)) scores.insert(flat->tileAt(row).title, flat->tileAt(row).scoreText);
    }
    EXPECT_EQ(scores, (QMap<QString, QString>{{"Garden plan", "85%"}, {"Flowers", "80%"}}));
    explorer->setSemanticSearch(
        [&](QString, int, double) -> QCoro::Task<QList<library::SemanticHit>> {
            co_return QList<library::SemanticHit>{{semantic.id, 0.8}};
        },
        false);
    layout->refreshLists();
    for (int row = 0; row < flat->rowCount(); ++row) {
        if (flat->noteAt(row)) {
            EXPECT_EQ(flat->tileAt(row).scoreText, "") << "no scores without embeddings";
        }
    }
    layout->switchToListMode("titles");
    explorer->setSemanticSearch(
        [&](QString, int, double) -> QCoro::Task<QList<library::SemanticHit>> {
            co_return QList<library::SemanticHit>{{semantic.id, 0.8}, {both.id, 0.7}};
        },
        true);
    runSync(explorer->executeSemanticSearch());
    layout->refreshLists();

    // From another view the line leads back to all notes' titles.
    layout->selectActivity(QStringLiteral("calendar"));
    layout->refreshLists();
    ASSERT_FALSE(layout->searchStatus().isEmpty());
    EXPECT_TRUE(layout->searchStatusLeadsToLibrary());
    layout->jumpToLibraryTitlesList();
    layout->refreshLists();
    EXPECT_EQ(layout->activityName(), "library");
    EXPECT_EQ(layout->navDimensionText(), "all");
    EXPECT_EQ(layout->listModeText(), "titles");
    EXPECT_FALSE(layout->searchStatusLeadsToLibrary());

    // Clearing drops the semantic hits with the text.
    layout->clearSearch();
    EXPECT_TRUE(explorer->semanticResults().isEmpty());
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->rowKindAt(0), "note");
    EXPECT_EQ(layout->searchStatus(), "") << "no search, no line";
}

TEST_F(LibraryFlows, TheSemanticSearchFieldFollowsTheEmbeddings) {
    QSignalSpy changes(explorer, &ExplorerState::semanticAvailableChanged);
    EXPECT_FALSE(explorer->semanticAvailable());
    ScopedFakeAiProvider ai(std::make_shared<FakeAiProvider>());
    EXPECT_FALSE(explorer->semanticAvailable());  // no vault's vectors open yet

    EmbeddingSeal nothingStored;
    nothingStored.read = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    nothingStored.write = [](QString, QByteArray) -> QCoro::Task<void> { co_return; };
    nothingStored.remove = [](QString) -> QCoro::Task<void> { co_return; };
    QTemporaryDir vaultDir;
    EmbeddingService::PrimaryReader reader = [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    runSync(EmbeddingService::instance().init(vaultDir.path(), reader, nothingStored));
    EXPECT_TRUE(explorer->semanticAvailable());
    const int afterOpen = int(changes.count());
    EXPECT_GE(afterOpen, 1);

    runSync(EmbeddingService::instance().dispose());
    EXPECT_FALSE(explorer->semanticAvailable());
    EXPECT_GT(changes.count(), afterOpen);
}

TEST_F(LibraryFlows, SavedSemanticSettingsAreKeptAndTheSearchRunsAgain) {
    QList<std::pair<int, double>> asked;
    explorer->setSemanticSearch(
        [&](QString, int maxResults, double threshold) -> QCoro::Task<QList<library::SemanticHit>> {
            asked.append({maxResults, threshold});
            co_return QList<library::SemanticHit>{};
        },
        true);
    runSync(explorer->saveSemanticSettings("broad", 10));
    EXPECT_TRUE(asked.isEmpty());  // nothing typed: nothing to search again
    EXPECT_EQ(page->pageSettings().semanticPrecision, "broad");

    explorer->setSearchText("garden");
    runSync(explorer->saveSemanticSettings("precise", 35));
    EXPECT_EQ(page->pageSettings().semanticPrecision, "precise");
    EXPECT_EQ(page->pageSettings().semanticMaxResults, 35);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].first, 35);
    EXPECT_DOUBLE_EQ(asked[0].second, 0.7);
    EXPECT_EQ(runSync(explorer->rebuildSemanticIndex()), 0);  // no embeddings: nothing to rebuild
}

}  // namespace

// ---- Inline rename ---------------------------------------------------------------------

TEST_F(LibraryFlows, InlineRenameWritesOnlyARealChange) {
    const IndexRecord rec = record("Plan ");
    runSync(library->scan());
    const QString file = listed("Plan ")->file();
    struct Case {
        const char* name;
        QString typed;
        QString title;  // as listed afterwards
        bool written;
    };
    // The stored title ends with a space: the unchanged field renames to the
    // trimmed title; then only real changes are written.
    for (const Case& c : std::vector<Case>{{"unchanged with a trailing space", "Plan ", "Plan", true},
                                           {"unchanged", "Plan", "Plan", false},
                                           {"empty", "", "Plan", false},
                                           {"only spaces", "   ", "Plan", false},
                                           {"spaces around", "  Road map  ", "Road map", true}}) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        timers->advance(std::chrono::seconds(5));
        library->startInlineRename(file);
        EXPECT_EQ(library->inlineRenamePath(), file);
        const qint64 before = vault.repo->recordCopy(rec.id)->updated;
        runSync(library->renameNote(page->listedNotes().first(), c.typed));
        EXPECT_TRUE(library->inlineRenamePath().isEmpty()) << "the mode ends either way";
        EXPECT_EQ(page->listedNotes().first()->title(), c.title);
        EXPECT_EQ(vault.repo->recordCopy(rec.id)->title, c.title);
        EXPECT_EQ(vault.repo->recordCopy(rec.id)->updated != before, c.written);
        EXPECT_EQ(snacks.isEmpty(), !c.written);
        if (c.written) {
            EXPECT_EQ(snacks.last(), QStringLiteral("Renamed to \"%1\"").arg(c.title));
        }
    }
    library->startInlineRename(file);
    library->cancelInlineRename();
    EXPECT_TRUE(library->inlineRenamePath().isEmpty());
    EXPECT_EQ(vault.repo->recordCopy(rec.id)->title, "Road map");
}

TEST_F(LibraryFlows, ARenameKeepsTheOldTitleAsAnAliasAndStampsBothTimes) {
    const IndexRecord open = record("Open");
    const IndexRecord other = record("Other");
    runSync(library->scan());
    runSync(tabs->openNoteInTab(listed("Open")));
    ASSERT_EQ(current(), "Open");
    page->setDirty(false);

    // A note that is not open: the editor's title stays, the open note is still saved.
    runSync(library->renameNote(listed("Other"), "Elsewhere"));
    EXPECT_EQ(tabs->fields().titleField(), "Open");
    const IndexRecord renamed = *vault.repo->recordCopy(other.id);
    EXPECT_TRUE(renamed.aliases.contains("Other"));
    ASSERT_TRUE(renamed.titleUpdatedMs);
    EXPECT_EQ(*renamed.titleUpdatedMs, renamed.updated);

    // The open note: its title field follows without marking the note dirty.
    runSync(library->renameNote(listed("Open"), "Opened"));
    EXPECT_EQ(tabs->fields().titleField(), "Opened");
    EXPECT_EQ(current(), "Opened");
    EXPECT_FALSE(page->isDirty());
    EXPECT_TRUE(vault.repo->recordCopy(open.id)->aliases.contains("Open"));
    EXPECT_EQ(snacks.last(), "Renamed to \"Opened\"");
}

TEST_F(LibraryFlows, ARenameTheLockedVaultRefusesKeepsTheOldTitleAndSaysWhy) {
    record("Kept");
    runSync(library->scan());
    const std::shared_ptr<NoteEntry> kept = listed("Kept");
    vault.repo->lock();
    runSync(library->renameNote(kept, "Lost"));
    EXPECT_EQ(kept->title(), "Kept");
    EXPECT_EQ(listedTitles(), QStringList({"Kept"}));
    ASSERT_FALSE(snacks.isEmpty());
    EXPECT_EQ(snacks.last(), "Rename failed: Vault not unlocked: modifications prohibited");
}

TEST_F(LibraryFlows, F2RenamesTheCurrentNoteAndDoesNothingWithoutOne) {
    initializeCommands();
    tabs->commands().bindCommands();
    record("Only");
    runSync(library->scan());
    while (!tabs->tabs().isEmpty()) runSync(tabs->closeTab(0, true));
    page->setCurrentNote(nullptr);
    EXPECT_TRUE(tabs->commands().runCommand("list.rename"));
    EXPECT_TRUE(library->inlineRenamePath().isEmpty());
    runSync(tabs->openNoteInTab(listed("Only")));
    EXPECT_TRUE(tabs->commands().runCommand("list.rename"));
    EXPECT_EQ(library->inlineRenamePath(), listed("Only")->file());
    EXPECT_EQ(library->inlineRenameText(), "Only");
}

// ---- Note menu actions --------------------------------------------------------------

TEST_F(LibraryFlows, CopiedLinksNameTheTitleAndLeaveTheClipboardAfterTheSetSeconds) {
    Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    AppSettings s = page->pageSettings();
    s.clearClipboardAfterSeconds = 20;
    page->setPageSettings(s);
    record("Title");
    record("");
    runSync(library->scan());
    for (const bool zh : {false, true}) {
        AppSettings lang = app->settings();
        lang.locale = zh ? QStringLiteral("zh") : QStringLiteral("en");
        lang.clearClipboardAfterSeconds = 20;
        app->updateFullSettings(lang);
        library->copyNoteWikiLink(listed("Title"));
        EXPECT_EQ(Clipboard::instance().text(), "[[Title]]");
        library->copyNoteWikiLink(listed(""));
        EXPECT_EQ(Clipboard::instance().text(), zh ? QStringLiteral("[[无标题]]") : QStringLiteral("[[Untitled]]"));
        EXPECT_EQ(snacks.last(), zh ? QStringLiteral("已复制到剪贴板") : QStringLiteral("Copied to clipboard"));
        timers->advance(std::chrono::seconds(19));
        EXPECT_FALSE(Clipboard::instance().text().isEmpty());
        timers->advance(std::chrono::seconds(1));
        EXPECT_TRUE(Clipboard::instance().text().isEmpty());
    }
    Clipboard::setInstance(nullptr);
}

TEST_F(LibraryFlows, TheCreationDayChangesAndItsTimeOfDayStays) {
    const IndexRecord rec = record("Dated");
    runSync(library->scan());
    struct Case {
        const char* name;
        QDateTime created;
        QDate initial;  // where the picker opens
        QDateTime result;
    };
    for (const Case& c : std::vector<Case>{
             {"2024-03-05 14:30 to 2023-01-10", QDateTime(QDate(2024, 3, 5), QTime(14, 30)), QDate(2024, 3, 5),
              QDateTime(QDate(2023, 1, 10), QTime(14, 30))},
             {"before 1970", QDateTime(QDate(1969, 7, 20), QTime(20, 17)), QDate(1970, 1, 1),
              QDateTime(QDate(2023, 1, 10), QTime(20, 17))}}) {
        SCOPED_TRACE(c.name);
        const qint64 ms = c.created.toMSecsSinceEpoch();
        runSync(vault.repo->batchUpdateMeta({{rec.id, [ms](IndexRecord& r) { r.created = ms; }}}));
        runSync(library->scan());
        const std::shared_ptr<NoteEntry> note = listed("Dated");
        ASSERT_EQ(note->meta().createdMs, std::optional<qint64>(ms));
        QDate askedWith;
        HomePageLibrary::Hooks h;
        h.pickDate = [&askedWith](QDate initial) -> QCoro::Task<std::optional<QDate>> {
            askedWith = initial;
            co_return QDate(2023, 1, 10);
        };
        library->setHooks(h);
        runSync(library->menuCallbacks().onSetCreatedAt(note));
        EXPECT_EQ(askedWith, c.initial);
        ASSERT_TRUE(page->currentNote());
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(*page->currentNote()->meta().createdMs), c.result);
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(vault.repo->recordCopy(rec.id)->created).date(), QDate(2023, 1, 10));
    }
    // Cancelled: nothing changes.
    HomePageLibrary::Hooks h;
    h.pickDate = [](QDate) -> QCoro::Task<std::optional<QDate>> { co_return std::nullopt; };
    library->setHooks(h);
    const qint64 before = *page->currentNote()->meta().createdMs;
    runSync(library->menuCallbacks().onSetCreatedAt(listed("Dated")));
    EXPECT_EQ(*page->currentNote()->meta().createdMs, before);
}

TEST_F(LibraryFlows, NotePasswordsFromTheMenuAskFirstAndAWrongOneChangesNothing) {
    const IndexRecord rec = record("Secret");
    runSync(library->scan());
    HomePageLibrary::Hooks h;
    h.askNewNotePassword = []() -> QCoro::Task<MasterPasswordResult> { co_return MasterPasswordResult{}; };
    library->setHooks(h);
    // Cancelled: silent, and the note (now current) has no password.
    runSync(library->menuCallbacks().onLockNote(listed("Secret")));
    EXPECT_EQ(current(), "Secret");
    EXPECT_FALSE(vault.repo->recordCopy(rec.id)->hasNp);
    EXPECT_TRUE(snacks.isEmpty());

    h.askNewNotePassword = []() -> QCoro::Task<MasterPasswordResult> {
        MasterPasswordResult r;
        r.password = QStringLiteral("np-1");
        r.hint = QStringLiteral("first");
        co_return r;
    };
    QStringList verdicts;
    h.askRemoveNotePassword = [&verdicts](MasterPasswordValidate verify, std::optional<QString> hint) -> QCoro::Task<bool> {
        EXPECT_EQ(hint, std::optional<QString>("first"));
        const std::optional<QString> wrong = co_await verify(QStringLiteral("nope"));
        verdicts << wrong.value_or(QString());
        co_return false;  // the dialog stays, then is cancelled
    };
    library->setHooks(h);
    runSync(library->menuCallbacks().onLockNote(listed("Secret")));
    EXPECT_TRUE(vault.repo->recordCopy(rec.id)->hasNp);
    EXPECT_EQ(snacks.last(), "Note locked successfully");

    snacks.clear();
    runSync(library->menuCallbacks().onUnlockNote(listed("Secret")));
    EXPECT_EQ(verdicts, QStringList({"Incorrect note password. Please try again."}));
    EXPECT_TRUE(vault.repo->recordCopy(rec.id)->hasNp);
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(LibraryFlows, RevealShowsTheFileOrSaysWhyItCannot) {
    auto revealer = std::make_unique<MemoryFileRevealer>();
    MemoryFileRevealer* shown = revealer.get();
    FileRevealer::setInstance(std::move(revealer));
    record("Here");
    runSync(library->scan());
    runSync(library->menuCallbacks().onReveal(listed("Here")));
    EXPECT_EQ(shown->revealed(), QStringList({listed("Here")->file()}));
    shown->setFailing(true);
    runSync(library->menuCallbacks().onReveal(listed("Here")));
    EXPECT_EQ(snacks.last(), "Cannot open file explorer: No file manager answered");
    FileRevealer::setInstance(nullptr);
}

TEST_F(LibraryFlows, HidingFromTheMenuSavesAndSaysWhichWay) {
    const IndexRecord rec = record("Shy");
    runSync(library->scan());
    runSync(library->menuCallbacks().onToggleHidden(listed("Shy")));
    EXPECT_TRUE(vault.repo->recordCopy(rec.id)->hidden);
    EXPECT_EQ(snacks.last(), "Note hidden");
    runSync(library->menuCallbacks().onToggleHidden(listed("Shy")));
    EXPECT_FALSE(vault.repo->recordCopy(rec.id)->hidden);
    EXPECT_EQ(snacks.last(), "Note unhidden");
}

TEST_F(TagTreeFlows, ADiscoveredTopicReachesEveryNotesIndexAndDocumentAndNothingToApplyWritesNothing) {
    const IndexRecord a = record("A", {"x"});
    const IndexRecord b = record("B", {"topic"});
    const IndexRecord c = record("C");
    runSync(library->scan());
    const int changed = runSync(layout->tagViews()->applyDiscoveredTopic("topic", {a.id, b.id, "gone", c.id, a.id}));
    EXPECT_EQ(changed, 2) << "B has it already and no note has the id gone";
    EXPECT_EQ(vault.repo->recordCopy(a.id)->tags, QStringList({"x", "topic"}));
    EXPECT_EQ(vault.repo->recordCopy(b.id)->tags, QStringList({"topic"}));
    EXPECT_EQ(vault.repo->recordCopy(c.id)->tags, QStringList({"topic"}));
    EXPECT_EQ(storedTags(a.id), QStringList({"x", "topic"})) << "the stored document, which a save of the note writes back";
    EXPECT_EQ(storedTags(c.id), QStringList({"topic"}));
    EXPECT_EQ(listed("C")->tags(), QStringList({"topic"})) << "the rescan keeps it";

    const auto before = vault.repo->recordCopy(a.id)->updated;
    const auto listedBefore = listed("A");
    EXPECT_EQ(runSync(layout->tagViews()->applyDiscoveredTopic("topic", {a.id, b.id})), 0);
    EXPECT_EQ(vault.repo->recordCopy(a.id)->updated, before);
    EXPECT_EQ(listed("A"), listedBefore) << "no rescan: the same entries";
}

TEST_F(LibraryFlows, TheOrganizersApplyRefillsTheOpenNotesFieldsAndItsUndoBringsThemBack) {
    const IndexRecord open = record("Open");
    const IndexRecord other = record("Other");
    runSync(TagServiceV2::instance().createTag("B", "b"));
    runSync(library->scan());
    runSync(tabs->openNoteInTab(listed("Open")));
    page->setDirty(false);
    ASSERT_EQ(tabs->fields().titleField(), "Open");
    ASSERT_EQ(tabs->fields().tagsField(), "");

    // What the organizer's Apply writes: a title and a tag for the open note, a title for another.
    KnowledgeApplicator applicator(
        [this](const QString& id) -> std::shared_ptr<NoteEntry> {
            for (const auto& n : page->listedNotes()) {
                if (n->id() == id) return n;
            }
            return nullptr;
        },
        [this] { return vault.repo; }, TagServiceV2::instance());
    auto transaction = std::make_shared<KnowledgeApplyTransaction>(timers);
    const auto title = [](const IndexRecord& r, const QString& from, const QString& to) {
        knowledge::TitleSuggestion t;
        t.noteId = r.id;
        t.currentTitle = from;
        t.suggestedTitle = to;
        t.status = knowledge::SuggestionStatus::accepted;
        return t;
    };
    runSync(applicator.applyTitleSuggestions({title(open, "Open", "Garden plan"), title(other, "Other", "Elsewhere")}, transaction));
    knowledge::TagSuggestion tag;
    tag.noteId = open.id;
    tag.tagName = QStringLiteral("B");
    tag.status = knowledge::SuggestionStatus::accepted;
    runSync(applicator.applyTagSuggestions({tag}, transaction));
    transaction->markApplied();
    ASSERT_EQ(vault.repo->recordCopy(open.id)->title, "Garden plan");

    page->knowledgeApplied();
    EXPECT_EQ(tabs->fields().titleField(), "Garden plan");
    EXPECT_EQ(tabs->fields().tagsField(), "B");
    EXPECT_FALSE(page->isDirty()) << "what the fields show is stored already";

    // Another note open: the fields are its own.
    runSync(tabs->openNoteInTab(listed("Elsewhere")));
    page->knowledgeApplied();
    EXPECT_EQ(tabs->fields().titleField(), "Elsewhere");
    runSync(tabs->openNoteInTab(listed("Garden plan")));
    page->setDirty(false);

    page->showUndoSnack(transaction);
    page->snack()->pressAction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->snack()->text() == "Changes reverted"; }, 5000));
    EXPECT_EQ(vault.repo->recordCopy(open.id)->title, "Open");
    EXPECT_EQ(tabs->fields().titleField(), "Open");
    EXPECT_EQ(tabs->fields().tagsField(), "");
    EXPECT_EQ(current(), "Open");
}
