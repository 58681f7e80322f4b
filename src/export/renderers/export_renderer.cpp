#include "export/renderers/export_renderer.h"

#include "export/models/export_file_names.h"

QCoro::Task<std::optional<ExportArtifact>> ExportRenderer::renderBatch(const QList<ExportDocument>& /*documents*/,
                                                                       const ExportContext& /*context*/) {
    co_return std::nullopt;
}

QString ExportRenderer::suggestFileName(const ExportDocument& document) const {
    return fileNameForTitle(document.metadata.title, export_types::formatExtension(format()), clock());
}

QString ExportRenderer::suggestBatchFileName(const QList<ExportDocument>& documents, const ExportContext& context) const {
    return sanitizeFileName(context.vaultName) + QStringLiteral("_%1notes_").arg(documents.size()) + timestamp(clock()) +
           QStringLiteral(".pdf");
}

QString ExportRenderer::sanitizeFileName(const QString& title) { return export_file_names::sanitize(title); }

QString ExportRenderer::timestamp(const Clock& clock) { return export_file_names::timestamp(clock.nowLocal()); }

QString ExportRenderer::fileNameForTitle(const QString& title, const QString& extension, const Clock& clock) {
    QString base = sanitizeFileName(title);
    // A blank title made ".md" and the like: a hidden file.
    if (base.isEmpty()) base = QStringLiteral("note_") + timestamp(clock);
    return base + extension;
}

QCoro::Task<ExportArtifact> TextExportRenderer::renderDocument(const ExportDocument& document,
                                                              const ExportContext& context) {
    QString text = co_await renderToString(document, context);
    ExportArtifact artifact;
    artifact.title = document.metadata.title;
    artifact.text = std::move(text);
    artifact.fileName = suggestFileName(document);
    co_return artifact;
}

QCoro::Task<ExportArtifact> BinaryExportRenderer::renderDocument(const ExportDocument& document,
                                                                const ExportContext& context) {
    QByteArray bytes = co_await renderToBytes(document, context);
    ExportArtifact artifact;
    artifact.title = document.metadata.title;
    artifact.bytes = std::move(bytes);
    artifact.fileName = suggestFileName(document);
    co_return artifact;
}
