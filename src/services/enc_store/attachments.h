#pragma once
// A note's attachments: files "notes/attachments/<note id>/<name>.enc"
// sealed under the note's data key. Names become file names: the part after
// the last "/" is used and must be a safe single path segment (ArgumentError
// otherwise). Owns the per-note save queue and the device-local resource
// registry, which only hints at skipped writes and aliases.
//
// Threading: the UI thread; sealing and file work run on the vault's workers.
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/index_access.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_context.h"
#include "services/resource_registry/resource_registry.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class NoteAttachments {
public:
    NoteAttachments(std::shared_ptr<VaultContext> ctx, IndexAccess index)
        : ctx_(std::move(ctx)), index_(std::move(index)) {}

    // Stores the bytes and returns the file's path. Bytes the file already
    // holds are not written again; bytes another attachment of the note
    // holds become a small alias file naming it. Aliases that name this
    // attachment keep their bytes when it changes. Needs no note password.
    QCoro::Task<QString> save(QByteArray bytes, QString noteId, QString name);
    // The attachment's bytes, aliases followed (at most four steps). A note
    // with a note password is read only with that password.
    QCoro::Task<QByteArray> read(QString noteId, QString name, std::optional<QString> npPassword);
    // Names of the note's attachment files, in folder order; empty when the
    // note has no folder.
    QCoro::Task<QStringList> listNames(QString noteId);
    // The file names (without ".enc") the names stand for, aliases followed.
    QCoro::Task<QSet<QString>> filesReachedFrom(QString noteId, QSet<QString> names);
    // Where (noteId, name) is stored; creates nothing.
    QString pathOf(const QString& noteId, const QString& name) const;

    // Opens the registry of the vault folder once; at open.
    QCoro::Task<void> openRegistry();
    const std::shared_ptr<ResourceRegistryV1>& registry() const { return registry_; }

private:
    struct SaveQueue;
    QCoro::Task<SecureBytes> readKey(std::shared_ptr<IndexRecord> record, std::optional<QString> npPassword);
    QCoro::Task<QByteArray> readInternal(int depth, QString noteId, QString name, std::optional<QString> npPassword,
                                         QSet<QString> visited, std::optional<SecureBytes> key);
    QCoro::Task<void> keepAliasesOf(SecureBytes dek, QString noteId, QString name, QString newHash);
    QCoro::Task<void> touch(QString noteId, QString name);

    std::shared_ptr<VaultContext> ctx_;
    IndexAccess index_;
    std::shared_ptr<ResourceRegistryV1> registry_;
    std::shared_ptr<SaveQueue> saves_;
};
