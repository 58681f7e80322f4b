#include "support/apache_dav_server.h"
#include "support/missing_package.h"
#include "support/busy_child.h"
#include "dav_fault_proxy.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <set>

namespace tessik::detail_sync_two_devices_test {

enum class Remote { apache, folder, dropbox };

// Devices, each a process of its own with its own vault copy, support
// folder and device id, synchronising one vault through a real backend.
class DeviceRig {
protected:
    // Why the server did not start, or empty.
    QString useApache() {
        server = std::make_unique<sync_test::ApacheDavServer>();
        QString why;
        if (!server->start(&why)) return why;
        remote = QStringLiteral("dav:%1@%2").arg(server->vaultsUrl(), server->user);
        return QString();
    }
    // Our stand-in for the Dropbox API, the remote password being the refresh token.
    QString useDropbox() {
        dropbox = std::make_unique<QProcess>();
        dropbox->start(QStringLiteral("python3"), {testSourcePath(QStringLiteral("core/sync/dropbox_fake_server.py")),
                                                   QStringLiteral("app-key"), QStringLiteral("refresh-1")});
        if (!dropbox->waitForStarted(10000)) return QStringLiteral("python3 did not start: ") + dropbox->errorString();
        if (!busy_child::waitForOutput(*dropbox)) return QStringLiteral("the Dropbox stand-in did not start");
        const int port = dropbox->readLine().trimmed().toInt();
        remote = QStringLiteral("dropbox:app-key@http://127.0.0.1:%1").arg(port);
        remotePassword = QStringLiteral("refresh-1");
        return QString();
    }
    void useFolder() {
        remote = QStringLiteral("folder:") + tmp.path() + QStringLiteral("/drive");
        QDir().mkpath(tmp.path() + QStringLiteral("/drive"));
    }
    // The same server behind the proxy.
    QString viaProxy() const {
        return QStringLiteral("dav:http://127.0.0.1:%1/TesVaults/@%2").arg(proxy->port()).arg(server->user);
    }

    QString vaultOf(const QString& device) const { return tmp.path() + QLatin1Char('/') + device + QStringLiteral("/vault"); }

    // Starts one command on a device, through `through` (the backend when empty).
    std::unique_ptr<QProcess> start(const QString& device, const QStringList& command, const QString& through = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSIK_SUPPORT_DIR"), tmp.path() + QLatin1Char('/') + device + QStringLiteral("/support"));
        env.insert(QStringLiteral("HOME"), tmp.path() + QLatin1Char('/') + device + QStringLiteral("/home"));
        p->setProcessEnvironment(env);
        const QString helper = helperPath(QStringLiteral("sync_device_helper"));
        p->start(helper,
                 QStringList{vaultOf(device), QStringLiteral("vault-1"), QStringLiteral("device-") + device,
                             through.isEmpty() ? remote : through} +
                     command);
        // Why it did not start ("Text file busy" while a build still writes it).
        EXPECT_TRUE(p->waitForStarted(10000)) << helper.toStdString() << ": " << p->errorString().toStdString();
        p->write(QByteArray("vault password\n") + (server ? server->password.toUtf8() : remotePassword.toUtf8()) + "\n" +
                 QByteArray::number(timeoutMs) + "\n");
        p->closeWriteChannel();
        return p;
    }
    // Waits with the event loop running (the proxy lives on it); the exit code.
    int finish(QProcess& p, QByteArray* out = nullptr, int maxMs = 120000) {
        QElapsedTimer t;
        t.start();
        while (p.state() != QProcess::NotRunning && t.elapsed() < maxMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            p.waitForFinished(5);
        }
        errors = p.readAllStandardError();
        if (qEnvironmentVariableIsSet("TESSIK_SYNC_TEST_VERBOSE")) std::fprintf(stderr, "%s\n", errors.constData());
        if (out) *out = p.readAllStandardOutput();
        return p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Runs one command on a device; the output on success.
    QByteArray on(const QString& device, const QStringList& command, const QString& through = {}) {
        auto p = start(device, command, through);
        QByteArray out;
        const int code = finish(*p, &out);
        EXPECT_EQ(code, 0) << device.toStdString() << " " << command.join(QLatin1Char(' ')).toStdString() << ":\n"
                           << errors.toStdString();
        return out;
    }
    // The second device starts from the key file and the vault id only.
    void cloneTo(const QString& device) {
        QDir().mkpath(vaultOf(device) + QStringLiteral("/.sync"));
        ASSERT_TRUE(QFile::copy(vaultOf(QStringLiteral("a")) + QStringLiteral("/mk.json"),
                                vaultOf(device) + QStringLiteral("/mk.json")));
        QFile id(vaultOf(device) + QStringLiteral("/.sync/active_vault_id"));
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write("vault-1");
    }
    Json dump(const QString& device) { return parseJson(on(device, {QStringLiteral("dump")}).trimmed().toStdString()); }

    // Everything a device holds, as "title: text" lines, conflict copies too.
    static std::set<std::string> textsIn(const Json& d) {
        std::set<std::string> out;
        for (const char* part : {"notes", "conflicts"}) {
            for (const Json& n : d[part]) {
                if (!n.contains("text")) continue;
                for (auto it = n["text"].begin(); it != n["text"].end(); ++it) {
                    out.insert(n["title"].get<std::string>() + ": " + it.value().get<std::string>());
                }
            }
        }
        return out;
    }
    static Json notesOf(const Json& d) {
        Json notes = d["notes"];
        std::sort(notes.begin(), notes.end(), [](const Json& a, const Json& b) { return a["title"] < b["title"]; });
        return notes;
    }

    QTemporaryDir tmp;
    std::unique_ptr<sync_test::ApacheDavServer> server;
    std::unique_ptr<sync_test::DavFaultProxy> proxy;
    std::unique_ptr<QProcess> dropbox;
    QString remote;
    QString remotePassword;
    int timeoutMs = 0;
    QByteArray errors;  // of the last command
};

class TwoDevices : public DeviceRig, public ::testing::TestWithParam<Remote> {
protected:
    void SetUp() override {
        if (GetParam() == Remote::folder) return useFolder();
        if (GetParam() == Remote::apache) {
            const QString missing = sync_test::ApacheDavServer::missing();
            if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        }
        if (GetParam() == Remote::dropbox && QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) {
            GTEST_SKIP() << missingPackage("python3", QStringLiteral("the Dropbox stand-in needs python3"));
        }
        const QString why = GetParam() == Remote::dropbox ? useDropbox() : useApache();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
};

class SyncFaults : public DeviceRig, public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = sync_test::ApacheDavServer::missing();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        const QString why = useApache();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        proxy = std::make_unique<sync_test::DavFaultProxy>(server->port());
        timeoutMs = 3000;
    }

    // Runs a device's command straight at the server, to its end without an
    // event loop (so it can run inside the proxy's held request).
    void runToEnd(const QString& device, const QStringList& command) {
        auto p = start(device, command);
        const bool ended = p->waitForFinished(120000);
        EXPECT_TRUE(ended && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0)
            << command.join(QLatin1Char(' ')).toStdString() << ":\n" << p->readAllStandardError().toStdString();
    }
};

}  // namespace tessik::detail_sync_two_devices_test

using tessik::detail_sync_two_devices_test::Remote;
using tessik::detail_sync_two_devices_test::SyncFaults;
using tessik::detail_sync_two_devices_test::TwoDevices;

TEST_P(TwoDevices, EditsOnBothConvergeAndNoSaveIsLost) {
    QElapsedTimer took;
    took.start();
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    on(S("a"), {S("create")});
    on(S("a"), {S("write"), S("shared"), S("p1=one"), S("p2=two"), S("p3=three")});
    on(S("a"), {S("write"), S("secret"), S("s=hidden")});
    on(S("a"), {S("protect"), S("secret"), S("note pw")});
    on(S("a"), {S("write"), S("doomed"), S("d=keep me")});
    on(S("a"), {S("write"), S("tagged"), S("t=x")});
    on(S("a"), {S("sync")});

    cloneTo(S("b"));
    on(S("b"), {S("sync")});
    EXPECT_EQ(notesOf(dump(S("b"))), notesOf(dump(S("a"))));

    // A: other blocks of one note and one block both change; B too, later.
    on(S("a"), {S("write"), S("shared"), S("p1=one by A"), S("p2=two by A"), S("p3=three")});
    on(S("a"), {S("write"), S("secret"), S("s=secret by A")});
    on(S("a"), {S("trash"), S("doomed")});
    on(S("a"), {S("tag"), S("tagged"), S("red")});
    on(S("b"), {S("write"), S("shared"), S("p1=one"), S("p2=two by B"), S("p3=three by B")});
    on(S("b"), {S("write"), S("secret"), S("s=secret by B")});
    on(S("b"), {S("write"), S("doomed"), S("d=edited by B")});
    on(S("b"), {S("tag"), S("tagged"), S("blue")});
    for (const char* device : {"a", "b", "a", "b"}) on(S(device), {S("sync")});

    const Json a = dump(S("a"));
    const Json b = dump(S("b"));
    EXPECT_EQ(notesOf(a), notesOf(b)) << jsonText(a) << "\n" << jsonText(b);
    EXPECT_TRUE(a["unreadable"].empty() && b["unreadable"].empty()) << jsonText(a) << "\n" << jsonText(b);
    std::set<std::string> all = textsIn(a);
    all.merge(textsIn(b));
    for (const char* saved : {"shared: one by A", "shared: two by A", "shared: two by B", "shared: three by B",
                              "secret: secret by A", "secret: secret by B", "doomed: edited by B"}) {
        EXPECT_TRUE(all.count(saved)) << saved << " was lost:\n" << jsonText(a) << "\n" << jsonText(b);
    }
    // B's edit of the block both changed is the later: B's round takes A's
    // note and keeps its own version (its other block too) as the conflict
    // copy, which the texts above found.
    for (const Json& n : notesOf(a)) {
        if (n["title"] == "shared") {
            EXPECT_EQ(jsonText(n["text"]), R"({"p1":"one by A","p2":"two by A","p3":"three"})");
        }
        if (n["title"] == "tagged") {
            EXPECT_TRUE(jsonText(n["tags"]).find("blue") != std::string::npos) << jsonText(n);
        }
    }
    std::fprintf(stderr, "two devices (%s): %lld ms\n",
                 GetParam() == Remote::apache ? "apache" : GetParam() == Remote::folder ? "folder" : "dropbox",
                 static_cast<long long>(took.elapsed()));
}

// A note trashed on one device and edited on the other before either saw
// the other's change: the edit is never left in "notes" unlisted. Where the
// trash is the later change the note stays in the trash holding the edit
// (and both versions survive when both devices edited it); no file of a
// trashed note is left in "notes".
TEST_P(TwoDevices, AnEditMeetingALaterTrashEndsInTheTrash) {
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    on(S("a"), {S("create")});
    for (const char* n : {"listed", "edited then trashed", "trashed then synced", "edited on both"}) {
        on(S("a"), {S("write"), S(n), S("p=first")});
    }
    on(S("a"), {S("sync")});
    cloneTo(S("b"));
    on(S("b"), {S("sync")});

    // A edits two notes and syncs, and edits a third without syncing.
    on(S("a"), {S("write"), S("edited then trashed"), S("p=edited by A")});
    on(S("a"), {S("write"), S("edited on both"), S("p=edited by A")});
    on(S("a"), {S("sync")});
    on(S("a"), {S("write"), S("trashed then synced"), S("p=edited by A")});
    // B, which has not seen A's edits, trashes all three (one edited first) and syncs.
    on(S("b"), {S("trash"), S("edited then trashed")});
    on(S("b"), {S("write"), S("edited on both"), S("p=edited by B")});
    on(S("b"), {S("trash"), S("edited on both")});
    on(S("b"), {S("trash"), S("trashed then synced")});
    on(S("b"), {S("sync")});
    for (const char* device : {"a", "b", "a", "b"}) on(S(device), {S("sync")});

    const Json a = dump(S("a"));
    const Json b = dump(S("b"));
    EXPECT_EQ(notesOf(a), notesOf(b)) << jsonText(a) << "\n" << jsonText(b);
    EXPECT_TRUE(a["unreadable"].empty() && b["unreadable"].empty()) << jsonText(a) << "\n" << jsonText(b);
    for (const Json& n : notesOf(a)) {
        const std::string title = n["title"].get<std::string>();
        EXPECT_EQ(n["trashed"].get<bool>(), title != "listed") << title;
        if (title == "edited then trashed" || title == "trashed then synced") {
            EXPECT_EQ(jsonText(n["text"]), R"({"p":"edited by A"})") << title << " holds the edit in the trash";
        }
    }
    std::set<std::string> all = textsIn(a);
    all.merge(textsIn(b));
    for (const char* saved : {"edited on both: edited by A", "edited on both: edited by B"}) {
        EXPECT_TRUE(all.count(saved)) << saved << " was lost:\n" << jsonText(a) << "\n" << jsonText(b);
    }
    for (const char* device : {"a", "b"}) {
        const QStringList inNotes = QDir(vaultOf(S(device)) + S("/notes")).entryList({S("*.json.enc")}, QDir::Files);
        EXPECT_EQ(inNotes.size(), 1) << device << ": only the listed note's file is in notes: "
                                     << inNotes.join(QLatin1Char(' ')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoDevices, ::testing::Values(Remote::apache, Remote::folder, Remote::dropbox),
                         [](const ::testing::TestParamInfo<Remote>& p) {
                             return std::string(p.param == Remote::apache   ? "Apache"
                                                : p.param == Remote::folder ? "LocalFolder"
                                                                            : "Dropbox");
                         });

TEST_F(SyncFaults, RoundsCutShortConvergeLaterWithNothingLostOrTorn) {
    using Fault = sync_test::DavFaultProxy::Fault;
    QElapsedTimer took;
    took.start();
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    on(S("a"), {S("create")});
    on(S("a"), {S("write"), S("shared"), S("p=start")});
    on(S("a"), {S("sync")});
    cloneTo(S("b"));
    on(S("b"), {S("sync")});

    // Each fault cuts one of A's rounds short; the next round goes through.
    const QString index = S("/TesVaults/vault-1/index.json");
    auto thirdWriter = [this, index] {
        // Another device's index lands between A's read and write: same
        // bytes, a new time, so a new tag.
        QFile f(server->davFolder() + index);
        if (!f.open(QIODevice::ReadWrite)) return;
        const QByteArray bytes = f.readAll();
        f.seek(0);
        f.write(bytes);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-30), QFileDevice::FileModificationTime);
    };
    struct Case {
        const char* name;
        Fault fault;
        QByteArray method;
        QString path;
        std::optional<bool> roundSurvives;  // none: either (Qt sends a request cut off on a reused connection again)
    };
    const std::vector<Case> cases = {
        {"dropped mid-upload", Fault::dropMidBody, "PUT", S(".~sync.tmp"), std::nullopt},
        {"503", Fault::answer503, "PUT", S(".~sync.tmp"), false},
        {"stall past the time-out", Fault::stall, "PUT", S(".~sync.tmp"), false},
        {"stale index tag", Fault::before, "PUT", index, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString note = S("note %1").arg(++n);
        on(S("a"), {S("write"), note, S("p=saved before: ") + QString::fromUtf8(c.name)});
        proxy->arm(c.fault, c.method, c.path, thirdWriter);
        auto p = start(S("a"), {S("sync")}, viaProxy());
        const int code = finish(*p);
        EXPECT_TRUE(proxy->fired()) << c.name;
        if (c.roundSurvives) {
            EXPECT_EQ(code == 0, *c.roundSurvives) << c.name << ":\n" << errors.toStdString();
        }
        EXPECT_NE(code, -1) << c.name;
        if (c.fault == Fault::before) {
            EXPECT_TRUE(errors.contains("Concurrent remote write detected")) << errors.toStdString();
        }
        proxy->arm(Fault::none, {}, {});
        on(S("a"), {S("sync")}, viaProxy());
    }

    // Apache stopped and started again while a round runs.
    for (int i = 0; i < 12; ++i) on(S("a"), {S("write"), S("bulk %1").arg(i), S("p=bulk %1").arg(i)});
    auto p = start(S("a"), {S("sync")}, viaProxy());
    const int before = proxy->requests();
    QElapsedTimer t;
    t.start();
    while (proxy->requests() < before + 6 && p->state() != QProcess::NotRunning && t.elapsed() < 20000) {
        processEventsOrSleep();
    }
    server->stop();
    QString why;
    ASSERT_TRUE(server->start(&why)) << why.toStdString();
    finish(*p);
    on(S("a"), {S("sync")}, viaProxy());

    for (const char* device : {"b", "a", "b"}) on(S(device), {S("sync")});
    const Json a = dump(S("a"));
    const Json b = dump(S("b"));
    EXPECT_EQ(notesOf(a), notesOf(b)) << jsonText(a) << "\n" << jsonText(b);
    EXPECT_TRUE(a["unreadable"].empty() && b["unreadable"].empty()) << jsonText(a) << "\n" << jsonText(b);
    // A round that fails after its uploads leaves the next one a conflict
    // against its own upload: the later text is then the conflict copy on
    // the device that wrote it, which stays there.
    std::set<std::string> all = textsIn(a);
    all.merge(textsIn(b));
    for (const Case& c : cases) {
        const std::string saved = "note " + std::to_string(&c - cases.data() + 1) + ": saved before: " + c.name;
        EXPECT_TRUE(all.count(saved)) << saved << " is missing:\n" << jsonText(b);
    }
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(all.count("bulk " + std::to_string(i) + ": bulk " + std::to_string(i))) << i;
    std::fprintf(stderr, "sync faults: %lld ms\n", static_cast<long long>(took.elapsed()));
}

TEST_F(SyncFaults, ADeviceKilledMidRoundLosesNothing) {
    QElapsedTimer took;
    took.start();
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    on(S("a"), {S("create")});
    on(S("a"), {S("write"), S("shared"), S("p=start")});
    on(S("a"), {S("sync")});
    cloneTo(S("b"));
    on(S("b"), {S("sync")});

    QRandomGenerator random(86);  // the same moments on every run
    for (int i = 0; i < 8; ++i) {
        on(S("a"), {S("write"), S("killed %1").arg(i), S("p=kept %1").arg(i)});
        on(S("a"), {S("write"), S("shared"), S("p=edit %1").arg(i)});
        auto p = start(S("a"), {S("sync")});
        const int wait = random.bounded(30, 900);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < wait && p->state() != QProcess::NotRunning) p->waitForFinished(5);
        p->kill();  // SIGKILL
        p->waitForFinished(5000);
    }
    on(S("a"), {S("sync")});
    for (const char* device : {"b", "a", "b"}) on(S(device), {S("sync")});
    const Json a = dump(S("a"));
    const Json b = dump(S("b"));
    EXPECT_EQ(notesOf(a), notesOf(b)) << jsonText(a) << "\n" << jsonText(b);
    EXPECT_TRUE(a["unreadable"].empty() && b["unreadable"].empty()) << jsonText(a) << "\n" << jsonText(b);
    // A round killed after its uploads but before it records them leaves
    // the next round a conflict against its own upload: the later text is
    // kept as a conflict copy on this device (conflict copies stay local).
    std::set<std::string> all = textsIn(a);
    all.merge(textsIn(b));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(all.count("killed " + std::to_string(i) + ": kept " + std::to_string(i))) << i;
    EXPECT_TRUE(all.count("shared: edit 7")) << jsonText(a) << "\n" << jsonText(b);
    std::fprintf(stderr, "kill loop: %lld ms\n", static_cast<long long>(took.elapsed()));
}

// The other device's whole round lands while this one's is held at its index
// write, both having changed one paragraph: that round saw the old index, so
// it made no conflict; this one's write is then refused, and its second merge
// keeps the losing paragraph as a conflict copy. Neither edit is lost.
TEST_F(SyncFaults, ARoundOvertakenBeforeItsIndexWriteKeepsBothEditsOfOneParagraph) {
    using Fault = sync_test::DavFaultProxy::Fault;
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    // B's round runs inside A's held request.
    timeoutMs = 60000;
    on(S("a"), {S("create")});
    on(S("a"), {S("write"), S("shared"), S("p1=one"), S("p2=two")});
    on(S("a"), {S("sync")});
    cloneTo(S("b"));
    on(S("b"), {S("sync")});

    on(S("a"), {S("write"), S("shared"), S("p1=one"), S("p2=two A-side")});
    proxy->arm(Fault::before, "PUT", S("/TesVaults/vault-1/index.json"), [&] {
        runToEnd(S("b"), {S("write"), S("shared"), S("p1=one"), S("p2=two B-side")});
        runToEnd(S("b"), {S("sync")});
    });
    auto p = start(S("a"), {S("sync")}, viaProxy());
    EXPECT_EQ(finish(*p), 0) << errors.toStdString();
    ASSERT_TRUE(proxy->fired());
    EXPECT_TRUE(errors.contains("Concurrent remote write detected")) << errors.toStdString();
    EXPECT_TRUE(dump(S("b"))["conflicts"].empty());
    EXPECT_FALSE(dump(S("a"))["conflicts"].empty());

    proxy->arm(Fault::none, {}, {});
    for (const char* device : {"b", "a", "b"}) on(S(device), {S("sync")});
    const Json a = dump(S("a"));
    const Json b = dump(S("b"));
    EXPECT_EQ(notesOf(a), notesOf(b)) << jsonText(a) << "\n" << jsonText(b);
    std::set<std::string> all = textsIn(a);
    all.merge(textsIn(b));
    for (const char* saved : {"shared: two A-side", "shared: two B-side"}) {
        EXPECT_TRUE(all.count(saved)) << saved << " was lost:\n" << jsonText(a) << "\n" << jsonText(b);
    }
}

// The tag graph file's base copy is saved beside the index write too: after
// a refused write, the retry's merge must not take it for the ancestor.
TEST_F(SyncFaults, ARoundOvertakenBeforeItsIndexWriteKeepsBothDevicesTagEdits) {
    using Fault = sync_test::DavFaultProxy::Fault;
    const auto S = [](const char* s) { return QString::fromUtf8(s); };
    timeoutMs = 60000;
    on(S("a"), {S("create")});
    on(S("a"), {S("retag"), S("t1"), S("one")});
    on(S("a"), {S("retag"), S("t2"), S("two")});
    on(S("a"), {S("sync")});
    cloneTo(S("b"));
    on(S("b"), {S("sync")});
    ASSERT_EQ(dump(S("b"))["tag_names"].value("t2", ""), "two");

    on(S("a"), {S("retag"), S("t1"), S("one A-side")});
    proxy->arm(Fault::before, "PUT", S("/TesVaults/vault-1/index.json"), [&] {
        runToEnd(S("b"), {S("retag"), S("t2"), S("two B-side")});
        runToEnd(S("b"), {S("sync")});
    });
    auto p = start(S("a"), {S("sync")}, viaProxy());
    EXPECT_EQ(finish(*p), 0) << errors.toStdString();
    ASSERT_TRUE(proxy->fired());
    EXPECT_TRUE(errors.contains("Concurrent remote write detected")) << errors.toStdString();

    proxy->arm(Fault::none, {}, {});
    for (const char* device : {"b", "a", "b"}) on(S(device), {S("sync")});
    for (const char* device : {"a", "b"}) {
        const Json names = dump(S(device))["tag_names"];
        EXPECT_EQ(names.value("t1", ""), "one A-side") << device << ": " << jsonText(names);
        EXPECT_EQ(names.value("t2", ""), "two B-side") << device << ": " << jsonText(names);
    }
}
