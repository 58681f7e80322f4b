#pragma once
// The entries of the four derived indexes and their saved JSON form.
#include "core/derived/search_text.h"
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

// What every entry says: the note it comes from and that note's "updated_at"
// when the entry was made.
struct IndexEntry {
    QString noteId;
    qint64 updatedAt = 0;

    bool operator==(const IndexEntry&) const = default;
};

struct SearchIndexEntry : IndexEntry {
    QString title;
    QString plainText;
    // Absent when the note has no heading (never an empty list).
    std::optional<QStringList> headings;

    // Lower-cased title and text for matching; made once per entry and never
    // saved. Entries are values shared across threads, so it is immutable.
    std::shared_ptr<const SearchFold> fold;
    // The pairs of characters of the folded title and text, in brief; set
    // with `fold` (an entry without one lets every query through).
    derived::PairSketch pairs;

    // Sets `fold` from the title and text.
    void prepareFold();
    // `fold`, or one made now for an entry that has none.
    std::shared_ptr<const SearchFold> foldOrMake() const;

    bool operator==(const SearchIndexEntry& o) const {
        return IndexEntry::operator==(o) && title == o.title && plainText == o.plainText && headings == o.headings;
    }

    Json toJson() const;
    // The compact text of toJson(), written straight into `out`.
    void appendJsonText(QByteArray& out) const;
};

struct TagIndexEntry : IndexEntry {
    QString tagId;
    bool isStatic = true;
    std::optional<double> confidence;

    bool operator==(const TagIndexEntry&) const = default;
    Json toJson() const;
    void appendJsonText(QByteArray& out) const;
};

struct ResourceIndexEntry : IndexEntry {
    QString resourceId;
    QString resourceType;
    std::optional<QString> blockId;

    bool operator==(const ResourceIndexEntry&) const = default;
    Json toJson() const;
    void appendJsonText(QByteArray& out) const;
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
    void appendJsonText(QByteArray& out) const;
};
