#pragma once
// The four derived indexes of a vault (search, tags, resources, backlinks)
// and their saved form, the vault blob "derived_index". Everything here can be
// rebuilt from the notes, so a missing or damaged file is never fatal.
#include "core/derived/entry_lists.h"
#include "core/derived/index_entries.h"
#include "core/derived/ordered_hash.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace detail_derived_index_read {
struct Readings;
}

class DerivedIndex {
public:
    using BacklinkMap = derived::EntryLists<BacklinkIndexEntry>;
    using ResourceMap = derived::EntryLists<ResourceIndexEntry>;
    using TagMap = derived::EntryLists<TagIndexEntry>;
    using SearchMap = derived::OrderedHash<SearchIndexEntry>;

    explicit DerivedIndex(qint64 builtAt, int version = 1) : version_(version), builtAt_(builtAt) {
        // A note is linked from a few others, if at all.
        backlinks_.setFirstRoom(2);
    }
    // Version 1, built at `nowMs`, four empty maps.
    static DerivedIndex empty(qint64 nowMs) { return DerivedIndex(nowMs); }

    int version() const { return version_; }
    qint64 builtAt() const { return builtAt_; }

    const BacklinkMap& backlinks() const { return backlinks_; }
    const ResourceMap& resources() const { return resources_; }
    const TagMap& tags() const { return tags_; }
    const SearchMap& search() const { return search_; }
    // Changing the backlinks drops the cached outgoing links.
    BacklinkMap& mutableBacklinks() {
        dropOutgoingCache();
        return backlinks_;
    }
    ResourceMap& mutableResources() { return resources_; }
    TagMap& mutableTags() { return tags_; }
    SearchMap& mutableSearch() { return search_; }

    // "backlink_targets", "backlink_entries", "resource_ids", "resource_entries",
    // "tag_ids", "tag_entries", "search_entries".
    Json stats() const;

    Json toJson() const;
    // The compact text of toJson(), written without building the tree; with
    // a pool, its parts are written there side by side.
    QByteArray toJsonText(QThreadPool* pool = nullptr) const;
    // The same text in pieces that join to it, for a writer that takes them
    // one after another: the text of a large vault is megabytes.
    std::vector<QByteArray> toJsonParts(QThreadPool* pool = nullptr) const;
    // The same parts one at a time, each made a few ahead of the one asked
    // for (on `pool` when there is one): a writer that takes them in turn
    // never holds the whole text. The index must outlive it unchanged; one
    // thread at a time asks.
    class TextParts {
    public:
        TextParts(const DerivedIndex& index, QThreadPool* pool, int ahead);
        ~TextParts();
        TextParts(const TextParts&) = delete;
        TextParts& operator=(const TextParts&) = delete;
        // The next part, none after the last.
        std::optional<QByteArray> next();

    private:
        struct State;
        std::unique_ptr<State> state_;
    };
    // Reads the saved text; throws TypeError when it is no JSON object or a
    // value has the wrong type. There is no partial read.
    static DerivedIndex fromJsonText(QByteArray utf8);
    // The same read, of a tree.
    static DerivedIndex fromJson(const Json& obj);

    // ---- Link and tag queries ----
    QList<BacklinkIndexEntry> getBacklinksTo(const QString& noteId) const { return backlinks_.value(noteId); }
    // The references the note declares, in backlink-map order.
    QList<BacklinkIndexEntry> getOutgoingLinksFrom(const QString& noteId) const;
    // Counts entries, not notes: two references from one note count twice.
    int getInDegree(const QString& noteId) const;
    int getOutDegree(const QString& noteId) const;
    // Tag ids holding an entry of the note, in tag-map order, each once.
    QStringList getTagsForNote(const QString& noteId) const { return tags_.keysOfNote(noteId); }
    QList<TagIndexEntry> getNotesWithTag(const QString& tagId) const { return tags_.value(tagId); }

    void dropOutgoingCache() { outgoing_.reset(); }

    // Lets go of the room a fill reserved for every note and never filled
    // (OrderedHash::fitToLoad).
    void fitToLoad() {
        backlinks_.fitToLoad();
        resources_.fitToLoad();
        tags_.fitToLoad();
        search_.fitToLoad();
    }

    // The slots' blocks and bucket tables of the two largest maps of an
    // index a rebuild replaced and of its backlink and tag maps' notes, and
    // the lists of those two maps, for the next rebuild's fill
    // (OrderedHash::Spare, EntryLists::Spare).
    struct Spares {
        SearchMap::Spare search;
        BacklinkMap::Spare backlinks;
        TagMap::Spare tags;
    };
    static Spares& spares();
    // Lets go of them (a vault closed), and of the lists the fill lanes
    // gave back (ListPool); false when there were none.
    static bool dropSpares();
    // Lets go of every entry, leaving those blocks to spares().
    void clearIntoSpares();

private:
    // fromJsonText() of the maps and members its parse read.
    static DerivedIndex fromReadings(detail_derived_index_read::Readings& readings);
    // The saved text of the map's slots [first, last), each entry after a comma.
    void appendSlotsText(int map, qsizetype first, qsizetype last, QByteArray& text) const;

    using OutgoingMap = QHash<QString, QList<BacklinkIndexEntry>>;
    const OutgoingMap& outgoing() const;

    int version_ = 1;
    qint64 builtAt_ = 0;
    BacklinkMap backlinks_;
    ResourceMap resources_;
    TagMap tags_;
    SearchMap search_;
    // Built on the first outgoing query after a change of the backlinks; never saved.
    mutable std::shared_ptr<const OutgoingMap> outgoing_;
};
