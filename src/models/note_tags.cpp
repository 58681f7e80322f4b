#include "models/note_tags.h"

#include "models/tag_clock.h"
#include "models/tag_lookup.h"
#include "utils/json_read.h"

#include <QtCore/QDebug>
#include <QtCore/QHashFunctions>
#include <QtCore/QSet>

namespace {

template <typename E, size_t N>
E parseOr(const char* const (&names)[N], const std::optional<QString>& name, E fallback) {
    if (!name) return fallback;
    for (size_t i = 0; i < N; ++i) {
        if (*name == QLatin1String(names[i])) return static_cast<E>(i);
    }
    return fallback;
}

const char* const kKindNames[] = {"static", "dynamic"};
const char* const kSourceNames[] = {"user", "ai", "rule", "import"};
const char* const kVisibilityNames[] = {"public", "private"};

}  // namespace

QString enumName(TagKind v) { return QLatin1String(kKindNames[static_cast<int>(v)]); }
QString enumName(TagSource v) { return QLatin1String(kSourceNames[static_cast<int>(v)]); }
QString enumName(TagVisibility v) { return QLatin1String(kVisibilityNames[static_cast<int>(v)]); }
QString describe(TagKind v) { return QStringLiteral("TagKind.") + enumName(v); }
QString describe(TagSource v) { return QStringLiteral("TagSource.") + enumName(v); }
QString describe(TagVisibility v) { return QStringLiteral("TagVisibility.") + enumName(v); }

// ---------------------------------------------------------------- assignment

TagAssignment TagAssignment::userStatic(const QString& tagId) {
    return userStatic(tagId, tag_clock::nowMs());
}

TagAssignment TagAssignment::userStatic(const QString& tagId, qint64 createdAtMs) {
    TagAssignment a;
    a.tagId = tagId;
    a.createdAt = createdAtMs;
    return a;
}

bool TagAssignment::sameAs(const TagAssignment& o) const {
    return tagId == o.tagId && kind == o.kind && source == o.source && visibility == o.visibility &&
           confidence == o.confidence && confirmed == o.confirmed && createdAt == o.createdAt &&
           evidence == o.evidence;
}

bool NoteTags::sameAs(const NoteTags& o) const {
    if (assignments.size() != o.assignments.size() || !(policy == o.policy) || styles != o.styles) return false;
    for (qsizetype i = 0; i < assignments.size(); ++i) {
        if (!assignments[i].sameAs(o.assignments[i])) return false;
    }
    return true;
}

Json TagAssignment::toJson() const {
    Json j = Json::object();
    j["tag_id"] = json::toStd(tagId);
    j["kind"] = json::toStd(enumName(kind));
    j["source"] = json::toStd(enumName(source));
    j["visibility"] = json::toStd(enumName(visibility));
    if (confidence) j["confidence"] = *confidence;
    j["confirmed"] = confirmed;
    j["created_at"] = createdAt;
    if (evidence) j["evidence"] = json::toStd(*evidence);
    return j;
}

TagAssignment TagAssignment::fromJson(const Json& obj) {
    TagAssignment a;
    a.tagId = json_read::string(obj, "tag_id");
    a.kind = parseOr(kKindNames, json_read::optString(obj, "kind"), TagKind::static_);
    a.source = parseOr(kSourceNames, json_read::optString(obj, "source"), TagSource::user);
    a.visibility = parseOr(kVisibilityNames, json_read::optString(obj, "visibility"), TagVisibility::public_);
    a.confidence = json_read::optReal(obj, "confidence");
    a.confirmed = json_read::optBool(obj, "confirmed").value_or(true);
    a.createdAt = json_read::optInteger(obj, "created_at").value_or(0);
    a.evidence = json_read::optString(obj, "evidence");
    return a;
}

size_t qHash(const TagAssignment& a, size_t seed) {
    return qHashMulti(seed, a.tagId, static_cast<int>(a.kind), a.confirmed);
}

// ---------------------------------------------------------------- policy

Json TagPolicy::toJson() const {
    Json j = Json::object();
    j["auto_suggest"] = autoSuggest;
    j["max_tags"] = maxTags;
    j["inherit_parent_tags"] = inheritParentTags;
    j["dynamic_enabled"] = dynamicEnabled;
    j["allow_multi_parent"] = allowMultiParent;
    return j;
}

TagPolicy TagPolicy::fromJson(const Json& obj) {
    TagPolicy p;
    const auto dynamicEnabled = json_read::optBool(obj, "dynamic_enabled");
    // Older notes stored only "dynamic_enabled"; it also stood for suggestions.
    p.autoSuggest = json_read::optBool(obj, "auto_suggest").value_or(dynamicEnabled.value_or(true));
    p.maxTags = json_read::optInteger(obj, "max_tags").value_or(20);
    p.inheritParentTags = json_read::optBool(obj, "inherit_parent_tags").value_or(false);
    p.dynamicEnabled = dynamicEnabled.value_or(true);
    p.allowMultiParent = json_read::optBool(obj, "allow_multi_parent").value_or(false);
    return p;
}

// ---------------------------------------------------------------- container

NoteTags::NoteTags(QList<TagAssignment> a, TagPolicy p, Json s)
    : assignments(std::move(a)), policy(std::move(p)), styles(s.is_object() ? std::move(s) : Json::object()) {}

QList<TagAssignment> NoteTags::staticTags() const {
    QList<TagAssignment> out;
    for (const auto& a : assignments) {
        if (a.kind == TagKind::static_) out.append(a);
    }
    return out;
}

QStringList NoteTags::staticTagIds() const {
    QStringList out;
    for (const auto& a : assignments) {
        if (a.kind == TagKind::static_) out.append(a.tagId);
    }
    return out;
}

QList<TagAssignment> NoteTags::publicStaticTags() const {
    QList<TagAssignment> out;
    for (const auto& a : assignments) {
        if (a.kind == TagKind::static_ && a.visibility == TagVisibility::public_) out.append(a);
    }
    return out;
}

bool NoteTags::hasTag(const QString& tagId) const {
    for (const auto& a : assignments) {
        if (a.tagId == tagId) return true;
    }
    return false;
}

void NoteTags::removeTag(const QString& tagId) {
    assignments.removeIf([&](const TagAssignment& a) { return a.tagId == tagId; });
}

void NoteTags::addUserTag(const QString& tagId) {
    removeTag(tagId);
    assignments.append(TagAssignment::userStatic(tagId));
}

Json NoteTags::toJson() const {
    Json j = Json::object();
    Json arr = Json::array();
    for (const auto& a : assignments) arr.push_back(a.toJson());
    j["assignments"] = std::move(arr);
    j["policy"] = policy.toJson();
    if (styles.is_object() && !styles.empty()) j["styles"] = styles;
    return j;
}

NoteTags NoteTags::fromJson(const Json& obj) {
    if (!obj.is_object()) json_read::typeError("tags", "an object");
    NoteTags t;
    if (const Json* arr = json_read::optArray(obj, "assignments")) {
        for (const auto& v : *arr) {
            if (v.is_object()) t.assignments.append(TagAssignment::fromJson(v));
        }
    }
    const Json* policy = json_read::optObject(obj, "policy");
    t.policy = TagPolicy::fromJson(policy ? *policy : Json::object());
    if (const Json* styles = json_read::optObject(obj, "styles")) t.styles = *styles;
    return t;
}

// ---------------------------------------------------------------- index view

TagAssignmentData TagAssignmentData::fromJson(const Json& obj) {
    TagAssignmentData d;
    d.tagId = json_read::string(obj, "tag_id");
    d.kind = json_read::string(obj, "kind", QStringLiteral("static"));
    d.source = json_read::string(obj, "source", QStringLiteral("user"));
    d.confidence = json_read::optReal(obj, "confidence");
    d.confirmed = json_read::optBool(obj, "confirmed").value_or(true);
    return d;
}

NoteTags migrateFromV1Tags(const QStringList& names, qint64 migratedAtMs, TagLookup* lookup) {
    NoteTags out;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString id = lookup ? lookup->resolveOrCreateTagId(name) : name;
        if (seen.contains(id)) {
            qDebug().noquote() << "[Migration] Skip duplicate tag:" << name;
            continue;
        }
        seen.insert(id);
        TagAssignment a;
        a.tagId = id;
        a.kind = TagKind::static_;
        a.source = TagSource::import;
        a.visibility = TagVisibility::public_;
        a.confidence = 1.0;
        a.confirmed = true;
        a.createdAt = migratedAtMs;
        a.evidence = QStringLiteral("Migrated from v1 tags");
        out.assignments.append(a);
    }
    return out;
}
