#pragma once
// The remote index (sealed, guarded by the backend's tag) and the files of
// the vault's ".sync" folder that a round reads and writes: the base index,
// the stored tag, the link state, and the record that this remote's index has
// been seen sealed (after which a plain one is refused).
#include "core/sync/sync_engine_context.h"
#include "core/sync/sync_files.h"
#include "core/sync/sync_index.h"
#include "core/sync/sync_scans.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <exception>
#include <memory>
#include <optional>

struct RemoteIndexView {
    IdxMap entries;
    std::optional<QString> etag;
    bool rebuilt = false;  // from folder listings
};

enum class LinkState { attached, bootstrap };

class SyncIndexFiles {
public:
    SyncIndexFiles(std::shared_ptr<const SyncEngineContext> ctx, std::shared_ptr<const SyncScans> scans);

    // Falls back to a directory scan when the index is missing, unreadable,
    // implausibly empty or refused; AuthRequired and network failures of the
    // read itself pass through.
    QCoro::Task<RemoteIndexView> readRemoteIndex() const;
    QCoro::Task<void> writeRemoteIndex(IdxMap entries, std::optional<QString> ifMatch) const;
    // The two halves of writeRemoteIndex: the sealed text, then its write.
    QCoro::Task<QByteArray> sealRemoteIndex(IdxMap entries) const;
    // The same from the remote document already written out (sync_index::documents).
    QCoro::Task<QByteArray> sealRemoteDocument(QByteArray text) const;
    // With `entries` (those the sealed text lists), a later read that brings
    // back exactly these bytes takes the entries instead of opening the text.
    // `folderReady`: the backend's readyIndexFolder answered true for it.
    QCoro::Task<void> writeSealedRemoteIndex(QByteArray sealed, std::optional<QString> ifMatch,
                                             std::optional<IdxMap> entries = std::nullopt,
                                             bool folderReady = false) const;
    // Never fails.
    QCoro::Task<void> persistEtag(std::optional<QString> etag) const;
    // Never fails: an empty map when there is no usable base. The entries
    // read or written last are kept and given again while the file is the
    // same version.
    QCoro::Task<IdxMap> readBaseIndex() const;
    // The base as readBaseIndex gives it and the local folder scanned against
    // it (SyncScans::scanLocalAsIndex), in one go; fails as the scan does.
    struct BaseAndScan {
        IdxMap base;
        IdxMap scanned;
        // The bytes of the files the scan hashed.
        QHash<QString, QByteArray> read;
    };
    QCoro::Task<BaseAndScan> readBaseAndScan() const;
    QCoro::Task<void> writeBaseIndex(IdxMap entries) const;

    // The round's two records, the base index and the stored tag, in two
    // halves: written and synced to temporaries beside their files while the
    // remote index goes up, then put in place once it is up (or discarded).
    // A half that could not be staged is empty; committing it writes it whole.
    struct Staged {
        QString base;
        QString etag;
    };
    // `baseText` is the base document of the entries (sync_index::documents).
    // Never fails.
    QCoro::Task<Staged> stageRecords(QByteArray baseText, std::optional<QString> etag) const;
    static void discard(const Staged& staged);
    // Both renamed into place (their bytes were synced when staged, the
    // folder is not synced after). The base index as writeBaseIndex (it may
    // fail), the tag as persistEtag (never fails).
    QCoro::Task<void> commitRecords(Staged staged, IdxMap entries, std::optional<QString> etag) const;

    // nullopt when the file is missing or unreadable.
    std::optional<LinkState> readLinkStateBlocking() const;
    QCoro::Task<void> writeLinkState(LinkState state) const;

    // Whether a sealed document of this vault's remote has been opened or
    // written here; a plain one is refused from then on.
    QCoro::Task<bool> remoteSeenSealed() const;
    // The record read, its failure kept to be thrown where it is used.
    struct SeenSealed {
        bool value = false;
        std::exception_ptr failure;
        bool get() const {
            if (failure) std::rethrow_exception(failure);
            return value;
        }
    };
    QCoro::Task<SeenSealed> seenSealedOrFailure() const;
    QCoro::Task<void> markRemoteSealed() const;

    QString baseIndexFile() const { return ctx_->syncFile(QStringLiteral("index.base.json")); }
    QString etagFile() const { return ctx_->syncFile(QStringLiteral("index.etag")); }
    QString linkStateFile() const { return ctx_->syncFile(QStringLiteral("link_state.json")); }
    QString sealedMarkerFile() const { return ctx_->syncFile(QStringLiteral("remote_sealed.json")); }

private:
    QCoro::Task<RemoteIndexView> rebuilt() const;
    // Remembers `entries` as the base file's content, when it is a plain file now.
    QCoro::Task<void> keepBase(IdxMap entries) const;
    // The same for entries already passed through heldBy.
    QCoro::Task<void> keepHeldBase(IdxMap held) const;
    // The entries a read of the base file listing `entries` would give.
    static IdxMap heldBy(IdxMap entries);

    struct KeptBase {
        sync_files::FileVersion version;
        IdxMap entries;
    };
    struct BaseRead {
        IdxMap entries;
        std::shared_ptr<const KeptBase> kept;
    };
    // On a worker: the base file's entries, `kept` given back while the file
    // is its version.
    static BaseRead readBaseBlocking(const QString& path, std::shared_ptr<const KeptBase> kept);
    // The remote index this object wrote last, by its exact sealed bytes, and
    // the key generation it was sealed under: opening the same bytes under
    // the same key gives these entries again.
    struct KeptRemote {
        QByteArray sealed;
        quint64 keyGeneration = 0;
        IdxMap entries;
    };
    // The entries a read of a document listing `entries` would give; nullopt
    // when the read would drop or change any.
    static std::optional<IdxMap> asRead(IdxMap entries);

    std::shared_ptr<const SyncEngineContext> ctx_;
    std::shared_ptr<const SyncScans> scans_;
    // Touched only on the thread that runs the rounds.
    mutable std::shared_ptr<const KeptBase> keptBase_;
    mutable std::shared_ptr<const KeptRemote> keptRemote_;
    // What the last round's scan read of the vault's folders.
    mutable std::shared_ptr<const FolderListings> keptListings_;
    // The marker names this vault, as read or written since the round read
    // the remote index; a reset, which removes it, never runs within a round.
    mutable bool markerHolds_ = false;
};
