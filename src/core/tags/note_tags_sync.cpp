#include "core/tags/note_tags_sync.h"

#include "core/tags/tag_service.h"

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

}  // namespace note_tags_sync
