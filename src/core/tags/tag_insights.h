#pragma once
// Short observations on tag hygiene over the notes listed in the sidebar:
// untagged notes, well-used tags not used lately, nearly identical tags.
#include "utils/ordered_map.h"
#include "core/tags/tagged_note.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

class TagServiceV2;

enum class TagInsightType { untaggedNotes, dormantTag, overlappingTags };

struct TagInsight {
    TagInsightType type;
    // "count"; "tag", "noteCount"; "tag1", "tag2", "similarity".
    QVariantMap data;

    // The one-line text of the insight card, in the interface language.
    QString text() const;
};

namespace TagInsightEngine {
// `tagCounts`: tag to the number of listed notes carrying it, in order of
// first appearance. Only the store's recent-tags list is read.
QList<TagInsight> analyze(const QList<TaggedNote>& notes, const OrderedMap<QString, int>& tagCounts,
                          const TagServiceV2& store);
}  // namespace TagInsightEngine
