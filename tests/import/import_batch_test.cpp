// A batch of files into a real vault: the events the dialog is driven by,
// the stored note text line by line, tags, pictures as attachments, and
// failures listed without ending the batch.
#include "import/import_batch.h"
#include "import/import_reasons.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_keys.h"
#include "utils/bilingual.h"

namespace tessik::detail_import_batch_test {

class ImportBatchTest : public vault_test::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        repo = open(QStringLiteral("pw"));
        files.setPath(tmp.filePath(QStringLiteral("outside")));
        QDir().mkpath(files.path());
    }
    void TearDown() override { setInterfaceChinese(false); }

    QString file(const QString& name, const QByteArray& bytes) {
        const QString p = files.filePath(name);
        vault_test::writeBytes(p, bytes);
        return p;
    }
    ImportBatchResult run(const QStringList& paths, const QStringList& tags = {}) {
        ImportBatchOptions o;
        o.inheritTags = tags;
        o.clock = clock;
        o.readers = ImportReaders{};
        o.progress = [this](const ImportProgress& e) { events.append(e); };
        return runSync(runImportBatch(repo, paths, o));
    }
    QString plainOf(const QString& id) { return runSync(repo->noteKeys().readPlain(id)); }
    IndexRecord recordOf(const QString& id) {
        auto r = runSync(repo->getRecord(id));
        EXPECT_TRUE(r);
        return r ? *r : IndexRecord();
    }

    std::shared_ptr<EncryptedRepo> repo;
    QDir files;
    QList<ImportProgress> events;
};

TEST_F(ImportBatchTest, TwoOfThreeImportedAndTheLegacyFileListed) {
    clock->setMs(1'735'000'000'000);
    const QStringList paths = {file(QStringLiteral("a.md"), "# A\nbody"), file(QStringLiteral("old.doc"), "x"),
                               file(QStringLiteral("t.csv"), "h\n1")};
    const ImportBatchResult r = run(paths);
    EXPECT_EQ(r.imported, (QStringList{QStringLiteral("a"), QStringLiteral("t")}));
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(r.failures[0], (ImportFailure{QStringLiteral("old.doc"), import_reasons::legacyOfficeFormat()}));
    ASSERT_TRUE(r.firstNoteId);

    // The events the dialog shows: opening, one per file before its work, final.
    ASSERT_EQ(events.size(), 5);
    const int expectCurrent[] = {0, 0, 1, 2, 3};
    const char* expectFile[] = {"", "a.md", "old.doc", "t.csv", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].total, 3);
        EXPECT_EQ(events[i].current, expectCurrent[i]) << i;
        EXPECT_EQ(events[i].currentFile, QString::fromUtf8(expectFile[i])) << i;
        EXPECT_EQ(events[i].done, i == 4);
        EXPECT_EQ(events[i].imported.isEmpty(), i != 4);
    }
    EXPECT_EQ(events.last().failures, r.failures);

    // The stored text, written out as the legacy note form is fixed.
    EXPECT_EQ(plainOf(*r.firstNoteId), QStringLiteral("---\ntitle: a\ntags: [\"Imported\"]\nkind: note\n"
                                                      "created: 1735000000000\n---\n\n# A\nbody"));
    const IndexRecord rec = recordOf(*r.firstNoteId);
    EXPECT_EQ(rec.title, QStringLiteral("a"));
    EXPECT_EQ(rec.tags, QStringList{QStringLiteral("Imported")});
    EXPECT_EQ(rec.kind, QStringLiteral("note"));
    EXPECT_EQ(runSync(repo->list()).size(), 2);
}

TEST_F(ImportBatchTest, TagsTitlesAndTheSameFileTwice) {
    clock->setMs(QDateTime(QDate(2025, 3, 1), QTime(14, 5)).toMSecsSinceEpoch());
    const QString blank = file(QStringLiteral("   .md"), "text");
    const QString same = file(QStringLiteral("same.txt"), "x");
    const ImportBatchResult tagged = run({same, same}, {QStringLiteral("Reading")});
    ASSERT_EQ(tagged.imported.size(), 2);
    const QList<IndexRecord> listed = runSync(repo->list());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_NE(listed[0].id, listed[1].id);
    for (const IndexRecord& rec : listed) EXPECT_EQ(rec.tags, QStringList{QStringLiteral("Reading")});

    setInterfaceChinese(true);
    const ImportBatchResult untitled = run({blank}, {QStringLiteral("  "), QString()});
    ASSERT_TRUE(untitled.firstNoteId);
    const IndexRecord rec = recordOf(*untitled.firstNoteId);
    EXPECT_EQ(rec.title, QStringLiteral("2025-03-01 14:05 (导入)"));
    EXPECT_EQ(rec.tags, QStringList{QStringLiteral("导入")});
    EXPECT_EQ(untitled.imported, QStringList{QStringLiteral("   ")});
    EXPECT_TRUE(plainOf(rec.id).startsWith(QStringLiteral("---\ntitle: 2025-03-01 14:05 (导入)\ntags: [\"导入\"]\n")));
}

TEST_F(ImportBatchTest, PicturesBecomeAttachmentsUnderTheirLinkNames) {
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const ImportBatchResult r = run({file(QStringLiteral("My Photo (1).PNG"), png)});
    ASSERT_TRUE(r.firstNoteId);
    EXPECT_TRUE(plainOf(*r.firstNoteId).endsWith(QStringLiteral("\n\n![](att://My_Photo_1.png)")));
    EXPECT_EQ(runSync(repo->attachments().readAttachment(*r.firstNoteId, QStringLiteral("My_Photo_1.png"))), png);
}

TEST_F(ImportBatchTest, EveryFileFailingStillEndsWithTheFinalEvent) {
    const ImportBatchResult r =
        run({files.filePath(QStringLiteral("gone.md")), file(QStringLiteral("x.exe"), "MZ"), file(QStringLiteral("e.png"), "")});
    EXPECT_TRUE(r.imported.isEmpty());
    EXPECT_FALSE(r.firstNoteId);
    ASSERT_EQ(r.failures.size(), 3);
    EXPECT_EQ(r.failures[0].reason, import_reasons::couldNotRead());
    EXPECT_EQ(r.failures[1].reason, import_reasons::unsupportedType());
    EXPECT_EQ(r.failures[2].reason, import_reasons::noReadableContent());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().done);
    EXPECT_EQ(events.last().current, 3);
    EXPECT_TRUE(runSync(repo->list()).isEmpty());
}

TEST_F(ImportBatchTest, NoVaultCreatesNothingAndListsTheFile) {
    ImportBatchOptions o;
    o.progress = [this](const ImportProgress& e) { events.append(e); };
    const ImportBatchResult r = runSync(runImportBatch(nullptr, {file(QStringLiteral("a.md"), "x")}, o));
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(r.failures[0].reason, import_reasons::couldNotRead());
    EXPECT_TRUE(events.last().done);
}

}  // namespace tessik::detail_import_batch_test
