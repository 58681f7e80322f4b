#include "core/derived/derived_service.h"
#include "core/repair/repair_service.h"
#include "core/validation/v2_schema_validator.h"
#include "foundation/io/atomic_file.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_trash.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/primary_json_write.h"
#include "support/qt_printers.h"
#include "utils/bilingual.h"
#include "utils/timer_source.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <functional>

using namespace vault_test;

namespace {

// A primary document as the note store writes it, with one tag assignment
// per source the app writes.
Json healthyPrimary(const QString& id) {
    Json doc = parseJson(R"({
      "format": "qvnote.primary",
      "schema_version": 2,
      "note_id": "",
      "meta": {"title": "Plan", "created_at": 1700000000000, "updated_at": 1700000005000,
               "status": "active", "pinned": false, "kind": "note", "sort_hints": {}, "flags": {}},
      "doc": {"payload_kind": "blocks_v2_primary", "root": ["n_1"],
              "blocks": {"n_1": {"id": "n_1", "type": "paragraph", "attrs": {}, "content": {"text": "Hello", "spans": []}}}},
      "security": {"secondary_lock": {"required": false, "title_visible": true, "cache_policy": "session"},
                   "access": {}, "rules_version": 1},
      "resources": {"registry_version": 1, "items": {}, "inline_refs": [], "attachments": []},
      "refs": {"declared": {}},
      "tags": {"assignments": [], "policy": {"dynamic_enabled": true, "allow_multi_parent": false}, "styles": {}}
    })");
    doc["note_id"] = id.toStdString();
    for (const char* source : {"user", "ai", "rule", "import"}) {
        Json a = parseJson(R"({"tag_id": "", "kind": "static", "source": "", "visibility": "public",
                                 "confidence": 1.0, "confirmed": true, "created_at": 1700000005000})");
        a["tag_id"] = std::string("t_") + source;
        a["source"] = source;
        doc["tags"]["assignments"].push_back(a);
    }
    return doc;
}

void setOld(const QString& path) {
    struct timeval tv[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), tv), 0);
}

class RepairTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        prompt.fallback = QStringLiteral("pw");
        repo = open(QStringLiteral("pw"));
    }

    QString newNote(const QString& title, std::optional<QString> plain = std::nullopt) {
        return runSync(repo->createNote(QStringLiteral("note"), {}, title, plain)).id;
    }

    void writeDoc(const QString& id, const Json& doc) { runSync(repo->writePrimaryJson(id, doc)); }

    NoteCheckResult resultFor(const RepairNoteReport& report, const QString& id) {
        for (const NoteCheckResult& r : report.results) {
            if (r.noteId == id) return r;
        }
        ADD_FAILURE() << "no result for " << id.toStdString();
        return {};
    }

    std::shared_ptr<EncryptedRepo> repo;
    RepairService service{clock};
};

}  // namespace

// Long documents are checked on the workers without a tree; those only a
// tree reads alike (a repeated key, a "-0") and short ones take the tree.
// Each road gives the verdict and the issues of checking the tree.
TEST_F(RepairTest, EveryDocumentGetsTheVerdictItsTreeGives) {
    const std::string longText(3000, 'x');
    // The long healthy document's text with `member` put right after the
    // first `marker`: a member put before one of its name is the first of
    // a repeated key, whose later value a tree reads.
    auto longWith = [&](Json doc, const std::string& marker, const std::string& member) {
        doc["doc"]["blocks"]["n_1"]["content"]["text"] = longText;
        std::string text = json::dump(doc).toStdString();
        const std::size_t at = text.find(marker);
        EXPECT_NE(at, std::string::npos) << marker;
        return text.insert(at + marker.size(), member);
    };
    struct Case {
        const char* name;
        // The document's text, from the healthy one of its note.
        std::function<std::string(Json doc)> text;
        NoteCheckStatus status;
    };
    const Case cases[] = {
        {"long and healthy",
         [&](Json doc) {
             doc["doc"]["blocks"]["n_1"]["content"]["text"] = longText;
             return json::dump(doc).toStdString();
         },
         NoteCheckStatus::valid},
        {"long with broken rules",
         [&](Json doc) {
             doc["doc"]["blocks"]["n_1"]["content"]["text"] = longText + "\u2066";
             doc["doc"]["blocks"]["n_1"]["content"]["spans"] = parseJson(R"([{"kind":"bold","start":0,"end":3002}])");
             doc["doc"]["blocks"]["n_1"]["type"] = "nonsense";
             doc["meta"]["created_at"] = -1;
             doc["doc"]["root"].push_back("n_missing");
             return json::dump(doc).toStdString();
         },
         NoteCheckStatus::invalid},
        {"long with a repeated key",
         [&](Json doc) {
             doc["doc"]["blocks"]["n_1"]["content"]["text"] = longText;
             std::string text = json::dump(doc).toStdString();
             text.insert(1, R"("meta":{"title":1},)");  // the later "meta" wins
             return text;
         },
         NoteCheckStatus::valid},
        // A repeated key in an object the rules read, before or after the
        // member it repeats, and in one they do not read: the tree's reading.
        {"long with a block's text repeated, the first broken",
         [&](Json doc) { return longWith(doc, R"("content":{)", R"("text":"\u2066",)"); }, NoteCheckStatus::valid},
        {"long with a block's text repeated, the last broken",
         [&](Json doc) { return longWith(doc, R"("text":")" + longText + R"(")", R"(,"text":")" + longText + R"(\u2066")"); },
         NoteCheckStatus::invalid},
        {"long with a block repeated, the first broken",
         [&](Json doc) { return longWith(doc, R"("blocks":{)", R"("n_1":{"id":"n_2","type":"nonsense"},)"); },
         NoteCheckStatus::valid},
        {"long with a block's id repeated after every member the rules read",
         [&](Json doc) { return longWith(doc, R"("attrs":{})", R"(,"id":"n_9")"); }, NoteCheckStatus::invalid},
        {"long with a tag's source repeated, the first unknown",
         [&](Json doc) { return longWith(doc, R"("assignments":[{)", R"("source":"bot",)"); }, NoteCheckStatus::valid},
        {"long with the meta's status repeated, the last unknown",
         [&](Json doc) { return longWith(doc, R"("status":"active")", R"(,"status":"lost")"); }, NoteCheckStatus::invalid},
        {"long with the format repeated, the first another's",
         [&](Json doc) { return longWith(doc, "{", R"("format":"other",)"); }, NoteCheckStatus::valid},
        {"long with the format repeated, the last another's",
         [&](Json doc) { return longWith(doc, R"("format":"qvnote.primary")", R"(,"format":"other")"); },
         NoteCheckStatus::invalid},
        {"long with a key repeated where the rules do not read",
         [&](Json doc) { return longWith(doc, R"("attrs":{)", R"("level":1,"level":2)"); }, NoteCheckStatus::valid},
        {"long of the first generation, its root repeated",
         [&](Json) {
             Json v1 = parseJson(R"({"schema":"blocks_v1_primary","doc":{"root":[],"blocks":{}}})");
             v1["pad"] = longText;
             std::string text = json::dump(v1).toStdString();
             text.insert(text.find(R"("root")"), R"("root":{},)");
             return text;
         },
         NoteCheckStatus::valid},
        {"long with a negative zero",
         [&](Json doc) {
             doc["doc"]["blocks"]["n_1"]["content"]["text"] = longText;
             doc["meta"]["created_at"] = -0.0;
             return json::dump(doc).toStdString();
         },
         NoteCheckStatus::invalid},
        {"short with broken rules",
         [&](Json doc) {
             doc["meta"]["status"] = "lost";
             return json::dump(doc).toStdString();
         },
         NoteCheckStatus::invalid},
        {"long of the first generation, damaged",
         [&](Json) {
             Json v1 = parseJson(R"({"schema":"blocks_v1_primary","doc":{"root":{},"blocks":[]}})");
             v1["pad"] = longText;
             return json::dump(v1).toStdString();
         },
         NoteCheckStatus::invalid},
        {"long with a schema that is no text",
         [&](Json doc) {
             doc["schema"] = 3;
             doc["doc"]["blocks"]["n_1"]["content"]["text"] = longText;
             return json::dump(doc).toStdString();
         },
         NoteCheckStatus::unreadable},
    };
    QStringList ids;
    QList<QByteArray> texts;
    for (const Case& c : cases) {
        const QString id = newNote(QString::fromLatin1(c.name));
        const QByteArray text = QByteArray::fromStdString(c.text(healthyPrimary(id)));
        EncryptedRepo::PrimaryWrite raw;
        raw.preEncodedJson = text;
        runSync(repo->writePrimaryJson(id, Json::object(), raw));
        ids << id;
        texts << text;
    }
    const RepairNoteReport scan = runSync(service.scanNotes());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const NoteCheckResult result = resultFor(scan, ids[i]);
        EXPECT_EQ(result.status, cases[i].status);
        const std::optional<Json> tree = json::parse(texts[i]);
        ASSERT_TRUE(tree);
        if (tree->value("format", "") == "qvnote.primary" && cases[i].status != NoteCheckStatus::unreadable) {
            QStringList expected;
            for (const ValidationError& e : V2SchemaValidator::instance().validate(*tree).errorsOnly()) expected << e.message;
            EXPECT_EQ(result.issues, expected);
            EXPECT_EQ(result.issues.isEmpty(), cases[i].status == NoteCheckStatus::valid);
        }
    }
    auto issuesOf = [&](const char* name) {
        for (qsizetype i = 0; i < ids.size(); ++i) {
            if (std::string_view(cases[i].name) == name) return resultFor(scan, ids[i]).issues;
        }
        ADD_FAILURE() << name;
        return QStringList{};
    };
    EXPECT_EQ(issuesOf("long of the first generation, damaged"),
              (QStringList{QStringLiteral("doc.root missing or not a list"), QStringLiteral("doc.blocks missing or not a map")}));
    EXPECT_EQ(issuesOf("long with a schema that is no text").size(), 1);
    EXPECT_EQ(issuesOf("long with the meta's status repeated, the last unknown"),
              QStringList{QStringLiteral("status must be one of {active, hidden, archived, deleted}, got: lost")});
    EXPECT_EQ(issuesOf("long with the format repeated, the last another's"),
              QStringList{QStringLiteral("unknown schema: other")});
    EXPECT_EQ(issuesOf("long with a block's text repeated, the last broken"),
              QStringList{QStringLiteral("text contains forbidden sentinel characters")});
}

// The vault is damaged in every way the maintenance centre handles: a note
// file that does not open, a document that breaks the rules, files of notes
// the index does not know, a temporary a killed write left, and finally a
// lost note index. Each is found, moved or restored, and the healthy notes
// come back intact in a vault that opens.
TEST_F(RepairTest, PlantedDamageIsFoundRepairedAndTheVaultOpensWithItsHealthyNotes) {
    const QString healthy = newNote(QStringLiteral("Healthy"));
    writeDoc(healthy, healthyPrimary(healthy));
    const QString legacy = newNote(QStringLiteral("Legacy"), QStringLiteral("# old text"));
    const QString locked = newNote(QStringLiteral("Locked"));
    runSync(repo->notePasswords().setNotePassword(locked, QStringLiteral("np")));
    const QString corrupt = newNote(QStringLiteral("Corrupt"));
    runSync(repo->attachments().saveAttachment("image bytes", corrupt, QStringLiteral("photo.png")));
    write(QStringLiteral("notes/") + corrupt + QStringLiteral(".json.enc"), "not a sealed note");
    const QString invalid = newNote(QStringLiteral("Invalid"));
    Json broken = healthyPrimary(invalid);
    broken.erase("meta");
    writeDoc(invalid, broken);

    const QString ghost = QStringLiteral("0b1e2c3d-0000-4000-8000-00000000beef");
    write(QStringLiteral("notes/") + ghost + QStringLiteral(".json.enc"), "orphan");
    write(QStringLiteral("notes/attachments/") + ghost + QStringLiteral("/a.png.enc"), "orphan attachment");
    const QString staleTmp = QStringLiteral("notes/") + healthy + QStringLiteral(".json.enc.deadbeef.tmp");
    write(staleTmp, "half written");
    setOld(path(staleTmp));
    const QString freshTmp = QStringLiteral("notes/") + healthy + QStringLiteral(".json.enc.cafe.tmp");
    write(freshTmp, "being written elsewhere");

    const Json healthyBefore = *runSync(repo->readPrimaryJson(healthy));
    const QString legacyBefore = runSync(repo->noteKeys().readPlain(legacy));

    // Scan.
    QList<std::pair<int, int>> progress;
    const RepairNoteReport scan = runSync(service.scanNotes([&](int d, int t) { progress.append({d, t}); }));
    ASSERT_EQ(scan.results.size(), 5);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(resultFor(scan, healthy).status, NoteCheckStatus::valid);
    EXPECT_TRUE(resultFor(scan, healthy).issues.isEmpty());
    EXPECT_EQ(resultFor(scan, legacy).status, NoteCheckStatus::legacyOnly);
    EXPECT_EQ(resultFor(scan, locked).status, NoteCheckStatus::skippedNp);
    EXPECT_EQ(resultFor(scan, corrupt).status, NoteCheckStatus::unreadable);
    EXPECT_EQ(resultFor(scan, corrupt).issues.size(), 1);
    EXPECT_EQ(resultFor(scan, invalid).status, NoteCheckStatus::invalid);
    EXPECT_FALSE(resultFor(scan, invalid).issues.isEmpty());
    EXPECT_EQ(resultFor(scan, invalid).title, QStringLiteral("Invalid"));
    EXPECT_EQ(scan.problemCount(), 2);
    EXPECT_EQ(scan.quarantinedCount, 0);
    QStringList stray = scan.strayFiles;
    stray.sort();
    QStringList expectedStray{QStringLiteral("notes/") + ghost + QStringLiteral(".json.enc"),
                              QStringLiteral("notes/attachments/") + ghost + QStringLiteral("/a.png.enc"), staleTmp};
    expectedStray.sort();
    EXPECT_EQ(stray, expectedStray);

    // Quarantine: the broken notes' real files move, with their attachments.
    const RepairNoteReport moved = runSync(service.quarantineInvalid(root, scan));
    EXPECT_EQ(moved.results, scan.results);
    EXPECT_EQ(moved.quarantinedCount, 2);
    EXPECT_EQ(moved.quarantinedStrayCount, 3);
    EXPECT_TRUE(moved.strayFiles.isEmpty());
    const QString stampDir = QStringLiteral(".quarantine/") + RepairService::quarantineStamp(clock->nowLocal());
    EXPECT_EQ(read(stampDir + "/" + corrupt + "/" + corrupt + ".json.enc"), QByteArray("not a sealed note"));
    EXPECT_TRUE(exists(stampDir + "/" + corrupt + "/attachments/" + corrupt + "/photo.png.enc"));
    EXPECT_TRUE(exists(stampDir + "/" + invalid + "/" + invalid + ".json.enc"));
    EXPECT_EQ(read(stampDir + "/_stray/" + ghost + ".json.enc"), QByteArray("orphan"));
    EXPECT_TRUE(exists(stampDir + "/_stray/attachments/" + ghost + "/a.png.enc"));
    EXPECT_FALSE(exists(QStringLiteral("notes/") + corrupt + QStringLiteral(".json.enc")));
    EXPECT_FALSE(exists(QStringLiteral("notes/attachments/") + corrupt));
    EXPECT_FALSE(exists(QStringLiteral("notes/attachments/") + ghost));
    EXPECT_FALSE(exists(staleTmp));
    EXPECT_TRUE(exists(freshTmp)) << "a recent temporary may belong to a write under way";
    EXPECT_TRUE(exists(QStringLiteral("notes/") + healthy + QStringLiteral(".json.enc")));

    // The rescan finds nothing left to repair; the index records stay.
    const RepairNoteReport rescan = runSync(service.scanNotes());
    EXPECT_EQ(rescan.results.size(), 5);
    EXPECT_EQ(rescan.problemCount(), 0);
    EXPECT_TRUE(rescan.strayFiles.isEmpty());

    // The note index is lost; the vault refuses to open until the registry
    // is recovered from the newest snapshot.
    clock->advanceMs(2000);
    runSync(repo->saveIndexPublic());  // the snapshot now holds every record
    repo.reset();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("index.json.enc"))));
    auto broken_open = makeRepo();
    try {
        runSync(broken_open->init(root));
        FAIL() << "a vault without its index must not open as empty";
    } catch (const AppError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("index_missing"));
    }
    QList<std::pair<int, int>> recoverProgress;
    const RepairIndexReport recovered =
        runSync(service.recoverRegistry([&](int d, int t) { recoverProgress.append({d, t}); }));
    EXPECT_EQ(recovered.error, std::nullopt);
    EXPECT_EQ(recovered.count, 5);
    EXPECT_EQ(recoverProgress, (QList<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(repair_messages::registryRecovered(recovered), QStringLiteral("Note registry recovered (5 notes)"));
    broken_open.reset();

    // A fresh open with the password: the healthy notes read back unchanged.
    auto reopened = open(QStringLiteral("pw"));
    EXPECT_EQ(runSync(reopened->list()).size(), 5);
    EXPECT_EQ(*runSync(reopened->readPrimaryJson(healthy)), healthyBefore);
    EXPECT_EQ(runSync(reopened->noteKeys().readPlain(legacy)), legacyBefore);
    EXPECT_TRUE(runSync(reopened->readPrimaryJson(locked, std::nullopt, QStringLiteral("np"))).has_value());
}

struct ClassifyCase {
    const char* name;
    const char* document;
    NoteCheckStatus status;
    QStringList issues;  // empty: none; "*": any one issue
};

void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << c.name; }

class ScanClassifyTest : public RepairTest, public ::testing::WithParamInterface<ClassifyCase> {};

TEST_P(ScanClassifyTest, ClassifiesTheStoredDocument) {
    const ClassifyCase& c = GetParam();
    const QString id = newNote(QStringLiteral("N"));
    writeDoc(id, parseJson(c.document));
    const RepairNoteReport report = runSync(service.scanNotes());
    ASSERT_EQ(report.results.size(), 1);
    EXPECT_EQ(report.results[0].status, c.status);
    if (c.issues == QStringList{QStringLiteral("*")}) {
        EXPECT_EQ(report.results[0].issues.size(), 1);
    } else {
        EXPECT_EQ(report.results[0].issues, c.issues);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ScanClassifyTest,
    ::testing::Values(
        ClassifyCase{"v1_well_formed", R"({"schema": "blocks_v1_primary", "doc": {"root": [], "blocks": {}}})",
                     NoteCheckStatus::valid, {}},
        ClassifyCase{"v1_doc_is_a_list", R"({"schema": "blocks_v1_primary", "doc": []})", NoteCheckStatus::invalid,
                     {QStringLiteral("missing or invalid \"doc\" section")}},
        ClassifyCase{"v1_root_and_blocks_wrong",
                     R"({"schema": "blocks_v1_primary", "doc": {"root": {}, "blocks": []}})", NoteCheckStatus::invalid,
                     {QStringLiteral("doc.root missing or not a list"), QStringLiteral("doc.blocks missing or not a map")}},
        ClassifyCase{"draft_format", R"({"format": "qvnote.draft", "doc": {}})", NoteCheckStatus::invalid,
                     {QStringLiteral("unknown schema: qvnote.draft")}},
        ClassifyCase{"schema_before_format", R"({"format": "other", "schema": "mine"})", NoteCheckStatus::invalid,
                     {QStringLiteral("unknown schema: mine")}},
        ClassifyCase{"neither_key", R"({"doc": {}})", NoteCheckStatus::invalid,
                     {QStringLiteral("unknown schema: null")}},
        ClassifyCase{"schema_is_a_number", R"({"schema": 2})", NoteCheckStatus::unreadable,
                     {QStringLiteral("*")}}));

TEST_F(RepairTest, PrimaryDocumentsWithWarningsOrAnyTagSourceTheAppWritesAreValid) {
    const QString id = newNote(QStringLiteral("N"));
    Json doc = healthyPrimary(id);
    doc["meta"]["updated_at"] = 1;  // before created_at: a warning only
    writeDoc(id, doc);
    const RepairNoteReport report = runSync(service.scanNotes());
    ASSERT_EQ(report.results.size(), 1);
    EXPECT_EQ(report.results[0].status, NoteCheckStatus::valid);
    EXPECT_TRUE(report.results[0].issues.isEmpty());
    EXPECT_FALSE(report.hasProblems());
}

TEST_F(RepairTest, EmptyVaultAndEmptyQuarantine) {
    int calls = 0;
    const RepairNoteReport report = runSync(service.scanNotes([&](int, int) { ++calls; }));
    EXPECT_TRUE(report.results.isEmpty());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(report.validCount() + report.invalidCount() + report.unreadableCount() + report.skippedNpCount() +
                  report.legacyCount(),
              0);

    // Nothing to move: the stamp folder is still made, and a second run in
    // the same second uses it too.
    const RepairNoteReport first = runSync(service.quarantineInvalid(root, report));
    clock->advanceMs(100);
    const RepairNoteReport second = runSync(service.quarantineInvalid(root, report));
    EXPECT_EQ(first.quarantinedCount, 0);
    EXPECT_EQ(second.quarantinedCount, 0);
    const QStringList stamps = QDir(path(QStringLiteral(".quarantine"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(stamps, QStringList{RepairService::quarantineStamp(clock->nowLocal())});
}

TEST_F(RepairTest, QuarantineCountsOnlyNotesWhoseFilesMovedAndRefusesUnsafeIds) {
    const QString id = newNote(QStringLiteral("Gone"));
    RepairNoteReport report;
    report.results = {
        {id, QStringLiteral("Gone"), NoteCheckStatus::invalid, {QStringLiteral("x")}},
        {QStringLiteral("nothing-here"), QStringLiteral("None"), NoteCheckStatus::unreadable, {QStringLiteral("y")}},
        {QStringLiteral("../../escape"), QStringLiteral("Bad"), NoteCheckStatus::invalid, {QStringLiteral("z")}},
    };
    write(QStringLiteral("outside.json.enc"), "keep");
    report.strayFiles = {QStringLiteral("outside.json.enc"), QStringLiteral("notes/../mk.json")};
    const RepairNoteReport out = runSync(service.quarantineInvalid(root, report));
    EXPECT_EQ(out.quarantinedCount, 1);
    EXPECT_EQ(out.results, report.results);
    EXPECT_EQ(out.quarantinedStrayCount, 0);
    EXPECT_TRUE(exists(QStringLiteral("outside.json.enc")));
    EXPECT_TRUE(exists(QStringLiteral("mk.json")));
    EXPECT_FALSE(exists(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")));
}

// The broken note's only copy is removed once its quarantined copy is on
// disk, name included: while the quarantine's folder cannot be flushed, the
// note stays where it was.
TEST_F(RepairTest, ANoteStaysWhereItIsUntilItsQuarantinedCopysFolderIsFlushed) {
    const QString id = newNote(QStringLiteral("Broken"));
    write(QStringLiteral("notes/") + id + QStringLiteral(".json.enc"), "not a sealed note");
    RepairNoteReport report;
    report.results = {{id, QStringLiteral("Broken"), NoteCheckStatus::unreadable, {QStringLiteral("x")}}};
    atomic_file::setFolderSyncForTests([](int) {
        errno = EIO;
        return -1;
    });
    const RepairNoteReport failed = runSync(service.quarantineInvalid(root, report));
    atomic_file::setFolderSyncForTests({});
    EXPECT_EQ(failed.quarantinedCount, 0);
    EXPECT_EQ(read(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")), QByteArray("not a sealed note"));

    clock->advanceMs(2000);  // a quarantine of its own second
    const RepairNoteReport moved = runSync(service.quarantineInvalid(root, report));
    EXPECT_EQ(moved.quarantinedCount, 1);
    EXPECT_FALSE(exists(QStringLiteral("notes/") + id + QStringLiteral(".json.enc")));
}

TEST_F(RepairTest, RegistryRecoveryWithoutSnapshotsReportsTheToken) {
    QList<std::pair<int, int>> progress;
    const RepairIndexReport report = runSync(service.recoverRegistry([&](int d, int t) { progress.append({d, t}); }));
    EXPECT_EQ(report.count, 0);
    EXPECT_EQ(report.error, RepairIndexReport::kNoValidSnapshot);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(repair_messages::registryRecovered(report), QStringLiteral("No valid backup snapshot found"));
    setInterfaceChinese(true);
    EXPECT_EQ(repair_messages::registryRecovered(report), QStringLiteral("未找到可用的备份快照"));
    RepairNoteReport moved;
    moved.quarantinedCount = 2;
    EXPECT_EQ(repair_messages::quarantined(moved), QStringLiteral("已隔离 2 个文件"));
    moved.backupFailure = QStringLiteral("disk full");
    EXPECT_EQ(repair_messages::quarantined(moved), QStringLiteral("已隔离 2 个文件（安全备份失败：disk full）"));
    setInterfaceChinese(false);
    EXPECT_EQ(repair_messages::quarantined(moved), QStringLiteral("2 file(s) quarantined (the safety backup failed: disk full)"));
}

TEST_F(RepairTest, IndexRepairDeletesTheDerivedFilesAndRebuilds) {
    write(QStringLiteral("derived_index.json"), "{}");
    write(QStringLiteral("derived_index.enc.json"), "sealed");

    // Not initialised: the rebuild does nothing.
    DerivedService idle(clock, std::make_shared<ManualTimerSource>());
    RepairService withIdle(clock, &idle);
    const RepairIndexReport none = runSync(withIdle.repairIndex(root));
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.error, std::nullopt);
    EXPECT_FALSE(exists(QStringLiteral("derived_index.json")));
    EXPECT_FALSE(exists(QStringLiteral("derived_index.enc.json")));

    DerivedService derived(clock, std::make_shared<ManualTimerSource>());
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    runSync(derived.init([](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; },
                         [ids]() -> QCoro::Task<QStringList> { co_return QStringList(ids); },
                         [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; },
                         [](QString, DerivedService::PartSource) -> QCoro::Task<void> { co_return; }));
    RepairService withDerived(clock, &derived);
    QList<std::pair<int, int>> progress;
    const RepairIndexReport rebuilt = runSync(withDerived.repairIndex(root, [&](int d, int t) { progress.append({d, t}); }));
    EXPECT_EQ(rebuilt.count, 3);
    EXPECT_EQ(rebuilt.error, std::nullopt);
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(repair_messages::indexRebuilt(rebuilt), QStringLiteral("Index rebuilt (3 entries)"));
}

// A trashed note's files are its own, not stray: the folder is judged against
// every record, the trashed ones included, which the scan's listing of the
// notes it reads leaves out.
TEST_F(RepairTest, ATrashedNotesAttachmentsAreNotStray) {
    const QString kept = newNote(QStringLiteral("Kept"));
    writeDoc(kept, healthyPrimary(kept));
    const QString trashed = newNote(QStringLiteral("Trashed"));
    writeDoc(trashed, healthyPrimary(trashed));
    runSync(repo->attachments().saveAttachment("image bytes", trashed, QStringLiteral("photo.png")));
    runSync(repo->trash().moveToTrash(trashed));
    const QString ghost = QStringLiteral("0b1e2c3d-0000-4000-8000-00000000beef");
    write(QStringLiteral("notes/attachments/") + ghost + QStringLiteral("/a.png.enc"), "orphan attachment");

    const RepairNoteReport scan = runSync(service.scanNotes());
    ASSERT_EQ(scan.results.size(), 1);
    EXPECT_EQ(scan.results.front().noteId, kept);
    EXPECT_EQ(scan.strayFiles, QStringList{QStringLiteral("notes/attachments/") + ghost + QStringLiteral("/a.png.enc")});
}

// Files of unknown notes are stray only beside an index that knows more: a
// folder full of notes the index has never heard of means the index is what
// is broken, and moving them away would hide the vault's notes.
TEST_F(RepairTest, ManyUnknownNotesAreNotStrayWhenTheIndexKnowsFewer) {
    newNote(QStringLiteral("Known"));
    for (int i = 0; i < 4; ++i) {
        write(QStringLiteral("notes/0b1e2c3d-0000-4000-8000-00000000000%1.json.enc").arg(i), "note of a lost record");
    }
    const QString staleTmp = QStringLiteral("notes/x.json.enc.feed.tmp");
    write(staleTmp, "half written");
    setOld(path(staleTmp));
    EXPECT_EQ(runSync(service.scanNotes()).strayFiles, QStringList{staleTmp});

    for (int i = 0; i < 4; ++i) newNote(QStringLiteral("More"));
    EXPECT_EQ(runSync(service.scanNotes()).strayFiles.size(), 5) << "five known notes: the four files are stray";
}

// A scan of a locked vault unlocks it first and judges the folder against the
// records it then holds: its known notes are not stray, an unknown one is.
TEST_F(RepairTest, AScanOfALockedVaultFindsStrayFilesAgainstTheUnlockedRecords) {
    const QString known = newNote(QStringLiteral("Known"));
    const QString unknown = QStringLiteral("notes/0b1e2c3d-0000-4000-8000-0000000000c1.json.enc");
    write(unknown, "note of a lost record");
    repo->lock();
    ASSERT_FALSE(repo->isUnlocked());

    const RepairNoteReport scan = runSync(service.scanNotes());
    EXPECT_TRUE(repo->isUnlocked());
    EXPECT_EQ(resultFor(scan, known).status, NoteCheckStatus::valid);
    EXPECT_EQ(scan.strayFiles, QStringList{unknown});
}

// The stray listing reads the folder's own entries: only regular files count,
// hidden ones included, and the report keeps the listing's name order.
TEST_F(RepairTest, StrayFilesAreRegularFilesOfTheNotesFolderInNameOrder) {
    newNote(QStringLiteral("Known"));
    newNote(QStringLiteral("Known legacy text"), QStringLiteral("plain"));
    // A known note whose id is no ASCII name.
    IndexRecord named = *repo->recordCopy(newNote(QStringLiteral("Named")));
    named.id = QStringLiteral("笔记-é");
    repo->insertIndexRecord(named);
    write(QStringLiteral("notes/") + named.id + ".json.enc", "a known note beyond ASCII");
    const QString linked = QStringLiteral("0b1e2c3d-0000-4000-8000-0000000000a1");
    const QString folder = QStringLiteral("0b1e2c3d-0000-4000-8000-0000000000a2");
    write(QStringLiteral("outside.bin"), "not in the notes folder");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.bin")), path(QStringLiteral("notes/") + linked + ".json.enc")));
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("notes/") + folder + ".json.enc"));
    const QString hiddenTmp = QStringLiteral("notes/.hidden.json.enc.feed.tmp");
    write(hiddenTmp, "half written");
    setOld(path(hiddenTmp));
    const QString laterTmp = QStringLiteral("notes/x.json.enc.feed.tmp");
    write(laterTmp, "half written");
    setOld(path(laterTmp));
    const QString unknownB = QStringLiteral("notes/0b1e2c3d-0000-4000-8000-0000000000b2.md");
    const QString unknownA = QStringLiteral("notes/0b1e2c3d-0000-4000-8000-0000000000b1.json.enc");
    const QString unknownNamed = QStringLiteral("notes/z\u00e9-lost.json.enc");
    write(unknownB, "legacy text of a lost record");
    write(unknownA, "note of a lost record");
    write(unknownNamed, "a name beyond ASCII");

    const RepairNoteReport scan = runSync(service.scanNotes());
    EXPECT_EQ(scan.strayFiles, (QStringList{hiddenTmp, laterTmp, unknownA, unknownB, unknownNamed}));
    EXPECT_EQ(scan.countOf(NoteCheckStatus::valid), 2);
}
