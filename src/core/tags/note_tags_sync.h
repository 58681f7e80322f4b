#pragma once
// How a note's plain tag list (the legacy list of names) and its NoteTags
// container are kept in step. The note model calls these; the store is used
// only when it is loaded (pass it as null otherwise).
#include "models/note_tags.h"

#include <QtCore/QStringList>

class TagServiceV2;

namespace note_tags_sync {

// The names of the public static assignments, in order: the tag's name when
// the store knows the id, else the id.
QStringList legacyTagList(const NoteTags& tags, const TagServiceV2* store);

// Brings the container in step with a newly set list of names: ids missing
// from the static tags are added as user tags, static tags no longer listed
// are removed; dynamic assignments stay.
void applyLegacyTagList(NoteTags& tags, const QStringList& names, TagServiceV2* store);

}  // namespace note_tags_sync
