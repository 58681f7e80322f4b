#pragma once
// The entries of the four derived indexes and their saved JSON form.
#include "core/derived/search_text.h"
#include "utils/compact_text.h"
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace json_fast {
class Writer;
}

// What every entry says: the note it comes from and that note's "updated_at"
// when the entry was made.
struct IndexEntry {
    QString noteId;
    qint64 updatedAt = 0;

    bool operator==(const IndexEntry&) const = default;
};

struct SearchIndexEntry : IndexEntry {
    QString title;
    // The index keeps every note's text for as long as the vault is open.
    CompactText plainText;
    // Absent when the note has no heading (never an empty list).
    std::optional<QStringList> headings;

    // The pairs of characters of the lower-cased title and text, in brief
    // and, for a long text, in full; never saved, set by prepareFold() (an
    // entry without them lets every query through). Entries are values
    // shared across threads, so the signature is immutable. The lower-cased
    // texts are made only for the few notes a query gets past both: kept,
    // they took as much memory as the texts.
    derived::PairSketch pairs;
    derived::PairSignature signature;

    // Sets `pairs` and `signature` from the title and text.
    void prepareFold();
    // The same, from the caller's own copy of `plainText` (spares decoding it).
    void prepareFold(QStringView text);
    // Whether the note may hold the query; false only when it cannot.
    bool mayHold(const derived::QueryPairs& query) const {
        return pairs.mayHold(query) && signature.mayHold(query);
    }
    // The lower-cased title and text, made now.
    SearchFold fold() const { return SearchFold::of(title, plainText.toString()); }

    bool operator==(const SearchIndexEntry& o) const {
        return IndexEntry::operator==(o) && title == o.title && plainText == o.plainText && headings == o.headings;
    }

    Json toJson() const;
    // The compact text of toJson(), written straight into `out`.
    void appendJsonText(json_fast::Writer& out) const;
};

struct TagIndexEntry : IndexEntry {
    QString tagId;
    bool isStatic = true;
    // keyHash() of noteId, set when the entry is filed under its tag: a
    // tag's list holds thousands of notes, and removing one note's entry
    // read every other note's id from memory. Never saved, never compared.
    uint32_t noteHash = 0;
    std::optional<double> confidence;

    bool operator==(const TagIndexEntry& o) const {
        return IndexEntry::operator==(o) && tagId == o.tagId && isStatic == o.isStatic && confidence == o.confidence;
    }
    Json toJson() const;
    void appendJsonText(json_fast::Writer& out) const;
};

struct ResourceIndexEntry : IndexEntry {
    QString resourceId;
    QString resourceType;
    std::optional<QString> blockId;

    bool operator==(const ResourceIndexEntry&) const = default;
    Json toJson() const;
    void appendJsonText(json_fast::Writer& out) const;
};

// One reference pointing at a note: a wiki link ("ref_" ids), a whiteboard
// note card ("canvas_") or an edge between two cards ("canvas_edge_").
struct BacklinkIndexEntry : IndexEntry {
    QString targetNoteId;
    std::optional<QString> targetBlockId;
    QString refId;
    std::optional<QString> context;

    bool operator==(const BacklinkIndexEntry&) const = default;
    Json toJson() const;
    void appendJsonText(json_fast::Writer& out) const;
};

// Texts and optional texts move as their bytes do: a list of entries grows
// by reallocating its block, where each entry was moved over and destroyed.
Q_DECLARE_TYPEINFO(TagIndexEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ResourceIndexEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(BacklinkIndexEntry, Q_RELOCATABLE_TYPE);
