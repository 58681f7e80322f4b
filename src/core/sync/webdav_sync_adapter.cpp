#include "core/sync/webdav_sync_adapter.h"

#include "core/sync/sync_files.h"
#include "utils/coro_timing.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QPromise>

#include <functional>

namespace tessik::detail_webdav_sync_adapter {

QString inVault(const QString& vaultId, const QString& relative) { return vaultId + QLatin1Char('/') + relative; }

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// "a", "a/b", "a/b/c" of "/a/b/c/", empty segments skipped.
QStringList levelsOf(const QString& folder) {
    QStringList levels;
    QString prefix;
    for (const QString& segment : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix = prefix.isEmpty() ? segment : prefix + QLatin1Char('/') + segment;
        levels << prefix;
    }
    return levels;
}

// A write refused because a folder on its way is missing: 409 as WebDAV
// says, 404 on some servers. The status is the number after the last " => ".
bool missingFolder(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& e) {
        const QString message = e.en();
        const qsizetype at = message.lastIndexOf(QLatin1String(" => "));
        if (at < 0) return false;
        const QString status = message.mid(at + 4).section(QLatin1Char(' '), 0, 0);
        return status == QLatin1String("409") || status == QLatin1String("404");
    } catch (...) {
        return false;
    }
}

}  // namespace tessik::detail_webdav_sync_adapter

WebDavSyncAdapter::WebDavSyncAdapter(std::shared_ptr<WebDavClient> client)
    : WebDavSyncAdapter(std::move(client), Options()) {}

WebDavSyncAdapter::WebDavSyncAdapter(std::shared_ptr<WebDavClient> client, Options options)
    : client_(std::move(client)), options_(std::move(options)) {
    if (!options_.timers) options_.timers = TimerSource::system();
}

QCoro::Task<RemoteIndexRead> WebDavSyncAdapter::readIndexJsonWithMeta(QString vaultId) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, QStringLiteral("index.json"));
    RemoteIndexRead read;
    bool taggedByGet = false;
    for (int attempt = 0;; ++attempt) {
        std::optional<WebDavText> got;
        if (keptIndex_ && keptIndex_->path == path) {
            const QString tag = keptIndex_->etag;
            got = co_await client_->readTextUnlessTagged(path, tag);
            if (!got && keptIndex_ && keptIndex_->path == path && keptIndex_->etag == tag) {
                read.text = keptIndex_->text;
                read.etag = tag;
                sawFolder(vaultId, vaultId);
                co_return read;
            }
            if (!got) got = co_await client_->readTextWithEtag(path);
        } else {
            got = co_await client_->readTextWithEtag(path);
        }
        read.text = got->text;
        read.etag = got->etag;
        taggedByGet = read.etag.has_value();
        if (!read.etag) read.etag = co_await client_->headEtag(path);
        if (!read.etag || !isWeak(*read.etag) || attempt + 1 >= options_.weakTagReads) break;
        // Changed within the last second: its strong tag exists once the
        // second is over, and text and tag must be read together.
        co_await coro::sleepFor(options_.timers, options_.weakTagWait);
    }
    // A tag from a separate HEAD may belong to a later version than the text.
    if (read.text && taggedByGet && !isWeak(*read.etag)) {
        keptIndex_ = KeptIndex{path, *read.etag, *read.text};
    } else {
        keptIndex_.reset();
    }
    if (read.text) sawFolder(vaultId, vaultId);
    co_return read;
}

QCoro::Task<void> WebDavSyncAdapter::writeIndexJson(QString vaultId, QByteArray text, std::optional<QString> ifMatch) {
    const bool passedOver = co_await readyFolders(vaultId, vaultId);
    co_await putIndex(std::move(vaultId), std::move(text), std::move(ifMatch), passedOver);
}

QCoro::Task<bool> WebDavSyncAdapter::readyIndexFolder(QString vaultId) {
    co_await readyFolders(vaultId, vaultId);
    co_return true;
}

QCoro::Task<void> WebDavSyncAdapter::writeIndexJsonInReadyFolder(QString vaultId, QByteArray text,
                                                                 std::optional<QString> ifMatch) {
    // Readied on what this session knew of it, or found just now: either way
    // a folder gone since is made again.
    const bool known = knows(vaultId, vaultId);
    co_await putIndex(std::move(vaultId), std::move(text), std::move(ifMatch), known);
}

QCoro::Task<void> WebDavSyncAdapter::putIndex(QString vaultId, QByteArray text, std::optional<QString> ifMatch,
                                              bool passedOver) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, QStringLiteral("index.json"));
    if (ifMatch && isWeak(*ifMatch)) {
        // The server would refuse it anyway; refuse it without sending, so the
        // round reads again.
        throw HttpException(QStringLiteral("PUT %1 => 412 (Precondition Failed)").arg(path));
    }
    auto put = [client = client_, path, text = std::move(text), ifMatch = std::move(ifMatch)] {
        return client->writeText(path, text, ifMatch);
    };
    co_await sendInto(vaultId, vaultId, passedOver, std::move(put));
}

QCoro::Task<void> WebDavSyncAdapter::sendInto(QString vaultId, QString folder, bool passedOver,
                                              std::function<QCoro::Task<void>()> send) {
    std::exception_ptr failure;
    try {
        co_await send();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        sawFolder(vaultId, folder);
        co_return;
    }
    forgetFolders(vaultId);
    if (!passedOver || !tessik::detail_webdav_sync_adapter::missingFolder(failure)) std::rethrow_exception(failure);
    // The folder went after this session saw it: every level is asked for
    // (and made) as for a folder never seen, and the write sent once more.
    co_await readyFolders(vaultId, folder);
    co_await send();
    sawFolder(vaultId, folder);
}

QCoro::Task<bool> WebDavSyncAdapter::readyFolders(QString vaultId, QString folder) {
    const QStringList levels = tessik::detail_webdav_sync_adapter::levelsOf(folder);
    if (levels.isEmpty()) co_return false;
    if (!sessions_.contains(vaultId)) {
        co_await client_->ensureAllDirs(folder);
        co_return false;
    }
    // A folder known to exist holds every level above it.
    qsizetype from = levels.size();
    while (from > 0 && !knows(vaultId, levels[from - 1])) --from;
    bool passedOver = from > 0;
    for (qsizetype i = from; i < levels.size(); ++i) {
        const QString& level = levels[i];
        auto session = sessions_.find(vaultId);
        if (session != sessions_.end()) {
            auto checking = session->checking.find(level);
            if (checking != session->checking.end()) {
                // Another write of this round is asking for it: its answer
                // serves this one too; if it found nothing, this one asks.
                QFuture<void> answered = *checking;
                co_await answered;
                if (knows(vaultId, level)) {
                    passedOver = true;
                    continue;
                }
            }
        }
        auto answered = std::make_shared<QPromise<void>>();
        answered->start();
        session = sessions_.find(vaultId);
        if (session != sessions_.end()) session->checking.insert(level, answered->future());
        std::exception_ptr failure;
        try {
            co_await client_->ensureDir(level);
        } catch (...) {
            failure = std::current_exception();
        }
        session = sessions_.find(vaultId);
        if (session != sessions_.end()) {
            session->checking.remove(level);
            if (!failure) session->known.insert(level);
        }
        answered->finish();
        if (failure) std::rethrow_exception(failure);
    }
    co_return passedOver;
}

void WebDavSyncAdapter::sawFolder(const QString& vaultId, const QString& folder) {
    auto session = sessions_.find(vaultId);
    if (session == sessions_.end()) return;
    for (const QString& level : tessik::detail_webdav_sync_adapter::levelsOf(folder)) session->known.insert(level);
}

void WebDavSyncAdapter::forgetFolders(const QString& vaultId) {
    auto session = sessions_.find(vaultId);
    if (session != sessions_.end()) session->known.clear();
}

bool WebDavSyncAdapter::knows(const QString& vaultId, const QString& folder) const {
    auto session = sessions_.constFind(vaultId);
    return session != sessions_.constEnd() && session->known.contains(folder);
}

QCoro::Task<void> WebDavSyncAdapter::lookForFolder(QString vaultId, QString folder) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, folder);
    if (!sessions_.contains(vaultId) || knows(vaultId, path)) co_return;
    bool found = false;
    try {
        found = co_await client_->dirExists(path);
    } catch (const std::exception&) {
        // The write that needs the folder asks again and meets the failure.
    }
    if (found) sawFolder(vaultId, path);
}

QCoro::Task<QStringList> WebDavSyncAdapter::listRemoteFiles(QString vaultId, QString folder) {
    const QString path = folder.isEmpty() ? vaultId + QLatin1Char('/')
                                          : tessik::detail_webdav_sync_adapter::inVault(vaultId, folder);
    try {
        QStringList names = co_await client_->listDirectory(path, true);
        sawFolder(vaultId, path);
        // What an upload cut short before its move left behind.
        names.removeIf([](const QString& n) { return n.endsWith(QLatin1String(".~sync.tmp")); });
        co_return names;
    } catch (const std::exception&) {
        co_return QStringList();
    }
}

QCoro::Task<void> WebDavSyncAdapter::uploadFile(QString vaultId, QString relativePath, QString localFile) {
    namespace d = tessik::detail_webdav_sync_adapter;
    const QString path = d::inVault(vaultId, relativePath);
    const QString folder = d::folderOf(path);
    // The file is read while its folders are checked; a failed check still
    // counts first, as it would have come first.
    auto read = [localFile] { return sync_files::readAll(localFile); };
    QCoro::Task<QByteArray> reading = sync_files::run(std::move(read));
    std::exception_ptr folderFailure;
    bool passedOver = false;
    try {
        passedOver = co_await readyFolders(vaultId, folder);
    } catch (...) {
        folderFailure = std::current_exception();
    }
    std::optional<QByteArray> bytes;
    std::exception_ptr readFailure;
    try {
        bytes = co_await std::move(reading);
    } catch (...) {
        readFailure = std::current_exception();
    }
    if (folderFailure) std::rethrow_exception(folderFailure);
    if (readFailure) std::rethrow_exception(readFailure);
    auto upload = [client = client_, path, bytes = std::move(*bytes)] { return client->uploadBytes(path, bytes); };
    co_await sendInto(vaultId, folder, passedOver, std::move(upload));
}

QCoro::Task<void> WebDavSyncAdapter::downloadFile(QString vaultId, QString relativePath, QString localFile) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, relativePath);
    std::exception_ptr failure;
    try {
        co_await client_->downloadFile(path, localFile);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) sawFolder(vaultId, tessik::detail_webdav_sync_adapter::folderOf(path));
    // Missing is the one not-found kind every backend raises.
    if (failure && sync_errors::isNotFound(failure)) throw RemoteNotFound(relativePath);
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> WebDavSyncAdapter::deleteRemoteFile(QString vaultId, QString relativePath) {
    co_await client_->deleteRemote(tessik::detail_webdav_sync_adapter::inVault(vaultId, relativePath));
}

QCoro::Task<bool> WebDavSyncAdapter::remoteFileExists(QString vaultId, QString name) {
    (void)name;
    const bool found = co_await client_->fileExists(tessik::detail_webdav_sync_adapter::inVault(vaultId, QStringLiteral("mk.json")));
    co_return found;
}

QCoro::Task<std::optional<QByteArray>> WebDavSyncAdapter::readVaultMeta(QString vaultId) {
    const WebDavText got =
        co_await client_->readTextWithEtag(tessik::detail_webdav_sync_adapter::inVault(vaultId, QStringLiteral("vault_meta.enc")));
    if (got.text) sawFolder(vaultId, vaultId);
    co_return got.text;
}

QCoro::Task<void> WebDavSyncAdapter::writeVaultMeta(QString vaultId, QByteArray text) {
    const bool passedOver = co_await readyFolders(vaultId, vaultId);
    auto put = [client = client_, path = tessik::detail_webdav_sync_adapter::inVault(vaultId, QStringLiteral("vault_meta.enc")),
                text = std::move(text)] { return client->writeText(path, text); };
    co_await sendInto(vaultId, vaultId, passedOver, std::move(put));
}

QCoro::Task<std::optional<QString>> WebDavSyncAdapter::checkActiveSyncSession(QString vaultId) {
    (void)vaultId;
    co_return std::nullopt;
}

QCoro::Task<void> WebDavSyncAdapter::beginSyncSession(QString vaultId, QString deviceId) {
    (void)deviceId;
    // What this session learns of the vault's folders starts empty.
    sessions_.insert(vaultId, SessionFolders());
    co_return;
}

QCoro::Task<void> WebDavSyncAdapter::endSyncSession(QString vaultId) {
    sessions_.remove(vaultId);
    co_return;
}
