#pragma once
// The rules of folding source tags into a target: near-duplicate ids, and
// the tag list a note ends with.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tag_merge {

// Trimmed, lower-cased, without "_", "-", white space, "." and "·".
QString duplicateKey(const QString& id);
// Groups of two or more ids sharing a key, in the order of their first
// member; members keep the given order.
QList<QStringList> duplicateGroups(const QStringList& ids);
// The first occurrence of each source goes; the target is appended when
// missing. None when the note carries no source.
std::optional<QStringList> mergedTags(QStringList tags, const QStringList& sources, const QString& target);

}  // namespace tag_merge
