#include "core/library/tag_lists.h"

#include "models/note_tags.h"

#include <algorithm>

namespace tessik::detail_tag_lists {

bool isAssignmentOf(const Json& a, const QString& tag) {
    if (!a.is_object()) return false;
    auto id = a.find("tag_id");
    return id != a.end() && id->is_string() && json::toQ(id->get<std::string>()) == tag;
}

// Drops the plain id list's entries of `tag`; true when any went.
bool dropFromIds(Json& tags, const QString& tag) {
    auto ids = tags.find("tag_ids");
    if (ids == tags.end() || !ids->is_array()) return false;
    Json kept = Json::array();
    bool changed = false;
    for (const Json& id : *ids) {
        if (id.is_string() && json::toQ(id.get<std::string>()) == tag) {
            changed = true;
            continue;
        }
        kept.push_back(id);
    }
    *ids = std::move(kept);
    return changed;
}

}  // namespace tessik::detail_tag_lists

namespace library {

namespace dtl = tessik::detail_tag_lists;

TagLists buildTagLists(const EntryList& notes, const QStringList& styleKeys) {
    TagLists out;
    QSet<QString> names;
    for (const EntryPtr& n : notes) {
        const QStringList tags = displayTags(n->tags());
        if (tags.isEmpty()) continue;
        out.noteTags.insert(noteIdOf(*n), tags);
        for (const QString& t : tags) {
            names.insert(t);
            out.tagFreq[t] += 1;
        }
    }
    for (const QString& k : styleKeys) names.insert(k);
    out.allTags = QStringList(names.begin(), names.end());
    std::sort(out.allTags.begin(), out.allTags.end(),
              [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return out;
}

void addTagsIncremental(TagLists& lists, const QStringList& tags) {
    for (const QString& t : tags) {
        if (!lists.allTags.contains(t)) lists.allTags.push_back(t);
        lists.tagFreq[t] = lists.tagFreq.value(t, 0) + 1;
    }
}

QStringList withoutTag(QStringList tags, const QString& tag) {
    tags.removeAll(tag);
    return tags;
}

QStringList withTagRenamed(QStringList tags, const QString& from, const QString& to) {
    const qsizetype at = tags.indexOf(from);
    if (at < 0) return tags;
    if (tags.contains(to)) {
        tags.removeAt(at);
    } else {
        tags[at] = to;
    }
    return tags;
}

bool removeTagFromDocument(Json& document, const QString& tag) {
    if (!document.is_object()) return false;
    auto tags = document.find("tags");
    if (tags == document.end() || !tags->is_object()) return false;
    bool changed = dtl::dropFromIds(*tags, tag);
    if (auto list = tags->find("assignments"); list != tags->end() && list->is_array()) {
        Json kept = Json::array();
        for (const Json& a : *list) {
            if (dtl::isAssignmentOf(a, tag)) {
                changed = true;
                continue;
            }
            kept.push_back(a);
        }
        *list = std::move(kept);
    }
    return changed;
}

bool renameTagInDocument(Json& document, const QString& from, const QString& to, qint64 nowMs) {
    if (!document.is_object()) return false;
    auto tags = document.find("tags");
    if (tags == document.end() || !tags->is_object()) return false;
    bool had = false;
    if (auto ids = tags->find("tag_ids"); ids != tags->end() && ids->is_array()) {
        QStringList plain;
        for (const Json& id : *ids) {
            if (id.is_string()) plain.push_back(json::toQ(id.get<std::string>()));
        }
        if (plain.contains(from)) {
            had = true;
            *ids = json::fromStringList(withTagRenamed(plain, from, to));
        }
    }
    if (auto list = tags->find("assignments"); list != tags->end() && list->is_array()) {
        Json kept = Json::array();
        bool hadHere = false;
        for (const Json& a : *list) {
            if (dtl::isAssignmentOf(a, from)) hadHere = true;
            if (dtl::isAssignmentOf(a, from) || dtl::isAssignmentOf(a, to)) continue;
            kept.push_back(a);
        }
        if (hadHere) {
            kept.push_back(TagAssignment::userStatic(to, nowMs).toJson());
            *list = std::move(kept);
            had = true;
        }
    }
    return had;
}

bool addTagToDocument(Json& document, const QString& tag, qint64 nowMs) {
    if (!document.is_object()) return false;
    if (!document.contains("tags") || !document["tags"].is_object()) document["tags"] = NoteTags().toJson();
    Json& tags = document["tags"];
    bool changed = false;
    if (auto ids = tags.find("tag_ids"); ids != tags.end() && ids->is_array()) {
        const Json id = json::toStd(tag);
        if (std::find(ids->begin(), ids->end(), id) == ids->end()) {
            ids->push_back(id);
            changed = true;
        }
    }
    if (!tags.contains("assignments") || !tags["assignments"].is_array()) tags["assignments"] = Json::array();
    Json& list = tags["assignments"];
    if (std::none_of(list.begin(), list.end(), [&tag](const Json& a) { return dtl::isAssignmentOf(a, tag); })) {
        list.push_back(TagAssignment::userStatic(tag, nowMs).toJson());
        changed = true;
    }
    return changed;
}

bool setTagsInDocument(Json& document, const QStringList& tags, qint64 nowMs) {
    if (!document.is_object()) return false;
    if (!document.contains("tags") || !document["tags"].is_object()) document["tags"] = NoteTags().toJson();
    Json& section = document["tags"];
    bool changed = false;
    if (auto ids = section.find("tag_ids"); ids != section.end() && ids->is_array()) {
        const Json next = json::fromStringList(tags);
        if (*ids != next) {
            *ids = next;
            changed = true;
        }
    }
    if (!section.contains("assignments") || !section["assignments"].is_array()) section["assignments"] = Json::array();
    NoteTags v2;
    try {
        v2 = NoteTags::fromJson(section);
    } catch (const std::exception&) {
        return changed;  // a section this build cannot read is left as it is
    }
    // As NoteMeta brings its assignments in step with a new list: only what
    // was shown can have been taken out, hidden assignments stay.
    const QStringList before = v2.staticTagIds();
    QStringList shown;
    for (const TagAssignment& a : v2.publicStaticTags()) shown << a.tagId;
    for (const QString& t : tags) {
        if (before.contains(t)) continue;
        v2.removeTag(t);
        v2.assignments << TagAssignment::userStatic(t, nowMs);
        changed = true;
    }
    for (const QString& id : shown) {
        if (tags.contains(id)) continue;
        v2.removeTag(id);
        changed = true;
    }
    // The list's order is the path the tag tree reads: shown assignments follow it.
    QList<TagAssignment> ordered;
    for (const QString& t : tags) {
        for (const TagAssignment& a : v2.assignments) {
            if (a.tagId == t) {
                ordered << a;
                break;
            }
        }
    }
    for (const TagAssignment& a : v2.assignments) {
        if (!tags.contains(a.tagId)) ordered << a;
    }
    if (ordered != v2.assignments) {
        v2.assignments = ordered;
        changed = true;
    }
    if (changed) section["assignments"] = v2.toJson()["assignments"];
    return changed;
}

void removeTagFromEntry(NoteEntry& note, const QString& tag) {
    NoteMeta& m = note.meta();
    if (m.tagsV2) {
        m.tagsV2->removeTag(tag);
        Q_EMIT note.changed();
        return;
    }
    note.setTags(withoutTag(m.legacyTags(), tag));
}

void renameTagInEntry(NoteEntry& note, const QString& from, const QString& to, qint64 nowMs) {
    NoteMeta& m = note.meta();
    if (m.tagsV2) {
        m.tagsV2->removeTag(from);
        m.tagsV2->removeTag(to);
        m.tagsV2->assignments.push_back(TagAssignment::userStatic(to, nowMs));
        Q_EMIT note.changed();
        return;
    }
    note.setTags(withTagRenamed(m.legacyTags(), from, to));
}

}  // namespace library
