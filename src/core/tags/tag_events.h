#pragma once
// The events the tag store posts.
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>

enum class TagUpdateType { tagCreated, tagUpdated, tagDeleted, styleUpdated, suggestionDismissed };
// "TagUpdateType.tagCreated" and the like.
QString describe(TagUpdateType t);

struct TagUpdateEvent {
    TagUpdateType type = TagUpdateType::tagUpdated;
    QString tagId;

    static TagUpdateEvent tagCreated(const QString& id) { return {TagUpdateType::tagCreated, id}; }
    static TagUpdateEvent tagUpdated(const QString& id) { return {TagUpdateType::tagUpdated, id}; }
    static TagUpdateEvent tagDeleted(const QString& id) { return {TagUpdateType::tagDeleted, id}; }
    static TagUpdateEvent styleUpdated(const QString& id) { return {TagUpdateType::styleUpdated, id}; }
    static TagUpdateEvent suggestionDismissed(const QString& id) { return {TagUpdateType::suggestionDismissed, id}; }
    bool operator==(const TagUpdateEvent& o) const { return type == o.type && tagId == o.tagId; }
};

// The tags of one note changed.
struct TagsChangedEvent {
    QString noteId;
    QString oldHash;
    QString newHash;
    qint64 timestamp = 0;

    // The decimal text of a hash of the ids, sorted and joined with ",".
    static QString hashOf(QStringList tagIds);
};

struct SuggestionsChangedEvent {};

Q_DECLARE_METATYPE(TagUpdateEvent)
Q_DECLARE_METATYPE(TagsChangedEvent)
Q_DECLARE_METATYPE(SuggestionsChangedEvent)
