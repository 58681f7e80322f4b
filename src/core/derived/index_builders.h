#pragma once
// The tag, resource and backlink builders: each turns one note's section of
// its note index JSON into entries keyed by tag id, resource id or linked
// note id. They hold no state. A section value of the wrong JSON type throws a
// TypeError; elements of the wrong kind inside arrays are skipped.
#include "core/derived/derived_index.h"
#include "core/refs/ref_model.h"
#include "models/note_tags.h"

#include <QtCore/QList>

#include <optional>

struct NoteTagData {
    QString noteId;
    qint64 updatedAt = 0;
    Json tags = Json::object();

    // "assignments": object elements with a non-empty tag id.
    QList<TagAssignmentData> assignments() const;
    // "tag_ids": non-empty strings, each a confirmed static user tag.
    QList<TagAssignmentData> legacyTags() const;
    // The assignments when there is one, else the legacy tags.
    QList<TagAssignmentData> allTags() const;
};

struct ResourceEntryData {
    QString resourceId;
    QString type;
};

struct ResourceUsageData {
    QString resourceId;
    QString type;
    std::optional<QString> blockId;
};

struct NoteResourceData {
    QString noteId;
    qint64 updatedAt = 0;
    Json resources = Json::object();
    QList<Json> blocks;

    // The keys of "images" (type "image"), then of "files" (type "file").
    QList<ResourceEntryData> declaredResources() const;
    // Top-level "image" and "file" blocks naming an "attrs" -> "resource_id".
    QList<ResourceUsageData> resourceUsages() const;
};

struct NoteRefData {
    QString noteId;
    qint64 updatedAt = 0;
    Json refs = Json::object();

    // "declared" in order; references without a target note are dropped.
    QList<RefDeclData> declaredRefs() const;
};

// The operations every builder offers on its own map.
template <class Entry, class Record, class Derived>
class EntryListBuilder {
public:
    using Map = derived::EntryLists<Entry>;

    void removeNoteFromIndex(Map& map, const QString& noteId) const { map.removeNote(noteId); }

    // Builds first, so a record that fails to read leaves the map untouched.
    void updateNoteInIndex(Map& map, const Record& record) const {
        QList<Entry> entries = self().buildForNote(record);
        map.removeNote(record.noteId);
        appendAll(map, std::move(entries));
    }

    Map buildFull(const QList<Record>& records) const {
        Map map;
        for (const Record& r : records) appendAll(map, self().buildForNote(r));
        return map;
    }

    static void appendAll(Map& map, QList<Entry> entries) {
        map.appendAll(std::move(entries), [](const Entry& e) -> const QString& { return Derived::keyOf(e); });
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

class TagIndexBuilder : public EntryListBuilder<TagIndexEntry, NoteTagData, TagIndexBuilder> {
public:
    QList<TagIndexEntry> buildForNote(const NoteTagData& data) const;
    static const QString& keyOf(const TagIndexEntry& e) { return e.tagId; }
};

class ResourceIndexBuilder : public EntryListBuilder<ResourceIndexEntry, NoteResourceData, ResourceIndexBuilder> {
public:
    // Each resource once per note: used ones with their first block, then
    // declared ones that no block uses, without a block.
    QList<ResourceIndexEntry> buildForNote(const NoteResourceData& data) const;
    static const QString& keyOf(const ResourceIndexEntry& e) { return e.resourceId; }
};

class BacklinksBuilder : public EntryListBuilder<BacklinkIndexEntry, NoteRefData, BacklinksBuilder> {
public:
    QList<BacklinkIndexEntry> buildForNote(const NoteRefData& data) const;
    static const QString& keyOf(const BacklinkIndexEntry& e) { return e.targetNoteId; }
};
