#include "services/file_service/image_lru_cache.h"

#include <QtCore/QStringList>

ImageLruCache& ImageLruCache::instance() {
    static ImageLruCache cache;
    return cache;
}

QString ImageLruCache::cacheKey(const QString& noteId, const QString& resourceId) {
    return noteId + QLatin1Char('/') + resourceId;
}

std::optional<QByteArray> ImageLruCache::get(const QString& key) {
    const auto found = index_.constFind(key);
    if (found == index_.cend()) return std::nullopt;
    Order::iterator it = found.value();
    order_.splice(order_.end(), order_, it);  // iterators stay valid
    return it->second;
}

void ImageLruCache::put(const QString& key, const QByteArray& bytes) {
    if (const auto found = index_.constFind(key); found != index_.cend()) remove(found.value());
    order_.emplace_back(key, bytes);
    index_.insert(key, std::prev(order_.end()));
    currentBytes_ += bytes.size();
    evictIfNeeded();
}

void ImageLruCache::evictForNote(const QString& noteId) {
    const QString prefix = noteId + QLatin1Char('/');
    for (auto it = order_.begin(); it != order_.end();) {
        const auto next = std::next(it);
        if (it->first.startsWith(prefix)) remove(it);
        it = next;
    }
}

void ImageLruCache::clear() {
    order_.clear();
    index_.clear();
    currentBytes_ = 0;
}

QStringList ImageLruCache::keys() const {
    QStringList out;
    out.reserve(qsizetype(order_.size()));
    for (const Entry& e : order_) out.append(e.first);
    return out;
}

void ImageLruCache::remove(Order::iterator it) {
    currentBytes_ -= it->second.size();
    index_.remove(it->first);
    order_.erase(it);
}

void ImageLruCache::evictIfNeeded() {
    while (currentBytes_ > maxBytes_ && !order_.empty()) remove(order_.begin());
}
