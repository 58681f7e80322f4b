// Editor windows as the program's own child processes, started with the
// "multi_window" arguments and the ticket on their input, with this test as
// their main window over a real vault: a window loads its note through the
// main window and registers it; a second window on the same note is told of
// the first one's write; a main window busy for a second keeps them; one
// that goes away closes them after three missed pings; an orderly quit
// closes them and leaves the registry empty.
#include "core/window_manager/main_window_calls.h"
#include "core/window_manager/sub_window_args.h"
#include "core/window_manager/window_message_bus.h"
#include "core/window_manager/window_registry.h"
#include "services/file_service/file_service.h"
#include "services/note_service/primary_save_fixture.h"
#include "services/window_channel/local_window_channel.h"
#include "support/helpers.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace editor_window_processes {

using save_test::blockDoc;
using save_test::PrimarySaveTest;
using save_test::pumpUntil;

namespace {

// The item map a window's process writes on request: its windows' titles
// and its named items' texts.
struct WindowMap {
    qint64 pid = 0;
    qint64 serial = 0;
    QStringList titles;
    Json json;
};

std::optional<WindowMap> readMap(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<Json> j = json::parse(f.readAll());
    if (!j || !j->is_object()) return std::nullopt;
    WindowMap m;
    m.json = *j;
    m.pid = j->value("pid", qint64(0));
    m.serial = j->value("serial", qint64(0));
    for (const Json& w : j->value("windows", Json::array())) m.titles << json::toQ(w.value("title", std::string()));
    return m;
}

// Every text of the named items in the map, in drawing order.
QStringList textsOf(const Json& value, const QString& name) {
    QStringList out;
    if (value.is_object()) {
        if (value.value("name", std::string()) == name.toStdString() && value.contains("text") && value["text"].is_string()) {
            out << json::toQ(value["text"].get<std::string>());
        }
        for (const auto& [k, v] : value.items()) out << textsOf(v, name);
    } else if (value.is_array()) {
        for (const Json& v : value) out << textsOf(v, name);
    }
    return out;
}

// The texts of the items whose names start with the prefix (editor blocks).
QStringList textsWithPrefix(const Json& value, const QString& prefix) {
    QStringList out;
    if (value.is_object()) {
        const QString name = json::toQ(value.value("name", std::string()));
        if (name.startsWith(prefix) && value.contains("text") && value["text"].is_string()) {
            out << json::toQ(value["text"].get<std::string>());
        }
        for (const auto& [k, v] : value.items()) out << textsWithPrefix(v, prefix);
    } else if (value.is_array()) {
        for (const Json& v : value) out << textsWithPrefix(v, prefix);
    }
    return out;
}

// What the window processes started while it lives print on their standard
// error (they inherit the test's) goes to a file instead.
class ChildErrorsTo {
public:
    explicit ChildErrorsTo(const QString& file) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~ChildErrorsTo() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    ChildErrorsTo(const ChildErrorsTo&) = delete;
    ChildErrorsTo& operator=(const ChildErrorsTo&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

class EditorWindowProcessesTest : public PrimarySaveTest {
protected:
    void SetUp() override {
        PrimarySaveTest::SetUp();
        support = QDir(tmp.path()).filePath(QStringLiteral("support"));
        for (const char* v : kVariables) {
            if (qEnvironmentVariableIsSet(v)) before.insert(v, qgetenv(v));
        }
        qputenv("TESSIK_SUPPORT_DIR", support.toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        mapFile = QDir(tmp.path()).filePath(QStringLiteral("map.json"));
        qputenv("TESSIK_ITEM_MAP", mapFile.toUtf8());
        WindowHost::Options o;
        o.runtimeBase = tmp.path();
        o.program = helperPath(QStringLiteral("../tessik-notes"));
        host = std::make_unique<WindowHost>(o);
        host->listen();
        repo = open(QStringLiteral("pw"));
        files.injectRepo(repo);
        calls = std::make_unique<MainWindowCalls>(*store, files);
        calls->install(host->incoming());
        note = newNote(*repo, QStringLiteral("Harbor"));
        store->savePrimaryJsonDebounced(blockDoc(QStringLiteral("the note's words")), note, note->id());
        runSync(store->flushPrimaryJson(note->id()));
    }
    void TearDown() override {
        for (int id : host->subWindowIds()) {
            try {
                runSync(host->invokeMethod(id, QStringLiteral("close"), Json::object()));
            } catch (...) {
            }
        }
        pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 10000);
        host.reset();
        // Put back what the process had: a later test's child process that
        // found no platform set would try to reach a display and fail.
        for (const char* v : kVariables) {
            if (before.contains(v)) qputenv(v, before.value(v));
            else qunsetenv(v);
        }
    }
    static constexpr const char* kVariables[] = {"TESSIK_SUPPORT_DIR", "QT_QPA_PLATFORM", "TESSIK_ITEM_MAP"};
    QHash<QByteArray, QByteArray> before;

    int openEditor() {
        SubWindowArgs a;
        a.type = SubWindowArgs::Type::editor;
        a.noteId = note->id();
        a.notePath = note->file();
        return host->createWindow(a.toJson(), WindowPlacement{QRect(60, 60, 1200, 800), note->title()});
    }
    // A slides window on the note, framed as on one display.
    int openSlides() {
        SubWindowArgs a;
        a.type = SubWindowArgs::Type::slides;
        a.noteId = note->id();
        a.notePath = note->file();
        return host->createWindow(a.toJson(), WindowPlacement{QRect(72, 72, 1280, 800), note->title()});
    }
    QString mapOf(int id, const QString& kind = QStringLiteral("editor")) const {
        return mapFile + u'.' + kind + QString::number(id);
    }
    // A fresh map of the window's process, written after this ask.
    std::optional<WindowMap> ask(int id, const QString& kind = QStringLiteral("editor")) {
        std::optional<WindowMap> before = readMap(mapOf(id, kind));
        if (!before || before->pid <= 0) return std::nullopt;
        ::kill(pid_t(before->pid), SIGUSR1);
        std::optional<WindowMap> now;
        pumpUntil([&] { return (now = readMap(mapOf(id, kind))) && now->serial > before->serial; }, 10000);
        return now;
    }
    // Waits until the window shows its note under the note's title.
    bool waitLoaded(int id) {
        return pumpUntil([&] {
            if (!readMap(mapOf(id))) return false;
            const std::optional<WindowMap> m = ask(id);
            return m && m->titles.contains(QStringLiteral("Harbor"));
        }, 30000);
    }
    QString registryText() {
        QFile f(QDir(support).filePath(QStringLiteral(".tessik/window_registry.json")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    QString support;
    QString mapFile;
    FileService files;
    std::shared_ptr<EncryptedRepo> repo;
    std::unique_ptr<WindowHost> host;
    std::unique_ptr<MainWindowCalls> calls;
    std::shared_ptr<NoteEntry> note;
};

TEST_F(EditorWindowProcessesTest, AWindowLoadsItsNoteRegistersItAndAnOrderlyQuitClosesIt) {
    const int id = openEditor();
    ASSERT_TRUE(waitLoaded(id));
    // The window writes its entry after it shows the note's title, on a
    // loaded machine later than the first look.
    WindowRegistry registry(support);
    auto found = runSync(registry.findNoteWindow(note->id()));
    pumpUntil([&] { return (found = runSync(registry.findNoteWindow(note->id()))) == id; }, 10000);
    EXPECT_EQ(found, id);
    // The body came from the vault through this window.
    EXPECT_TRUE(pumpUntil([&] {
        const std::optional<WindowMap> m = ask(id);
        return m && textsWithPrefix(m->json, QStringLiteral("editorBlock")).join(u' ').contains(QLatin1String("the note's words"));
    }, 10000));

    // A main window busy for a second misses two pings at most: the window stays.
    QThread::msleep(1000);
    pumpUntil([] { return false; }, 1500);
    EXPECT_EQ(host->subWindowIds(), QList<int>{id});

    // The quit's announcement: the window writes, leaves the registry and ends.
    WindowMessageBus::Options bo;
    bo.supportDir = support;
    WindowMessageBus bus(bo);
    runSync(bus.broadcast(WindowMessage(window_messages::kMainWindowClosing, Json::object(), 0)));
    EXPECT_TRUE(pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 6000));
    EXPECT_EQ(registryText(), QStringLiteral("{}"));
}

TEST_F(EditorWindowProcessesTest, ASecondWindowOnTheNoteIsToldOfTheFirstOnesWrite) {
    const int first = openEditor();
    const int second = openEditor();
    ASSERT_TRUE(waitLoaded(first));
    ASSERT_TRUE(waitLoaded(second));
    WindowMessageBus::Options bo;
    bo.supportDir = support;
    WindowMessageBus bus(bo);
    runSync(bus.broadcast(WindowMessage(window_messages::kNoteUpdated, Json{{"note_id", json::toStd(note->id())}}, first)));
    const QString prompt = QStringLiteral("Note \"Harbor\" has been modified in another window");
    EXPECT_TRUE(pumpUntil([&] {
        const std::optional<WindowMap> m = ask(second);
        return m && textsOf(m->json, QStringLiteral("editorWindowSnackText")).contains(prompt);
    }, 10000));
    // The writer itself is not asked to reload.
    const std::optional<WindowMap> writer = ask(first);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(textsOf(writer->json, QStringLiteral("editorWindowSnackText")).contains(prompt));
}

TEST_F(EditorWindowProcessesTest, AMainWindowThatStopsAnsweringClosesItsWindowsAfterThreeMissedPings) {
    const QString log = QDir(tmp.path()).filePath(QStringLiteral("window.log"));
    int id = 0;
    {
        ChildErrorsTo errors(log);
        id = openEditor();
    }
    ASSERT_TRUE(waitLoaded(id));
    // Registered, so that its leaving the registry below is its close's doing.
    WindowRegistry registry(support);
    ASSERT_TRUE(pumpUntil([&] { return runSync(registry.findNoteWindow(note->id())) == id; }, 10000));
    // The line goes as when the main window's process dies: every ping fails.
    host->link(id)->close();
    // Its pings take 1.5 s and its writes 2 s at most; the rest, its process's
    // end, is the scheduler's. The bound is only for a window that never goes.
    ASSERT_TRUE(pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 30000));
    // It closed on the third missed ping, not before and not on anything
    // else, and on its own road: it left the registry.
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString printed = QString::fromUtf8(f.readAll());
    static const QRegularExpression missedRun(QStringLiteral("the main window missed (\\d+) answers in a row"));
    QStringList runs;
    for (const QRegularExpressionMatch& m : missedRun.globalMatch(printed)) runs << m.captured(1);
    ASSERT_EQ(runs.join(u' ').toStdString(), "3") << printed.toStdString();
    const qsizetype decided = printed.indexOf(missedRun);
    EXPECT_GT(printed.indexOf(QLatin1String("the main window stopped answering; closing"), decided), decided)
        << printed.toStdString();
    EXPECT_EQ(registryText(), QStringLiteral("{}"));
}

TEST_F(EditorWindowProcessesTest, ASlidesWindowFollowsTheConsoleAndTellsTheMainWindowItClosed) {
    QList<Json> closedReports;
    host->incoming().setMethodHandler(QStringLiteral("presentation_window_closed"), [&](Json args) -> QCoro::Task<Json> {
        closedReports << args;
        co_return Json();
    });
    // The note holds a deck of six slides, which the window reads through this main window.
    Json doc = blockDoc(QStringLiteral("the note's words"));
    Json slideList = Json::array();
    for (int i = 1; i <= 6; ++i) slideList.push_back(Json{{"id", std::to_string(i)}, {"layout", "bullets"}, {"title", "Slide title " + std::to_string(i)}});
    doc["root"].push_back("deck1");
    doc["blocks"]["deck1"] = Json{{"id", "deck1"}, {"type", "deck"}, {"content", Json{{"deck_data", Json{{"version", 1}, {"slides", slideList}}}}}};
    store->savePrimaryJsonDebounced(doc, note, note->id());
    runSync(store->flushPrimaryJson(note->id()));
    const int id = openSlides();
    const QString slides = QStringLiteral("slides");
    ASSERT_TRUE(pumpUntil([&] {
        if (!readMap(mapOf(id, slides))) return false;
        const std::optional<WindowMap> m = ask(id, slides);
        return m && m->titles.contains(QStringLiteral("Harbor")) && host->link(id) &&
               textsOf(m->json, QStringLiteral("slidesCounter")).contains(QStringLiteral("1 / 6"));
    }, 30000));

    // The console moves to its fifth slide (the index may come as text).
    EXPECT_NO_THROW(runSync(host->invokeMethod(id, QStringLiteral("set_slide_index"), Json{{"index", "4"}})));
    EXPECT_TRUE(pumpUntil([&] {
        const std::optional<WindowMap> m = ask(id, slides);
        return m && textsOf(m->json, QStringLiteral("slidesCounter")).contains(QStringLiteral("5 / 6")) &&
               textsOf(m->json, QStringLiteral("slideTitle")).contains(QStringLiteral("Slide title 5"));
    }, 10000));

    EXPECT_NO_THROW(runSync(host->invokeMethod(id, QStringLiteral("close"), Json::object())));
    ASSERT_TRUE(pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 8000));
    ASSERT_EQ(closedReports.size(), 1);
    EXPECT_EQ(closedReports[0], (Json{{"note_id", json::toStd(note->id())}}));
}

TEST_F(EditorWindowProcessesTest, ACallToAWindowThatDiesFailsAndTheMainWindowGoesOn) {
    const int id = openSlides();
    const QString map = mapOf(id, QStringLiteral("slides"));
    ASSERT_TRUE(pumpUntil([&] { return readMap(map) && host->link(id); }, 30000));
    const qint64 pid = readMap(map)->pid;
    ASSERT_GT(pid, 0);
    // A window that cannot answer, then is killed while the call waits.
    ::kill(pid_t(pid), SIGSTOP);
    bool failed = false;
    bool done = false;
    [](WindowHost* host, int id, bool& failed, bool& done) -> QCoro::Task<void> {
        try {
            co_await host->invokeMethod(id, QStringLiteral("focus"), Json::object());
        } catch (const WindowCallError&) {
            failed = true;
        }
        done = true;
    }(host.get(), id, failed, done);
    pumpUntil([] { return false; }, 200);
    EXPECT_FALSE(done);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(pumpUntil([&] { return done; }, 8000));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(pumpUntil([&] { return host->subWindowIds().isEmpty(); }, 8000));
}

}  // namespace editor_window_processes
