#include "core/ai/chat_history/ai_chat_history_service.h"
#include "services/enc_store/attachment_fixture.h"
#include "services/enc_store/rotation.h"
#include "support/helpers.h"
#include "support/json_text.h"
#include "support/qt_printers.h"

#include <QtCore/QProcess>

namespace chat_history_test {

using vault_test::OpenVaultTest;

QString isoAgo(qint64 minutes) {
    return QDateTime::currentDateTime().addSecs(-60 * minutes).toString(Qt::ISODateWithMs);
}

Json sessionObject(const QString& id, const QString& title, const QString& updatedAt, int messages = 1) {
    Json list = Json::array();
    for (int i = 0; i < messages; ++i) {
        list.push_back(Json{{"id", QStringLiteral("m%1").arg(i).toStdString()},
                            {"role", i % 2 ? "assistant" : "user"},
                            {"content", "问题 " + std::to_string(i)},
                            {"timestamp", updatedAt.toStdString()},
                            {"messageType", "normal"}});
    }
    return Json{{"schema", 1},
                {"id", id.toStdString()},
                {"title", title.toStdString()},
                {"createdAt", updatedAt.toStdString()},
                {"updatedAt", updatedAt.toStdString()},
                {"vaultId", "v1"},
                {"messages", list}};
}

class ChatHistoryTest : public OpenVaultTest {
protected:
    void SetUp() override {
        OpenVaultTest::SetUp();
        service.setRepoSource([this](const QString&) { return repo; });
        service.setSettingsSource([this]() -> QCoro::Task<AppSettings> { co_return settings; });
    }

    bool save(const QString& id, const QString& title, const QString& updatedAt, int messages = 1) {
        const Json session = sessionObject(id, title, updatedAt, messages);
        return runSync(service.saveSession(AiChatHistoryService::entryOfSession(session), id, session, root));
    }

    QStringList listedIds() {
        QStringList ids;
        for (const Json& e : runSync(service.listSessions(root))) ids << json::str(e, "id");
        return ids;
    }

    QStringList chatFiles() const {
        return QDir(path("chat")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    AppSettings settings;
    AiChatHistoryService service;
};

TEST_F(ChatHistoryTest, AnOutsideReaderOpensIndexAndSessionsWithTheMasterKey) {
    ASSERT_TRUE(save("sess_1700000000000_1", "First", isoAgo(10), 2));
    ASSERT_TRUE(save("sess_1700000000000_2", "第二个", isoAgo(5), 3));
    QProcess python;
    python.start("python3", {testSourcePath("core/ai/chat_history/read_chat_history.py"), path("chat"),
                             QString::fromLatin1(masterKey().toByteArray().toHex())});
    ASSERT_TRUE(python.waitForFinished(20000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    const Json index = parseJson(lines[0].toStdString());
    EXPECT_EQ(index["schema"], 1);
    ASSERT_EQ(index["sessions"].size(), 2u);
    EXPECT_EQ(index["sessions"][0]["id"], "sess_1700000000000_2") << "the last save stands first";
    EXPECT_EQ(index["sessions"][0]["messageCount"], 3);
    EXPECT_EQ(parseJson(lines[1].toStdString()), runSync(service.loadSession("sess_1700000000000_2", root)).value());
    EXPECT_EQ(parseJson(lines[2].toStdString())["title"], "First");
    for (const QString& name : chatFiles()) EXPECT_FALSE(name.endsWith(".tmp")) << qPrintable(name);
}

TEST_F(ChatHistoryTest, SavingAgainReplacesTheSessionAndMovesItToTheFront) {
    ASSERT_TRUE(save("sess_1_1", "a", isoAgo(30)));
    ASSERT_TRUE(save("sess_1_2", "b", isoAgo(20)));
    ASSERT_TRUE(save("sess_1_1", "a2", isoAgo(1), 4));
    EXPECT_EQ(listedIds(), (QStringList{"sess_1_1", "sess_1_2"}));
    EXPECT_EQ(runSync(service.loadSession("sess_1_1", root)).value()["messages"].size(), 4u);

    ASSERT_TRUE(runSync(service.renameSession("Renamed", "sess_1_2", root)));
    const Json renamed = runSync(service.loadSession("sess_1_2", root)).value();
    EXPECT_EQ(renamed["title"], "Renamed");
    EXPECT_EQ(renamed["titleCustom"], true);
    EXPECT_EQ(runSync(service.listSessions(root))[1]["title"], "Renamed");

    runSync(service.deleteSession("sess_1_1", root));
    EXPECT_EQ(listedIds(), QStringList{"sess_1_2"});
    EXPECT_FALSE(exists("chat/sess_1_1.session.json.enc"));
}

TEST_F(ChatHistoryTest, OnlyGeneratedSessionIdsNameFiles) {
    ASSERT_TRUE(save("sess_1_1", "kept", isoAgo(1)));
    write("outside.session.json.enc", read("chat/sess_1_1.session.json.enc"));
    for (const QString bad : {"", "../outside", "sess_1", "sess_a_1", "sess_1_2/../../outside", "sess_1_1 ", "SESS_1_1"}) {
        SCOPED_TRACE(bad.toStdString());
        const Json session = sessionObject(bad, "x", isoAgo(0));
        EXPECT_FALSE(runSync(service.saveSession(AiChatHistoryService::entryOfSession(session), bad, session, root)));
        EXPECT_EQ(runSync(service.loadSession(bad, root)), std::nullopt);
        EXPECT_FALSE(runSync(service.renameSession("y", bad, root)));
        EXPECT_THROW(runSync(service.deleteSession(bad, root)), ArgumentError);
    }
    EXPECT_TRUE(exists("outside.session.json.enc"));
    EXPECT_EQ(chatFiles(), (QStringList{"sess_1_1.session.json.enc", "sessions.json.enc"}));
    EXPECT_EQ(listedIds(), QStringList{"sess_1_1"});
}

TEST_F(ChatHistoryTest, TheHundredAndFirstSessionPrunesTheOldest) {
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(save(QStringLiteral("sess_9_%1").arg(i), "s", isoAgo(1000 - i)));
    ASSERT_EQ(listedIds().size(), 100);
    ASSERT_TRUE(save("sess_9_100", "newest", isoAgo(0)));
    const QStringList ids = listedIds();
    EXPECT_EQ(ids.size(), 100);
    EXPECT_EQ(ids.first(), "sess_9_100");
    EXPECT_FALSE(ids.contains("sess_9_0"));
    EXPECT_FALSE(exists("chat/sess_9_0.session.json.enc"));
    EXPECT_TRUE(exists("chat/sess_9_1.session.json.enc"));
}

TEST_F(ChatHistoryTest, OldAndUndatedEntriesArePruned) {
    settings.chatHistoryRetentionDays = 7;
    ASSERT_TRUE(save("sess_2_1", "old", isoAgo(8 * 24 * 60)));
    EXPECT_EQ(listedIds(), QStringList{}) << "older than the retention when saved";
    ASSERT_TRUE(save("sess_2_2", "recent", isoAgo(60)));
    ASSERT_TRUE(save("sess_2_3", "undated", "not a time"));
    EXPECT_EQ(listedIds(), QStringList{"sess_2_2"});
    EXPECT_FALSE(exists("chat/sess_2_3.session.json.enc"));
}

TEST_F(ChatHistoryTest, SavesAskedAtOnceAllReachTheIndex) {
    std::vector<QCoro::Task<bool>> running;
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("sess_3_%1").arg(i);
        const Json session = sessionObject(id, "t", isoAgo(10 - i));
        running.push_back(service.saveSession(AiChatHistoryService::entryOfSession(session), id, session, root));
    }
    for (auto& t : running) EXPECT_TRUE(runSync(std::move(t)));
    EXPECT_EQ(listedIds(), (QStringList{"sess_3_5", "sess_3_4", "sess_3_3", "sess_3_2", "sess_3_1", "sess_3_0"}));
}

TEST_F(ChatHistoryTest, ADamagedIndexIsKeptAndRebuiltFromTheSessions) {
    ASSERT_TRUE(save("sess_4_1", "one", isoAgo(30)));
    ASSERT_TRUE(save("sess_4_2", "two", isoAgo(20), 5));
    ASSERT_TRUE(save("sess_4_3", "three", isoAgo(10)));
    const QByteArray damaged = "{\"nonce\":\"AAAA\",\"mac\":\"AAAA\",\"ct\":\"broken\"}";
    write("chat/sessions.json.enc", damaged);

    ASSERT_TRUE(save("sess_4_4", "four", isoAgo(0)));
    EXPECT_EQ(listedIds(), (QStringList{"sess_4_4", "sess_4_3", "sess_4_2", "sess_4_1"}));
    EXPECT_EQ(runSync(service.listSessions(root))[2]["messageCount"], 5);
    const QStringList copies = chatFiles().filter("sessions.json.enc.damaged-");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(read("chat/" + copies[0]), damaged);
}

TEST_F(ChatHistoryTest, AfterAPasswordChangeEverySessionStillOpens) {
    AiChatHistoryService::registerSealedFolder();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(save(QStringLiteral("sess_5_%1").arg(i), "t", isoAgo(10 - i)));
    runSync(repo->rotation().changeMasterPassword("pw", "new password"));
    repo = open("new password");
    EXPECT_EQ(listedIds(), (QStringList{"sess_5_2", "sess_5_1", "sess_5_0"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(runSync(service.loadSession(QStringLiteral("sess_5_%1").arg(i), root)).has_value()) << i;
    }
    EXPECT_TRUE(chatFiles().filter("damaged").isEmpty());
}

// A save asked for while a password change runs waits for its end and seals
// under the new key; one under way when the change is asked for ends first,
// and the change re-seals what it wrote. Either way every session opens with
// the new password.
TEST_F(ChatHistoryTest, ASaveBesideAPasswordChangeOpensWithTheNewPassword) {
    AiChatHistoryService::registerSealedFolder();
    ASSERT_TRUE(save("sess_8_0", "before", isoAgo(10)));
    std::vector<QCoro::Task<bool>> saves;
    auto startSave = [&](const QString& id) {
        const Json session = sessionObject(id, "beside", isoAgo(1));
        saves.push_back(service.saveSession(AiChatHistoryService::entryOfSession(session), id, session, root));
    };
    struct Order {
        const char* name;
        const char* step;  // the change's step at which the save is asked for; none: before the change
    };
    const Order orders[] = {{"save first", nullptr}, {"change first", "journal_open"}, {"change first", "mk_written"}};
    QString password = "pw";
    QStringList expected{"sess_8_0"};
    int n = 0;
    for (const Order& o : orders) {
        SCOPED_TRACE(std::string(o.name) + " " + (o.step ? o.step : ""));
        const QString id = QStringLiteral("sess_8_%1").arg(++n);
        if (!o.step) startSave(id);
        VaultRotation::setRotationStepHook([&, id, o](const QString& step) {
            if (o.step && step == QLatin1String(o.step)) startSave(id);
        });
        const QString next = password + "+";
        runSync(repo->rotation().changeMasterPassword(password, next));
        VaultRotation::setRotationStepHook({});
        password = next;
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_TRUE(runSync(std::move(saves.back())));
        saves.clear();
        expected.prepend(id);

        repo = open(password);
        EXPECT_EQ(listedIds(), expected);
        for (const QString& sid : expected) EXPECT_TRUE(runSync(service.loadSession(sid, root)).has_value()) << qPrintable(sid);
        EXPECT_TRUE(chatFiles().filter("damaged").isEmpty()) << "the index opened: " << qPrintable(chatFiles().join(", "));
    }
}

TEST_F(ChatHistoryTest, WithoutTheKeyOrTheSettingNothingIsWritten) {
    // The open vault's key must not seal another vault's files.
    QTemporaryDir other;
    const Json session = sessionObject("sess_6_1", "t", isoAgo(0));
    EXPECT_FALSE(runSync(service.saveSession(session, "sess_6_1", session, other.path())));
    EXPECT_FALSE(QFileInfo::exists(QDir(other.path()).filePath("chat")));

    settings.chatHistoryEnabled = false;
    EXPECT_FALSE(save("sess_6_1", "t", isoAgo(0)));
    EXPECT_FALSE(exists("chat"));
    settings.chatHistoryEnabled = true;
    repo->lock();
    EXPECT_FALSE(save("sess_6_1", "t", isoAgo(0)));
    EXPECT_FALSE(exists("chat"));
}

TEST_F(ChatHistoryTest, ReconcileDropsLeftoversAndClearKeepsForeignFiles) {
    runSync(service.reconcileAll(root));
    EXPECT_FALSE(exists("chat"));
    ASSERT_TRUE(save("sess_7_1", "a", isoAgo(2)));
    ASSERT_TRUE(save("sess_7_2", "b", isoAgo(1)));
    write("chat/sessions.json.enc.123-4.tmp", "half");
    QFile::remove(path("chat/sess_7_2.session.json.enc"));
    runSync(service.reconcileAll(root));
    EXPECT_EQ(listedIds(), QStringList{"sess_7_1"});
    EXPECT_FALSE(exists("chat/sessions.json.enc.123-4.tmp"));

    write("chat/x.tmp", "left");
    write("chat/notes.txt", "mine");
    runSync(service.clearAll(root));
    EXPECT_EQ(chatFiles(), (QStringList{"notes.txt", "x.tmp"}));
    EXPECT_EQ(listedIds(), QStringList{});
}

}  // namespace chat_history_test
