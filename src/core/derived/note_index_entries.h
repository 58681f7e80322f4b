#pragma once
// Everything one note contributes to the derived index, read from its note
// index JSON ("meta", "doc", "refs", "resources", "tags"). All of it is built
// before any of the index changes, so a note whose sections cannot be read
// keeps its previous entries whole instead of being left half updated.
#include "core/derived/derived_index.h"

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

// A whole index from loaded notes, in the order given. A note that cannot be
// read is left out (and logged) rather than failing the others.
DerivedIndex assembleDerivedIndex(std::vector<std::pair<QString, Json>> notes, qint64 nowMs);
