// The editor window's rules without its process: where the note is read
// from and what a failed read says in both languages, which messages it acts
// on, that every close writes what waits first and answers after that, that
// an encrypted note is never written as text over its file, and that three
// missed pings close it. The main window is the other end of an in-process
// channel; time is driven.
#include "core/window_manager/main_window_calls.h"
#include "core/window_manager/main_window_ipc.h"
#include "core/window_manager/window_message_bus.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "platform/window_native.h"
#include "services/note_service/note_service.h"
#include "services/window_channel/window_channel.h"
#include "support/coro.h"
#include "ui/editor_window/editor_window_state.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace editor_window_test {

using namespace std::chrono_literals;

// Records what the window announces; writes no file.
class RecordingBus : public WindowMessageBus {
public:
    QList<WindowMessage> sent;
    QCoro::Task<std::optional<WindowMessage>> broadcast(WindowMessage message) override {
        sent << message;
        co_return message;
    }
    QStringList types() const {
        QStringList out;
        for (const WindowMessage& m : sent) out << m.type;
        return out;
    }
};

bool pumpUntil(const std::function<bool()>& done, int maxMs = 5000) {
    for (int waited = 0; waited < maxMs; waited += 5) {
        if (done()) return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

class EditorWindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        vault = QDir(tmp.path()).filePath(QStringLiteral("vault/notes"));
        QDir().mkpath(vault);
        registry = std::make_unique<WindowRegistry>(QDir(tmp.path()).filePath(QStringLiteral("support")));
        qputenv("TESSIK_SUPPORT_DIR", QDir(tmp.path()).filePath(QStringLiteral("support")).toUtf8());
        bus = std::make_unique<RecordingBus>();
        auto [sub, other] = InProcessWindowChannel::makePair();
        subEnd = sub;
        mainSide = other;
        mainSide->setMethodHandler(QStringLiteral("ping"), [this](Json) -> QCoro::Task<Json> {
            if (mainGone) throw WindowCallError(QStringLiteral("The other window is gone"));
            if (std::shared_ptr<QPromise<void>> hold = pingsHeld) {
                QFuture<void> released = hold->future();
                co_await released;
            }
            co_return Json("pong");
        });
        mainSide->setMethodHandler(QStringLiteral("decrypt_note"), [this](Json args) -> QCoro::Task<Json> {
            decrypted << json::toQ(args.value("note_id", std::string()));
            if (decryptFails) throw main_window_calls_errors::notePasswordNotCached();
            co_return Json(json::toStd(storedText));
        });
        mainSide->setMethodHandler(QStringLiteral("encrypt_note"), [this](Json args) -> QCoro::Task<Json> {
            encrypted << json::toQ(args.value("content", std::string()));
            co_return Json();
        });
    }
    void TearDown() override {
        state.reset();
        bus.reset();
        setInterfaceChinese(false);
        qunsetenv("TESSIK_SUPPORT_DIR");
    }

    // Events, the registry's worker, and driven time (10 ms a round) until
    // `done`; at most `rounds` rounds.
    bool settleUntil(const std::function<bool()>& done, int rounds = 400) {
        for (int i = 0; i < rounds; ++i) {
            if (done()) return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
            timers->advance(10ms);
        }
        return done();
    }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(vault).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    EditorWindowState& make(const QString& noteId, const QString& notePath) {
        EditorWindowState::Deps d;
        d.windowId = 3;
        d.noteId = noteId;
        d.notePath = notePath;
        d.link = subEnd;
        d.ipc = std::make_shared<MainWindowIPC>(subEnd, timers);
        d.registry = registry.get();
        d.bus = bus.get();
        d.native = &native;
        d.notes = &notes;
        d.timers = timers;
        d.hideWindow = [this] { ++hidden; };
        d.closeWindow = [this] { ++closed; };
        d.writer = [this](QString path, QByteArray data) -> QCoro::Task<void> {
            if (std::shared_ptr<QPromise<void>> hold = writesHeld) {
                QFuture<void> released = hold->future();
                co_await released;
            }
            written << path + QStringLiteral(" <- ") + QString::fromUtf8(data);
        };
        d.makePane = [](EditorPaneArgs, QObject*) { return std::unique_ptr<EditorPaneState>(); };
        state = std::make_unique<EditorWindowState>(std::move(d));
        state->start();
        pumpUntil([&] { return !state->loading(); });
        return *state;
    }

    QString textOf(const QString& title, bool hasNp = false) {
        NoteMeta meta(title);
        meta.hasNp = hasNp;
        return NoteService::serialize(meta, QString());
    }

    QTemporaryDir tmp;
    QString vault;
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::shared_ptr<InProcessWindowChannel> subEnd;
    std::shared_ptr<InProcessWindowChannel> mainSide;
    std::unique_ptr<WindowRegistry> registry;
    std::unique_ptr<RecordingBus> bus;
    MemoryWindowNative native;
    NoteService notes;
    std::unique_ptr<EditorWindowState> state;
    QString storedText;
    // Set, a write ends once it is finished: a main window that answers late.
    std::shared_ptr<QPromise<void>> writesHeld;
    // Set, the main window answers pings once it is finished: stalled.
    std::shared_ptr<QPromise<void>> pingsHeld;
    bool decryptFails = false;
    bool mainGone = false;
    QStringList decrypted;
    QStringList encrypted;
    QStringList written;
    int hidden = 0;
    int closed = 0;
};

TEST_F(EditorWindowStateTest, ANoteIsReadWhereItLivesAndAFailedReadSaysSoInBothLanguages) {
    struct Case {
        const char* name;
        QString fileOnDisk;  // empty: nothing on disk
        QString launchPath;
        bool fails;
        bool chinese;
        QString title;       // once loaded
        QString error;       // else
        int calls;           // "decrypt_note" asked
    };
    const QString id = QStringLiteral("n1");
    const QString mdEnc = QDir(vault).filePath(id + QStringLiteral(".md.enc"));
    const QString jsonEnc = QDir(vault).filePath(id + QStringLiteral(".json.enc"));
    const QString plain = QDir(vault).filePath(id + QStringLiteral(".md"));
    const QList<Case> cases{
        {"an encrypted note, through the main window", id + QStringLiteral(".json.enc"), jsonEnc, false, false,
         QStringLiteral("Harbor"), {}, 1},
        {"a .md.enc path whose .json.enc sibling is there", id + QStringLiteral(".json.enc"), mdEnc, false, false,
         QStringLiteral("Harbor"), {}, 1},
        {"a plain file, without a call", id + QStringLiteral(".md"), plain, false, false, QStringLiteral("Plain"), {}, 0},
        {"no file at all", {}, mdEnc, false, false, {}, QStringLiteral("Note file not found: ") + mdEnc, 0},
        {"a password the main window does not hold", id + QStringLiteral(".json.enc"), jsonEnc, true, false, {},
         QStringLiteral("IPC call \"decrypt_note\" failed"), 1},
        {"the same in Chinese", id + QStringLiteral(".json.enc"), jsonEnc, true, true, {},
         QStringLiteral("窗口间调用“decrypt_note”失败"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : QDir(vault).entryList(QDir::Files)) QFile::remove(QDir(vault).filePath(f));
        setInterfaceChinese(c.chinese);
        storedText = textOf(QStringLiteral("Harbor"));
        if (!c.fileOnDisk.isEmpty()) {
            file(c.fileOnDisk, c.fileOnDisk.endsWith(QLatin1String(".md")) ? textOf(QStringLiteral("Plain")).toUtf8()
                                                                            : QByteArray("sealed"));
        }
        decryptFails = c.fails;
        decrypted.clear();
        EditorWindowState& w = make(id, c.launchPath);
        EXPECT_EQ(decrypted.size(), c.calls);
        if (!c.title.isEmpty()) {
            ASSERT_TRUE(w.note());
            EXPECT_EQ(w.windowTitle(), c.title);
            // The launch path names the note, not the sibling read.
            EXPECT_EQ(w.note()->file(), c.launchPath);
            EXPECT_TRUE(w.error().isEmpty());
        } else {
            EXPECT_FALSE(w.note());
            EXPECT_EQ(w.windowTitle(), QStringLiteral("Editor"));
            EXPECT_EQ(w.error(), c.error);
        }
        if (c.fails) {
            // The reason comes with it, in the same language.
            EXPECT_FALSE(w.errorDetail().isEmpty());
            EXPECT_EQ(w.errorDetail(), main_window_calls_errors::notePasswordNotCached().message());
        }
        state.reset();
    }
}

TEST_F(EditorWindowStateTest, OnlyAnotherWindowsWriteOfThisNoteAsksForAReload) {
    file(QStringLiteral("n1.json.enc"), "sealed");
    storedText = textOf(QStringLiteral("Harbor"));
    EditorWindowState& w = make(QStringLiteral("n1"), QDir(vault).filePath(QStringLiteral("n1.json.enc")));
    const Json thisNote{{"note_id", "n1"}};
    w.onMessage(WindowMessage(window_messages::kNoteUpdated, thisNote, 3));
    w.onMessage(WindowMessage(window_messages::kNoteUpdated, Json{{"note_id", "n2"}}, 4));
    EXPECT_TRUE(w.snack().isEmpty());
    w.onMessage(WindowMessage(window_messages::kNoteUpdated, thisNote, 0));
    EXPECT_EQ(w.snack(), QStringLiteral("Note \"Harbor\" has been modified in another window"));
    EXPECT_EQ(w.snackAction(), QStringLiteral("reload"));
    // It stays until the user acts on it.
    timers->advance(30s);
    EXPECT_FALSE(w.snack().isEmpty());
    storedText = textOf(QStringLiteral("Harbor, renamed"));
    w.snackActionTriggered();
    EXPECT_TRUE(pumpUntil([&] { return w.windowTitle() == QLatin1String("Harbor, renamed"); }));
    EXPECT_TRUE(w.snack().isEmpty());
}

TEST_F(EditorWindowStateTest, LockingAllNotesClosesOnlyTheWindowOfAProtectedNote) {
    for (const bool protectedNote : {false, true}) {
        SCOPED_TRACE(protectedNote ? "protected" : "plain");
        file(QStringLiteral("n1.json.enc"), "sealed");
        storedText = textOf(QStringLiteral("Harbor"), protectedNote);
        hidden = closed = 0;
        EditorWindowState& w = make(QStringLiteral("n1"), QDir(vault).filePath(QStringLiteral("n1.json.enc")));
        w.onMessage(WindowMessage(window_messages::kLockAllNotes, Json::object(), 0));
        settleUntil([&] { return closed > 0; }, protectedNote ? 400 : 20);
        EXPECT_EQ(hidden, protectedNote ? 1 : 0);
        EXPECT_EQ(closed, protectedNote ? 1 : 0);
        state.reset();
    }
}

TEST_F(EditorWindowStateTest, EveryCloseWritesWhatWaitsFirstAndAnswersAfterThat) {
    const QString path = file(QStringLiteral("n1.md"), textOf(QStringLiteral("Plain")).toUtf8());
    EditorWindowState& w = make(QStringLiteral("n1"), path);
    ASSERT_TRUE(pumpUntil([&] { return runSync(registry->findNoteWindow(QStringLiteral("n1"))) == 3; }));
    // The source mode's save waits 800 ms in the window's queue.
    w.saveNote(QStringLiteral("typed just before the close"));
    pumpUntil([] { return false; }, 50);
    ASSERT_TRUE(written.isEmpty());

    // The main window's "close" (a merge, a hand-back) and the window's own
    // close button meet: both end after the write, the window closes once.
    bool answered = false;
    auto closing = [](WindowChannel& mainEnd, bool& done) -> QCoro::Task<void> {
        co_await mainEnd.invokeMethod(QStringLiteral("close"), Json::object());
        done = true;
    }(*mainSide, answered);
    w.requestClose();
    ASSERT_TRUE(settleUntil([&] { return answered; }));
    EXPECT_EQ(written, QStringList{path + QStringLiteral(" <- typed just before the close")});
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(runSync(registry->findNoteWindow(QStringLiteral("n1"))), std::nullopt);
    EXPECT_TRUE(bus->types().contains(window_messages::kNoteUpdated));
}

// A write that outlasts the close's 2 s (a stalled main window, a starved
// machine) is still waited for while the main window answers; once it is
// gone the window closes without it rather than never.
TEST_F(EditorWindowStateTest, ACloseWaitsPastItsLimitForAWriteOnlyWhileTheMainWindowIsThere) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "the main window gone" : "the main window there");
        const QString path = file(QStringLiteral("n1.md"), textOf(QStringLiteral("Plain")).toUtf8());
        written.clear();
        closed = 0;
        mainGone = false;
        writesHeld = std::make_shared<QPromise<void>>();
        writesHeld->start();
        const QString typed = gone ? QStringLiteral("typed, the main window then gone") : QStringLiteral("typed just before the close");
        const QString write = path + QStringLiteral(" <- ") + typed;
        EditorWindowState& w = make(QStringLiteral("n1"), path);
        w.saveNote(typed);
        w.requestClose();
        mainGone = gone;
        settleUntil([&] { return closed > 0; }, 400);
        if (gone) {
            EXPECT_EQ(closed, 1);
            EXPECT_FALSE(written.contains(write));
        } else {
            // 4 s on, past the limit: open, the write still under way.
            EXPECT_EQ(closed, 0);
            writesHeld->finish();
            EXPECT_TRUE(settleUntil([&] { return closed == 1; }));
            EXPECT_EQ(written, QStringList{write});
        }
        // The held write ends here, not in a later test's events after this
        // fixture is gone.
        writesHeld->finish();
        EXPECT_TRUE(settleUntil([&] { return written.contains(write); }));
        writesHeld.reset();
        state.reset();
    }
}

TEST_F(EditorWindowStateTest, AnEncryptedNoteIsSavedByTheMainWindowNeverAsTextOverItsFile) {
    file(QStringLiteral("n1.json.enc"), "sealed");
    storedText = textOf(QStringLiteral("Harbor"));
    EditorWindowState& w = make(QStringLiteral("n1"), QDir(vault).filePath(QStringLiteral("n1.json.enc")));
    runSync(w.saveNote(QStringLiteral("# Harbor\n\nnew words")));
    EXPECT_EQ(encrypted, QStringList{QStringLiteral("# Harbor\n\nnew words")});
    runSync(w.flushAll());
    EXPECT_TRUE(written.isEmpty());
    QFile f(QDir(vault).filePath(QStringLiteral("n1.json.enc")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("sealed"));
    EXPECT_EQ(bus->types(), (QStringList{window_messages::kSignalSaving, window_messages::kNoteUpdated,
                                        window_messages::kSignalSaved}));
}

TEST_F(EditorWindowStateTest, ThreeMissedPingsInARowCloseTheWindow) {
    file(QStringLiteral("n1.json.enc"), "sealed");
    storedText = textOf(QStringLiteral("Harbor"));
    make(QStringLiteral("n1"), QDir(vault).filePath(QStringLiteral("n1.json.enc")));
    timers->advance(1000ms);
    mainGone = true;
    timers->advance(1000ms);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(closed, 0);
    timers->advance(500ms);
    EXPECT_TRUE(settleUntil([&] { return closed == 1; }));
}

// Stalled, the main window misses the pings' limits and answers afterwards:
// not gone, so the window stays open and watches on (a close would send the
// user's next keys to the main window).
TEST_F(EditorWindowStateTest, PingsAnsweredLateAreNotAGoneMainWindow) {
    file(QStringLiteral("n1.json.enc"), "sealed");
    storedText = textOf(QStringLiteral("Harbor"));
    make(QStringLiteral("n1"), QDir(vault).filePath(QStringLiteral("n1.json.enc")));
    pingsHeld = std::make_shared<QPromise<void>>();
    pingsHeld->start();
    settleUntil([&] { return closed > 0; }, 300);
    EXPECT_EQ(closed, 0);
    pingsHeld->finish();
    pingsHeld.reset();
    settleUntil([&] { return closed > 0; }, 300);
    EXPECT_EQ(closed, 0);
    // Still watched: gone now, it closes the window.
    mainGone = true;
    EXPECT_TRUE(settleUntil([&] { return closed == 1; }));
}

TEST_F(EditorWindowStateTest, TheQuitsAnnouncementHidesTheWindowAndClosesIt) {
    file(QStringLiteral("n1.json.enc"), "sealed");
    storedText = textOf(QStringLiteral("Harbor"));
    EditorWindowState& w = make(QStringLiteral("n1"), QDir(vault).filePath(QStringLiteral("n1.json.enc")));
    w.onMessage(WindowMessage(window_messages::kMainWindowClosing, Json::object(), 0));
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(settleUntil([&] { return closed == 1; }));
    // "focus" asks the desktop; a failure there fails the call.
    native.failing << WindowNative::kFocusWindow;
    EXPECT_THROW(runSync(mainSide->invokeMethod(QStringLiteral("focus"), Json::object())), WindowCallError);
}

}  // namespace editor_window_test
