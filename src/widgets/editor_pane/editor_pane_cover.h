#pragma once
// The note header's cover picture: picked, imported from a file, memory or a
// web address, or removed; pictures stored as attachments of the note. The
// header's callbacks reach it; a cover stored for a note the pane has left
// by then is not set on the note shown.
#include "core/http/url_download.h"
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/virtual_blocks/note_header_builder.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

class EditorPaneCover : public EditorPanePart {
    Q_OBJECT

public:
    explicit EditorPaneCover(EditorPaneContext& pane);

    QCoro::Task<std::optional<QString>> handleCoverImagePick();
    QCoro::Task<std::optional<QString>> handleCoverImageImport(CoverImageSource source);
    void handleCoverImageRemove();
    // Stores image bytes as an attachment of the note, from memory.
    QCoro::Task<std::optional<QString>> importBytesAsResource(QByteArray bytes, QString name = {});
    // The attachment name of an "att://" reference.
    static std::optional<QString> extractResourceIdFromUrl(const std::optional<QString>& reference);
    // A picture at a web address, as an attachment; only http(s), bounded,
    // and only when the body is an image.
    QCoro::Task<std::optional<QString>> downloadAndImportUrl(QString url);
    // The extension of a downloaded picture: from its content type, else the
    // address's path; "png" when neither says.
    static QString urlImageExtension(const QString& contentType, const QUrl& url);
    void setCoverDownloadLimits(DownloadLimits limits) { coverDownloadLimits_ = limits; }

private:
    DownloadLimits coverDownloadLimits_{std::chrono::seconds(10), std::chrono::seconds(20), 20 * 1024 * 1024};
};
