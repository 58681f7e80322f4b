#include "core/tags/note_tags.h"

#include "utils/errors.h"

#include <QtCore/QDateTime>

namespace {

TypeError wrongType(const char* key) {
    return TypeError(QStringLiteral("Note tags: \"%1\" has the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("笔记标签：“%1”类型错误").arg(QLatin1String(key)), QStringLiteral("bad_note_tags"));
}

const Json* member(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

bool boolOr(const Json& j, const char* key, bool fallback) {
    const Json* v = member(j, key);
    if (!v) return fallback;
    if (!v->is_boolean()) throw wrongType(key);
    return v->get<bool>();
}

QString enumName(const Json& j, const char* key) {
    const Json* v = member(j, key);
    return v && v->is_string() ? json::toQ(v->get_ref<const std::string&>()) : QString();
}

}  // namespace

QString tagKindName(TagKind kind) {
    return kind == TagKind::dynamic ? QStringLiteral("dynamic") : QStringLiteral("static");
}

QString tagSourceName(TagSource source) {
    switch (source) {
        case TagSource::user: return QStringLiteral("user");
        case TagSource::ai: return QStringLiteral("ai");
        case TagSource::rule: return QStringLiteral("rule");
        case TagSource::import: return QStringLiteral("import");
    }
    return QStringLiteral("user");
}

QString tagVisibilityName(TagVisibility visibility) {
    return visibility == TagVisibility::private_ ? QStringLiteral("private") : QStringLiteral("public");
}

TagAssignment TagAssignment::userStatic(const QString& tagId, qint64 nowMs) {
    TagAssignment a;
    a.tagId = tagId;
    a.createdAt = nowMs;
    return a;
}

TagAssignment TagAssignment::userStatic(const QString& tagId) {
    return userStatic(tagId, QDateTime::currentMSecsSinceEpoch());
}

Json TagAssignment::toJson() const {
    Json j = Json::object();
    j["tag_id"] = json::toStd(tagId);
    j["kind"] = json::toStd(tagKindName(kind));
    j["source"] = json::toStd(tagSourceName(source));
    j["visibility"] = json::toStd(tagVisibilityName(visibility));
    if (confidence) j["confidence"] = *confidence;
    j["confirmed"] = confirmed;
    j["created_at"] = createdAt;
    if (evidence) j["evidence"] = json::toStd(*evidence);
    return j;
}

TagAssignment TagAssignment::fromJson(const Json& j) {
    if (!j.is_object()) throw wrongType("assignment");
    TagAssignment a;
    if (const Json* v = member(j, "tag_id")) {
        if (!v->is_string()) throw wrongType("tag_id");
        a.tagId = json::toQ(v->get_ref<const std::string&>());
    }
    a.kind = enumName(j, "kind") == QLatin1String("dynamic") ? TagKind::dynamic : TagKind::static_;
    const QString source = enumName(j, "source");
    for (TagSource s : {TagSource::user, TagSource::ai, TagSource::rule, TagSource::import}) {
        if (tagSourceName(s) == source) a.source = s;
    }
    a.visibility = enumName(j, "visibility") == QLatin1String("private") ? TagVisibility::private_
                                                                          : TagVisibility::public_;
    if (const Json* v = member(j, "confidence")) {
        if (!v->is_number()) throw wrongType("confidence");
        a.confidence = v->get<double>();
    }
    a.confirmed = boolOr(j, "confirmed", true);
    if (const Json* v = member(j, "created_at")) {
        if (!v->is_number_integer()) throw wrongType("created_at");
        a.createdAt = v->get<qint64>();
    }
    if (const Json* v = member(j, "evidence")) {
        if (!v->is_string()) throw wrongType("evidence");
        a.evidence = json::toQ(v->get_ref<const std::string&>());
    }
    return a;
}

bool TagAssignment::sameAs(const TagAssignment& o) const {
    return tagId == o.tagId && kind == o.kind && source == o.source && visibility == o.visibility &&
           confidence == o.confidence && confirmed == o.confirmed && createdAt == o.createdAt &&
           evidence == o.evidence;
}

Json TagPolicy::toJson() const {
    Json j = Json::object();
    j["auto_suggest"] = autoSuggest;
    j["max_tags"] = maxTags;
    j["inherit_parent_tags"] = inheritParentTags;
    j["dynamic_enabled"] = dynamicEnabled;
    j["allow_multi_parent"] = allowMultiParent;
    return j;
}

TagPolicy TagPolicy::fromJson(const Json& j) {
    if (!j.is_object()) throw wrongType("policy");
    TagPolicy p;
    p.dynamicEnabled = boolOr(j, "dynamic_enabled", true);
    // A stored policy that only switched dynamic tags off also meant no
    // automatic suggestions.
    p.autoSuggest = boolOr(j, "auto_suggest", p.dynamicEnabled);
    if (const Json* v = member(j, "max_tags")) {
        if (!v->is_number_integer()) throw wrongType("max_tags");
        p.maxTags = v->get<int>();
    }
    p.inheritParentTags = boolOr(j, "inherit_parent_tags", false);
    p.allowMultiParent = boolOr(j, "allow_multi_parent", false);
    return p;
}

QList<TagAssignment> NoteTags::staticTags() const {
    QList<TagAssignment> out;
    for (const TagAssignment& a : assignments) {
        if (a.isStatic()) out << a;
    }
    return out;
}

QStringList NoteTags::staticTagIds() const {
    QStringList out;
    for (const TagAssignment& a : assignments) {
        if (a.isStatic()) out << a.tagId;
    }
    return out;
}

QList<TagAssignment> NoteTags::publicStaticTags() const {
    QList<TagAssignment> out;
    for (const TagAssignment& a : assignments) {
        if (a.isStatic() && a.isPublic()) out << a;
    }
    return out;
}

bool NoteTags::hasTag(const QString& tagId) const {
    for (const TagAssignment& a : assignments) {
        if (a.tagId == tagId) return true;
    }
    return false;
}

void NoteTags::removeTag(const QString& tagId) {
    assignments.removeIf([&](const TagAssignment& a) { return a.tagId == tagId; });
}

void NoteTags::addUserTag(const QString& tagId, qint64 nowMs) {
    removeTag(tagId);
    assignments << TagAssignment::userStatic(tagId, nowMs);
}

Json NoteTags::toJson() const {
    Json j = Json::object();
    Json list = Json::array();
    for (const TagAssignment& a : assignments) list.push_back(a.toJson());
    j["assignments"] = std::move(list);
    j["policy"] = policy.toJson();
    if (styles.is_object() && !styles.empty()) j["styles"] = styles;
    return j;
}

NoteTags NoteTags::fromJson(const Json& j) {
    if (!j.is_object()) throw wrongType("tags");
    NoteTags t;
    if (const Json* list = member(j, "assignments")) {
        if (!list->is_array()) throw wrongType("assignments");
        for (const Json& e : *list) {
            if (e.is_object()) t.assignments << TagAssignment::fromJson(e);
        }
    }
    if (const Json* p = member(j, "policy")) t.policy = TagPolicy::fromJson(*p);
    if (const Json* s = member(j, "styles")) {
        if (!s->is_object()) throw wrongType("styles");
        t.styles = *s;
    }
    return t;
}

bool NoteTags::sameAs(const NoteTags& o) const {
    if (assignments.size() != o.assignments.size() || !(policy == o.policy) || styles != o.styles) return false;
    for (qsizetype i = 0; i < assignments.size(); ++i) {
        if (!assignments[i].sameAs(o.assignments[i])) return false;
    }
    return true;
}
