#include "core/derived/index_builders.h"

#include "core/derived/json_read.h"

#include <QtCore/QSet>

using namespace derived::jsonread;

// ---------------------------------------------------------------- tags

QList<TagAssignmentData> NoteTagData::assignments() const {
    QList<TagAssignmentData> out;
    const Json* arr = optArray(tags, "assignments");
    if (!arr) return out;
    for (const Json& v : *arr) {
        if (!v.is_object()) continue;
        TagAssignmentData d = TagAssignmentData::fromJson(v);
        if (!d.tagId.isEmpty()) out.append(std::move(d));
    }
    return out;
}

QList<TagAssignmentData> NoteTagData::legacyTags() const {
    QList<TagAssignmentData> out;
    const Json* arr = optArray(tags, "tag_ids");
    if (!arr) return out;
    for (const Json& v : *arr) {
        if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
            out.append(TagAssignmentData::fromPlainId(qstr(v)));
        }
    }
    return out;
}

QList<TagAssignmentData> NoteTagData::allTags() const {
    QList<TagAssignmentData> a = assignments();
    return a.isEmpty() ? legacyTags() : a;
}

QList<TagIndexEntry> TagIndexBuilder::buildForNote(const NoteTagData& data) const {
    QList<TagIndexEntry> out;
    for (const TagAssignmentData& t : data.allTags()) {
        TagIndexEntry e;
        e.noteId = data.noteId;
        e.updatedAt = data.updatedAt;
        e.tagId = t.tagId;
        e.isStatic = t.isStatic();
        e.confidence = t.confidence;
        out.append(std::move(e));
    }
    return out;
}

// ---------------------------------------------------------------- resources

QList<ResourceEntryData> NoteResourceData::declaredResources() const {
    QList<ResourceEntryData> out;
    const auto addKeys = [&](const char* key, const QString& type) {
        const Json* obj = optObject(resources, key);
        if (!obj) return;
        for (auto it = obj->begin(); it != obj->end(); ++it) out.append({QString::fromStdString(it.key()), type});
    };
    addKeys("images", QStringLiteral("image"));
    addKeys("files", QStringLiteral("file"));
    return out;
}

QList<ResourceUsageData> NoteResourceData::resourceUsages() const {
    QList<ResourceUsageData> out;
    for (const Json& block : blocks) {
        if (!block.is_object()) continue;
        auto type = block.find("type");
        if (type == block.end() || !type->is_string()) continue;
        const std::string& t = type->get_ref<const std::string&>();
        if (t != "image" && t != "file") continue;
        auto attrs = block.find("attrs");
        if (attrs == block.end() || !attrs->is_object()) continue;
        auto rid = attrs->find("resource_id");
        if (rid == attrs->end() || !rid->is_string()) continue;
        ResourceUsageData u;
        u.resourceId = qstr(*rid);
        u.type = QString::fromStdString(t);
        if (auto id = block.find("id"); id != block.end() && id->is_string()) u.blockId = qstr(*id);
        out.append(std::move(u));
    }
    return out;
}

QList<ResourceIndexEntry> ResourceIndexBuilder::buildForNote(const NoteResourceData& data) const {
    // Both lists are read before anything is built, so a wrongly typed
    // section fails the note as a whole.
    const QList<ResourceUsageData> usages = data.resourceUsages();
    const QList<ResourceEntryData> declared = data.declaredResources();
    QList<ResourceIndexEntry> out;
    QSet<QString> seen;
    const auto add = [&](const QString& id, const QString& type, const std::optional<QString>& blockId) {
        if (seen.contains(id)) return;
        seen.insert(id);
        ResourceIndexEntry e;
        e.noteId = data.noteId;
        e.updatedAt = data.updatedAt;
        e.resourceId = id;
        e.resourceType = type;
        e.blockId = blockId;
        out.append(std::move(e));
    };
    for (const ResourceUsageData& u : usages) add(u.resourceId, u.type, u.blockId);
    for (const ResourceEntryData& d : declared) add(d.resourceId, d.type, std::nullopt);
    return out;
}

// ---------------------------------------------------------------- backlinks

QList<RefDeclData> NoteRefData::declaredRefs() const {
    QList<RefDeclData> out;
    const Json* declared = optObject(refs, "declared");
    if (!declared) return out;
    const Json empty = Json::object();
    for (auto it = declared->begin(); it != declared->end(); ++it) {
        const Json& value = it->is_null() ? empty : *it;
        if (!value.is_object()) typeError("declared", "an object of objects");
        const Json* target = optObject(value, "target");
        RefDeclData r;
        r.refId = QString::fromStdString(it.key());
        r.targetNoteId = target ? string(*target, "note_id") : QString();
        r.targetBlockId = target ? optString(*target, "block_id") : std::nullopt;
        r.context = optString(value, "context");
        optString(value, "mode");  // must be a text when present; otherwise unused
        if (!r.targetNoteId.isEmpty()) out.append(std::move(r));
    }
    return out;
}

QList<BacklinkIndexEntry> BacklinksBuilder::buildForNote(const NoteRefData& data) const {
    QList<BacklinkIndexEntry> out;
    for (const RefDeclData& r : data.declaredRefs()) {
        BacklinkIndexEntry e;
        e.noteId = data.noteId;
        e.updatedAt = data.updatedAt;
        e.targetNoteId = r.targetNoteId;
        e.targetBlockId = r.targetBlockId;
        e.refId = r.refId;
        e.context = r.context;
        out.append(std::move(e));
    }
    return out;
}
