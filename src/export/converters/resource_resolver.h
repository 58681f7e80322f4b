#pragma once
// Loads the pictures and attachments an export names by resource id: the
// bytes through the run's loader, the type from the bytes' magic (else the
// id's extension), the pixel size from image headers alone. What it
// resolved is kept in a first-in, first-out cache of at most 50 MiB, keyed by
// note and resource id. It also names the files: one name per note and
// resource, unique in the run, so every writer and every saved file agree.
#include "export/export_context.h"
#include "export/models/export_file_names.h"
#include "export/models/resolved_resource.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <deque>
#include <optional>
#include <utility>

class ResourceResolver {
public:
    static constexpr qint64 kMaxCachedBytes = 52'428'800;  // 50 MiB
    static constexpr qint64 kMaxEntryBytes = 26'214'400;   // 25 MiB

    explicit ResourceResolver(export_loaders::ResolveResource loader);

    // None when the loader finds no bytes (nothing is cached then). An error
    // of the loader reaches the caller.
    QCoro::Task<std::optional<ResolvedResource>> resolve(QString noteId, QString resourceId);

    // The file name of that note's resource in this run: the same for the
    // same pair, never the same for two pairs.
    QString fileNameFor(const QString& noteId, const QString& resourceId, const QString& mimeType);

    qint64 cachedBytes() const { return cachedBytes_; }
    qsizetype cachedCount() const { return cache_.size(); }
    bool isCached(const QString& noteId, const QString& resourceId) const {
        return cache_.contains(cacheKey(noteId, resourceId));
    }

    // The type the bytes' magic tells, none when they tell nothing.
    static std::optional<QString> detectMimeFromBytes(const QByteArray& bytes);
    // Width and height from the header of a PNG, GIF, JPEG or WebP.
    static std::optional<std::pair<int, int>> extractImageSize(const QByteArray& bytes, const QString& mimeType);

private:
    static QString cacheKey(const QString& noteId, const QString& resourceId) { return noteId + u':' + resourceId; }
    void addToCache(const QString& key, const ResolvedResource& resource);

    export_loaders::ResolveResource loader_;
    QHash<QString, ResolvedResource> cache_;
    std::deque<QString> order_;  // cache keys, oldest first
    qint64 cachedBytes_ = 0;
    QHash<QString, QString> fileNames_;  // cache key -> file name
    export_file_names::UniqueNames takenNames_;
};
