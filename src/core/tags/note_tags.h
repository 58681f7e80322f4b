#pragma once
// The tags of one note: an ordered list of assignments with a per-note policy
// and a free map of per-note tag styles, kept in the note's metadata and
// written into the note's documents in this JSON form.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

enum class TagKind { static_, dynamic };
enum class TagSource { user, ai, rule, import };
enum class TagVisibility { public_, private_ };

// The stored names ("static", "user", "public", ...).
QString tagKindName(TagKind kind);
QString tagSourceName(TagSource source);
QString tagVisibilityName(TagVisibility visibility);

struct TagAssignment {
    QString tagId;
    TagKind kind = TagKind::static_;
    TagSource source = TagSource::user;
    TagVisibility visibility = TagVisibility::public_;
    std::optional<double> confidence;
    bool confirmed = true;
    qint64 createdAt = 0;
    std::optional<QString> evidence;

    // A confirmed, static, public user assignment created `nowMs`.
    static TagAssignment userStatic(const QString& tagId, qint64 nowMs);
    static TagAssignment userStatic(const QString& tagId);

    bool isStatic() const { return kind == TagKind::static_; }
    bool isPublic() const { return visibility == TagVisibility::public_; }

    // "tag_id", "kind", "source", "visibility", "confidence" when set,
    // "confirmed", "created_at", "evidence" when set.
    Json toJson() const;
    // Unknown enumeration names read as the defaults; TypeError when a
    // member has the wrong JSON type.
    static TagAssignment fromJson(const Json& j);

    // Every field, for tests and change checks (the tag store's own
    // equality, which looks at fewer fields, is its business).
    bool sameAs(const TagAssignment& o) const;
};

struct TagPolicy {
    bool autoSuggest = true;
    int maxTags = 20;
    bool inheritParentTags = false;
    bool dynamicEnabled = true;
    bool allowMultiParent = false;

    Json toJson() const;
    static TagPolicy fromJson(const Json& j);
    bool operator==(const TagPolicy&) const = default;
};

struct NoteTags {
    QList<TagAssignment> assignments;
    TagPolicy policy;
    Json styles = Json::object();

    static NoteTags empty() { return {}; }

    QList<TagAssignment> staticTags() const;
    QStringList staticTagIds() const;
    QList<TagAssignment> publicStaticTags() const;
    bool hasTag(const QString& tagId) const;
    // Removes every assignment of the tag, whatever its kind.
    void removeTag(const QString& tagId);
    // Removes every assignment of the tag, then appends a user assignment.
    void addUserTag(const QString& tagId, qint64 nowMs);

    // "assignments", "policy", and "styles" when not empty.
    Json toJson() const;
    // Elements of "assignments" that are not objects are skipped. TypeError
    // when a member has the wrong JSON type.
    static NoteTags fromJson(const Json& j);

    bool sameAs(const NoteTags& o) const;
};
