#pragma once
// The tag export file: every live tag with its manual parents, and every
// registered style; written pretty with two spaces, read leniently where keys
// are missing and strictly where their types are wrong. An import adds the
// tags the vault lacks (matched by id) and registers the file's styles.
#include "core/tags/tag_style.h"
#include "utils/ordered_map.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QStringList>

class TagServiceV2;

struct TagNodeExport {
    QString tagId;
    QString name;
    QStringList parents;
};

struct TagExportData {
    int version = 1;
    QDateTime exportedAt;
    QList<TagNodeExport> tags;
    OrderedMap<QString, TagStyle> styles;

    // The live tags in graph order and every registered style.
    static TagExportData collect(const TagServiceV2& store, QDateTime now);
    Json toJson() const;
    // Throws TypeError for a value of the wrong type; `now` fills a missing time.
    static TagExportData fromJson(const Json& obj, QDateTime now);
};

struct TagImportResult {
    int added = 0;
    int skipped = 0;
    int styles = 0;
    QStringList errors;
};

namespace tag_export {

// Files above this are refused before they are read.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// "2026-03-05T14:30:00.123", with three more digits when there are microseconds.
QString isoLocal(const QDateTime& time);
// "tessik_tags_2026-03-05.json".
QString fileName(const QDate& day);
// The file's text (UTF-8, two-space indent).
QByteArray encode(const TagExportData& data);
// Decodes a file's bytes; throws with the reason (too large, not JSON, not
// an object, wrong types).
TagExportData decode(const QByteArray& bytes, QDateTime now);
// Reads and decodes a file; throws with the reason (too large, unreadable,
// not JSON, not an object, wrong types).
TagExportData readFile(const QString& path, QDateTime now);
// Replaces the file atomically: a crash leaves the old file or the new one.
void writeFile(const QString& path, const QByteArray& bytes);

// Adds the file's new tags and registers its styles, then saves once. A
// parent that would close a cycle is dropped (with an error line); an entry
// without an id is skipped (with one). Names are cleaned as every tag name
// from outside is: markup removed, at most 100 units.
QCoro::Task<TagImportResult> importData(TagServiceV2& store, TagExportData data, qint64 nowMs);

}  // namespace tag_export
