// A notes package appended to a vault: JSON and Markdown notes with new ids,
// index fields and attachments carried over, the old encrypted form refused
// per note, a note failing the schema skipped, and every malformed package
// (cut, a bomb, names that climb out, a link, one past each cap) refused
// with a reason before anything is written. Packages come from Python's
// zipfile.
#include "import/notes_package_reader.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_fixture.h"
#include "utils/bilingual.h"
#include "zip_fixture.h"

namespace tessik::detail_notes_package_reader_test {

using import_zip_fixture::lines;
using import_zip_fixture::writeZip;

// A primary note as the note store writes it.
const char* kNoteJson = R"JSON({"format": "qvnote.primary", "schema_version": 2, "note_id": "old-1",
  "meta": {"title": "Plan", "created_at": 1700000000000, "updated_at": 1700000005000, "status": "active",
           "pinned": false, "kind": "note", "sort_hints": {}, "flags": {}},
  "doc": {"payload_kind": "blocks_v2_primary", "root": ["n_1"],
          "blocks": {"n_1": {"id": "n_1", "type": "paragraph", "attrs": {}, "content": {"text": "Hello", "spans": []}}}},
  "security": {"secondary_lock": {"required": false, "title_visible": true, "cache_policy": "session"},
               "access": {}, "rules_version": 1},
  "resources": {"registry_version": 1, "items": {}, "inline_refs": [], "attachments": []},
  "refs": {"declared": {}},
  "tags": {"assignments": [], "policy": {"dynamic_enabled": true, "allow_multi_parent": false}, "styles": {}}})JSON";

class NotesPackageReaderTest : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
        clock->setMs(1'800'000'000'000);
    }
    void TearDown() override { setInterfaceChinese(false); }
    QString package(const QString& name) const { return tmp.filePath(name); }
    NotesPackageResult run(const QString& path) { return runSync(importNotesPackage(repo, path)); }
    QList<IndexRecord> listed() { return runSync(repo->list()); }

    std::shared_ptr<EncryptedRepo> repo;
};

// Two JSON notes and a Markdown one, with an attachment and an index entry
// of the older writer's fields.
QString threeNotes() {
    return lines({
        "import json",
        "items = [{'id': 'old-1', 'title': 'Plan', 'created': 1690000000000, 'updated': 1690000001000, 'tags': ['Work'],"
        " 'aliases': ['P'], 'pinned': True},",
        "         {'id': 'old-2', 'title': 'Second', 'created': 1690000000000, 'updated': 1690000001000, 'kind': 'task'},",
        "         {'id': 'old-3', 'title': 'Legacy', 'created': 1690000000000, 'updated': 1690000001000, 'hidden': 'yes'}]",
        "z.writestr('index.partial.json', json.dumps({'format_version': 2, 'items': items}))",
        "z.writestr('notes/old-1.json', open(sys.argv[2]).read())",
        "z.writestr('notes/old-2.json', open(sys.argv[2]).read().replace('Plan', 'Second'))",
        "z.writestr('notes/old-3.md', '---\\ntitle: Legacy\\n---\\n\\n# 标题\\n')",
        "z.writestr('notes/attachments/old-1/img/photo 1.png', b'\\x89PNG')",
    });
}

TEST_F(NotesPackageReaderTest, AppendsEveryNoteWithNewIdsTwiceOver) {
    const QString doc = tmp.filePath(QStringLiteral("note.json"));
    vault_test::writeBytes(doc, kNoteJson);
    const QString path = package(QStringLiteral("three.qvn"));
    // writeZip passes only the path: the note's JSON is read from beside it.
    writeZip(path, threeNotes().replace(QStringLiteral("sys.argv[2]"), QStringLiteral("'") + doc + QStringLiteral("'")));
    const NotesPackageResult r = run(path);
    EXPECT_EQ(r.failure, QString());
    EXPECT_EQ(r.imported, 3);
    EXPECT_TRUE(r.skipped.isEmpty());
    EXPECT_EQ(notes_package_reader::completionText(r), QStringLiteral("Import complete: 3 notes"));
    const QList<IndexRecord> first = listed();
    ASSERT_EQ(first.size(), 3);
    QHash<QString, IndexRecord> byTitle;
    for (const IndexRecord& rec : first) {
        EXPECT_FALSE(rec.id.startsWith(QStringLiteral("old-"))) << "a new id";
        byTitle.insert(rec.title, rec);
    }
    const IndexRecord plan = byTitle.value(QStringLiteral("Plan"));
    EXPECT_EQ(plan.tags, QStringList{QStringLiteral("Work")});
    EXPECT_EQ(plan.aliases, QStringList{QStringLiteral("P")});
    EXPECT_TRUE(plan.pinned);
    EXPECT_EQ(plan.created, 1690000000000);
    EXPECT_EQ(plan.updated, 1'800'000'000'000) << "the import's time";
    EXPECT_EQ(byTitle.value(QStringLiteral("Second")).kind, QStringLiteral("task"));
    EXPECT_FALSE(byTitle.value(QStringLiteral("Legacy")).hidden) << "only the boolean true counts";
    const std::optional<Json> stored = runSync(repo->readPrimaryJson(plan.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(json::str(*stored, "note_id"), plan.id);
    EXPECT_EQ(runSync(repo->attachments().readAttachment(plan.id, QStringLiteral("photo_1.png"))), QByteArray("\x89PNG"));

    EXPECT_EQ(run(path).imported, 3);
    EXPECT_EQ(listed().size(), 6) << "nothing is merged";
}

TEST_F(NotesPackageReaderTest, SkipsNotesThatCannotBeStoredAndSaysWhy) {
    const QString path = package(QStringLiteral("mixed.qvn"));
    writeZip(path, lines({
                       "import json",
                       "items = [{'id': 'a', 'title': 'Broken', 'created': 1, 'updated': 1},",
                       "         {'id': 'b', 'title': 'Bad doc', 'created': 1, 'updated': 1},",
                       "         {'id': 'c', 'title': 'Sealed', 'created': 1, 'updated': 1},",
                       "         {'id': 'd', 'title': 'Empty', 'created': 1, 'updated': 1},",
                       "         {'id': 'e', 'title': 'No entry', 'created': 1, 'updated': 1}]",
                       "z.writestr('index.partial.json', json.dumps({'items': items}))",
                       "z.writestr('notes/c.md.enc', b'sealed')",
                       "z.writestr('notes/d.md', b'')",
                   }));
    NotesPackageResult r = run(path);
    EXPECT_EQ(r.failure, QString());
    EXPECT_EQ(r.imported, 1) << "format 1: only the Markdown note";
    ASSERT_EQ(r.notices.size(), 1);
    EXPECT_TRUE(r.notices[0].startsWith(QStringLiteral("Encrypted note package (*.md.enc) detected.")));

    const QString v2 = package(QStringLiteral("v2.qvn"));
    writeZip(v2, lines({
                     "import json",
                     "items = [{'id': 'a', 'title': 'Not JSON', 'created': 1, 'updated': 1},",
                     "         {'id': 'b', 'title': 'Bad doc', 'created': 1, 'updated': 1},",
                     "         {'id': 'c', 'title': 'Fine', 'created': 1, 'updated': 1}]",
                     "z.writestr('index.partial.json', json.dumps({'format_version': 3, 'items': items}))",
                     "z.writestr('notes/a.json', b'{not json')",
                     "z.writestr('notes/b.json', json.dumps({'format': 'qvnote.draft', 'doc': 7}))",
                     "z.writestr('notes/c.md', 'text')",
                 }));
    setInterfaceChinese(true);
    r = run(v2);
    EXPECT_EQ(r.imported, 1);
    ASSERT_EQ(r.skipped.size(), 2);
    EXPECT_EQ(r.skipped[0], QStringLiteral("Not JSON: 笔记不是有效的 JSON"));
    EXPECT_TRUE(r.skipped[1].startsWith(QStringLiteral("Bad doc: 笔记文档无效（"))) << r.skipped[1].toStdString();
    EXPECT_TRUE(notes_package_reader::completionText(r).startsWith(QStringLiteral("导入完成：1 条；跳过 2 条：")));
    EXPECT_EQ(listed().size(), 2);
}

TEST_F(NotesPackageReaderTest, MalformedPackagesAreRefusedBeforeAnythingIsWritten) {
    const QString okIndex = "z.writestr('index.partial.json', '{\"items\": [{\"id\": \"a\", \"title\": \"A\", \"created\": 1, \"updated\": 1}]}')";
    struct Case {
        const char* name;
        QString body;
        QString after;
        QString reasonStart;
    };
    const QList<Case> cases = {
        {"cut short", lines({"z.writestr('notes/a.md', 'x' * 5000)"}) + QStringLiteral("    ") + okIndex,
         QStringLiteral("open(path, 'r+b').truncate(300)"), QStringLiteral("Import failed: ")},
        {"only the signature", lines({"pass"}), QStringLiteral("open(path, 'wb').write(b'PK\\x03\\x04')"),
         QStringLiteral("Not a valid notes package (ZIP/qvn/nbk)")},
        {"five bytes", lines({"pass"}), QStringLiteral("open(path, 'wb').write(b'PK\\x03\\x04\\x00')"), QStringLiteral("Import failed: ")},
        {"a bomb", lines({"z.writestr('notes/a.md', 'x' * 100000)"}) + QStringLiteral("    ") + okIndex,
         import_zip_fixture::statedSizeIs(10), QStringLiteral("Import failed: ")},
        {"climbs out", lines({"z.writestr('../x', 'x')"}) + QStringLiteral("    ") + okIndex, {},
         QStringLiteral("The archive holds an unsafe name (../x)")},
        {"absolute", lines({"z.writestr('/x', 'x')"}) + QStringLiteral("    ") + okIndex, {},
         QStringLiteral("The archive holds an unsafe name (/x)")},
        {"a drive", lines({"z.writestr('C:/x', 'x')"}) + QStringLiteral("    ") + okIndex, {},
         QStringLiteral("The archive holds an unsafe name (C:/x)")},
        {"a link",
         lines({"i = zipfile.ZipInfo('notes/attachments/a/l.png')", "i.external_attr = (0o120777 << 16)",
                "z.writestr(i, '/etc/passwd')"}) +
             QStringLiteral("    ") + okIndex,
         {}, QStringLiteral("The archive holds a link (notes/attachments/a/l.png)")},
        {"over 4 GiB", lines({"z.writestr('notes/a.md', 'x')", "z.writestr('notes/b.md', 'y')"}) + QStringLiteral("    ") + okIndex,
         import_zip_fixture::statedSizeIs(0xFFFFFFF0u), QStringLiteral("The archive unpacks to more than 4 GiB")},
        {"100,001 entries", lines({"for n in range(100001): z.writestr('notes/%d.md' % n, '')"}), {},
         QStringLiteral("The archive holds more than 100,000 entries")},
        {"invalid UTF-8", lines({"z.writestr('notes/a.md', b'caf\\xe9')"}) + QStringLiteral("    ") + okIndex, {},
         QStringLiteral("Import failed: ")},
        {"no index", lines({"z.writestr('notes/a.md', 'x')"}), {}, QStringLiteral("Missing index.partial.json in package")},
        {"empty items", lines({"z.writestr('index.partial.json', '{\"items\": []}')"}), {},
         QStringLiteral("No note entries in package")},
        {"an item without a title", lines({"z.writestr('notes/a.md', 'x')",
                                           "z.writestr('index.partial.json', '{\"items\": [{\"id\": \"a\", \"created\": 1, \"updated\": 1}]}')"}),
         {}, QStringLiteral("Import failed: ")},
    };
    const auto before = folderState();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = package(QString::fromUtf8(c.name) + QStringLiteral(".qvn"));
        writeZip(path, c.body, c.after);
        const NotesPackageResult r = run(path);
        EXPECT_TRUE(r.failure.startsWith(c.reasonStart)) << r.failure.toStdString();
        EXPECT_EQ(r.imported, 0);
        EXPECT_TRUE(listed().isEmpty());
    }
    runSync(repo->indexSavesDone());
    EXPECT_EQ(folderState(), before) << "the vault's files are as they were";
    setInterfaceChinese(true);
    const QString path = package(QStringLiteral("climb.qvn"));
    writeZip(path, lines({"z.writestr('a/../../x', 'x')"}));
    EXPECT_EQ(run(path).failure, QStringLiteral("压缩包含有不安全的名称（a/../../x），未导入"));
}

}  // namespace tessik::detail_notes_package_reader_test
