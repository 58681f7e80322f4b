#include "apache_dav_server.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <set>

namespace tessik::detail_sync_two_devices_test {

enum class Remote { apache, folder };

// Two devices, each a process of its own with its own vault copy, support
// folder and device id, synchronising one vault through a real backend.
class TwoDevices : public ::testing::TestWithParam<Remote> {
protected:
    void SetUp() override {
        if (GetParam() == Remote::apache) {
            const QString missing = sync_test::ApacheDavServer::missing();
            if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
            server = std::make_unique<sync_test::ApacheDavServer>();
            QString why;
            ASSERT_TRUE(server->start(&why)) << why.toStdString();
            remote = QStringLiteral("dav:%1@%2").arg(server->vaultsUrl(), server->user);
        } else {
            remote = QStringLiteral("folder:") + tmp.path() + QStringLiteral("/drive");
            QDir().mkpath(tmp.path() + QStringLiteral("/drive"));
        }
    }

    QString vaultOf(const QString& device) const { return tmp.path() + QLatin1Char('/') + device + QStringLiteral("/vault"); }

    // Runs one command on a device; the output on success.
    QByteArray on(const QString& device, const QStringList& command) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSIK_SUPPORT_DIR"), tmp.path() + QLatin1Char('/') + device + QStringLiteral("/support"));
        env.insert(QStringLiteral("HOME"), tmp.path() + QLatin1Char('/') + device + QStringLiteral("/home"));
        p.setProcessEnvironment(env);
        p.start(helperPath(QStringLiteral("sync_device_helper")),
                QStringList{vaultOf(device), QStringLiteral("vault-1"), QStringLiteral("device-") + device, remote} + command);
        EXPECT_TRUE(p.waitForStarted(10000));
        p.write(QByteArray("vault password\n") + (server ? server->password.toUtf8() : QByteArray()) + "\n");
        p.closeWriteChannel();
        const bool ended = p.waitForFinished(120000);
        const QByteArray err = p.readAllStandardError();
        if (qEnvironmentVariableIsSet("TESSIK_SYNC_TEST_VERBOSE")) std::fprintf(stderr, "%s\n", err.constData());
        EXPECT_TRUE(ended && p.exitCode() == 0)
            << device.toStdString() << " " << command.join(QLatin1Char(' ')).toStdString() << ":\n" << err.toStdString();
        return p.readAllStandardOutput();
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
    QString remote;
};

}  // namespace tessik::detail_sync_two_devices_test

using tessik::detail_sync_two_devices_test::Remote;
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

    // The second device starts from the key file and the vault id only.
    QDir().mkpath(vaultOf(S("b")) + S("/.sync"));
    ASSERT_TRUE(QFile::copy(vaultOf(S("a")) + S("/mk.json"), vaultOf(S("b")) + S("/mk.json")));
    QFile id(vaultOf(S("b")) + S("/.sync/active_vault_id"));
    ASSERT_TRUE(id.open(QIODevice::WriteOnly));
    id.write("vault-1");
    id.close();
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
    // Other blocks merged in the note itself; the later edit of one block kept there.
    for (const Json& n : notesOf(a)) {
        if (n["title"] == "shared") {
            EXPECT_EQ(jsonText(n["text"]), R"({"p1":"one by A","p2":"two by B","p3":"three by B"})");
        }
        if (n["title"] == "tagged") EXPECT_TRUE(jsonText(n["tags"]).find("blue") != std::string::npos) << jsonText(n);
    }
    std::fprintf(stderr, "two devices (%s): %lld ms\n", GetParam() == Remote::apache ? "apache" : "folder",
                 static_cast<long long>(took.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(Backends, TwoDevices, ::testing::Values(Remote::apache, Remote::folder),
                         [](const ::testing::TestParamInfo<Remote>& p) {
                             return std::string(p.param == Remote::apache ? "Apache" : "LocalFolder");
                         });
