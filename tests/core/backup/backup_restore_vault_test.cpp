// A backup of a real vault, end to end: made by the backup service, read by
// outside ZIP tools, restored, and opened again with its password.
#include "core/backup/backup_restore.h"
#include "core/backup/backup_service.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "support/qt_printers.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

namespace {

struct NoteContent {
    std::optional<Json> primary;
    std::optional<QString> plain;
    QMap<QString, QByteArray> attachments;
    bool operator==(const NoteContent&) const = default;
};

class BackupRestoreVaultTest : public vault_test::VaultTest {
protected:
    // Every listed note read back whole: its document or legacy text and its
    // attachments, protected notes with their password.
    NoteContent readNote(EncryptedRepo& repo, const IndexRecord& record) {
        NoteContent c;
        const std::optional<QString> np =
            record.hasNp ? std::optional<QString>(QStringLiteral("np")) : std::nullopt;
        c.primary = runSync(repo.readPrimaryJson(record.id, std::nullopt, np));
        if (!c.primary) c.plain = runSync(repo.noteKeys().readPlain(record.id, np));
        for (const QString& name : runSync(repo.attachments().listAttachmentNames(record.id))) {
            QString plainName = name;
            if (plainName.endsWith(QStringLiteral(".enc"))) plainName.chop(4);
            c.attachments.insert(plainName, runSync(repo.attachments().readAttachment(record.id, plainName, np)));
        }
        return c;
    }

    QMap<QString, NoteContent> readAll(EncryptedRepo& repo) {
        QMap<QString, NoteContent> all;
        for (const IndexRecord& r : runSync(repo.list())) all.insert(r.id, readNote(repo, r));
        return all;
    }

    std::shared_ptr<EncryptedRepo> openAt(const QString& folder) {
        answerNext(QStringLiteral("pw"));
        auto repo = makeRepo();
        runSync(repo->init(folder));
        return repo;
    }
};

}  // namespace

TEST_F(BackupRestoreVaultTest, ABackupOpensAfterRestoreWithTheSameNotes) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord doc = runSync(repo->createNote(QStringLiteral("note"), {QStringLiteral("work")}, QStringLiteral("Plan")));
    runSync(repo->attachments().saveAttachment(vault_fixture::randomBytes(50000, 7), doc.id, QStringLiteral("photo.png")));
    runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("旧笔记"), QStringLiteral("# 标题\n\n正文")));
    const IndexRecord locked = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Locked")));
    runSync(repo->notePasswords().setNotePassword(locked.id, QStringLiteral("np")));
    const QMap<QString, NoteContent> before = readAll(*repo);
    ASSERT_EQ(before.size(), 3);
    ASSERT_EQ(before[doc.id].attachments.size(), 1);
    repo.reset();

    const QString backups = QDir(tmp.path()).filePath(QStringLiteral("backups"));
    const QString archive = runSync(BackupService(root, {.backupsDir = backups}).createBackup());

    // Outside tools read the archive.
    const vault_fixture::ToolRun unzip = vault_fixture::runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    EXPECT_EQ(unzip.exitCode, 0) << unzip.output.toStdString();
    const vault_fixture::ToolRun py = vault_fixture::runTool(
        QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-t"), archive});
    EXPECT_EQ(py.exitCode, 0) << py.output.toStdString();
    const vault_fixture::ToolRun names = vault_fixture::runTool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile; print('\\n'.join(zipfile.ZipFile(sys.argv[1]).namelist()))"), archive});
    EXPECT_TRUE(names.output.contains(QStringLiteral("vault/index.json.enc"))) << names.output.toStdString();
    EXPECT_TRUE(names.output.contains(QStringLiteral("vault/notes/") + doc.id + QStringLiteral(".json.enc")));

    // Restored under another name; the check unlocks the staged copy first.
    RestoreOptions options;
    options.archivePath = archive;
    options.destinationDir = QDir(tmp.path()).filePath(QStringLiteral("restored"));
    options.folderName = QStringLiteral("Vault copy");
    int checkedNotes = -1;
    options.verify = [&](QString staged) -> QCoro::Task<void> {
        answerNext(QStringLiteral("pw"));
        auto stagedRepo = makeRepo();
        co_await stagedRepo->init(staged);
        const QList<IndexRecord> listed = co_await stagedRepo->list();
        checkedNotes = static_cast<int>(listed.size());
    };
    const RestoreResult restored = runSync(restoreBackup(options));
    EXPECT_EQ(checkedNotes, 3);
    EXPECT_EQ(restored.vaultPath, QDir(options.destinationDir).filePath(QStringLiteral("Vault copy")));

    auto reopened = openAt(restored.vaultPath);
    EXPECT_EQ(readAll(*reopened), before);

    // A wrong password does not open the copy.
    answerNext(QStringLiteral("wrong"));
    auto refused = makeRepo();
    EXPECT_ANY_THROW(runSync(refused->init(restored.vaultPath)));
}
