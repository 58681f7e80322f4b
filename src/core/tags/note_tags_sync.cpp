#include "core/tags/note_tags_sync.h"

#include "core/tags/tag_service.h"

#include <QtCore/QDebug>
#include <QtCore/QSet>

namespace note_tags_sync {

QStringList legacyTagList(const NoteTags& tags, const TagServiceV2* store) {
    QStringList out;
    for (const TagAssignment& a : tags.publicStaticTags()) {
        out.append(store && store->isLoaded() ? store->displayNameFor(a.tagId) : a.tagId);
    }
    return out;
}

void applyLegacyTagList(NoteTags& tags, const QStringList& names, TagServiceV2* store) {
    QStringList resolved;
    for (const QString& name : names) {
        resolved.append(store && store->isLoaded() ? store->ensureTagSync(name) : name);
    }
    const QStringList staticIds = tags.staticTagIds();
    for (const QString& id : resolved) {
        if (!staticIds.contains(id)) tags.addUserTag(id);
    }
    const QSet<QString> keep(resolved.begin(), resolved.end());
    for (const QString& id : staticIds) {
        if (!keep.contains(id)) tags.removeTag(id);
    }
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

}  // namespace note_tags_sync
