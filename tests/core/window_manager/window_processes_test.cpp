// Windows as separate processes: a sub-window reaches the vault only
// through the main window's socket, strangers are refused, and windows that
// share the bus lose nothing.
#include "core/window_manager/main_window_calls.h"
#include "support/json_text.h"
#include "core/window_manager/sub_window_args.h"
#include "core/window_manager/window_message_bus.h"
#include "core/window_manager/window_registry.h"
#include "services/enc_store/vault_attachments.h"
#include "services/file_service/file_service.h"
#include "services/note_service/primary_save_fixture.h"
#include "services/window_channel/local_window_channel.h"
#include "support/event_wait.h"
#include "support/helpers.h"

#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtNetwork/QLocalSocket>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace save_test;

namespace {

unsigned modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Runs a shell command and gives its standard output, trimmed.
QString shell(const QString& command) {
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

class WindowProcessesTest : public PrimarySaveTest {
protected:
    void SetUp() override {
        PrimarySaveTest::SetUp();
        support = QDir(tmp.path()).filePath(QStringLiteral("support"));
        qputenv("TESSIK_SUPPORT_DIR", support.toUtf8());
        WindowHost::Options o;
        o.runtimeBase = tmp.path();
        o.program = helperPath(QStringLiteral("sub_window_helper"));
        host = std::make_unique<WindowHost>(o);
        host->listen();
        calls = std::make_unique<MainWindowCalls>(*store, files);
        calls->install(host->incoming());
        host->incoming().setMethodHandler(QStringLiteral("report"), [this](Json args) -> QCoro::Task<Json> {
            reports.append(args);
            co_return Json();
        });
    }
    void TearDown() override { qunsetenv("TESSIK_SUPPORT_DIR"); }

    // Starts the helper by hand (not through the host) with a ticket.
    int runHelper(const SubWindowArgs& args, const WindowTicket& ticket, const QProcessEnvironment& env) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(helperPath(QStringLiteral("sub_window_helper")), args.toArguments());
        EXPECT_TRUE(p.waitForStarted());
        p.write(json::dump(ticket.toJson()) + '\n');
        p.closeWriteChannel();
        // The main window answers on this thread while the helper waits.
        EXPECT_TRUE(pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
        return p.exitCode();
    }

    SubWindowArgs editorArgs(int windowId, const QString& noteId, const QString& notePath) const {
        SubWindowArgs a;
        a.windowId = windowId;
        a.noteId = noteId;
        a.notePath = notePath;
        return a;
    }
    // A window in the helper's lingering mode: it connects, reports, closes
    // its line and then blocks until it is killed.
    int createLingering() {
        qputenv("TESSIK_HELPER_MODE", "linger");
        const int id = host->createWindow(editorArgs(1, QStringLiteral("n"), QStringLiteral("/v/notes/n.md.enc")).toJson());
        qunsetenv("TESSIK_HELPER_MODE");
        return id;
    }
    bool lineClosed(int id) const {
        const std::shared_ptr<WindowLink> l = host->link(id);
        return l && !l->isConnected();
    }

    QString support;
    FileService files;
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<MainWindowCalls> calls;
    QList<Json> reports;
};

TEST_F(WindowProcessesTest, ASubWindowReadsAndWritesItsNoteThroughTheMainWindow) {
    auto repo = open(QStringLiteral("pw"));
    files.injectRepo(repo);
    auto entry = newNote(*repo, QStringLiteral("Shared"));
    store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("original")), entry, entry->id());
    runSync(store->flushPrimaryJson(entry->id()));

    // The socket lives in a folder only this user may enter.
    EXPECT_EQ(modeOf(host->folder()), 0700u);
    EXPECT_EQ(modeOf(host->serverPath()) & 0077, 0u);

    const int id = host->createWindow(editorArgs(1, entry->id(), entry->file()).toJson());
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }, 20000));
    const Json report = reports.first()["report"];
    ASSERT_FALSE(report.contains("error")) << jsonText(report);
    EXPECT_EQ(reports.first()["window_id"], id);
    EXPECT_EQ(report["read"], "original");
    EXPECT_EQ(report["wrote"], true);
    // Read after the sub-window's write: the front matter carries the new
    // title, and no body (the blocks travel through the primary JSON).
    const QString decrypted = json::toQ(report["decrypted"].get<std::string>());
    EXPECT_TRUE(decrypted.startsWith(QStringLiteral("---\ntitle: Written by a sub-window\n"))) << jsonText(report);
    EXPECT_TRUE(decrypted.endsWith(QStringLiteral("\n---\n\n"))) << jsonText(report);
    EXPECT_EQ(onDisk(*repo, entry->id()), QStringLiteral("from sub-window"));
    EXPECT_EQ(repo->recordCopy(entry->id())->title, QStringLiteral("Written by a sub-window"));

    // The registry file is shared: the main window sees where the note is.
    WindowRegistry registry(support);
    EXPECT_EQ(runSync(registry.findNoteWindow(entry->id())), id);
    EXPECT_EQ(host->subWindowIds(), QList<int>{id});
    EXPECT_EQ(host->connectedLinks(), QList<std::shared_ptr<WindowLink>>{host->link(id)});

    // The main window calls the sub-window back, then closes it.
    EXPECT_NO_THROW(runSync(host->invokeMethod(id, QStringLiteral("flush_primary_json"), Json::object())));
    runSync(host->invokeMethod(id, QStringLiteral("close"), Json::object()));
    ASSERT_TRUE(pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 10000));
}

// A slides window shows one note's deck: over the real socket it reads that
// note's pictures, and another note's or a name that climbs out comes back
// empty, as the main window refuses them.
TEST_F(WindowProcessesTest, ASlidesWindowReadsOnlyItsOwnNotesAttachments) {
    auto repo = open(QStringLiteral("pw"));
    files.injectRepo(repo);
    auto deck = newNote(*repo, QStringLiteral("Deck"));
    auto other = newNote(*repo, QStringLiteral("Other"));
    runSync(repo->attachments().saveAttachment(QByteArray("deck picture"), deck->id(), QStringLiteral("slide.png")));
    runSync(repo->attachments().saveAttachment(QByteArray("private picture"), other->id(), QStringLiteral("slide.png")));
    MainWindowCalls::Hooks hooks;
    hooks.attachmentNoteOf = [this](int windowId) { return sub_window_args::attachmentNoteOf(host->argumentsOf(windowId)); };
    calls = std::make_unique<MainWindowCalls>(*store, files, hooks);
    calls->install(host->incoming());

    SubWindowArgs args = editorArgs(1, deck->id(), deck->file());
    args.type = SubWindowArgs::Type::slides;
    qputenv("TESSIK_HELPER_MODE", "attachments");
    qputenv("TESSIK_HELPER_OTHER_NOTE", other->id().toUtf8());
    const int id = host->createWindow(args.toJson());
    qunsetenv("TESSIK_HELPER_MODE");
    qunsetenv("TESSIK_HELPER_OTHER_NOTE");
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }, 20000));
    const Json report = reports.first()["report"];
    ASSERT_FALSE(report.contains("error")) << jsonText(report);
    EXPECT_EQ(report["own"], "deck picture");
    EXPECT_TRUE(report["other"].is_null()) << jsonText(report);
    EXPECT_TRUE(report["pathLike"].is_null()) << jsonText(report);
    runSync(host->invokeMethod(id, QStringLiteral("close"), Json::object()));
    ASSERT_TRUE(pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 10000));
}

// A window closes its line as it ends, and its process may run on for a
// while after it: it still counts as running, but it is not among the links
// a call can go through, so the flush at quit does not ask it.
TEST_F(WindowProcessesTest, AWindowWhoseLineClosedIsNoLongerCalledWhileItsProcessEnds) {
    const int id = createLingering();
    bool closed = false;
    QObject::connect(host.get(), &WindowHost::windowClosed, host.get(), [&](int gone) { closed = closed || gone == id; });
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }, 20000));
    const pid_t pid = reports.first()["report"]["pid"].get<pid_t>();
    ASSERT_TRUE(pumpUntil([&] { return lineClosed(id); }, 10000));
    // Held there until it is killed below.
    ASSERT_EQ(::kill(pid, 0), 0) << "the helper's process ended";
    EXPECT_FALSE(closed);
    EXPECT_EQ(host->subWindowIds(), QList<int>{id});
    EXPECT_TRUE(host->connectedLinks().isEmpty());
    EXPECT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(pumpUntil([&] { return closed; }, 10000));
    EXPECT_EQ(host->subWindowIds(), QList<int>());
    EXPECT_EQ(host->link(id), nullptr);
}

// The windows the page still counts as open (focus, merge, a note's own
// window): one that starts counts before it connects, one whose line closed
// does not while its process ends, as a call to it would fail as gone.
TEST_F(WindowProcessesTest, AStartingWindowIsOpenAndOneWhoseLineClosedIsNot) {
    const int id = createLingering();
    ASSERT_EQ(host->link(id), nullptr) << "connected before the event loop ran";
    EXPECT_EQ(host->openWindowIds(), QList<int>{id});
    ASSERT_TRUE(pumpUntil([&] { return !reports.isEmpty(); }, 20000));
    const pid_t pid = reports.first()["report"]["pid"].get<pid_t>();
    ASSERT_TRUE(pumpUntil([&] { return lineClosed(id); }, 10000));
    ASSERT_EQ(::kill(pid, 0), 0) << "the helper's process ended";
    EXPECT_EQ(host->openWindowIds(), QList<int>());
    EXPECT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 10000));
}

// The secret is the only proof a connecting window gives: 32 random bytes
// for each host, never a constant or a short draw.
TEST(WindowHostSecret, EachHostDrawsThirtyTwoRandomBytesOfItsOwn) {
    QSet<QByteArray> secrets;
    QSet<char> digits;
    for (int i = 0; i < 8; ++i) {
        WindowHost host;
        const QByteArray secret = host.ticket().secret;
        ASSERT_EQ(secret.size(), 64) << secret.constData();
        EXPECT_EQ(QByteArray::fromHex(secret).toHex(), secret) << secret.constData();
        for (char c : secret) digits.insert(c);
        secrets.insert(secret);
    }
    EXPECT_EQ(secrets.size(), 8);
    // 512 hex digits drawn: a fill that left bytes unwritten (mostly
    // zero) would show far fewer than all 16 digits.
    EXPECT_EQ(digits.size(), 16);
}

TEST_F(WindowProcessesTest, ConnectionsWithoutTheSecretOrAFreeIdAreRefused) {
    const int reserved = host->reserveWindowId();
    struct Case {
        const char* name;
        QByteArray firstFrame;
    };
    Json wrongSecret = Json{{"t", "hello"}, {"secret", std::string(64, 'a')}, {"window_id", reserved}};
    Json unknownId = Json{{"t", "hello"}, {"secret", host->ticket().secret.toStdString()}, {"window_id", 999}};
    Json callFirst = Json{{"t", "call"}, {"id", 1}, {"method", "read_primary_json"}, {"args", {{"note_id", "x"}}}};
    const QList<Case> cases{
        {"wrong secret", WindowLink::frame(wrongSecret)},
        {"id never handed out", WindowLink::frame(unknownId)},
        {"a call before the hello", WindowLink::frame(callFirst)},
        {"oversized hello", QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(64, 'x')},
        {"not a frame of JSON", QByteArray("\x00\x00\x00\x05hello", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocalSocket s;
        s.connectToServer(host->serverPath());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(c.firstFrame);
        s.flush();
        ASSERT_TRUE(pumpUntil([&] { return s.state() == QLocalSocket::UnconnectedState; }, 5000));
        EXPECT_TRUE(s.readAll().isEmpty()) << "nothing was answered";
    }
    EXPECT_TRUE(host->subWindowIds().isEmpty());

    // A real sub-window process with a ticket of another run is refused too.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSIK_HELPER_MODE"), QStringLiteral("connect_only"));
    WindowTicket forged = host->ticket();
    forged.secret = QByteArray(64, 'f');
    const SubWindowArgs args = editorArgs(reserved, QStringLiteral("n"), QStringLiteral("/v/notes/n.md.enc"));
    EXPECT_EQ(runHelper(args, forged, env), 3);
    EXPECT_EQ(runHelper(args, host->ticket(), env), 0);
}

TEST_F(WindowProcessesTest, AnotherUserIsRefusedEvenWithTheSecret) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    // Open the way to the socket, as a misconfigured folder would.
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0755);
    ::chmod(QFile::encodeName(host->folder()).constData(), 0711);
    ::chmod(QFile::encodeName(host->serverPath()).constData(), 0777);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TESSIK_HELPER_MODE"), QStringLiteral("connect_only"));
    env.insert(QStringLiteral("TESSIK_HELPER_UID"), QStringLiteral("65534"));
    const SubWindowArgs args =
        editorArgs(host->reserveWindowId(), QStringLiteral("n"), QStringLiteral("/v/notes/n.md.enc"));
    // The helper binary must be reachable by that user.
    if (modeOf(helperPath(QStringLiteral("sub_window_helper"))) & 01) {
        EXPECT_EQ(runHelper(args, host->ticket(), env), 3);
    } else {
        GTEST_SKIP() << "helper not executable by other users";
    }
    EXPECT_TRUE(host->subWindowIds().isEmpty());
}

// Windows broadcasting as fast as they can wait their turns on the bus
// file: a waiter that kept missing the moments it was free ran out of time
// and dropped its message. Each helper fails when a broadcast reports one.
TEST_F(WindowProcessesTest, SeveralWindowsBroadcastingAtOnceLoseNothing) {
    constexpr int kWindows = 6;
    constexpr int kEach = 120;
    WindowMessageBus::Options o;
    o.supportDir = support;
    WindowMessageBus listener(o);
    QList<WindowMessage> heard;
    QObject::connect(&listener, &WindowMessageBus::received, [&](const WindowMessage& m) { heard << m; });
    listener.startListening();
    QThread::msleep(5);

    std::vector<std::unique_ptr<QProcess>> windows;
    for (int i = 0; i < kWindows; ++i) {
        windows.push_back(std::make_unique<QProcess>());
        windows.back()->start(helperPath(QStringLiteral("bus_loop_helper")),
                              {support, QStringLiteral("W%1").arg(i), QString::number(kEach)});
    }
    auto allEnded = [&] {
        for (const auto& p : windows) {
            if (p->state() != QProcess::NotRunning) return false;
        }
        return true;
    };
    // Every broadcast replaces the bus file. Beside other work or at a lower
    // priority the helpers take minutes, not seconds: the wait lasts while
    // they write and fails when none has for 30 s.
    const QString file = listener.filePath();
    const std::function<std::pair<quint64, qint64>()> written = [&file] {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0) return std::pair<quint64, qint64>{};
        return std::pair<quint64, qint64>{quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    };
    ASSERT_TRUE(pumpWhileMoving(allEnded, written, 30000)) << "no broadcast landed for 30 s";
    for (const auto& p : windows) EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();

    const QString jq = QStringLiteral("jq -c '%1' '%2'");
    EXPECT_EQ(shell(jq.arg(QStringLiteral("[.[] | select(.type==\"loop\")] | length"), file)), QString::number(kWindows * kEach));
    EXPECT_EQ(shell(jq.arg(QStringLiteral("[.[] | select(.type==\"loop\") | \"\\(.data.p)\\(.data.i)\"] | unique | length"),
                           file)),
              QString::number(kWindows * kEach));
    // Stamps grow strictly in file order.
    EXPECT_EQ(shell(jq.arg(QStringLiteral("[.[].timestamp] as $t | [range(1; $t|length) | select($t[.] <= $t[.-1])] | length"),
                           file)),
              QStringLiteral("0"));
    EXPECT_EQ(modeOf(file), 0600u);

    // The listening window heard every one of them exactly once.
    ASSERT_TRUE(pumpUntil([&] { return heard.size() >= kWindows * kEach; }, 10000));
    QThread::msleep(1200);
    QCoreApplication::processEvents();
    QSet<QString> keys;
    for (const WindowMessage& m : heard) keys.insert(QString::fromStdString(jsonText(m.data)));
    EXPECT_EQ(heard.size(), kWindows * kEach);
    EXPECT_EQ(keys.size(), kWindows * kEach);
}
