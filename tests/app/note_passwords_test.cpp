#include "app/home_page/home_page_screens.h"
#include "app/home_page/home_page_note_passwords.h"
#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/editor_pane/editor_pane_note_lock.h"
#include "app/home_page/library/home_page_library.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "support/coro.h"
#include "support/home_page_fixture.h"
#include "support/shell_doubles.h"
#include "support/shell_vault.h"

#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPromise>

#include <deque>

using namespace shell_test;

namespace {

const QString kNotePassword = QStringLiteral("river stone");

class NotePasswordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileService::setInstance(nullptr);
        FileService::instance().injectRepo(vault.repo);
        SignalService::setInstanceForTests(&statusSignals);
        QObject::connect(&statusSignals, &SignalService::posted,
                         [this](const SignalState& s) { posted << s.message.value_or(QString()); });
        app = shell_test::loadedApp(file.store, timers);
        page = std::make_unique<HomePageState>(*app, shell_test::pageServices(timers, &window));
        page->initState();
        page->setVaultFolder(vault.root);
        tabs = page->part<HomePageTabs>();
        passwords = page->part<HomePageNotePasswords>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_NE(passwords, nullptr);
        HomePageTabs::Hooks h;
        h.registry = &registry;
        h.showSnack = [this](QString text, int) { snacks << text; };
        tabs->setHooks(h);
        passwords->setAskNotePassword(
            [this](std::optional<QString> hint, MasterPasswordValidate validate) -> QCoro::Task<std::optional<QString>> {
                hints << hint.value_or(QStringLiteral("-"));
                // Like the dialog: each typed password is checked; a refused
                // one keeps it open for the next.
                while (!typed.empty()) {
                    const QString next = typed.front();
                    typed.pop_front();
                    const std::optional<QString> error = co_await validate(next);
                    if (!error) co_return next;
                    errors << *error;
                }
                co_return std::nullopt;
            });
    }
    void TearDown() override {
        page.reset();
        app.reset();
        SignalService::setInstanceForTests(nullptr);
        FileService::setInstance(nullptr);
    }

    // A listed note with some text; `locked` gives it a note password.
    std::shared_ptr<NoteEntry> note(const QString& title, bool locked = false, const QString& text = {}) {
        auto e = vault.newNote(title);
        if (!text.isEmpty()) {
            EditorPaneArgs args;
            args.note = e;
            EditorPaneState pane(args);
            runSync(pane.load());
            pane.setParagraph(0, text);
            runSync(pane.flushSaveChainAsync());
        }
        if (locked) {
            runSync(vault.repo->notePasswords().setNotePassword(e->id(), kNotePassword, QStringLiteral("the usual")));
            e->meta().hasNp = true;
        }
        NoteService::instance().clearAllPrimaryJsonCache();
        e->mask();
        auto listed = page->listedNotes();
        listed << e;
        page->setListedNotes(listed);
        return e;
    }
    QStringList tabTitles() const {
        QStringList out;
        for (const auto& t : tabs->tabs()) out << t->title();
        return out;
    }

    ShellVault vault;
    SettingsFile file;
    RecordingBus bus;
    FakeWindow window;
    SignalService statusSignals{std::make_shared<ManualTimerSource>()};
    QTemporaryDir support;
    WindowRegistry registry{support.path()};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<NotesApp> app;
    std::unique_ptr<HomePageState> page;
    HomePageTabs* tabs = nullptr;
    HomePageNotePasswords* passwords = nullptr;
    std::deque<QString> typed;
    QStringList hints, errors, snacks, posted;
};

TEST_F(NotePasswordsTest, AProtectedNoteOpensOnlyWithItsPasswordAndThenWithoutAsking) {
    auto secret = note(QStringLiteral("Secret"), true, QStringLiteral("behind the lock"));

    // Cancelled: no tab, still masked, nothing cached.
    runSync(tabs->openNoteInTab(secret));
    EXPECT_TRUE(tabs->tabs().isEmpty());
    EXPECT_TRUE(secret->isMasked());
    EXPECT_EQ(hints, QStringList{QStringLiteral("the usual")});

    // A wrong password is refused in place; the right one opens the note,
    // and its pane reads the protected document.
    typed = {QStringLiteral("wrong"), kNotePassword};
    runSync(tabs->openNoteInTab(secret));
    EXPECT_EQ(errors, QStringList{HomePageNotePasswords::incorrectNotePassword()});
    ASSERT_EQ(tabTitles(), QStringList{QStringLiteral("Secret")});
    EXPECT_FALSE(secret->isMasked());
    EXPECT_EQ(FileService::instance().getCachedNpPassword(secret->id()), kNotePassword);
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);
    // The document cache is empty by now: the pane must read with the cached password.
    NoteService::instance().clearAllPrimaryJsonCache();
    runSync(pane->load());
    EXPECT_EQ(pane->paragraphs(), QStringList{QStringLiteral("behind the lock")});
    // The stored document itself, not a new one made from the listed text.
    const std::optional<Json> stored = runSync(vault.repo->readPrimaryJson(secret->id(), std::nullopt, kNotePassword));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(pane->blockDocument()["root"], (*stored)["doc"]["root"]);

    // Closed and opened again in the same session: no second prompt.
    runSync(tabs->closeTab(0, true));
    secret->mask();
    runSync(tabs->openNoteInTab(secret));
    EXPECT_EQ(hints.size(), 2);
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Secret")});
}

TEST_F(NotePasswordsTest, ATagRenamedWhileTheNoteWasLockedReachesItsDocumentAtUnlock) {
    auto secret = note(QStringLiteral("Secret"), true, QStringLiteral("behind the lock"));
    const QString id = secret->id();
    // The note carries "A" in the index, in memory and in its stored document.
    runSync(vault.repo->batchUpdateMeta({{id, [](IndexRecord& r) { r.tags = {QStringLiteral("A")}; }}}, true));
    secret->setTags({QStringLiteral("A")});
    Json doc = *runSync(vault.repo->readPrimaryJson(id, std::nullopt, kNotePassword));
    doc["tags"] = Json{{"assignments", Json::array({TagAssignment::userStatic(QStringLiteral("A"), 1).toJson()})},
                       {"policy", Json::object()}};
    runSync(vault.repo->writePrimaryJson(id, doc));
    auto* library = page->part<HomePageLibrary>();
    ASSERT_NE(library, nullptr);
    runSync(library->loadTagStyles());
    auto assignedTags = [&] {
        QStringList out;
        const Json stored = *runSync(vault.repo->readPrimaryJson(id, std::nullopt, kNotePassword));
        for (const Json& a : stored["tags"]["assignments"]) out << json::toQ(a["tag_id"].get<std::string>());
        return out;
    };

    // Renamed while locked: the stored document cannot be opened, so it waits.
    EXPECT_EQ(runSync(library->tagHooks().renameTagInNotes(QStringLiteral("A"), QStringLiteral("Z"))), 1);
    EXPECT_EQ(library->tagHooks().pendingFor(id).size(), 1);
    EXPECT_EQ(assignedTags(), QStringList{QStringLiteral("A")});

    // A cancelled unlock applies nothing.
    runSync(tabs->openNoteInTab(secret));
    EXPECT_EQ(library->tagHooks().pendingFor(id).size(), 1);

    typed = {kNotePassword};
    runSync(tabs->openNoteInTab(secret));
    ASSERT_EQ(tabTitles(), QStringList{QStringLiteral("Secret")});
    EXPECT_TRUE(library->tagHooks().pendingFor(id).isEmpty());
    EXPECT_EQ(assignedTags(), QStringList{QStringLiteral("Z")}) << "the next save must not bring \"A\" back";
}

TEST_F(NotePasswordsTest, RelockingClosesProtectedTabsAndKeepsTheActiveIndexInRange) {
    struct Case {
        QList<bool> locked;
        int active;
        QStringList wantTabs;
        int wantIndex;
        QString wantCurrent;
    };
    const Case cases[] = {
        {{false, true, false}, 2, {"A", "C"}, 1, "C"},  // index 2 falls past the end
        {{false, true, false}, 0, {"A", "C"}, 0, "A"},
        {{true, true}, 1, {}, 0, "-"},                   // every tab protected
        {{false, false}, 1, {"A", "B"}, 1, "B"},         // nothing protected
    };
    const QStringList names{"A", "B", "C"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantTabs.join(',').toStdString());
        tabs->forgetTabs();
        page->setCurrentNote(nullptr);
        page->setListedNotes({});
        for (int i = 0; i < c.locked.size(); ++i) {
            auto e = note(names[i], c.locked[i]);
            if (c.locked[i]) typed = {kNotePassword};
            runSync(tabs->openNoteInTab(e));
        }
        runSync(tabs->switchToTab(c.active));
        passwords->setCurrentNoteHasNp(c.locked[c.active]);
        QCoreApplication::processEvents();
        bus.sent.clear();
        posted.clear();

        passwords->lockAllNotes();
        QCoreApplication::processEvents();  // the status signal is delivered queued
        EXPECT_EQ(tabTitles(), c.wantTabs);
        EXPECT_EQ(tabs->activeTabIndex(), c.wantIndex);
        EXPECT_EQ(page->currentNote() ? page->currentNote()->title() : QStringLiteral("-"), c.wantCurrent);
        EXPECT_TRUE(FileService::instance().sessionCacheEmpty());
        EXPECT_FALSE(passwords->currentNoteHasNp());
        for (const auto& e : page->listedNotes()) EXPECT_EQ(e->isMasked(), e->meta().hasNp) << e->title().toStdString();
        EXPECT_TRUE(bus.sent.contains(QStringLiteral("lock_all_notes@0")));
        EXPECT_TRUE(posted.contains(HomePageNotePasswords::relockedMessage()));
    }

    // A note unlocked before re-locking asks again afterwards.
    auto d = note(QStringLiteral("D"), true);
    hints.clear();
    typed = {kNotePassword};
    runSync(tabs->openNoteInTab(d));
    passwords->lockAllNotes();
    typed = {kNotePassword};
    runSync(tabs->openNoteInTab(d));
    EXPECT_EQ(hints.size(), 2);
    EXPECT_EQ(tabTitles().last(), QStringLiteral("D"));
}

TEST_F(NotePasswordsTest, LeavingANoteUnderTheNonePolicyForgetsItsPassword) {
    AppSettings s = page->pageSettings();
    s.npCachePolicy = QStringLiteral("none");
    page->setPageSettings(s);
    auto secret = note(QStringLiteral("Secret"), true);
    auto plain = note(QStringLiteral("Plain"));
    typed = {kNotePassword};
    runSync(tabs->openNoteInTab(secret));
    runSync(tabs->openNoteInTab(plain));
    EXPECT_TRUE(secret->isMasked());
    EXPECT_FALSE(FileService::instance().getCachedNpPassword(secret->id()));
    typed = {kNotePassword};
    runSync(tabs->switchToTab(0));
    EXPECT_EQ(hints.size(), 2) << "the second visit asks again";
}

TEST_F(NotePasswordsTest, AVaultPasswordRefusedForAPurposeSaysWhatNeededIt) {
    EXPECT_TRUE(runSync(passwords->ensureUnlockedOrSnack(QStringLiteral("Creating Note"))));
    vault.repo->lock();
    // The repository asks its own callback, which answers the known password:
    // refuse it by handing the file service a repository that gets none.
    QStringList reasons;
    auto refusing = EncryptedRepo::create(
        [&reasons](QString reason) -> QCoro::Task<std::optional<QString>> {
            reasons << reason;
            co_return std::nullopt;
        },
        {}, {});
    try {
        runSync(refusing->init(vault.root));
    } catch (const std::exception&) {
    }
    FileService::instance().injectRepo(refusing);
    reasons.clear();
    EXPECT_FALSE(runSync(passwords->ensureUnlockedOrSnack(QStringLiteral("Creating Note"))));
    EXPECT_EQ(snacks.last(), QStringLiteral("Vault password required to Creating Note"));
    EXPECT_EQ(reasons.value(0), QStringLiteral("Enter vault password to Creating Note"));
    // The question is asked in the interface's language too.
    setInterfaceChinese(true);
    reasons.clear();
    EXPECT_FALSE(runSync(passwords->ensureUnlockedOrSnack(QStringLiteral("创建笔记"))));
    setInterfaceChinese(false);
    EXPECT_EQ(reasons.value(0), QStringLiteral("请输入库密码以创建笔记"));
}

TEST_F(NotePasswordsTest, ThePaneLockSetsAndRemovesTheNotePassword) {
    auto e = note(QStringLiteral("Diary"), false, QStringLiteral("dear diary"));
    runSync(tabs->openNoteInTab(e));
    EditorPaneState* pane = tabs->activeEditor();
    ASSERT_NE(pane, nullptr);
    QStringList events;
    EditorPaneArgs args = pane->args();
    args.key = nullptr;  // the tab's pane keeps its key
    args.onNoteLockChanged = [&](bool locked) { events << (locked ? "locked" : "unlocked"); };
    args.showSnack = [&](const QString& text) { events << text; };
    args.askNewNotePassword = [&]() -> QCoro::Task<MasterPasswordResult> {
        co_return MasterPasswordResult{kNotePassword, false, QStringLiteral("   ")};
    };
    QStringList removeAnswers;
    args.askRemoveNotePassword = [&](MasterPasswordValidate verify, std::optional<QString>) -> QCoro::Task<bool> {
        for (const QString& p : {QStringLiteral("wrong"), kNotePassword}) {
            const std::optional<QString> error = co_await verify(p);
            removeAnswers << error.value_or(QStringLiteral("ok"));
            if (!error) co_return true;
        }
        co_return false;
    };
    EditorPaneState lockPane(args);

    runSync(lockPane.part<EditorPaneNoteLock>()->handleToggleNoteLock());
    EXPECT_EQ(events, (QStringList{"locked", "Note locked"})) << "the owner hears of it before the message";
    EXPECT_TRUE(e->meta().hasNp);
    EXPECT_TRUE(runSync(vault.repo->notePasswords().hasNotePassword(e->id())));
    EXPECT_EQ(vault.repo->notePasswords().getNpHint(e->id()), std::nullopt) << "a blank hint is stored as none";
    EXPECT_EQ(FileService::instance().getCachedNpPassword(e->id()), kNotePassword);
    EXPECT_THROW(runSync(vault.repo->readPrimaryJson(e->id())), std::exception);

    events.clear();
    runSync(lockPane.part<EditorPaneNoteLock>()->handleToggleNoteLock());
    EXPECT_EQ(removeAnswers, (QStringList{HomePageNotePasswords::incorrectNotePassword(), "ok"}));
    EXPECT_EQ(events, (QStringList{"unlocked", "Note unlocked"}));
    EXPECT_FALSE(e->meta().hasNp);
    EXPECT_FALSE(runSync(vault.repo->notePasswords().hasNotePassword(e->id())));
}

}  // namespace

namespace {

TEST_F(NotePasswordsTest, AKeptProtectedTabAsksForItsPasswordWithoutHoldingUpTheVaultOpening) {
    auto secret = note(QStringLiteral("Secret"), true, QStringLiteral("kept"));
    AppSettings s = page->pageSettings();
    s.openedNotePaths = {secret->file()};
    s.lastActiveTabIndex = 0;
    page->setPageSettings(s);
    auto answer = std::make_shared<QPromise<std::optional<QString>>>();
    answer->start();
    passwords->setAskNotePassword(
        [answer](std::optional<QString>, MasterPasswordValidate) -> QCoro::Task<std::optional<QString>> {
            QFuture<std::optional<QString>> typed = answer->future();
            std::optional<QString> value = co_await typed;
            co_return value;
        });

    // The scan of an opening vault ends while the note's dialog is still up.
    runSync(tabs->reopenAfterScan());
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Secret")});
    EXPECT_EQ(page->currentNote(), nullptr);
    EXPECT_TRUE(secret->isMasked());

    answer->addResult(kNotePassword);
    answer->finish();
    QElapsedTimer t;
    t.start();
    while (page->currentNote() != secret && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(page->currentNote(), secret);
    EXPECT_FALSE(secret->isMasked());
}

// The view tells the page when a screen has faded in: the kept tab's prompt
// waits for the vault's window, not for the launch's splash before it.
TEST_F(NotePasswordsTest, AKeptProtectedTabsPromptWaitsUntilTheVaultsWindowShows) {
    auto secret = note(QStringLiteral("Secret"), true, QStringLiteral("kept"));
    AppSettings s = page->pageSettings();
    s.openedNotePaths = {secret->file()};
    s.lastActiveTabIndex = 0;
    page->setPageSettings(s);
    int asked = 0;
    passwords->setAskNotePassword([&asked](std::optional<QString>, MasterPasswordValidate) -> QCoro::Task<std::optional<QString>> {
        ++asked;
        co_return kNotePassword;
    });
    page->screens()->screenShown(QStringLiteral("gate"));

    runSync(tabs->reopenAfterScan());
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0) << "asked over the splash";
    EXPECT_EQ(tabTitles(), QStringList{QStringLiteral("Secret")});

    page->screens()->screenShown(QStringLiteral("main"));
    QElapsedTimer t;
    t.start();
    while (page->currentNote() != secret && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(page->currentNote(), secret);
}

// Behind the unlock-note dialog, and after it was cancelled, the tab's ring
// stands still: nothing is read while the user is awaited.
TEST_F(NotePasswordsTest, AKeptProtectedTabsRingStandsStillWhileItsPasswordIsAskedAndAfterACancel) {
    auto secret = note(QStringLiteral("Secret"), true, QStringLiteral("kept"));
    AppSettings s = page->pageSettings();
    s.openedNotePaths = {secret->file()};
    s.lastActiveTabIndex = 0;
    page->setPageSettings(s);
    auto answer = std::make_shared<QPromise<std::optional<QString>>>();
    answer->start();
    bool asking = false;
    passwords->setAskNotePassword(
        [answer, &asking](std::optional<QString>, MasterPasswordValidate) -> QCoro::Task<std::optional<QString>> {
            asking = true;
            QFuture<std::optional<QString>> typed = answer->future();
            std::optional<QString> value = co_await typed;
            co_return value;
        });
    auto ring = [this] {
        const auto area = tabs->buildEditorArea();
        if (area.size() != 1) return QStringLiteral("%1 slots").arg(area.size());
        const auto& row = tabs->editorSlots()->rows().value(0);
        if (row.fields.value(QStringLiteral("busy")).toBool() != area[0].busy) return QStringLiteral("model differs");
        return QString(area[0].kind == HomePageTabs::SlotKind::loading ? "loading" : "other") +
               (area[0].busy ? " turning" : "");
    };

    runSync(tabs->reopenAfterScan());
    ASSERT_TRUE(asking);
    EXPECT_TRUE(passwords->askingForPassword());
    EXPECT_EQ(ring(), QStringLiteral("loading"));

    answer->addResult(std::nullopt);
    answer->finish();
    QElapsedTimer t;
    t.start();
    while (passwords->askingForPassword() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    EXPECT_FALSE(passwords->askingForPassword());
    EXPECT_TRUE(secret->isMasked());
    EXPECT_EQ(page->currentNote(), nullptr);
    EXPECT_EQ(ring(), QStringLiteral("loading")) << "the cancelled note stays masked and is no longer read";
}

}  // namespace
