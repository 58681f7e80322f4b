#pragma once
// Everything one note contributes to the derived index, read from its note
// index JSON ("meta", "doc", "refs", "resources", "tags"). All of it is built
// before any of the index changes, so a note whose sections cannot be read
// keeps its previous entries whole instead of being left half updated.
#include "core/derived/derived_index.h"

#include <QCoro/QCoroTask>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct NoteIndexEntries {
    QString noteId;
    // Declared references, then whiteboard cards and edges.
    QList<BacklinkIndexEntry> refLinks;
    QList<BacklinkIndexEntry> canvasLinks;
    QList<ResourceIndexEntry> resources;
    QList<TagIndexEntry> tags;
    SearchIndexEntry search;

    // Throws TypeError when "refs", "resources" or "tags" (or a value the
    // builders read inside them) has the wrong type. `nowMs` stands in for a
    // missing "meta" -> "updated_at".
    static NoteIndexEntries build(const QString& noteId, Json note, qint64 nowMs);

    // Replaces the note's entries in all four maps.
    void applyTo(DerivedIndex& index) const;
};

// The backlink entries of the note cards of the whiteboards in a note: one per
// card ("canvas_" + node id) under the card's note, and one per edge between
// two cards ("canvas_edge_" + edge id) under the edge's end; all of them come
// from the note that holds the whiteboard. Reads "doc" -> "blocks" only when
// it is an object.
QList<BacklinkIndexEntry> extractCanvasEdgeBacklinks(const QString& noteId, qint64 updatedAt, const Json& note);

// The entries of loaded notes, in the order given, on the calling thread. A
// note that cannot be read is left out (and logged) rather than failing the
// others.
std::vector<NoteIndexEntries> buildNoteIndexEntries(std::vector<std::pair<QString, Json>> notes, qint64 nowMs);

// One note as a worker of a rebuild read it: its note index JSON, its
// entries made straight from its text, none, or (`deferred`) left to be read
// on the UI thread.
struct WorkerNoteRead {
    std::optional<Json> note;
    bool deferred = false;
    std::optional<NoteIndexEntries> entries{};
};

// What a worker of the rebuild's pool made of one batch of notes.
struct BuiltNotes {
    std::vector<NoteIndexEntries> entries;
    // The ids the worker was given to read (none when it was handed the notes).
    int read = 0;
    // The notes it left to the UI thread, each with the number of the
    // batch's entries that come before it.
    std::vector<std::pair<size_t, QString>> deferred;
    // What the loader threw; the entries are then empty.
    std::exception_ptr error;
    // Filed by the worker itself into the index being filled (the entries
    // and deferred are then empty).
    bool filed = false;
};

// Builds the entries of a batch of loaded notes on a worker of the rebuild's
// pool, so that a rebuild can keep reading while earlier batches are built and
// never holds every note's document at once.
QFuture<BuiltNotes> buildNoteIndexEntriesInBackground(std::vector<std::pair<QString, Json>> notes, qint64 nowMs);

class DerivedIndexFill;

// Reads the notes through `load` (callable on any thread) and builds their
// entries, on a worker of the rebuild's pool, one note's document in memory
// at a time. Given a fill, a batch that leaves no note to the UI thread is
// filed there as batch `number` by the worker that read it.
QFuture<BuiltNotes> loadNoteIndexEntriesInBackground(QStringList ids,
                                                     std::function<WorkerNoteRead(const QString&)> load, qint64 nowMs,
                                                     const DerivedIndexFill* fill = nullptr, int number = 0);
// The same for the `count` ids of `ids` from `first`: a rebuild's batches
// share its one list, where a copy of each batch's ids changed the count of
// every id's text on the UI thread, and again on the worker as it let go.
QFuture<BuiltNotes> loadNoteIndexEntriesInBackground(QStringList ids, qsizetype first, qsizetype count,
                                                     std::function<WorkerNoteRead(const QString&)> load, qint64 nowMs,
                                                     const DerivedIndexFill* fill = nullptr, int number = 0);

// The workers of rebuilds and of writing the saved index: one per core,
// apart from the application's own pool.
QThreadPool* derivedWorkerPool();

// A new index filled from numbered batches of note entries while later notes
// are still read. Each map takes the batches in their order, each filed by
// the thread that made it when the ones before it are in, else by the thread
// that files the one before it: the entries are filed where they were just
// written, where a lane of its own for each map read every one from the
// other core's cache. A batch whose reader is still reading for the fill
// (see Reading) waits for that reader instead. The result is the index of all
// the entries filled at once, in order: every note's declared references,
// then every note's whiteboard entries. Copies share one fill.
class DerivedIndexFill {
    struct State;
    // A thread that reads batches for the fill.
    struct Reader {
        std::thread::id thread;
        // In a Reading now (under the fill's lock).
        bool reading = false;
        // A batch of its own is left to it.
        std::atomic<bool> ready = false;
    };

public:
    DerivedIndexFill(qint64 nowMs, qsizetype notes);
    // The number of the next batch, handed out in the index's order.
    int nextNumber();
    // Files batch `number` on this thread, map by map, as far as its turn has
    // come; whatever is left, the thread filing the batch before it files.
    void file(int number, std::vector<NoteIndexEntries> entries) const;

    // A worker reading one batch for the fill. While one lives, a batch this
    // thread read before whose turn comes in a map is left to it, and poll()
    // files it between notes: the thread that filed the batch before read
    // it from the other core's cache, which was most of its filing's waits.
    // Its end files what is left to it and leaves the rest to the others.
    class Reading {
    public:
        explicit Reading(const DerivedIndexFill& fill);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
        // Files this thread's batches whose turn has come, if any.
        void poll() {
            if (reader_->ready.load(std::memory_order_relaxed)) fileReady();
        }
        // file() of a batch this thread read.
        void file(int number, std::vector<NoteIndexEntries> entries);

    private:
        void fileReady();
        std::shared_ptr<State> state_;
        Reader* reader_;
    };
    // file() on a worker, for the UI thread; without a number, the next.
    void add(int number, std::vector<NoteIndexEntries> entries);
    void add(std::vector<NoteIndexEntries> entries) { add(nextNumber(), std::move(entries)); }
    // Once every batch is added and every worker that files one has
    // finished its job: the index, when its maps hold every batch.
    QCoro::Task<DerivedIndex> finish();

private:
    std::shared_ptr<State> state_;
};
