#pragma once
// The vault index's records exchanged through the remote "vault_meta.enc":
// merged record by record (the newer "updated" wins, key wraps and the title
// merged field by field), the vault's own records merged back into its index,
// and every device's records written back to the remote.
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_index_files.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <memory>
#include <optional>

namespace vault_meta_merge {

QList<Json> mergeVaultMetaItems(const QList<Json>& local, const QList<Json>& remote);
// The title of whichever record changed its title last; ties change nothing.
void mergeTitleField(Json& target, const Json& a, const Json& b);
// Wraps of `source` that `target` lacks. "np" only when the target's note
// has a note password: one removed on the winning side must not come back.
void mergeWraps(Json& target, const Json& source);
// Whether the merge keeps the local record over the remote one of the same
// id: the later "updated", ties to the local one.
bool localWins(const Json& local, const Json& remote);
// id:updated:wrap names:tags:aliases.
QString itemSig(const Json& record);
bool hasChanged(const QList<Json>& a, const QList<Json>& b);
// TypeError when a record's "id" is not text, "updated" or "title_updated"
// not a number, or "tags" or "aliases" not a list.
void requireMergeable(const QList<Json>& records);

}  // namespace vault_meta_merge

class VaultMetaSync {
public:
    VaultMetaSync(std::shared_ptr<const SyncEngineContext> ctx, std::shared_ptr<const SyncIndexFiles> indexFiles);

    // The remote file's text (absent when there is none), or why it was not read.
    struct RemoteRead {
        std::optional<QByteArray> text;
        std::exception_ptr failure;
    };
    // Starts reading the remote file, so that the request can go while
    // something else is under way; the step then takes it as its read.
    QCoro::Task<RemoteRead> readAhead() const;

    // Runs only for a vault with a sealed index. Read and write failures are
    // reported and passed over; records of the wrong type fail the step.
    // `ahead`, when given, is a readAhead() of this round, awaited in place
    // of a new read.
    QCoro::Task<void> syncVaultMeta(QCoro::Task<RemoteRead>* ahead = nullptr);

    // The remote records, for a decision taken before the step runs (which
    // of two devices' records the merge will keep); nullopt when the vault
    // has no sealed index, or the file is missing, unreadable or does not
    // open with this vault's key.
    QCoro::Task<std::optional<QList<Json>>> remoteRecords() const;

private:
    std::shared_ptr<const SyncEngineContext> ctx_;
    std::shared_ptr<const SyncIndexFiles> indexFiles_;
};
