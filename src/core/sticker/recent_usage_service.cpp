#include "core/sticker/recent_usage_service.h"

#include "core/decoration/sticker_pack_registry.h"
#include "foundation/io/atomic_file.h"
#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

RecentUsageService& RecentUsageService::instance() {
    static RecentUsageService service;
    return service;
}

void RecentUsageService::resetCache() {
    cachedTime_.reset();
    cachedSize_ = -1;
    cached_.clear();
}

void RecentUsageService::init(const QString& vaultFolder) {
    file_ = QDir(vaultFolder).filePath(QStringLiteral(".decoration_usage.json"));
    resetCache();
}

void RecentUsageService::dispose() {
    file_.reset();
    resetCache();
}

QStringList RecentUsageService::parseList(const QByteArray& bytes) {
    QStringList out;
    const std::optional<Json> j = json::parse(bytes);
    if (!j || !j->is_array()) return out;
    for (const Json& e : *j) {
        if (e.is_string()) out << json::toQ(e.get<std::string>());
    }
    return out;
}

QStringList RecentUsageService::getRecent() {
    if (!file_) return {};
    try {
        const QFileInfo info(*file_);
        if (!info.exists()) {
            cached_.clear();
            cachedTime_.reset();
            cachedSize_ = 0;
            return {};
        }
        const QDateTime time = info.lastModified();
        if (cachedTime_ && *cachedTime_ == time && cachedSize_ == info.size()) return cached_;
        QFile f(*file_);
        if (!f.open(QIODevice::ReadOnly)) throw IoError(f.errorString());
        const QByteArray bytes = f.readAll();
        // Text that is no JSON at all is a failed read; JSON of another shape is an empty list.
        if (!json::parse(bytes)) throw AppError(QStringLiteral("not JSON"));
        cached_ = parseList(bytes);
        cachedTime_ = time;
        cachedSize_ = info.size();
    } catch (...) {
        qWarning().noquote() << "[RecentUsageService] read failed: " + failureMessage(std::current_exception());
    }
    return cached_;
}

bool RecentUsageService::recordUsage(const QString& resourceId) {
    if (!file_ || resourceId.isEmpty()) return false;
    try {
        QStringList list = getRecent();
        list.removeOne(resourceId);
        list.prepend(resourceId);
        if (list.size() > kMaxEntries) list = list.mid(0, kMaxEntries);
        Json array = Json::array();
        for (const QString& id : list) array.push_back(json::toStd(id));
        atomic_file::replaceFile(*file_, json::dump(array), *file_ + QStringLiteral(".tmp"));
        const QFileInfo info(*file_);
        cached_ = list;
        cachedTime_ = info.lastModified();
        cachedSize_ = info.size();
        return true;
    } catch (...) {
        qWarning().noquote() << "[RecentUsageService] write failed: " + failureMessage(std::current_exception());
        return false;
    }
}

int RecentUsageService::recentHitsInPack(const StickerPack& pack, const QStringList& recentIds) {
    if (pack.items.isEmpty() || recentIds.isEmpty()) return 0;
    const QSet<QString> recent(recentIds.cbegin(), recentIds.cend());
    int hits = 0;
    for (const StickerSpec& s : pack.items) hits += recent.contains(s.resourceId) ? 1 : 0;
    return hits;
}
