#pragma once
// Versions of every note of the open vault, kept on this device only: the
// vault's "history" folder holds one folder per note id with sealed
// ".hist.enc" snapshots and the sealed index "meta.json.enc". A save writes a
// version unless the document is unchanged or throttled, then thins old
// versions by age and count. Changes of one note run one after another.
#include "core/app_settings/app_settings.h"
#include "foundation/crypto/secure_bytes.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class EncryptedRepo;
class SessionLock;

struct SnapshotMeta {
    QString filename;
    // Local time, ISO-8601 without a zone, milliseconds always.
    QString timestamp;
    QString contentHash;
    qint64 size = 0;
    QString trigger;
    bool important = false;
    qint64 manualSaveCount = 0;

    QDateTime time() const;
    SnapshotMeta copyWith(bool newImportant, std::optional<qint64> newManualSaveCount = std::nullopt) const;
    Json toJson() const;
    // TypeError when a required member is missing or of the wrong type.
    static SnapshotMeta fromJson(const Json& j);
    bool operator==(const SnapshotMeta&) const = default;
};

struct HistoryMeta {
    QString noteId;
    QList<SnapshotMeta> snapshots;  // newest first
    qint64 totalSize = 0;
    std::optional<QString> lastCleanup;

    std::optional<SnapshotMeta> latestSnapshot() const;
    HistoryMeta copyWith(QList<SnapshotMeta> list, std::optional<qint64> newTotalSize = std::nullopt,
                         std::optional<QString> newLastCleanup = std::nullopt) const;
    Json toJson() const;
    static HistoryMeta fromJson(const Json& j);
    bool operator==(const HistoryMeta&) const = default;
};

class NoteHistoryService {
public:
    // Who seals the files of a vault folder, the settings of every save, the
    // cached note passwords, the clock and the timers; the running app's by
    // default.
    struct Deps {
        std::function<std::shared_ptr<EncryptedRepo>()> repo;
        std::function<QCoro::Task<AppSettings>()> settings;
        std::function<std::optional<QString>(const QString& noteId)> cachedNotePassword;
        std::shared_ptr<const Clock> clock;
        std::shared_ptr<TimerSource> timers;
    };

    static constexpr const char* kFolder = "history";
    static constexpr const char* kMetaName = "meta.json.enc";
    static constexpr const char* kSnapshotSuffix = ".hist.enc";
    // A version the pane keeps just before a restore replaces the content:
    // never throttled, written even when unchanged, and a failure reaches the
    // caller so the restore stops.
    static constexpr const char* kBeforeRestore = "beforeRestore";
    // The version a sync round replaces by another device's: kept whatever
    // the interval since the last version.
    static constexpr const char* kBeforeSync = "beforeSync";
    // How long the files a save thinned away stay held with no save after it.
    static constexpr int kHeldForMs = 2000;
    // How many of them are held at most; the rest are freed by their removal.
    static constexpr size_t kMostHeld = 8;

    // The process's store, made on first use.
    static NoteHistoryService& instance();
    // The store the editor pane and the sync compare dialog use, or nullptr
    // (no version is kept). Borrowed; a store clears itself when destroyed.
    static NoteHistoryService* current();
    static void install(NoteHistoryService* service);

    NoteHistoryService();
    explicit NoteHistoryService(Deps deps);
    virtual ~NoteHistoryService();
    NoteHistoryService(const NoteHistoryService&) = delete;
    NoteHistoryService& operator=(const NoteHistoryService&) = delete;

    // True only when a version was written. Fails before anything is locked
    // when the document holds a number that is not finite; other failures are
    // logged and answer false, except for kBeforeRestore, where they throw.
    virtual QCoro::Task<bool> saveHistorySnapshot(Json doc, QString noteId, QString trigger, QString vaultRoot,
                                                  bool isManualSave);
    // An empty index when the note has none or it cannot be read now.
    virtual QCoro::Task<HistoryMeta> getHistory(QString vaultRoot, QString noteId);
    // "Snapshot not found: <name>" when the file is gone.
    virtual QCoro::Task<Json> loadSnapshot(QString filename, QString noteId, QString vaultRoot);
    // Both fail when the index exists but cannot be read now: it is never
    // written over with an empty list.
    virtual QCoro::Task<void> toggleSnapshotImportant(QString filename, bool important, QString noteId, QString vaultRoot);
    virtual QCoro::Task<void> deleteSnapshot(QString filename, QString noteId, QString vaultRoot);
    // Drops leftovers of interrupted writes and entries whose file is gone.
    QCoro::Task<void> reconcileAll(QString vaultRoot);
    // Deletes the history folders of notes not in `validIds`; the number
    // deleted. An empty set deletes nothing (an index that did not load), and
    // neither links nor folders of notes still in the vault's notes folder go.
    QCoro::Task<int> purgeOrphans(QString vaultRoot, QSet<QString> validIds);

    static QString historyDir(const QString& vaultRoot, const QString& noteId);
    // A name that is one path segment: no separators, not "." or "..".
    static bool isSafeSegment(const QString& name);
    // "yyyyMMdd_HHmmss.hist.enc" of a local time.
    static QString formatFilename(const QDateTime& localTime);
    static QString formatTimestamp(const QDateTime& localTime);

    // Thinning of a list at `now` (exposed for tests): the snapshots kept,
    // newest first, and those to delete.
    struct Thinned {
        QList<SnapshotMeta> keep;
        QList<SnapshotMeta> remove;
    };
    static Thinned thin(const QList<SnapshotMeta>& snapshots, const QDateTime& now, const AppSettings& settings);

private:
    struct Loaded;
    struct Sealer;

    std::shared_ptr<SessionLock> lockFor(const QString& noteId);
    Sealer sealerFor(const QString& vaultRoot) const;
    bool shouldThrottle(const QString& noteId, qint64 minIntervalSeconds) const;
    // The sealed file of a document being saved, encoded and sealed while it
    // is hashed; awaited before the save ends, whatever it answers.
    struct Encoding {
        std::optional<QCoro::Task<void>> running;
        std::shared_ptr<QByteArray> sealed = std::make_shared<QByteArray>();
        // The key it was sealed with, which seals the index too.
        std::shared_ptr<SecureBytes> key = std::make_shared<SecureBytes>();
        std::exception_ptr failure;
        QCoro::Task<void> settle();
    };
    // Counts a write of a note's index when it has landed or failed.
    struct IndexWritten {
        QHash<QString, quint64>& writes;
        QString noteId;
        ~IndexWritten() { ++writes[noteId]; }
    };
    QCoro::Task<void> encodeAndSeal(std::shared_ptr<const Json> doc, std::shared_ptr<QByteArray> into,
                                    std::shared_ptr<SecureBytes> keyInto, QString vaultRoot, QString noteId);
    // The sealed file, encoded and sealed now when nothing did it beforehand.
    QCoro::Task<QByteArray> sealedText(Encoding& encoding, std::shared_ptr<const Json> doc, QString vaultRoot,
                                       QString noteId);
    QCoro::Task<bool> saveLocked(std::shared_ptr<const Json> doc, Encoding& encoding, std::optional<Loaded> early,
                                 QString hash, QString noteId, QString trigger, QString vaultRoot, bool isManualSave,
                                 AppSettings settings);
    QCoro::Task<Loaded> loadMeta(QString vaultRoot, QString noteId);
    QCoro::Task<void> saveMeta(QString vaultRoot, HistoryMeta meta);
    QCoro::Task<QByteArray> seal(QString vaultRoot, QString noteId, QByteArray plain);
    QCoro::Task<qint64> writeSealed(QString vaultRoot, QString noteId, QString path, QByteArray plain);
    QCoro::Task<void> reconcileNote(QString vaultRoot, QString noteId);

    // Files a save thinned away, already gone from their folder, held open:
    // the last reference frees the blocks, which on a disk mounted with
    // discard waits for the device (half a millisecond for a long note's
    // version). Let go of on the release worker when the next save starts
    // hashing, so that neither the save's own end nor the writes that follow
    // it wait for that, or after a quiet spell (kHeldForMs) with no save:
    // held longer, they would keep their space taken and the vault's disk
    // busy (an unmount refused).
    struct HeldFiles {
        std::vector<int> fds;
        HeldFiles() = default;
        HeldFiles(HeldFiles&& other) noexcept : fds(std::exchange(other.fds, {})) {}
        HeldFiles& operator=(HeldFiles&& other) noexcept;
        HeldFiles(const HeldFiles&) = delete;
        HeldFiles& operator=(const HeldFiles&) = delete;
        ~HeldFiles();
    };

    void letGoOfHeldLater();

    Deps deps_;
    HeldFiles removedHeld_;
    std::unique_ptr<TimerSource::Handle> heldTimer_;  // after removedHeld_: stopped first
    QHash<QString, std::shared_ptr<SessionLock>> locks_;
    QHash<QString, qint64> lastSaveTimes_;
    // Index writes of each note so far: an index read before the lock is
    // still the one on disk when none was written since.
    QHash<QString, quint64> indexWrites_;
};
