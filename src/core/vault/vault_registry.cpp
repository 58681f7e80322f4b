#include "core/vault/vault_registry.h"

#include "core/app_settings/settings_service.h"
#include "platform/folder_bookmarks.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFuture>
#include <QtCore/QPromise>

#include <memory>

namespace {

// One lock for every instance: the tail of a chain of holders. Used on the
// UI thread only.
QFuture<void>& lockTail() {
    static QFuture<void> tail;
    return tail;
}

struct LockHold {
    std::shared_ptr<QPromise<void>> gate;
    ~LockHold() {
        if (gate) gate->finish();
    }
};

QCoro::Task<std::unique_ptr<LockHold>> acquire() {
    QFuture<void> previous = lockTail();
    auto hold = std::make_unique<LockHold>();
    hold->gate = std::make_shared<QPromise<void>>();
    hold->gate->start();
    lockTail() = hold->gate->future();
    if (!previous.isFinished()) co_await previous;
    co_return hold;
}

}  // namespace

VaultRegistry::VaultRegistry(SettingsService* settings, FolderBookmarks* bookmarks)
    : settings_(settings ? *settings : SettingsService::instance()),
      bookmarks_(bookmarks ? *bookmarks : FolderBookmarks::instance()) {}

QString VaultRegistry::lexicalForm(const QString& path) { return QDir::cleanPath(path); }

QStringList VaultRegistry::withFront(const QStringList& recents, const QString& path) {
    QStringList out{path};
    const QString key = lexicalForm(path);
    for (const QString& r : recents) {
        if (out.size() >= kMaxRecents) break;
        if (lexicalForm(r) != key) out << r;
    }
    return out;
}

std::optional<QString> VaultRegistry::normalizePath(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    const QString absolute = QDir(path).absolutePath();
    QString resolved = QFileInfo(absolute).canonicalFilePath();
    if (resolved.isEmpty()) resolved = absolute;
    resolved = lexicalForm(resolved);
    const QFileInfo fi(resolved);
    if (!fi.isDir()) return std::nullopt;
    return resolved;
}

VaultRegistry::Unified VaultRegistry::parse(const Json& section) {
    Unified u;
    if (!section.is_object()) return {};
    if (auto it = section.find("recents"); it != section.end() && it->is_array()) {
        for (const Json& e : *it) {
            if (e.is_string()) u.recents << json::toQ(e.get<std::string>());
        }
    }
    if (auto it = section.find("lastUsed"); it != section.end() && it->is_string()) {
        u.lastUsed = json::toQ(it->get<std::string>());
    }
    if (auto it = section.find("bookmarks"); it != section.end() && it->is_object()) {
        for (const auto& [k, v] : it->items()) {
            if (!v.is_string()) return {};  // a section we cannot read whole reads as empty
        }
        u.bookmarks = *it;
    }
    return u;
}

QCoro::Task<VaultRegistry::Unified> VaultRegistry::readUnified() {
    try {
        const Json section = co_await settings_.loadVaultRegistry();
        co_return parse(section);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[VaultRegistry] reading the registry failed:" << e.what();
        co_return Unified{};
    }
}

QCoro::Task<void> VaultRegistry::writeUnified(std::optional<QString> lastUsed, QStringList recents,
                                              std::optional<Json> bookmarks) {
    Json out = Json::object();
    Json list = Json::array();
    for (const QString& r : recents) list.push_back(json::toStd(r));
    out["recents"] = std::move(list);
    if (lastUsed && !lastUsed->isEmpty()) out["lastUsed"] = json::toStd(*lastUsed);
    if (bookmarks) {
        out["bookmarks"] = *bookmarks;
    } else {
        try {
            const Json stored = co_await settings_.loadVaultRegistry();
            if (stored.is_object()) {
                if (auto it = stored.find("bookmarks"); it != stored.end() && it->is_object()) out["bookmarks"] = *it;
            }
        } catch (const std::exception&) {
        }
    }
    co_await settings_.saveVaultRegistry(std::move(out));
}

QCoro::Task<QStringList> VaultRegistry::listRecent() {
    auto hold = co_await acquire();
    const Unified u = co_await readUnified();
    co_return co_await recentOf(u);
}

QCoro::Task<VaultRegistry::LastAndRecent> VaultRegistry::lastUsedAndRecent() {
    auto hold = co_await acquire();
    const Unified u = co_await readUnified();
    LastAndRecent out;
    out.recent = co_await recentOf(u);
    if (u.lastUsed) out.last = normalizePath(*u.lastUsed);
    if (!out.last && !out.recent.isEmpty()) out.last = out.recent.first();
    co_return out;
}

QCoro::Task<QStringList> VaultRegistry::recentOf(const Unified& u) {
    QStringList result;
    QStringList seen;
    for (const QString& entry : u.recents) {
        const std::optional<QString> n = normalizePath(entry);
        if (!n) continue;
        const QString key = lexicalForm(*n);
        if (seen.contains(key)) continue;
        seen << key;
        result << *n;
        if (result.size() >= kMaxRecents) break;
    }
    if (result.isEmpty() && !u.recents.isEmpty()) co_return result;
    bool same = result.size() == u.recents.size();
    for (qsizetype i = 0; same && i < result.size(); ++i) same = lexicalForm(result[i]) == lexicalForm(u.recents[i]);
    if (same) co_return result;
    try {
        co_await writeUnified(u.lastUsed, result, u.bookmarks);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[VaultRegistry] rewriting the recent list failed:" << e.what();
    }
    co_return result;
}

QCoro::Task<void> VaultRegistry::addRecent(QString path) {
    const std::optional<QString> n = normalizePath(path);
    if (!n) co_return;
    auto hold = co_await acquire();
    const Unified u = co_await readUnified();
    const QStringList recents = withFront(u.recents, *n);
    co_await writeUnified(u.lastUsed, recents, u.bookmarks);
}

QCoro::Task<void> VaultRegistry::setLastUsed(QString path) {
    const std::optional<QString> n = normalizePath(path);
    if (!n) co_return;
    auto hold = co_await acquire();
    const Unified u = co_await readUnified();
    const QStringList recents = withFront(u.recents, *n);
    // Each open of the vault opened last finds the registry saying so
    // already: its synced write took a launch 5-35 ms it waited for.
    if (u.lastUsed == *n && recents == u.recents) co_return;
    co_await writeUnified(*n, recents, u.bookmarks);
}

QCoro::Task<void> VaultRegistry::removeRecent(QString path) {
    auto hold = co_await acquire();
    const Unified u = co_await readUnified();
    const QString key = lexicalForm(path);
    QStringList recents;
    for (const QString& r : u.recents) {
        if (lexicalForm(r) != key) recents << r;
    }
    std::optional<QString> last = u.lastUsed;
    if (last && lexicalForm(*last) == key) last.reset();
    co_await writeUnified(last, recents, u.bookmarks);
}

QCoro::Task<std::optional<QString>> VaultRegistry::getLastUsed() {
    const Unified u = co_await readUnified();
    if (u.lastUsed) {
        if (std::optional<QString> n = normalizePath(*u.lastUsed)) co_return n;
    }
    // A new user's start asks this before its first frame: with no recents
    // there is nothing the listing could find, so the registry is read once.
    if (u.recents.isEmpty()) co_return std::nullopt;
    const QStringList recents = co_await listRecent();
    if (recents.isEmpty()) co_return std::nullopt;
    co_return recents.first();
}

QCoro::Task<void> VaultRegistry::createAndSaveBookmark(QString path) {
    if (!bookmarks_.needed()) {
        qDebug().noquote() << "[VaultRegistry] folder bookmarks are not needed on this system; the path is used directly";
        co_return;
    }
    try {
        const QString bookmark = bookmarks_.create(QDir(path).absolutePath());
        co_await saveBookmark(path, bookmark);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[VaultRegistry] bookmark for" << path << "failed:" << e.what();
    }
}

QCoro::Task<void> VaultRegistry::saveBookmark(QString path, QString bookmark) {
    auto hold = co_await acquire();
    const Unified u = co_await readUnified();
    Json bookmarks = u.bookmarks;
    bookmarks[json::toStd(lexicalForm(path))] = json::toStd(bookmark);
    co_await writeUnified(u.lastUsed, u.recents, bookmarks);
}

QCoro::Task<std::optional<QString>> VaultRegistry::getBookmark(QString path) {
    const Unified u = co_await readUnified();
    const std::string key = json::toStd(lexicalForm(path));
    if (auto it = u.bookmarks.find(key); it != u.bookmarks.end()) co_return json::toQ(it->get<std::string>());
    co_return std::nullopt;
}

QCoro::Task<void> VaultRegistry::removeBookmark(QString path) {
    auto hold = co_await acquire();
    const Unified u = co_await readUnified();
    Json bookmarks = u.bookmarks;
    bookmarks.erase(json::toStd(lexicalForm(path)));
    co_await writeUnified(u.lastUsed, u.recents, bookmarks);
}

QCoro::Task<bool> VaultRegistry::beginScopedAccess(QString path) {
    if (!bookmarks_.needed()) co_return QFileInfo(path).isDir();
    const std::optional<QString> bookmark = co_await getBookmark(path);
    if (!bookmark || bookmark->isEmpty()) co_return false;
    try {
        const QString folder = bookmarks_.resolve(*bookmark);
        co_return bookmarks_.startAccess(folder);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[VaultRegistry] access to" << path << "failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<void> VaultRegistry::beginScopedAccessForAllBookmarks() {
    if (!bookmarks_.needed()) co_return;
    const Unified u = co_await readUnified();
    for (const auto& [folder, bookmark] : u.bookmarks.items()) {
        try {
            bookmarks_.startAccess(bookmarks_.resolve(json::toQ(bookmark.get<std::string>())));
        } catch (const std::exception& e) {
            qWarning().noquote() << "[VaultRegistry] access to" << json::toQ(folder) << "failed:" << e.what();
        }
    }
}
