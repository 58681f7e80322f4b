#pragma once
// The stickers the user picked last in the open vault, newest first, kept in
// ".decoration_usage.json" in the vault's root (plain JSON: resource ids only).
// Reads go through a cache kept while the file's time and size stay the same,
// so the sticker panel may ask on every rebuild. Calls come from the
// interface thread, one at a time: each write is done before the next starts.
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

struct StickerPack;

class RecentUsageService {
public:
    static constexpr int kMaxEntries = 50;
    static RecentUsageService& instance();

    // Binds the vault's file and empties the cache; touches no file.
    void init(const QString& vaultFolder);
    void dispose();
    bool bound() const { return file_.has_value(); }

    // Newest first. A missing file is an empty list; an unreadable one gives
    // the last list known (logged).
    QStringList getRecent();
    // Moves the id to the front and writes the file; false when nothing was written.
    bool recordUsage(const QString& resourceId);
    // The pack's entries found in the list (an id listed twice counts once).
    static int recentHitsInPack(const StickerPack& pack, const QStringList& recentIds);
    // A file's text as a list: strings of a top-level array, nothing else.
    static QStringList parseList(const QByteArray& bytes);

private:
    void resetCache();

    std::optional<QString> file_;
    std::optional<QDateTime> cachedTime_;
    qint64 cachedSize_ = -1;
    QStringList cached_;
};
