#include "core/sync/sync_index.h"
#include "support/json_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>

TEST(SyncIdx, EntriesReadFromAnyValueAndWriteOnlyTheirSetMembers) {
    const struct {
        const char* in;
        qint64 ts;
        qint64 size;
        const char* hash;  // null: none
        bool deleted;
        const char* out;
    } cases[] = {
        {R"({"ts":5,"size":7,"hash":"ab"})", 5, 7, "ab", false, R"({"ts":5,"size":7,"hash":"ab"})"},
        {R"({"ts":5,"size":0,"deleted":true})", 5, 0, nullptr, true, R"({"ts":5,"size":0,"deleted":true})"},
        {R"({"ts":12.9,"size":-3.7})", 12, -3, nullptr, false, R"({"ts":12,"size":-3})"},
        {R"({"ts":null,"size":null,"hash":null})", 0, 0, nullptr, false, R"({"ts":0,"size":0})"},
        {R"({"deleted":"true"})", 0, 0, nullptr, false, R"({"ts":0,"size":0})"},
        {R"({"deleted":1})", 0, 0, nullptr, false, R"({"ts":0,"size":0})"},
        {R"([1,2])", 0, 0, nullptr, false, R"({"ts":0,"size":0})"},
        {R"("text")", 0, 0, nullptr, false, R"({"ts":0,"size":0})"},
        {R"({"ts":1e300,"size":18446744073709551615})", 0, 0, nullptr, false, R"({"ts":0,"size":0})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const Idx idx = Idx::fromDyn(parseJson(c.in));
        EXPECT_EQ(idx.ts, c.ts);
        EXPECT_EQ(idx.size, c.size);
        EXPECT_EQ(idx.hash, c.hash ? std::optional<QString>(QString::fromLatin1(c.hash)) : std::nullopt);
        EXPECT_EQ(idx.deleted, c.deleted);
        EXPECT_EQ(jsonText(idx.toJson()), c.out);
    }
    for (const char* bad : {R"({"ts":"5"})", R"({"size":true})", R"({"hash":5})", R"({"ts":[1]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Idx::fromDyn(parseJson(bad)), TypeError);
    }
}

TEST(SyncIdx, OnlyPathsThatStayInsideTheVaultAreSafe) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"notes/a.json.enc", true},     {"notes/attachments/n/x y.png.enc", true},
        {"tag_graph_v2.json", true},    {"notes/..hidden", true},
        {"../x", false},                {"notes/../../x", false},
        {"/etc/passwd", false},         {"notes//a", false},
        {"notes/./a", false},           {"notes/a/", false},
        {".", false},                   {"", false},
        {"notes\\..\\x", false},        {"notes/a\nb", false},
        {"notes/\x7f", false},          {"notes/a\tb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(sync_paths::isSafeRelative(QString::fromUtf8(c.path)), c.safe);
    }
}

TEST(SyncIdx, ReadingFilesDropsReservedPathsAndLogsPathsThatLeaveTheVault) {
    const Json files = parseJson(R"({
        "notes/a.json.enc": {"ts": 1, "size": 2, "hash": "h"},
        ".sync/index.base.json": {"ts": 1}, ".keyguard/mk.sealed": {"ts": 1},
        "mk.json": {}, "index.json.enc": {}, "index.json": {}, "vault_meta.enc": {}, "vault.meta.json": {},
        "../outside": {"ts": 1}, "/abs": {"ts": 1}, "notes\\win": {},
        "resources/r.bin": {"ts": 3, "size": 0, "deleted": true}
    })");
    QStringList logged;
    const IdxMap read = sync_index::readFiles(files, [&](const QString& line) { logged << line; });
    EXPECT_EQ(read.keys(), (QStringList{QStringLiteral("notes/a.json.enc"), QStringLiteral("resources/r.bin")}));
    EXPECT_TRUE(read.find(QStringLiteral("resources/r.bin"))->deleted);
    ASSERT_EQ(logged.size(), 3);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("../outside")));

    EXPECT_TRUE(sync_index::readFiles(Json(), {}).isEmpty());
    EXPECT_THROW(sync_index::readFiles(parseJson("[]"), {}), TypeError);
    EXPECT_THROW(sync_index::readFiles(parseJson(R"({"a":{"hash":1}})"), {}), TypeError);
}

TEST(SyncIdx, BothDocumentsAreCompactWithTheirKeysInOrder) {
    IdxMap entries;
    entries.insert(QStringLiteral("notes/b.json.enc"), Idx{10, 20, QStringLiteral("hb"), false});
    entries.insert(QStringLiteral("notes/a.json.enc"), Idx::tombstone(30));
    // 2024-03-05T06:07:08.009Z
    const qint64 at = 1709618828009;
    EXPECT_EQ(sync_index::remoteDocument(entries, at),
              QByteArray(R"({"version":3,"capabilities":["hash"],"files":{"notes/b.json.enc":{"ts":10,"size":20,)"
                         R"("hash":"hb"},"notes/a.json.enc":{"ts":30,"size":0,"deleted":true}},)"
                         R"("updatedAt":"2024-03-05T06:07:08.009Z"})"));
    const Json base = parseJson(sync_index::baseDocument(entries, at).toStdString());
    QStringList keys;
    for (auto it = base.begin(); it != base.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{QStringLiteral("version"), QStringLiteral("capabilities"), QStringLiteral("files"),
                                 QStringLiteral("savedAt")}));
    EXPECT_EQ(QString::fromStdString(base["savedAt"].get<std::string>()),
              QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
}

TEST(SyncIdx, TheDocumentsTextIsWhatTheJsonDumpWritesForAnyPath) {
    const QString paths[] = {
        QStringLiteral("notes/plain.json.enc"),
        QStringLiteral("notes/quote\"and\\back.json.enc"),
        QString::fromUtf8("notes/\x01\x1f\x7f\b\f\n\r\t.json.enc"),
        QString::fromUtf8("notes/日记 😀.json.enc"),
        QStringLiteral("notes/attachments/a/</script>&.png"),
    };
    IdxMap entries;
    Json files = Json::object();
    qint64 n = -3;
    for (const QString& path : paths) {
        const Idx idx{n * 1000000007LL, n < 0 ? 0 : n * 4096, n % 2 ? std::optional<QString>(path) : std::nullopt, n == 0};
        entries.insert(path, idx);
        files[path.toStdString()] = idx.toJson();
        ++n;
    }
    const qint64 at = 1709618828009;
    Json doc = Json::object();
    doc["version"] = 3;
    doc["capabilities"] = Json::array({"hash"});
    doc["files"] = files;
    doc["updatedAt"] = sync_index::utcStamp(at).toStdString();
    EXPECT_EQ(sync_index::remoteDocument(entries, at), json::dump(doc));
    EXPECT_EQ(parseJson(sync_index::baseDocument(entries, at).toStdString())["files"], files);
    EXPECT_EQ(sync_index::remoteDocument(IdxMap(), at),
              QByteArray(R"({"version":3,"capabilities":["hash"],"files":{},"updatedAt":"2024-03-05T06:07:08.009Z"})"));
    // Both built from one body are each what its own builder writes.
    for (const IdxMap& map : {entries, IdxMap()}) {
        const sync_index::Documents both = sync_index::documents(map, at);
        EXPECT_EQ(both.remote, sync_index::remoteDocument(map, at));
        EXPECT_EQ(both.base, sync_index::baseDocument(map, at));
    }
}

TEST(SyncIdx, NoteIdsAndNoteTests) {
    EXPECT_EQ(sync_paths::noteIdOf(QStringLiteral("notes/abc.json.enc")), QStringLiteral("abc"));
    EXPECT_EQ(sync_paths::noteIdOf(QStringLiteral("notes/abc.md.enc")), QStringLiteral("abc"));
    EXPECT_EQ(sync_paths::noteIdOf(QStringLiteral("notes/abc.md")), QStringLiteral("abc"));
    EXPECT_EQ(sync_paths::noteIdOf(QStringLiteral("notes/abc")), QStringLiteral("abc"));
    EXPECT_TRUE(sync_paths::isNoteFile(QStringLiteral("notes/a.json.enc")));
    EXPECT_FALSE(sync_paths::isNoteFile(QStringLiteral("notes/attachments/a/x.enc")));
    EXPECT_TRUE(sync_paths::isAttachment(QStringLiteral("notes/attachments/a/x.enc")));
}

TEST(SyncIdx, TheMapKeepsFirstInsertionOrderAndTakesTheLastValue) {
    IdxMap map;
    map.insert(QStringLiteral("b"), Idx{1, 1, std::nullopt, false});
    map.insert(QStringLiteral("a"), Idx{2, 2, std::nullopt, false});
    map.insert(QStringLiteral("b"), Idx{3, 3, std::nullopt, false});
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(map.find(QStringLiteral("b"))->ts, 3);
    EXPECT_EQ(map.find(QStringLiteral("a"))->ts, 2);
    // After a removal the positions are rebuilt: later inserts still find their entries.
    map.remove(QStringLiteral("b"));
    map.insert(QStringLiteral("c"), Idx{4, 4, std::nullopt, false});
    map.insert(QStringLiteral("a"), Idx{5, 5, std::nullopt, false});
    EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(map.find(QStringLiteral("a"))->ts, 5);
    EXPECT_EQ(map.find(QStringLiteral("c"))->ts, 4);
    EXPECT_EQ(map.size(), 2);
}
