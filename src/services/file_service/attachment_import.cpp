#include "services/file_service/attachment_import.h"

#include "models/resource_urls.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "services/file_service/file_service.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThreadPool>

namespace attachment_import {

QCoro::Task<std::optional<QString>> importFileAsAttachment(QString noteId, QString filePath, BytesPreparer prepare) {
    // Pictures dropped or pasted come as "file://" addresses.
    const std::optional<QString> local = links::tryLocalFilePathFromImageUrl(filePath);
    if (!local) co_return std::nullopt;
    const QFileInfo info(*local);
    if (noteId.isEmpty() || !info.isFile()) co_return std::nullopt;
    // Large files are read off the GUI thread.
    auto reading = coro::inBackground(QThreadPool::globalInstance(), [path = *local]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return file.readAll();
    });
    std::optional<QByteArray> read = co_await std::move(reading);
    if (!read) {
        qWarning().noquote() << "[AttachmentImport] cannot read" << info.fileName();
        co_return std::nullopt;
    }
    QByteArray bytes = std::move(*read);
    if (prepare) {
        auto preparing = prepare(info.fileName(), std::move(bytes));
        std::optional<QByteArray> prepared = co_await std::move(preparing);
        if (!prepared) co_return std::nullopt;
        bytes = std::move(*prepared);
    }
    if (!FileService::instance().hasRepo()) {
        qWarning("[AttachmentImport] Encrypted repository not initialized, cannot save attachment");
        co_return std::nullopt;
    }
    try {
        std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
        const QString stored = co_await repo->attachments().saveAttachment(std::move(bytes), noteId, info.fileName());
        // The store answers its file path; the resource id is the name it kept.
        QString name = QFileInfo(stored).fileName();
        if (name.endsWith(QLatin1String(".enc"))) name.chop(4);
        co_return links::attachmentUrlForResourceId(name);
    } catch (...) {
        qWarning().noquote() << "[AttachmentImport] storing failed:" << failureMessage(std::current_exception());
    }
    co_return std::nullopt;
}

bool isImageFileName(const QString& name) {
    return links::guessMimeFromName(name).startsWith(QLatin1String("image/"));
}

}  // namespace attachment_import
