#pragma once
// The tags of one note: ordered assignments with kind, source, visibility,
// confidence and evidence, a per-note policy and a free map of styles. Kept in
// the note's metadata, written to the primary note document's "tags" object.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class TagLookup;

enum class TagKind { static_, dynamic };
enum class TagSource { user, ai, rule, import };
enum class TagVisibility { public_, private_ };

QString enumName(TagKind v);
QString enumName(TagSource v);
QString enumName(TagVisibility v);
// "TagKind.static" and the like.
QString describe(TagKind v);
QString describe(TagSource v);
QString describe(TagVisibility v);

struct TagAssignment {
    QString tagId;
    TagKind kind = TagKind::static_;
    TagSource source = TagSource::user;
    TagVisibility visibility = TagVisibility::public_;
    std::optional<double> confidence;
    bool confirmed = true;
    qint64 createdAt = 0;
    std::optional<QString> evidence;

    // Confirmed, static, public user assignment created now.
    static TagAssignment userStatic(const QString& tagId);
    static TagAssignment userStatic(const QString& tagId, qint64 createdAtMs);

    bool isStatic() const { return kind == TagKind::static_; }
    bool isPublic() const { return visibility == TagVisibility::public_; }
    // Every field equal (operator== compares identity only).
    bool sameAs(const TagAssignment& o) const;

    Json toJson() const;
    // Throws TypeError for a member of the wrong type.
    static TagAssignment fromJson(const Json& obj);

    // Identity is the tag, the kind and the confirmation only.
    bool operator==(const TagAssignment& o) const {
        return tagId == o.tagId && kind == o.kind && confirmed == o.confirmed;
    }
};
size_t qHash(const TagAssignment& a, size_t seed = 0);

struct TagPolicy {
    bool autoSuggest = true;
    qint64 maxTags = 20;
    bool inheritParentTags = false;
    bool dynamicEnabled = true;
    bool allowMultiParent = false;

    Json toJson() const;
    static TagPolicy fromJson(const Json& obj);
    bool operator==(const TagPolicy&) const = default;
};

class NoteTags {
public:
    NoteTags() = default;
    NoteTags(QList<TagAssignment> assignments, TagPolicy policy = {}, Json styles = Json::object());
    static NoteTags empty() { return NoteTags(); }

    QList<TagAssignment> assignments;
    TagPolicy policy;
    // Tag id to any JSON value.
    Json styles = Json::object();

    QList<TagAssignment> staticTags() const;
    QStringList staticTagIds() const;
    QList<TagAssignment> publicStaticTags() const;
    bool hasTag(const QString& tagId) const;
    void removeTag(const QString& tagId);
    // Moves the tag to the end as a confirmed static public user assignment.
    void addUserTag(const QString& tagId);

    Json toJson() const;
    static NoteTags fromJson(const Json& obj);

    // Every assignment, the policy and the styles equal.
    bool sameAs(const NoteTags& o) const;
};

// The read-only view of one stored assignment that the derived tag index uses.
struct TagAssignmentData {
    QString tagId;
    QString kind = QStringLiteral("static");
    QString source = QStringLiteral("user");
    std::optional<double> confidence;
    bool confirmed = true;

    bool isStatic() const { return kind == QLatin1String("static") || confirmed; }
    static TagAssignmentData fromJson(const Json& obj);
    // An entry of a plain id list.
    static TagAssignmentData fromPlainId(const QString& tagId) { return {tagId, "static", "user", std::nullopt, true}; }
};

// The outcome of removing one tag from every note.
struct TagRemovalResult {
    int removedCount = 0;
    int failedCount = 0;
};

// A container for a note of the first format with a plain tag list; names
// resolve through `lookup` when a store is loaded (null: the names are the ids).
NoteTags migrateFromV1Tags(const QStringList& names, qint64 migratedAtMs, TagLookup* lookup);
