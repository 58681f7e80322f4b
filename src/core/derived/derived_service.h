#pragma once
// The derived indexes of the open vault: search, tags, resources and
// backlinks, with their queries. A cache of what the notes hold: it updates a
// note's entries 1.5 s after the note's last save, saves itself 3 s after the
// last change, rebuilds on request and announces every change on `updates`
// (queued, in order).
//
// It knows nothing of files, keys or note formats: whoever opens a vault hands
// it four callbacks bound to that vault (read and write the saved index text,
// list the note ids, load one note as a note index JSON).
#include "core/derived/derived_index.h"
#include "core/derived/note_index_entries.h"
#include "core/derived/search_index_builder.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

enum class DerivedIndexEventType { noteUpdated, noteRemoved, rebuildStarted, rebuildCompleted, rebuildFailed };

struct DerivedIndexEvent {
    DerivedIndexEventType type = DerivedIndexEventType::rebuildStarted;
    // The note of `noteUpdated` and `noteRemoved`.
    QString noteId;
    // `rebuildCompleted`: every listed id, skipped notes included.
    std::optional<int> noteCount;
    // `rebuildFailed`: the error's text.
    QString error;

    static DerivedIndexEvent noteUpdated(const QString& id) { return {DerivedIndexEventType::noteUpdated, id, {}, {}}; }
    static DerivedIndexEvent noteRemoved(const QString& id) { return {DerivedIndexEventType::noteRemoved, id, {}, {}}; }
    static DerivedIndexEvent rebuildStarted() { return {}; }
    static DerivedIndexEvent rebuildCompleted(int count) {
        return {DerivedIndexEventType::rebuildCompleted, {}, count, {}};
    }
    static DerivedIndexEvent rebuildFailed(const QString& error) {
        return {DerivedIndexEventType::rebuildFailed, {}, {}, error};
    }
    bool operator==(const DerivedIndexEvent&) const = default;
};
Q_DECLARE_METATYPE(DerivedIndexEvent)

struct GraphSliceNode {
    QString id;
    // The note's title, or its id when the search index does not know it.
    QString label;
    int inDegree = 0;
    int outDegree = 0;
    QStringList tags;
};

struct GraphSliceEdge {
    QString from;
    QString to;
    QString refId;
    bool operator==(const GraphSliceEdge&) const = default;
};

// The notes within `depth` links of a note, walking links both ways.
struct GraphSlice {
    QString centerId;
    // The depth asked for, not the depth reached.
    int depth = 0;
    QList<GraphSliceNode> nodes;
    QList<GraphSliceEdge> edges;
};

class DerivedService : public QObject {
    Q_OBJECT
public:
    using ReadPersisted = std::function<QCoro::Task<std::optional<QByteArray>>(QString key)>;
    using ListNoteIds = std::function<QCoro::Task<QStringList>()>;
    // None when the note is gone, protected by a note password or unreadable;
    // throws when that cannot be told now (a locked vault), and an update then
    // keeps the note's entries.
    using NoteLoader = std::function<QCoro::Task<std::optional<Json>>(QString noteId)>;
    // The saved index as UTF-8 JSON, a part at a time: each call gives the
    // next part, none after the last. Parts are made as they are asked for,
    // so the text (megabytes in a large vault) is never held whole. One
    // thread at a time asks, never a worker of the index's own pool, and a
    // writer asks to the end before its task ends.
    using PartSource = std::function<std::optional<QByteArray>()>;
    using WritePersisted = std::function<QCoro::Task<void>(QString key, PartSource parts)>;
    // The same answers as a NoteLoader, but callable on any thread, many at
    // once; it may throw like the NoteLoader. A note it cannot read there it
    // marks deferred: the NoteLoader then reads it, in its place.
    using WorkerLoader = std::function<WorkerNoteRead(const QString& noteId)>;
    // Called on the UI thread as a rebuild starts, so that what it gives reads
    // the vault as it is then.
    using WorkerLoaderSource = std::function<WorkerLoader()>;
    // 1-based position and total, before each note of a rebuild is loaded.
    using Progress = std::function<void(int position, int total)>;

    static constexpr std::chrono::milliseconds kUpdateDelay{1500};
    static constexpr std::chrono::milliseconds kPersistDelay{3000};
    static constexpr int kDefaultSearchLimit = 50;
    static QString persistKey() { return QStringLiteral("derived_index"); }

    static DerivedService& instance();
    // Replaces the application-wide service (tests, tools); null restores it.
    static void setInstance(DerivedService* service);

    explicit DerivedService(std::shared_ptr<const Clock> clock = Clock::system(),
                            std::shared_ptr<TimerSource> timers = TimerSource::system(), QObject* parent = nullptr);
    ~DerivedService() override;

    // Binds the service to a vault: takes its callbacks, drops everything of
    // the previous vault (index, pending timers) and loads the saved index.
    // With `workerLoaders`, a rebuild reads the notes on its workers instead
    // of one at a time through `noteLoader`.
    QCoro::Task<void> init(ReadPersisted readPersisted, ListNoteIds listNoteIds, NoteLoader noteLoader,
                           WritePersisted writePersisted, WorkerLoaderSource workerLoaders = {});
    // (Re)starts the note's 1.5 s timer; when it fires the note is updated
    // (errors are logged).
    void updateNoteDebounced(const QString& noteId);
    // Reloads the note and replaces its entries in all four indexes; a note
    // the loader no longer gives is removed. Throws when the note's sections
    // cannot be read, leaving its previous entries as they were.
    QCoro::Task<void> updateNote(QString noteId);
    // Removes the note's entries and saves at once.
    QCoro::Task<void> removeNote(QString noteId);
    // Loads every note again and replaces the whole index when done, then
    // writes it; returns once it is written.
    QCoro::Task<void> rebuildAll(Progress onProgress = {});
    // Indexes these notes again (on the workers when there are any) and then
    // saves the index: the notes a saved index may have missed, for one. A
    // note given no content keeps its entries; one updated meanwhile keeps
    // what that update gave.
    QCoro::Task<void> refreshNotes(QStringList noteIds);
    // Drops pending note updates and the pending save without running them.
    void cancelPendingTimers();
    // Runs the pending note updates and save against the bound vault, then
    // lets it go: until the next init nothing of it is answered or written.
    QCoro::Task<void> close();
    // Lets the bound vault go at once, its pending updates and save dropped,
    // as a quit drops them (the next open indexes the notes saved after the
    // saved index again).
    void release();

    bool isInitialized() const { return isInitialized_; }
    bool isRebuilding() const { return isRebuilding_; }
    Json stats() const { return index_.stats(); }
    const DerivedIndex& index() const { return index_; }
    int pendingUpdateCount() const { return static_cast<int>(updateTimers_.size()); }
    bool hasPendingSave() const { return persistTimer_ != nullptr; }

    // ---- Queries ----
    std::optional<SearchIndexEntry> getSearchEntry(const QString& noteId) const;
    QList<SearchResult> searchNotes(const QString& query, int limit = kDefaultSearchLimit) const;
    QList<BacklinkIndexEntry> getBacklinksTo(const QString& noteId) const { return index_.getBacklinksTo(noteId); }
    QList<BacklinkIndexEntry> getOutgoingLinksFrom(const QString& noteId) const {
        return index_.getOutgoingLinksFrom(noteId);
    }
    int getInDegree(const QString& noteId) const { return index_.getInDegree(noteId); }
    GraphSlice getGraphSlice(const QString& centerId, int depth, int maxNodes) const;

Q_SIGNALS:
    void updates(const DerivedIndexEvent& event);
    // An init put the vault's saved index in place: what was read from the
    // empty one before (a note opened early) is out of date.
    void loaded();

private:
    QCoro::Task<void> loadFromPersistence(quint64 generation);
    // While a rebuilt index is being written the save waits for it to be in
    // place, unless `now` (a closing vault cannot wait).
    QCoro::Task<void> saveToPersistence(bool now = false);
    // The hash of the index's saved text, the parts made and let go in turn.
    static size_t savedTextHash(const DerivedIndex& index);
    // Writes the saved text of `index`, which nothing changes meanwhile,
    // unless it is the text written last.
    QCoro::Task<void> writeSavedText(std::shared_ptr<const DerivedIndex> index);
    QCoro::Task<void> updateNoteLogged(QString noteId);
    void persistDebounced();
    void post(const DerivedIndexEvent& event);
    void noteTouched(const QString& noteId);

    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<TimerSource> timers_;
    DerivedIndex index_;

    ReadPersisted readPersisted_;
    ListNoteIds listNoteIds_;
    NoteLoader noteLoader_;
    WritePersisted writePersisted_;
    WorkerLoaderSource workerLoaders_;

    bool isInitialized_ = false;
    bool isRebuilding_ = false;
    // A rebuild's index is being written; other saves wait until it is.
    bool writingRebuilt_ = false;
    std::unordered_map<QString, std::unique_ptr<TimerSource::Handle>> updateTimers_;
    std::unique_ptr<TimerSource::Handle> persistTimer_;
    size_t lastWrittenHash_ = 0;
    // The "built_at" of that text: a text of another one differs from it.
    qint64 lastWrittenBuiltAt_ = 0;

    // Bumped by every init: work begun for one vault never lands in the next.
    quint64 generation_ = 0;
    // The same, for a writer's thread: a text still being written when its
    // vault closes is given up, so the file keeps what the close saved.
    std::shared_ptr<std::atomic<quint64>> liveGeneration_ = std::make_shared<std::atomic<quint64>>(0);
    // Notes updated or removed while a rebuild runs, one set per running
    // rebuild; they are updated again once its index is in place.
    QList<std::shared_ptr<QSet<QString>>> rebuildTouches_;
    // Cleared on destruction, so coroutines still suspended leave this alone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
