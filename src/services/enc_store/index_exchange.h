#pragma once
// The index exchange with sync, and the records of other vaults: the local
// records as JSON, the merged list taken back, and the test that tells a
// record of another vault (a key that is not sealed under this vault's master
// key and no note file here) from ours. Reached with
// EncryptedRepo::indexExchange(); each operation keeps the repository alive
// until it ends, so the handle itself may go at once.
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;

class VaultIndexExchange {
public:
    struct ForeignIndexEntry {
        QString id;
        QString title;
    };
    struct ForeignIndexDiagnosis {
        int total = 0;
        QList<ForeignIndexEntry> foreign;
    };
    // (note id, trashed) -> whether the note's primary file is there.
    using NoteFileTest = std::function<bool(const QString& id, bool trashed)>;

    explicit VaultIndexExchange(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    QList<Json> exportIndexItemsForSync() const;
    // The index's change mark: taken with an export, it lets the merge back
    // keep what changed here after the export.
    quint64 indexChangeMark() const;
    // The merged records replace the index (pending inserts kept) and it is
    // saved. With `keepChangesAfter`, records changed or removed here after
    // that mark stay as they are.
    QCoro::Task<void> mergeIndexFromSync(QList<Json> items, std::optional<quint64> keepChangesAfter = std::nullopt);
    QCoro::Task<QList<Json>> filterOwnVaultItems(QList<Json> items);
    static QList<Json> filterDecryptableItems(const SecureBytes& mk, const QList<Json>& items,
                                              const NoteFileTest& noteFileExists);
    static bool isForeignVaultItem(const SecureBytes& mk, const QString& id, const Json& mkWrap,
                                   const NoteFileTest& noteFileExists, bool trashed);
    bool noteJsonExistsForDiagnosis(const QString& id, bool trashed) const;
    QCoro::Task<ForeignIndexDiagnosis> diagnoseForeignIndexEntries();
    QCoro::Task<int> purgeForeignIndexEntries();

private:
    // The coroutines hold the repository, never the handle.
    static QCoro::Task<void> merge(std::shared_ptr<EncryptedRepo> repo, QList<Json> items,
                                   std::optional<quint64> keepChangesAfter);
    static QCoro::Task<QList<Json>> filterOwn(std::shared_ptr<EncryptedRepo> repo, QList<Json> items);
    static QCoro::Task<ForeignIndexDiagnosis> diagnose(std::shared_ptr<EncryptedRepo> repo);
    static QCoro::Task<int> purge(std::shared_ptr<EncryptedRepo> repo);
    // Ids of records whose key is not ours and whose file is not here; fails
    // when the record list changes while the check runs.
    static QCoro::Task<QStringList> foreignRecordIds(std::shared_ptr<EncryptedRepo> repo);

    std::shared_ptr<EncryptedRepo> repo_;
};
