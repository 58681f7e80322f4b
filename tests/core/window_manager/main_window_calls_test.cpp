#include "core/window_manager/main_window_calls.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_passwords.h"
#include "support/json_text.h"
#include "services/note_service/primary_save_fixture.h"

#include "platform/url_launcher.h"
#include "foundation/crypto/crypto_core.h"
#include "services/file_service/file_service.h"

using namespace save_test;

namespace {

// The answer of one call, or the English and Chinese texts of its failure.
struct Answer {
    Json value;
    QString en;
    QString zh;
    bool failed = false;
};

}  // namespace

class MainWindowCallsTest : public PrimarySaveTest {
protected:
    void SetUp() override {
        PrimarySaveTest::SetUp();
        auto launcher = std::make_unique<MemoryUrlLauncher>();
        urls = launcher.get();
        UrlLauncher::setInstance(std::move(launcher));
        MainWindowCalls::Hooks hooks;
        hooks.openWikiLink = [this](const QString& t) { wikiLinks << t; };
        hooks.openAttachmentLink = [this](const QString& t) { attachmentLinks << t; };
        hooks.noteTitle = [](const QString& id) -> std::optional<QString> {
            if (id == QLatin1String("known")) return QStringLiteral("Known title");
            return std::nullopt;
        };
        hooks.navigateToNote = [this](const QString& id) { navigated << id; };
        hooks.applyConsoleIndex = [this](const QString&, int index) { slideIndexes << index; };
        calls = std::make_unique<MainWindowCalls>(*store, files, hooks);
    }
    void TearDown() override { UrlLauncher::setInstance(nullptr); }

    Answer call(const QString& method, Json args) {
        Answer a;
        try {
            a.value = runSync(calls->handle(method, std::move(args)));
        } catch (const AppError& e) {
            a.failed = true;
            a.en = e.en();
            a.zh = e.zh();
        }
        return a;
    }
    static Json noteArgs(const QString& id) { return Json{{"note_id", json::toStd(id)}}; }

    FileService files;
    std::unique_ptr<MainWindowCalls> calls;
    MemoryUrlLauncher* urls = nullptr;
    QStringList wikiLinks, attachmentLinks, navigated;
    QList<int> slideIndexes;
};

TEST_F(MainWindowCallsTest, WithoutAnOpenVaultNoteCallsFailAndPingStillAnswers) {
    EXPECT_EQ(call(QStringLiteral("ping"), Json()).value, Json("pong"));
    for (const char* method : {"decrypt_note", "primary_json_exists", "read_primary_json", "write_primary_json"}) {
        SCOPED_TRACE(method);
        Json args = noteArgs(QStringLiteral("n1"));
        args["primary_json"] = Json::object();
        const Answer a = call(QLatin1String(method), args);
        EXPECT_TRUE(a.failed);
        EXPECT_EQ(a.en, QStringLiteral("FileService not initialized"));
    }
    const Answer unknown = call(QStringLiteral("format_disk"), Json::object());
    EXPECT_EQ(unknown.en, QStringLiteral("Unknown method: format_disk"));
}

TEST_F(MainWindowCallsTest, NoteIdsThatCouldLeaveTheNotesFolderAreRefused) {
    auto repo = open(QStringLiteral("pw"));
    files.injectRepo(repo);
    const QList<Json> badIds{Json("../index.json"), Json(""), Json("a/b"), Json(".."), Json(42), Json()};
    for (const char* method : {"decrypt_note", "encrypt_note", "primary_json_exists", "read_primary_json",
                               "write_primary_json", "read_attachment", "resolve_note_title"}) {
        for (const Json& id : badIds) {
            SCOPED_TRACE(std::string(method) + " " + jsonText(id));
            Json args = Json::object();
            args["note_id"] = id;
            args["content"] = "x";
            args["resource_id"] = "r";
            args["primary_json"] = Json::object();
            const Answer a = call(QLatin1String(method), args);
            EXPECT_TRUE(a.failed);
            EXPECT_TRUE(a.en.contains(QStringLiteral("note_id"))) << a.en.toStdString();
        }
    }
    // Nothing was written next to the vault's own files.
    EXPECT_FALSE(exists(QStringLiteral("index.json.json.enc")));
}

TEST_F(MainWindowCallsTest, DecryptGivesTheFrontMatterAndExplainsAMissingNotePassword) {
    auto repo = open(QStringLiteral("pw"));
    files.injectRepo(repo);
    auto plain = newNote(*repo, QStringLiteral("Plain note"));
    auto locked = newNote(*repo, QStringLiteral("Locked note"));
    runSync(repo->notePasswords().setNotePassword(locked->id(), QStringLiteral("np-secret")));

    const Answer a = call(QStringLiteral("decrypt_note"), noteArgs(plain->id()));
    ASSERT_FALSE(a.failed) << a.en.toStdString();
    const QString text = json::toQ(a.value.get<std::string>());
    EXPECT_TRUE(text.startsWith(QStringLiteral("---\ntitle: Plain note\n")));
    EXPECT_EQ(NoteService::splitFrontMatter(text).body, QString());

    const Answer denied = call(QStringLiteral("decrypt_note"), noteArgs(locked->id()));
    ASSERT_TRUE(denied.failed);
    EXPECT_TRUE(denied.en.contains(QStringLiteral("second password"))) << denied.en.toStdString();
    EXPECT_EQ(denied.zh, QStringLiteral("笔记需要二次密码，但主窗口未缓存密码。\n"
                                        "请在主窗口打开此笔记并输入二次密码后，再尝试在独立窗口打开。"));
    Json wrong = noteArgs(locked->id());
    wrong["np_password"] = "guess";
    EXPECT_TRUE(call(QStringLiteral("decrypt_note"), wrong).zh.contains(QStringLiteral("需要二次密码")));

    // Once the main window holds the password, the window gets the note.
    files.cacheNpPassword(locked->id(), QStringLiteral("np-secret"));
    const Answer opened = call(QStringLiteral("decrypt_note"), noteArgs(locked->id()));
    ASSERT_FALSE(opened.failed) << opened.en.toStdString();
    EXPECT_TRUE(json::toQ(opened.value.get<std::string>()).contains(QStringLiteral("title: Locked note")));
}

TEST_F(MainWindowCallsTest, EncryptAnswersOnlyAfterTheNoteIsStoredAndFailsOtherwise) {
    auto repo = open(QStringLiteral("pw"));
    files.injectRepo(repo);
    auto entry = newNote(*repo, QStringLiteral("Edited elsewhere"));
    Json args = noteArgs(entry->id());
    args["content"] = "---\ntitle: Edited elsewhere\n---\n\nWritten in another window";
    const Answer a = call(QStringLiteral("encrypt_note"), args);
    ASSERT_FALSE(a.failed) << a.en.toStdString();
    EXPECT_TRUE(a.value.is_null());
    // On disk by the time the answer came, front matter not in the body.
    EXPECT_EQ(onDisk(*repo, entry->id()), QStringLiteral("Written in another window"));

    Json missing = noteArgs(QStringLiteral("no-such-note"));
    missing["content"] = "text";
    EXPECT_TRUE(call(QStringLiteral("encrypt_note"), missing).failed);
    EXPECT_TRUE(call(QStringLiteral("encrypt_note"), noteArgs(entry->id())).failed) << "no content";
}

TEST_F(MainWindowCallsTest, OpenLinkHandsOnlyWebLinksToTheSystem) {
    struct Case {
        const char* url;
        const char* goesTo;  // "system", "attachment", "wiki" or "nowhere"
    };
    const Case cases[] = {
        {"https://example.com/a?b=1", "system"},
        {"http://example.com", "system"},
        {"HTTPS://EXAMPLE.COM/x", "system"},
        {"mailto:someone@example.com", "wiki"},
        {"httpx://evil.example", "nowhere"},
        {"http:/no-host", "nowhere"},
        {"att://photo%201.png", "attachment"},
        {"file:///etc/passwd", "wiki"},
        {"javascript:alert(1)", "wiki"},
        {"Some Note", "wiki"},
        {"", "nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        urls->setCanOpen(true);
        const qsizetype before = urls->opened().size();
        wikiLinks.clear();
        attachmentLinks.clear();
        const Answer a = call(QStringLiteral("open_link"), Json{{"url", c.url}});
        EXPECT_FALSE(a.failed);
        QCoreApplication::processEvents();
        const QString to = QLatin1String(c.goesTo);
        EXPECT_EQ(urls->opened().size() - before, to == QLatin1String("system") ? 1 : 0);
        EXPECT_EQ(attachmentLinks.size(), to == QLatin1String("attachment") ? 1 : 0);
        EXPECT_EQ(wikiLinks.size(), to == QLatin1String("wiki") ? 1 : 0);
    }
}

TEST_F(MainWindowCallsTest, LibraryAndPresenterCallsGoThroughTheHomePage) {
    EXPECT_EQ(call(QStringLiteral("resolve_note_title"), noteArgs(QStringLiteral("known"))).value,
              Json("Known title"));
    EXPECT_TRUE(call(QStringLiteral("resolve_note_title"), noteArgs(QStringLiteral("unknown"))).value.is_null());
    call(QStringLiteral("navigate_to_note"), noteArgs(QString()));
    call(QStringLiteral("navigate_to_note"), noteArgs(QStringLiteral("n7")));
    EXPECT_EQ(navigated, QStringList{QStringLiteral("n7")});

    const QList<std::pair<Json, int>> indexes{{Json(3), 3}, {Json("3"), 3}, {Json("three"), 0}, {Json(), 0},
                                              {Json(2.5), 0}};
    for (const auto& [given, applied] : indexes) {
        Json args = noteArgs(QStringLiteral("deck"));
        args["index"] = given;
        call(QStringLiteral("slide_index_changed"), args);
        EXPECT_EQ(slideIndexes.last(), applied) << jsonText(given);
    }
    call(QStringLiteral("slide_index_changed"), Json{{"note_id", ""}, {"index", 4}});
    EXPECT_EQ(slideIndexes.size(), indexes.size());
}

TEST_F(MainWindowCallsTest, AWindowBoundToANoteReadsOnlyThatNotesAttachmentsByPlainNames) {
    auto repo = open(QStringLiteral("pw"));
    files.injectRepo(repo);
    auto deck = newNote(*repo, QStringLiteral("Deck"));
    auto other = newNote(*repo, QStringLiteral("Other"));
    runSync(repo->attachments().saveAttachment(QByteArray("deck picture"), deck->id(), QStringLiteral("slide.png")));
    runSync(repo->attachments().saveAttachment(QByteArray("private picture"), other->id(), QStringLiteral("slide.png")));
    MainWindowCalls::Hooks hooks;
    hooks.attachmentNoteOf = [&](int windowId) -> std::optional<QString> {
        if (windowId == 7) return deck->id();
        return std::nullopt;
    };
    calls = std::make_unique<MainWindowCalls>(*store, files, hooks);
    const auto read = [&](int window, const QString& noteId, const QString& name) {
        Json args = noteArgs(noteId);
        args["resource_id"] = json::toStd(name);
        const AnsweringWindow caller(window);
        return call(window_methods::kReadAttachment, args);
    };
    const auto bytes = [](const Answer& a) {
        return a.value.is_string() ? crypto_core::b64d(json::toQ(a.value.get<std::string>())) : QByteArray();
    };
    const QString picture = QStringLiteral("slide.png");
    EXPECT_EQ(bytes(read(7, deck->id(), picture)), "deck picture");
    const Answer refused = read(7, other->id(), picture);
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.zh, QStringLiteral("此窗口只能读取其所属笔记的附件"));
    // A window bound to no note, and a call from no window, read any note's.
    EXPECT_EQ(bytes(read(8, other->id(), picture)), "private picture");
    EXPECT_EQ(bytes(read(-1, other->id(), picture)), "private picture");
    for (const char* name : {"../slide.png", "a/slide.png", "a\\slide.png", "..", "x..y"}) {
        SCOPED_TRACE(name);
        const Answer a = read(7, deck->id(), QString::fromUtf8(name));
        EXPECT_TRUE(a.failed);
        EXPECT_TRUE(a.en.contains(QStringLiteral("resource_id"))) << a.en.toStdString();
    }
}
