#pragma once
// Everything one note contributes to the derived index, read from its note
// index JSON ("meta", "doc", "refs", "resources", "tags"). All of it is built
// before any of the index changes, so a note whose sections cannot be read
// keeps its previous entries whole instead of being left half updated.
#include "core/derived/derived_index.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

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

// Builds the entries of a batch of loaded notes on a worker of the rebuild's
// pool, so that a rebuild can keep reading while earlier batches are built and
// never holds every note's document at once.
QFuture<std::vector<NoteIndexEntries>> buildNoteIndexEntriesInBackground(std::vector<std::pair<QString, Json>> notes,
                                                                          qint64 nowMs);

// A whole index from the entries of every note, filled in the order given.
DerivedIndex assembleDerivedIndex(std::vector<NoteIndexEntries> built, qint64 nowMs);

// The same from loaded notes (their entries built on every core).
DerivedIndex assembleDerivedIndex(std::vector<std::pair<QString, Json>> notes, qint64 nowMs);
