#include "widgets/editor_pane/editor_pane_cover.h"

#include "core/secure_temp_manager/secure_temp_manager.h"
#include "models/note_model.h"
#include "platform/file_open_dialog.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_attachments.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_context.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

namespace tessik::detail_editor_pane_cover {

// The image's own format, so the attachment's name says what it holds.
QString imageSuffix(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    return format.isEmpty() ? QStringLiteral("png") : QString::fromLatin1(format == "jpeg" ? "jpg" : format);
}

bool isImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() && !reader.size().isEmpty();
}

}  // namespace tessik::detail_editor_pane_cover

EditorPaneCover::EditorPaneCover(EditorPaneContext& pane) : EditorPanePart(pane, QStringLiteral("cover")) {}

std::optional<QString> EditorPaneCover::extractResourceIdFromUrl(const std::optional<QString>& reference) {
    static const QString scheme = QStringLiteral("att://");
    if (!reference || !reference->startsWith(scheme)) return std::nullopt;
    QString name = reference->mid(scheme.size());
    const qsizetype cut = name.indexOf(QStringLiteral("@@"));
    if (cut > 0) name = name.left(cut);
    return QUrl::fromPercentEncoding(name.toUtf8());
}

QCoro::Task<std::optional<QString>> EditorPaneCover::importBytesAsResource(QByteArray bytes, QString name) {
    using namespace tessik::detail_editor_pane_cover;
    if (bytes.isEmpty() || !pane().args().note) co_return std::nullopt;
    if (name.isEmpty())
        name = QStringLiteral("cover_%1.%2").arg(QDateTime::currentMSecsSinceEpoch() * 1000).arg(imageSuffix(bytes));
    if (!pane().args().onImportAttachment) {
        // Straight from memory into the vault: no copy ever lands on disk in the clear.
        const std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
        const QString id = pane().noteId();
        co_await repo->attachments().saveAttachment(std::move(bytes), id, name);
        co_return name;
    }
    // The owner imports files only: a private temporary file, always removed.
    const QString path = co_await SecureTempManager::instance().writeTrackedFile(name, bytes);
    std::optional<QString> reference;
    std::exception_ptr failure;
    try {
        reference = co_await pane().args().onImportAttachment(path);
    } catch (...) {
        failure = std::current_exception();
    }
    SecureTempManager::instance().removeTrackedFile(path);
    if (failure) std::rethrow_exception(failure);
    co_return extractResourceIdFromUrl(reference);
}

QString EditorPaneCover::urlImageExtension(const QString& contentType, const QUrl& url) {
    // Servers write the type in any case ("image/JPEG").
    if (!contentType.isEmpty()) {
        const QString type = contentType.toLower();
        if (type.contains(u"jpeg") || type.contains(u"jpg")) return QStringLiteral("jpg");
        if (type.contains(u"gif")) return QStringLiteral("gif");
        if (type.contains(u"webp")) return QStringLiteral("webp");
        return QStringLiteral("png");
    }
    if (!url.isValid()) return QStringLiteral("png");
    const QString path = url.path().toLower();
    if (path.endsWith(u".jpg") || path.endsWith(u".jpeg")) return QStringLiteral("jpg");
    if (path.endsWith(u".gif")) return QStringLiteral("gif");
    if (path.endsWith(u".webp")) return QStringLiteral("webp");
    return QStringLiteral("png");
}

QCoro::Task<std::optional<QString>> EditorPaneCover::downloadAndImportUrl(QString url) {
    using namespace tessik::detail_editor_pane_cover;
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != u"http" && scheme != u"https")) co_return std::nullopt;
    std::optional<DownloadedBody> body;
    try {
        body = co_await downloadUrl(address, coverDownloadLimits_);
    } catch (...) {
        qDebug().noquote() << "[EditorPane] download failed:" << failureMessage(std::current_exception());
        co_return std::nullopt;
    }
    // A page or an error text is no picture, whatever the server calls it.
    if (!body || body->bytes.isEmpty() || !isImage(body->bytes)) co_return std::nullopt;
    const QString name = QStringLiteral("qv_url_%1.%2")
                             .arg(QDateTime::currentMSecsSinceEpoch() * 1000)
                             .arg(urlImageExtension(body->contentType, address));
    std::optional<QString> id = co_await importBytesAsResource(std::move(body->bytes), name);
    co_return id;
}

QCoro::Task<std::optional<QString>> EditorPaneCover::handleCoverImagePick() {
    std::function<QCoro::Task<std::optional<QString>>()> pick = pane().args().pickImageFile;
    // Without an owner's picker, the app's file dialog, pictures only.
    if (!pick && FileOpenDialog::hasInstance()) {
        pick = []() -> QCoro::Task<std::optional<QString>> {
            auto picking = FileOpenDialog::instance().pickFiles(true);
            const QStringList files = co_await std::move(picking);
            if (files.isEmpty()) co_return std::nullopt;
            co_return files.first();
        };
    }
    if (!pick || !pane().args().note) co_return std::nullopt;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    try {
        const std::optional<QString> path = co_await pick();
        if (!path || path->isEmpty() || alive.expired()) co_return std::nullopt;
        std::optional<QString> id;
        if (pane().args().onImportAttachment) {
            const std::optional<QString> reference = co_await pane().args().onImportAttachment(*path);
            if (!reference || reference->isEmpty()) co_return std::nullopt;
            id = extractResourceIdFromUrl(reference);
            if (!id) id = QFileInfo(*path).fileName();
        } else {
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
            const QByteArray bytes = file.readAll();
            if (!tessik::detail_editor_pane_cover::isImage(bytes)) co_return std::nullopt;
            const QString name = SecureTempManager::sanitizeFileName(QFileInfo(*path).fileName());
            co_await EncryptedRepo::to()->attachments().saveAttachment(bytes, EditorPaneContext::noteIdFromPath(note->file()), name);
            id = name;
        }
        // The pane may show another note by now: the cover belongs to the one picked for.
        if (alive.expired() || pane().args().note != note || !id || id->isEmpty()) co_return std::nullopt;
        note->meta().coverImageId = id;
        pane().storeHeaderChange();
        co_return id;
    } catch (...) {
        qDebug().noquote() << "[EditorPane] cover pick failed:" << failureMessage(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> EditorPaneCover::handleCoverImageImport(CoverImageSource source) {
    if (!pane().args().note) co_return std::nullopt;
    std::weak_ptr<bool> alive = pane().aliveToken();
    const std::shared_ptr<NoteEntry> note = pane().args().note;
    std::optional<QString> id;
    try {
        if (const auto* path = std::get_if<CoverImageFromPath>(&source)) {
            if (pane().args().onImportAttachment) {
                const std::optional<QString> reference = co_await pane().args().onImportAttachment(path->path);
                id = extractResourceIdFromUrl(reference);
            } else {
                QFile file(path->path);
                if (file.open(QIODevice::ReadOnly)) {
                    const QByteArray bytes = file.readAll();
                    if (tessik::detail_editor_pane_cover::isImage(bytes)) id = co_await importBytesAsResource(bytes);
                }
            }
        } else if (const auto* bytes = std::get_if<CoverImageFromBytes>(&source)) {
            id = co_await importBytesAsResource(bytes->bytes);
        } else if (const auto* url = std::get_if<CoverImageFromUrl>(&source)) {
            id = co_await downloadAndImportUrl(url->url);
        }
    } catch (...) {
        qDebug().noquote() << "[EditorPane] cover import failed:" << failureMessage(std::current_exception());
        co_return std::nullopt;
    }
    if (alive.expired() || pane().args().note != note || !id || id->isEmpty()) co_return std::nullopt;
    note->meta().coverImageId = id;
    pane().storeHeaderChange();
    co_return id;
}

void EditorPaneCover::handleCoverImageRemove() {
    if (!pane().args().note || pane().args().note->meta().coverImageId.value_or(QString()).isEmpty()) return;
    pane().note()->meta().coverImageId.reset();
    pane().storeHeaderChange();
}
