#pragma once
// Pictures of notes (PNG, 600 × 800) for the library's cards and the tab
// previews. Each is kept in memory for the 80 notes asked for last and, in
// the vault, as the sealed blob "thumbnails/<id>"; both hold for exactly one
// updated time of their note, so an edit makes them stale. Requests for one
// note share one load or render. Notes with their own password get none.
//
// Threading: the UI thread; the vault's sealing runs on its workers.
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class NoteEntry;

class NoteThumbnailService {
public:
    static constexpr int kCapacity = 80;
    static constexpr int kSchema = 21;

    // What the service reads and writes of the open vault. Each may throw;
    // a failure counts as no blob, or as a write that did not happen.
    struct Vault {
        std::function<QCoro::Task<std::optional<QByteArray>>(QString key)> readBlob;
        std::function<QCoro::Task<void>(QString key, QByteArray bytes)> writeBlob;
        std::function<QCoro::Task<void>(QString key)> removeBlob;
        // Whether a picture of the note may be stored now: it is listed and
        // has no note password (one set while a render ran ends it here).
        std::function<bool(const QString& noteId)> mayStore;
    };
    // Draws the note; none when it has no document or nothing could be drawn.
    using Renderer = std::function<QCoro::Task<std::optional<QByteArray>>(std::shared_ptr<NoteEntry> note)>;

    static NoteThumbnailService& instance();
    // Tests put a fresh service in place; null restores the process one.
    static void setInstanceForTests(NoteThumbnailService* service);

    // The open vault through the file service; no renderer until the
    // application installs one (every render then gives none).
    NoteThumbnailService();

    void setVault(Vault vault) { vault_ = std::move(vault); }
    void setRenderer(Renderer renderer) { renderer_ = std::move(renderer); }
    void setClock(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }

    // None for a note with a note password (nothing is read), when the note
    // has no document or nothing was drawn. Fails only as the renderer's
    // read of the note fails.
    QCoro::Task<std::optional<QByteArray>> getThumbnail(std::shared_ptr<NoteEntry> note);

    // The vault was locked or another one opened: nothing in memory may
    // answer, and renders under way store nothing.
    void clearMemory();
    // The note got its own password or was deleted for good: its memory
    // entry goes, and its blob (the vault removes it too where it can).
    QCoro::Task<void> forgetNote(QString noteId);

    bool holdsInMemory(const QString& noteId) const { return memIndex_.contains(noteId); }
    int memoryCount() const { return int(memIndex_.size()); }
    // Least recently used first.
    QStringList memoryOrder() const;

    // The blob's plain text: {"schema":21,"updated_ms":…,"png_b64":"…"}.
    static QByteArray encodeBlob(qint64 updatedMs, const QByteArray& png);
    // The PNG bytes when the blob is of this schema and for `updatedMs`;
    // none for anything else, malformed text included.
    static std::optional<QByteArray> decodeBlob(const QByteArray& blob, qint64 updatedMs);

private:
    struct MemEntry {
        QString noteId;
        qint64 updatedMs = 0;
        QByteArray png;
    };
    using MemList = std::list<MemEntry>;

    QCoro::Task<std::optional<QByteArray>> loadOrGenerate(std::shared_ptr<NoteEntry> note, qint64 updatedMs,
                                                          quint64 generation);
    QCoro::Task<std::optional<QByteArray>> readDiskCache(QString noteId, qint64 updatedMs);
    QCoro::Task<void> writeDiskCache(QString noteId, qint64 updatedMs, QByteArray png, quint64 generation);
    void writeMemCache(const QString& noteId, qint64 updatedMs, const QByteArray& png);
    bool mayStore(const QString& noteId) const;

    Vault vault_;
    Renderer renderer_;
    std::shared_ptr<const Clock> clock_ = Clock::system();
    MemList mem_;
    QHash<QString, MemList::iterator> memIndex_;
    struct Inflight {
        quint64 ticket = 0;
        QFuture<std::optional<QByteArray>> result;
    };
    QHash<QString, Inflight> inflight_;
    quint64 nextTicket_ = 0;
    // Bumped by clearMemory: work started before stores nothing.
    quint64 generation_ = 0;
};
