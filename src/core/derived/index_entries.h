#pragma once
// The entries of the four derived indexes and their saved JSON form.
#include "core/derived/search_text.h"
#include "utils/compact_text.h"
#include "utils/json.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <variant>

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

// A note's headings. Each is nearly always a run of the note's plain text,
// so only its place there is kept (a string of its own for every note's
// heading took as much as its characters again); a list with one the text
// does not hold in order is kept as its strings.
class SearchHeadings {
public:
    SearchHeadings() = default;
    // `text` is the plain text of the entry these belong to, which they
    // then read from: it must not change after.
    SearchHeadings(const CompactText& text, std::optional<QStringList> headings);
    // The same of texts the caller holds (a worker's buffer).
    SearchHeadings(const CompactText& text, const QList<QStringView>& headings);

    bool has() const { return !std::holds_alternative<std::monostate>(held_); }
    std::optional<QStringList> list(const CompactText& text) const;
    // The saved member, with its comma, when there is a heading to save.
    void appendJsonText(json_fast::Writer& out, const CompactText& text) const;
    // Whether both give the same list, each from its own entry's text.
    bool sameAs(const CompactText& text, const SearchHeadings& other, const CompactText& otherText) const;

private:
    struct Run {
        quint32 at = 0;
        quint32 size = 0;
        bool operator==(const Run&) const = default;
    };
    static QString textOf(const CompactText& text, Run run) { return text.slice({run.at, run.size}); }
    // Keeps the headings as their places in `text` when it holds each of
    // them in order; false, leaving these as they were, when it does not.
    template <class List>
    bool placeIn(const CompactText& text, const List& headings);

    std::variant<std::monostate, Run, QList<Run>, QStringList> held_;
};

struct SearchIndexEntry : IndexEntry {
    QString title;
    // The index keeps every note's text for as long as the vault is open.
    CompactText plainText;
    // Absent when the note has no heading (never an empty list). Set
    // through setHeadings once plainText is.
    SearchHeadings headings;

    // The pairs of characters of the lower-cased title and text, in brief
    // and, for a long text, in full; never saved, set by prepareFold() (an
    // entry without them lets every query through). Entries are values
    // shared across threads, so the signature is immutable. The lower-cased
    // texts are made only for the few notes a query gets past both: kept,
    // they took as much memory as the texts.
    derived::PairSketch pairs;
    derived::PairSignature signature;

    // The headings, read from and then kept against plainText: set it first.
    void setHeadings(std::optional<QStringList> list) { headings = SearchHeadings(plainText, std::move(list)); }
    std::optional<QStringList> headingList() const { return headings.list(plainText); }

    // Sets `pairs` and `signature` from the title and text.
    void prepareFold();
    // The same, from the caller's own copy of `plainText` (spares decoding it).
    void prepareFold(QStringView text);
    // What a map of entries keeps of each side by side (OrderedHash).
    using Mark = derived::PairMark;
    Mark mark() const { return pairs.mark(); }
    // Whether the note may hold the query; false only when it cannot.
    bool mayHold(const derived::QueryPairs& query) const {
        return pairs.mayHold(query) && signature.mayHold(query);
    }
    // The lower-cased title and text, made now.
    SearchFold fold() const { return SearchFold::of(title, plainText.toString()); }

    bool operator==(const SearchIndexEntry& o) const {
        return IndexEntry::operator==(o) && title == o.title && plainText == o.plainText &&
               headings.sameAs(plainText, o.headings, o.plainText);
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
