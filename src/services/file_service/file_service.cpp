#include "services/file_service/file_service.h"

#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "utils/perf_harness.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>

namespace file_service_errors {

StateError notInitialized() {
    return StateError(QStringLiteral("FileService not initialized"), QStringLiteral("FileService 尚未初始化"),
                      QStringLiteral("file_service_not_initialized"));
}

StateError resolveDropped(const QString& noteId, const QString& resourceId, const QString& action) {
    const QString detail = QStringLiteral("noteId=%1 resourceId=%2 action=%3").arg(noteId, resourceId, action);
    return StateError(QStringLiteral("resolveResource dropped: ") + detail,
                      QStringLiteral("资源解析已放弃（笔记已加锁）: ") + detail, QStringLiteral("resolve_dropped"));
}

}  // namespace file_service_errors

namespace {

std::unique_ptr<FileService>& instanceSlot() {
    static std::unique_ptr<FileService> slot;
    return slot;
}

// Stops the measurement however the resolution ends.
struct PerfScope {
    explicit PerfScope(QString step) : step_(std::move(step)) { PerfHarness::instance().start(step_); }
    ~PerfScope() { PerfHarness::instance().stop(step_); }
    QString step_;
};

}  // namespace

FileService::FileService() : FileService(ImageLruCache::instance()) {}

FileService::FileService(ImageLruCache& imageCache)
    : writer_(std::make_shared<AtomicWriter>()), imageCache_(&imageCache) {}

FileService::~FileService() = default;

FileService& FileService::instance() {
    std::unique_ptr<FileService>& slot = instanceSlot();
    if (!slot) slot = std::make_unique<FileService>();
    return *slot;
}

void FileService::setInstance(std::unique_ptr<FileService> service) { instanceSlot() = std::move(service); }

EncryptedRepo::WriteAtomic FileService::atomicWriter() {
    // Every AtomicWriter shares the process's queues: the plain writer is
    // this service's, and a vault knows it as plain.
    return EncryptedRepo::defaultWriter();
}

QCoro::Task<void> FileService::writeAtomic(QString path, QByteArray text) {
    QFuture<void> written = writer_->write(path, text);
    co_await written;
}

QCoro::Task<void> FileService::init(QString folder, EncryptedRepo::PromptPassword promptPassword,
                                    EncryptedRepo::Options options) {
    std::shared_ptr<EncryptedRepo> repo =
        EncryptedRepo::create(std::move(promptPassword), atomicWriter(), std::move(options));
    repo_ = repo;
    // Pictures of the vault that was open must not answer for this one.
    NoteThumbnailService::instance().clearMemory();
    try {
        co_await repo->init(folder);
    } catch (...) {
        if (repo_ == repo) repo_.reset();
        throw;
    }
}

void FileService::injectRepo(std::shared_ptr<EncryptedRepo> repo) {
    repo_ = std::move(repo);
    npPasswords_.clear();
    // A lock or another vault: the pictures in memory show notes the key now keeps shut.
    NoteThumbnailService::instance().clearMemory();
}

std::shared_ptr<EncryptedRepo> FileService::repo() const {
    if (!repo_) throw file_service_errors::notInitialized();
    return repo_;
}

QCoro::Task<bool> FileService::hasNotePassword(QString noteId) {
    std::shared_ptr<EncryptedRepo> r = repo();
    const bool result = co_await r->notePasswords().hasNotePassword(noteId);
    co_return result;
}

QCoro::Task<std::optional<file_service::ResolvedResource>> FileService::resolveResource(QString noteId, QString resourceId) {
    PerfScope perf(QStringLiteral("resolveResource"));
    const std::optional<QString> np = getCachedNpPassword(noteId);
    std::shared_ptr<EncryptedRepo> r = repo();
    const bool protectedNote = co_await hasNotePassword(noteId);
    if (protectedNote && !np) {
        imageCache_->evictForNote(noteId);
        co_return std::nullopt;
    }
    const QString key = ImageLruCache::cacheKey(noteId, resourceId);
    if (std::optional<QByteArray> cached = imageCache_->get(key)) co_return file_service::ResolvedResource{*cached};
    QByteArray bytes = co_await r->attachments().readAttachment(noteId, resourceId, np);
    imageCache_->put(key, bytes);
    co_return file_service::ResolvedResource{std::move(bytes)};
}

QCoro::Task<file_service::ResolvedResource> FileService::resolveResourceOrThrow(QString noteId, QString resourceId,
                                                                  QString action) {
    std::optional<file_service::ResolvedResource> res = co_await resolveResource(noteId, resourceId);
    if (!res) throw file_service_errors::resolveDropped(noteId, resourceId, action);
    co_return std::move(*res);
}

void FileService::cacheNpPassword(const QString& noteId, const QString& password) {
    npPasswords_.insert(noteId, password);
}

std::optional<QString> FileService::getCachedNpPassword(const QString& noteId) const {
    auto it = npPasswords_.constFind(noteId);
    if (it == npPasswords_.cend()) return std::nullopt;
    return it.value();
}

void FileService::clearSessionCache(const QString& noteId) { npPasswords_.remove(noteId); }

void FileService::clearAllSessionCache() {
    for (auto it = npPasswords_.begin(); it != npPasswords_.end(); ++it) it.value().fill(QChar(0));
    npPasswords_.clear();
}

QCoro::Task<QString> FileService::readPlainDirect(QString noteId) {
    std::shared_ptr<EncryptedRepo> r = repo();
    QString text = co_await r->noteKeys().readPlain(noteId);
    co_return text;
}

QCoro::Task<std::optional<QString>> FileService::readWithCacheOrNull(QString noteId) {
    const std::optional<QString> np = getCachedNpPassword(noteId);
    if (!np) co_return std::nullopt;
    try {
        std::shared_ptr<EncryptedRepo> r = repo();
        QString text = co_await r->noteKeys().readPlain(noteId, np);
        co_return text;
    } catch (const std::exception&) {
        clearSessionCache(noteId);
        co_return std::nullopt;
    }
}

QCoro::Task<QString> FileService::readWithPasswordAndCache(QString noteId, QString password) {
    std::shared_ptr<EncryptedRepo> r = repo();
    QString text = co_await r->noteKeys().readPlain(noteId, password);
    cacheNpPassword(noteId, password);
    co_return text;
}

QCoro::Task<std::optional<QByteArray>> FileService::readAttachmentForWindow(QString noteId, QString resourceId) {
    try {
        std::shared_ptr<EncryptedRepo> r = repo();
        QByteArray bytes = co_await r->attachments().readAttachment(noteId, resourceId, getCachedNpPassword(noteId));
        co_return bytes;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[FileService] read_attachment for another window failed:" << e.what();
        co_return std::nullopt;
    }
}

void FileService::serveWindowRequests(WindowChannel& channel) {
    channel.setMethodHandler(window_methods::kReadAttachment, [this](Json args) -> QCoro::Task<Json> {
        const QString noteId = json::str(args, "note_id");
        const QString resourceId = json::str(args, "resource_id");
        std::optional<QByteArray> bytes = co_await readAttachmentForWindow(noteId, resourceId);
        if (!bytes) co_return Json();
        co_return Json(json::toStd(crypto_core::b64e(*bytes)));
    });
}

QCoro::Task<std::optional<QByteArray>> FileService::readAttachmentThroughMainWindow(WindowChannel& channel,
                                                                                   QString noteId,
                                                                                   QString resourceId) {
    Json args = Json::object();
    args["note_id"] = json::toStd(noteId);
    args["resource_id"] = json::toStd(resourceId);
    try {
        Json answer = co_await channel.invokeMethod(window_methods::kReadAttachment, std::move(args));
        if (!answer.is_string()) co_return std::nullopt;
        co_return crypto_core::b64d(json::toQ(answer.get<std::string>()));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[FileService] read_attachment through the main window failed:" << e.what();
        co_return std::nullopt;
    }
}
