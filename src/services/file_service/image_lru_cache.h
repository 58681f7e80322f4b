#pragma once
// Decrypted attachment bytes kept in memory, so that showing an image again
// does not decrypt it again. Bounded by the sum of the byte lengths; the least
// recently used entries go first. UI thread only (no lock).
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <list>
#include <optional>

class ImageLruCache {
public:
    static constexpr qint64 kDefaultMaxBytes = 100LL * 1024 * 1024;

    explicit ImageLruCache(qint64 maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}
    ImageLruCache(const ImageLruCache&) = delete;
    ImageLruCache& operator=(const ImageLruCache&) = delete;

    // The process-wide cache.
    static ImageLruCache& instance();

    // "<noteId>/<resourceId>".
    static QString cacheKey(const QString& noteId, const QString& resourceId);

    // A hit becomes the most recently used entry.
    std::optional<QByteArray> get(const QString& key);
    // Replaces an entry of the same key, then evicts from the old end until
    // the budget holds; an entry larger than the budget does not stay.
    void put(const QString& key, const QByteArray& bytes);
    // Drops every entry of the note (keys beginning "<noteId>/").
    void evictForNote(const QString& noteId);
    void clear();

    qint64 maxBytes() const { return maxBytes_; }
    qint64 currentBytes() const { return currentBytes_; }
    int size() const { return int(order_.size()); }
    bool contains(const QString& key) const { return index_.contains(key); }
    // Keys from least to most recently used.
    QStringList keys() const;

private:
    using Entry = std::pair<QString, QByteArray>;
    using Order = std::list<Entry>;

    void remove(Order::iterator it);
    void evictIfNeeded();

    qint64 maxBytes_;
    qint64 currentBytes_ = 0;
    Order order_;  // least recently used first
    QHash<QString, Order::iterator> index_;
};
