#include "core/sync/webdav_sync_adapter.h"

#include "core/sync/sync_files.h"
#include "utils/coro_timing.h"

namespace tessik::detail_webdav_sync_adapter {

QString inVault(const QString& vaultId, const QString& relative) { return vaultId + QLatin1Char('/') + relative; }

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
    co_return read;
}

QCoro::Task<void> WebDavSyncAdapter::writeIndexJson(QString vaultId, QByteArray text, std::optional<QString> ifMatch) {
    co_await client_->ensureAllDirs(vaultId);
    co_await writeIndexJsonInReadyFolder(std::move(vaultId), std::move(text), std::move(ifMatch));
}

QCoro::Task<bool> WebDavSyncAdapter::readyIndexFolder(QString vaultId) {
    co_await client_->ensureAllDirs(vaultId);
    co_return true;
}

QCoro::Task<void> WebDavSyncAdapter::writeIndexJsonInReadyFolder(QString vaultId, QByteArray text,
                                                                 std::optional<QString> ifMatch) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, QStringLiteral("index.json"));
    if (ifMatch && isWeak(*ifMatch)) {
        // The server would refuse it anyway; refuse it without sending, so the
        // round reads again.
        throw HttpException(QStringLiteral("PUT %1 => 412 (Precondition Failed)").arg(path));
    }
    co_await client_->writeText(path, std::move(text), ifMatch);
}

QCoro::Task<QStringList> WebDavSyncAdapter::listRemoteFiles(QString vaultId, QString folder) {
    const QString path = folder.isEmpty() ? vaultId + QLatin1Char('/')
                                          : tessik::detail_webdav_sync_adapter::inVault(vaultId, folder);
    try {
        QStringList names = co_await client_->listDirectory(path, true);
        // What an upload cut short before its move left behind.
        names.removeIf([](const QString& n) { return n.endsWith(QLatin1String(".~sync.tmp")); });
        co_return names;
    } catch (const std::exception&) {
        co_return QStringList();
    }
}

QCoro::Task<void> WebDavSyncAdapter::uploadFile(QString vaultId, QString relativePath, QString localFile) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, relativePath);
    // The file is read while its folders are checked; a failed check still
    // counts first, as it would have come first.
    auto read = [localFile] { return sync_files::readAll(localFile); };
    QCoro::Task<QByteArray> reading = sync_files::run(std::move(read));
    std::exception_ptr folderFailure;
    try {
        co_await client_->ensureAllDirs(path.left(path.lastIndexOf(QLatin1Char('/'))));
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
    co_await client_->uploadBytes(path, std::move(*bytes));
}

QCoro::Task<bool> WebDavSyncAdapter::readyUploadFolder(QString vaultId, QString folder) {
    // The levels uploadFile walks for a file in the folder. (Named, not a
    // conditional's temporary in the awaited call, which GCC 12 destroys twice.)
    const QString path = folder.isEmpty() ? vaultId : tessik::detail_webdav_sync_adapter::inVault(vaultId, folder);
    co_await client_->ensureAllDirs(path);
    co_return true;
}

QCoro::Task<void> WebDavSyncAdapter::uploadBytes(QString vaultId, QString relativePath, QByteArray bytes) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, relativePath);
    co_await client_->ensureAllDirs(path.left(path.lastIndexOf(QLatin1Char('/'))));
    co_await client_->uploadBytes(path, std::move(bytes));
}

QCoro::Task<void> WebDavSyncAdapter::uploadBytesInReadyFolder(QString vaultId, QString relativePath, QByteArray bytes) {
    co_await client_->uploadBytes(tessik::detail_webdav_sync_adapter::inVault(vaultId, relativePath), std::move(bytes));
}

QCoro::Task<void> WebDavSyncAdapter::downloadFile(QString vaultId, QString relativePath, QString localFile) {
    const QString path = tessik::detail_webdav_sync_adapter::inVault(vaultId, relativePath);
    std::exception_ptr failure;
    try {
        co_await client_->downloadFile(path, localFile);
    } catch (...) {
        failure = std::current_exception();
    }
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
    co_return got.text;
}

QCoro::Task<void> WebDavSyncAdapter::writeVaultMeta(QString vaultId, QByteArray text) {
    co_await client_->ensureAllDirs(vaultId);
    co_await client_->writeText(tessik::detail_webdav_sync_adapter::inVault(vaultId, QStringLiteral("vault_meta.enc")),
                                std::move(text));
}

QCoro::Task<std::optional<QString>> WebDavSyncAdapter::checkActiveSyncSession(QString vaultId) {
    (void)vaultId;
    co_return std::nullopt;
}

QCoro::Task<void> WebDavSyncAdapter::beginSyncSession(QString vaultId, QString deviceId) {
    (void)vaultId;
    (void)deviceId;
    co_return;
}

QCoro::Task<void> WebDavSyncAdapter::endSyncSession(QString vaultId) {
    (void)vaultId;
    co_return;
}
