#include "core/migration/migration_service.h"
#include "core/repair/repair_service.h"
#include "core/validation/v2_schema_validator.h"
#include "import/markdown_importer.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_keys.h"
#include "support/qt_printers.h"
#include "utils/bilingual.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

using namespace vault_test;

namespace {

const QString kFrontMatterNote = QStringLiteral("---\ntitle: Trip\ntags: [travel]\n---\n\n# Trip\n\nPack 雨伞.\n");

struct ProgressCall {
    int position;
    int total;
    QString id;
    QString title;
    bool operator==(const ProgressCall&) const = default;
};

class FormatMigrationTest : public VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        prompt.fallback = QStringLiteral("pw");
        repo = open(QStringLiteral("pw"));
    }
    void TearDown() override { FileService::setInstance(nullptr); }

    // A first-generation note: an index record and its sealed Markdown text
    // in notes/<id>.md.enc, no primary document.
    QString legacyNote(const QString& title, const QString& text, QStringList tags = {}) {
        const IndexRecord r = runSync(repo->createNote(QStringLiteral("note"), tags, title, text));
        EXPECT_TRUE(exists(QStringLiteral("notes/") + r.id + QStringLiteral(".md.enc")));
        EXPECT_FALSE(repo->primaryJsonExists(r.id));
        return r.id;
    }
    QString currentNote(const QString& title) {
        return runSync(repo->createNote(QStringLiteral("note"), {}, title)).id;
    }

    QStringList reportFiles() const {
        return QDir(path(QStringLiteral(".migration"))).entryList(QDir::Files, QDir::Name);
    }

    std::shared_ptr<EncryptedRepo> repo;
    MigrationService service{clock, std::chrono::milliseconds(0)};
};

}  // namespace

TEST_F(FormatMigrationTest, AFirstGenerationVaultMigratesWithADryRunAndARealRunEachReported) {
    const QString trip = legacyNote(QStringLiteral("Trip"), kFrontMatterNote, {QStringLiteral("travel"), QStringLiteral("家")});
    const QString plain = legacyNote(QStringLiteral("Plain"), QStringLiteral("just text"));
    const QString current = currentNote(QStringLiteral("Current"));

    MigrationStatus status = runSync(service.getStatus());
    EXPECT_EQ(status.total, 3);
    EXPECT_EQ(status.alreadyMigrated, 1);
    EXPECT_EQ(status.needsMigration, 2);
    EXPECT_NEAR(status.progressPercent(), 100.0 / 3, 1e-9);
    EXPECT_FALSE(status.isComplete());
    const MigrationSnapshot forDiagnostics = runSync(service.diagnosticSource()());
    EXPECT_EQ(forDiagnostics.alreadyMigrated, 1);
    EXPECT_EQ(forDiagnostics.needsMigration, 2);

    // Dry run: nothing but the report is written.
    clock->advanceMs(1000);
    const MigrationReport dry = runSync(service.migrateAll(true, [](int, int, QString, QString) {}));
    EXPECT_TRUE(dry.dryRun);
    EXPECT_EQ(dry.success, 2);
    EXPECT_EQ(dry.skipped, 1);
    EXPECT_FALSE(repo->primaryJsonExists(trip));
    const Json tripBlocks = MarkdownImporter::instance().markdownToBlocks(kFrontMatterNote);
    EXPECT_EQ(dry.results[0].noteId, current);  // newest first in the index
    for (const NoteMigrationResult& r : dry.results) {
        if (r.noteId == trip) {
            EXPECT_EQ(r.newSizeBytes, json::dump(tripBlocks).size());
            EXPECT_EQ(r.oldSizeBytes, kFrontMatterNote.toUtf8().size()) << "the front matter still counts";
            EXPECT_EQ(r.docHash, crypto_core::sha256Hex(json::dump(tripBlocks)));
        }
    }
    ASSERT_EQ(reportFiles().size(), 1);
    EXPECT_TRUE(reportFiles()[0].startsWith(QStringLiteral("migration_report_dry_")));

    // Real run.
    clock->advanceMs(1000);
    QList<ProgressCall> calls;
    const MigrationReport real = runSync(service.migrateAll(
        false, [&](int p, int t, QString id, QString title) { calls.append({p, t, id, title}); }));
    EXPECT_EQ(calls, (QList<ProgressCall>{{1, 3, current, QStringLiteral("Current")},
                                          {2, 3, plain, QStringLiteral("Plain")},
                                          {3, 3, trip, QStringLiteral("Trip")}}));
    EXPECT_FALSE(real.dryRun);
    EXPECT_EQ(real.total, 3);
    EXPECT_EQ(real.success, 2);
    EXPECT_EQ(real.skipped, 1);
    EXPECT_EQ(real.failed, 0);
    EXPECT_TRUE(real.results[0].skipped);
    EXPECT_EQ(migration_messages::completed(real), QStringLiteral("Migration Complete: Success 2, Failed 0, Skipped 1"));

    // The converted note: the text without its front matter in one raw block,
    // the record's tags, a document the validator accepts; the legacy file stays.
    const Json doc = *runSync(repo->readPrimaryJson(trip));
    EXPECT_EQ(doc["format"], "qvnote.primary");
    EXPECT_EQ(doc["doc"]["payload_kind"], "blocks_v2_primary");
    EXPECT_EQ(doc["doc"]["root"], Json::array({"_raw_md"}));
    EXPECT_EQ(doc["doc"]["blocks"]["_raw_md"]["content"]["raw"], "# Trip\n\nPack 雨伞.\n");
    EXPECT_EQ(doc["meta"]["title"], "Trip");
    EXPECT_EQ(doc["meta"]["updated_at"], clock->nowMs());
    EXPECT_EQ(doc["tags"]["assignments"].size(), 2u);
    EXPECT_EQ(doc["tags"]["assignments"][1]["tag_id"], "家");
    EXPECT_TRUE(V2SchemaValidator::instance().validate(doc).isValid());
    EXPECT_EQ(repo->recordCopy(trip)->updated, clock->nowMs());
    EXPECT_EQ(runSync(repo->noteKeys().readPlain(trip)), kFrontMatterNote);

    status = runSync(service.getStatus());
    EXPECT_TRUE(status.isComplete());
    EXPECT_EQ(status.progressPercent(), 100.0);
    const RepairNoteReport scan = runSync(RepairService(clock).scanNotes());
    EXPECT_EQ(scan.validCount(), 3);

    // The report file: its keys in order, read back equal.
    const QStringList files = reportFiles();
    ASSERT_EQ(files.size(), 2);
    const QString realFile = files[0].startsWith(QStringLiteral("migration_report_dry_")) ? files[1] : files[0];
    EXPECT_EQ(realFile, real.fileName());
    EXPECT_FALSE(realFile.contains(QLatin1Char(':')));
    const Json saved = *json::parse(read(QStringLiteral(".migration/") + realFile));
    QStringList keys;
    for (auto it = saved.begin(); it != saved.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"schema", "started_at", "completed_at", "summary", "dry_run", "results"}));
    EXPECT_EQ(saved["schema"], "migration_report_v1");
    EXPECT_EQ(MigrationReport::fromJson(saved), real);
    EXPECT_EQ(runSync(service.getLatestReport()), real);
}

TEST_F(FormatMigrationTest, ProtectedNotesMigrateOnlyWithTheirCachedPassword) {
    const QString id = legacyNote(QStringLiteral("Secret"), QStringLiteral("hidden text"));
    runSync(repo->notePasswords().setNotePassword(id, QStringLiteral("np")));

    MigrationStatus status = runSync(service.getStatus());
    EXPECT_EQ(status.requiresNp, 1);
    EXPECT_EQ(status.npUnlocked, 0);
    EXPECT_EQ(status.canMigrate(), 0);
    MigrationReport report = runSync(service.migrateAll(false, [](int, int, QString, QString) {}));
    ASSERT_EQ(report.results.size(), 1);
    EXPECT_TRUE(report.results[0].requiresNp);
    EXPECT_FALSE(report.results[0].success);
    EXPECT_EQ(report.results[0].errorReason, QStringLiteral("Requires secondary password"));
    EXPECT_EQ(report.requiresNp, 1);
    EXPECT_EQ(report.failed, 0);

    FileService::instance().cacheNpPassword(id, QStringLiteral("np"));
    status = runSync(service.getStatus());
    EXPECT_EQ(status.requiresNp, 0);
    EXPECT_EQ(status.npUnlocked, 1);
    clock->advanceMs(1000);
    report = runSync(service.migrateAll(false, [](int, int, QString, QString) {}));
    EXPECT_EQ(report.success, 1);
    const Json doc = *runSync(repo->readPrimaryJson(id, std::nullopt, QStringLiteral("np")));
    EXPECT_EQ(doc["doc"]["blocks"]["_raw_md"]["content"]["raw"], "hidden text");
    EXPECT_EQ(doc["security"]["secondary_lock"]["required"], true);
}

// A run stopped part-way (here by its own progress callback) leaves the notes
// it finished migrated and the rest untouched; running again finishes the job
// and migrates nothing twice.
TEST_F(FormatMigrationTest, AnInterruptedRunIsSafeToRunAgain) {
    QStringList ids;
    for (int i = 0; i < 3; ++i) ids << legacyNote(QStringLiteral("N%1").arg(i), QStringLiteral("text %1").arg(i));

    bool refusedWhileRunning = false;
    auto stopAtSecond = [&](int position, int, QString, QString) {
        if (position == 1) {
            try {
                runSync(service.migrateAll(false, [](int, int, QString, QString) {}));
            } catch (const StateError& e) {
                refusedWhileRunning = e.en() == QStringLiteral("Migration already in progress");
            }
        }
        if (position == 2) throw IoError(QStringLiteral("stopped"));
    };
    EXPECT_THROW(runSync(service.migrateAll(false, stopAtSecond)), IoError);
    EXPECT_TRUE(refusedWhileRunning);
    EXPECT_FALSE(service.isRunning());
    EXPECT_TRUE(reportFiles().isEmpty());
    // The index lists the newest note first.
    EXPECT_TRUE(repo->primaryJsonExists(ids[2]));
    EXPECT_FALSE(repo->primaryJsonExists(ids[1]));
    const Json firstDoc = *runSync(repo->readPrimaryJson(ids[2]));

    clock->advanceMs(1000);
    const MigrationReport again = runSync(service.migrateAll(false, [](int, int, QString, QString) {}));
    EXPECT_EQ(again.skipped, 1);
    EXPECT_EQ(again.success, 2);
    EXPECT_EQ(*runSync(repo->readPrimaryJson(ids[2])), firstDoc) << "a migrated note is not written again";
    for (int i = 0; i < 3; ++i) {
        const Json doc = *runSync(repo->readPrimaryJson(ids[i]));
        EXPECT_EQ(doc["doc"]["blocks"]["_raw_md"]["content"]["raw"], QStringLiteral("text %1").arg(i).toStdString());
        EXPECT_EQ(runSync(repo->noteKeys().readPlain(ids[i])), QStringLiteral("text %1").arg(i));
    }
}

TEST_F(FormatMigrationTest, SingleNoteFailuresBecomeResults) {
    NoteMigrationResult missing = runSync(service.migrateNote(QStringLiteral("no-such-note"), false));
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.title, QStringLiteral("Unknown"));
    EXPECT_EQ(missing.errorReason, QStringLiteral("Migration failed: Note not found: no-such-note"));
    setInterfaceChinese(true);
    missing = runSync(service.migrateNote(QStringLiteral("no-such-note"), false));
    setInterfaceChinese(false);
    EXPECT_EQ(missing.title, QStringLiteral("未知"));
    EXPECT_TRUE(missing.errorReason->startsWith(QStringLiteral("迁移失败: ")));

    const QString id = legacyNote(QStringLiteral("Lost"), QStringLiteral("gone"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("notes/") + id + QStringLiteral(".md.enc"))));
    const NoteMigrationResult unreadable = runSync(service.migrateNote(id, false));
    EXPECT_FALSE(unreadable.success);
    EXPECT_EQ(unreadable.title, QStringLiteral("Lost"));
    ASSERT_TRUE(unreadable.errorReason.has_value());
    EXPECT_TRUE(unreadable.errorReason->startsWith(QStringLiteral("Read failed: Note file not found")))
        << unreadable.errorReason->toStdString();
}

// ---- Reports -------------------------------------------------------------------

namespace {

MigrationReport reportAt(qint64 us, bool dry) {
    NoteMigrationResult r;
    r.noteId = QStringLiteral("n1");
    r.title = QStringLiteral("标题");
    r.success = true;
    r.timestamp = ReportTime{us};
    return MigrationReport::fromResults(ReportTime{us}, ReportTime{us + 5}, dry, {r});
}

}  // namespace

TEST(MigrationReportFiles, TheNewestReportIsTheOneThatStartedLast) {
    QTemporaryDir tmp;
    const qint64 base = 1'765'000'000'000'000;
    EXPECT_EQ(MigrationReport::loadLatest(tmp.path()), std::nullopt);

    // Real, dry, real: the dry run's name sorts last, but the last real run
    // started after it.
    reportAt(base, false).save(tmp.path());
    reportAt(base + 1'000'000, true).save(tmp.path());
    const MigrationReport last = reportAt(base + 2'000'123, false);
    last.save(tmp.path());
    QFile junk(QDir(tmp.path()).filePath(QStringLiteral(".migration/zzz.json")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{not json");
    junk.close();
    QDir().mkpath(QDir(tmp.path()).filePath(QStringLiteral(".migration/zz_folder.json")));

    EXPECT_EQ(MigrationReport::loadLatest(tmp.path()), last);

    const MigrationReport later = reportAt(base + 3'000'000, true);
    later.save(tmp.path());
    EXPECT_EQ(MigrationReport::loadLatest(tmp.path()), later);
}

TEST(MigrationReportFiles, OptionalKeysAreLeftOutAndReadBackAsNone) {
    const MigrationReport report = reportAt(1'765'000'000'123'456, false);
    const Json j = report.toJson();
    const Json result = j["results"][0];
    QStringList keys;
    for (auto it = result.begin(); it != result.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"note_id", "title", "success", "skipped", "requires_np", "timestamp"}));
    EXPECT_TRUE(QString::fromStdString(j["started_at"].get<std::string>()).endsWith(QStringLiteral(".123456")));
    EXPECT_EQ(MigrationReport::fromJson(j), report);
    EXPECT_EQ(report.fileName(), QStringLiteral("migration_report_") +
                                     QString::fromStdString(j["started_at"].get<std::string>()).replace(':', '-') +
                                     QStringLiteral(".json"));

    Json noSkipped = j;
    noSkipped["results"][0].erase("skipped");
    EXPECT_FALSE(MigrationReport::fromJson(noSkipped).results[0].skipped);
    for (const char* key : {"started_at", "summary", "dry_run", "results"}) {
        Json broken = j;
        broken.erase(key);
        EXPECT_THROW(MigrationReport::fromJson(broken), TypeError) << key;
    }
    Json badCount = j;
    badCount["summary"]["failed"] = "0";
    EXPECT_THROW(MigrationReport::fromJson(badCount), TypeError);
}

TEST(ReportTimes, IsoTextRoundTripsWithMicroseconds) {
    for (qint64 us : {0LL, 1'765'000'000'000'000LL, 1'765'000'000'000'001LL, 1'765'000'000'999'999LL}) {
        const ReportTime t{us};
        EXPECT_EQ(ReportTime::parseIso(t.toIso()), t) << t.toIso().toStdString();
    }
    EXPECT_EQ(ReportTime::parseIso(QStringLiteral("2026-12-15T16:34:26.5"))->usSinceEpoch % 1'000'000, 500'000);
    EXPECT_EQ(ReportTime::parseIso(QStringLiteral("yesterday")), std::nullopt);
    EXPECT_EQ(ReportTime::parseIso(QStringLiteral("2026-12-15T16:34:26.1234567")), std::nullopt);
}

struct FrontMatterCase {
    const char* name;
    QString input;
    QString raw;
};

void PrintTo(const FrontMatterCase& c, std::ostream* os) { *os << c.name; }

class MarkdownToBlocks : public ::testing::TestWithParam<FrontMatterCase> {};

TEST_P(MarkdownToBlocks, WrapsTheTextWithoutItsFrontMatterInOneRawBlock) {
    const Json doc = MarkdownImporter::instance().markdownToBlocks(GetParam().input);
    EXPECT_EQ(json::dumpString(doc),
              QStringLiteral(R"({"root":["_raw_md"],"blocks":{"_raw_md":{"id":"_raw_md","type":"raw","content":)"
                             R"({"raw_kind":"markdown","raw":%1},"attrs":{}}}})")
                  .arg(json::dumpString(Json(GetParam().raw.toStdString()))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkdownToBlocks,
    ::testing::Values(FrontMatterCase{"no_front_matter", QStringLiteral("# A\n\ntext"), QStringLiteral("# A\n\ntext")},
                      FrontMatterCase{"closed_by_dashes", QStringLiteral("---\na: 1\n---\n\n\nbody\n"),
                                      QStringLiteral("body\n")},
                      FrontMatterCase{"closed_by_dots", QStringLiteral(" --- \na: 1\n...\nbody"), QStringLiteral("body")},
                      FrontMatterCase{"never_closed", QStringLiteral("---\na: 1\nbody"),
                                      QStringLiteral("---\na: 1\nbody")},
                      FrontMatterCase{"only_front_matter", QStringLiteral("---\na: 1\n---"), QString()}));
