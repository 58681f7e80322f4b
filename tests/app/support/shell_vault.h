#pragma once
// A small real vault in a temporary folder (few key iterations, in-memory
// keychain), opened with a known password.
#include "foundation/keychain/vault_keychain.h"
#include "models/note_model.h"
#include "platform/keychain.h"
#include "services/enc_store/encrypted_repo.h"
#include "support/coro.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

namespace shell_test {

class ShellVault {
public:
    explicit ShellVault(QString password = QStringLiteral("correct horse")) : password_(std::move(password)) {
        keychain_ = std::make_unique<VaultKeychain>(&Keychain::instance());
        root = QDir(dir.path()).filePath(QStringLiteral("vault"));
        QDir().mkpath(root);
        EncryptedRepo::Options o;
        o.newVaultIterations = 1000;
        o.recoveryIterations = 1000;
        o.notePasswordIterations = 1000;
        o.keychain = keychain_.get();
        const QString pw = password_;
        repo = EncryptedRepo::create([pw](QString) -> QCoro::Task<std::optional<QString>> { co_return pw; }, {}, o);
        runSync(repo->init(root));
    }
    // An index save a flow started without awaiting it would otherwise go on
    // into the removed folder, fail there, and post its error to whatever
    // test runs next.
    ~ShellVault() {
        if (repo) runSync(repo->indexSavesDone());
    }
    ShellVault(const ShellVault&) = delete;
    ShellVault& operator=(const ShellVault&) = delete;

    // A note in the vault and a listed entry for it.
    std::shared_ptr<NoteEntry> newNote(const QString& title) {
        const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, title));
        NoteMeta meta(title);
        meta.createdMs = rec.created;
        return std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")), meta, QString());
    }
    QString titleOnRecord(const QString& id) const {
        const auto rec = repo->recordCopy(id);
        return rec ? rec->title : QString();
    }

    QTemporaryDir dir;
    QString root;
    std::shared_ptr<EncryptedRepo> repo;

private:
    QString password_;
    std::unique_ptr<VaultKeychain> keychain_;
};

}  // namespace shell_test
