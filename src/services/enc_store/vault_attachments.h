#pragma once
// A note's attachments: files "notes/attachments/<note id>/<name>.enc"
// sealed under the note's data key. Names become file names: the part after
// the last "/" is used and must be a safe single path segment (ArgumentError
// otherwise). Reached with EncryptedRepo::attachments(); each operation keeps
// the repository alive until it ends, so the handle itself may go at once.
#include "services/resource_registry/resource_registry.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class EncryptedRepo;

class VaultAttachments {
public:
    explicit VaultAttachments(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // Stores the bytes and returns the file's path. Bytes the file already
    // holds are not written again; bytes another attachment of the note
    // holds become a small alias file naming it. Aliases that name this
    // attachment keep their bytes when it changes. Needs no note password.
    QCoro::Task<QString> saveAttachment(QByteArray bytes, QString noteId, QString name);
    // The attachment's bytes, aliases followed (at most four steps). A note
    // with a note password is read only with that password.
    QCoro::Task<QByteArray> readAttachment(QString noteId, QString name,
                                           std::optional<QString> npPassword = std::nullopt);
    // Names of the note's attachment files, in folder order; empty when the
    // note has no folder.
    QCoro::Task<QStringList> listAttachmentNames(QString noteId);
    // The file names (without ".enc") that the referenced names stand for:
    // each as the store names its file, and every alias it leads to. A name
    // that cannot be a file name counts as none; a chain that cannot be
    // followed further keeps what it reached. Vault key only.
    QCoro::Task<QSet<QString>> attachmentFilesReachedFrom(QString noteId, QSet<QString> names);
    // Where (noteId, name) is stored; creates nothing.
    QString attachmentPath(const QString& noteId, const QString& name) const;
    // Set while the vault is open; device-local.
    const std::shared_ptr<ResourceRegistryV1>& resourceRegistry() const;

private:
    std::shared_ptr<EncryptedRepo> repo_;
};
