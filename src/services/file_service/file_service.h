#pragma once
// The application-wide file service: it makes and holds the open vault's
// repository, gives it the atomic writer through which every vault file that
// must not tear is written, resolves a note's resources to bytes through the
// image byte cache, and keeps the note passwords entered in this run (in
// memory only; never written or logged).
#include "foundation/io/atomic_file.h"
#include "services/enc_store/encrypted_repo_fwd.h"
#include "services/file_service/image_lru_cache.h"
#include "services/window_channel/window_channel.h"
#include "utils/errors.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace file_service {

// A resolved resource's bytes. In a namespace: the export has a class of the
// same name, and two types of one name at file scope broke the tasks that
// carry them (the instrumented build read one's result as the other's).
struct ResolvedResource {
    QByteArray bytes;
};

}  // namespace file_service

class FileService {
public:
    FileService();
    explicit FileService(ImageLruCache& imageCache);
    ~FileService();
    FileService(const FileService&) = delete;
    FileService& operator=(const FileService&) = delete;

    // The process-wide instance, made at first use.
    static FileService& instance();
    // Replaces the process-wide instance (tests); null restores a fresh one.
    static void setInstance(std::unique_ptr<FileService> service);

    // Makes a repository with the prompt and this service's writer and opens
    // the vault in `folder`. On failure the repository is dropped and the
    // error reaches the caller. Cached note passwords are kept.
    QCoro::Task<void> init(QString folder, encrypted_repo::PromptPassword promptPassword,
                           EncryptedRepoOptions options = {});
    // A repository made elsewhere (a vault switch); forgets every cached note
    // password, which belonged to the previous vault.
    void injectRepo(std::shared_ptr<EncryptedRepo> repo);
    // StateError "FileService not initialized" when there is none.
    std::shared_ptr<EncryptedRepo> repo() const;
    bool hasRepo() const { return repo_ != nullptr; }

    // Replaces the file's content atomically; writes of one path run in call
    // order. The text is written as it is (UTF-8 for text).
    QCoro::Task<void> writeAtomic(QString path, QByteArray text);
    // The writer handed to repositories.
    encrypted_repo::WriteAtomic atomicWriter();
    AtomicWriter& writer() { return *writer_; }

    // The attachment's bytes, served from the image byte cache after the
    // first read; nullopt when the note has a note password that is not
    // cached (its cached images are dropped then).
    QCoro::Task<std::optional<file_service::ResolvedResource>> resolveResource(QString noteId, QString resourceId);
    // As resolveResource, but a locked note is the StateError
    // "resolveResource dropped: noteId=… resourceId=… action=…".
    QCoro::Task<file_service::ResolvedResource> resolveResourceOrThrow(QString noteId, QString resourceId,
                                                         QString action = QStringLiteral("resolveResource"));
    // Whether the note has a note password (its record's "np" wrap).
    QCoro::Task<bool> hasNotePassword(QString noteId);

    void cacheNpPassword(const QString& noteId, const QString& password);
    std::optional<QString> getCachedNpPassword(const QString& noteId) const;
    void clearSessionCache(const QString& noteId);
    // Re-locking forgets every note password at once.
    void clearAllSessionCache();
    bool sessionCacheEmpty() const { return npPasswords_.isEmpty(); }
    // A legacy note's text with the vault key alone.
    QCoro::Task<QString> readPlainDirect(QString noteId);
    // With the cached note password; none when there is none or it no longer
    // opens the note (the entry is then dropped).
    QCoro::Task<std::optional<QString>> readWithCacheOrNull(QString noteId);
    // With the given note password, cached once it opened the note; a wrong
    // password reaches the caller.
    QCoro::Task<QString> readWithPasswordAndCache(QString noteId, QString password);

    // Main window: answers "read_attachment" from sub-windows with the bytes
    // read under the note's cached password, or null on any failure.
    void serveWindowRequests(WindowChannel& channel);
    // Sub-window: reads an attachment through the main window; nullopt when
    // the main window could not read it.
    static QCoro::Task<std::optional<QByteArray>> readAttachmentThroughMainWindow(WindowChannel& channel,
                                                                                 QString noteId,
                                                                                 QString resourceId);

private:
    QCoro::Task<std::optional<QByteArray>> readAttachmentForWindow(QString noteId, QString resourceId);

    std::shared_ptr<AtomicWriter> writer_;
    ImageLruCache* imageCache_;
    std::shared_ptr<EncryptedRepo> repo_;
    QHash<QString, QString> npPasswords_;
};

namespace file_service_errors {
StateError notInitialized();
StateError resolveDropped(const QString& noteId, const QString& resourceId, const QString& action);
}  // namespace file_service_errors
