#pragma once
// The ".qvn" note package: a ZIP whose first entry "index.partial.json"
// lists the notes ({"items": [...], "format_version": 2}), then per note its
// primary JSON (or, when it has none, its Markdown) under "notes/" and its
// resolved resources under "notes/attachments/<id>/". The package reader
// takes another vault's notes in from it. An entry name that would leave the
// folder it is unpacked into ("..", a leading "/") fails the package.
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/renderers/export_renderer.h"
#include "export/renderers/markdown_renderer.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

class PackageRenderer : public BinaryExportRenderer {
public:
    ExportFormat format() const override { return ExportFormat::notesPackage; }
    bool supportsBatch() const override { return true; }
    QCoro::Task<QByteArray> renderToBytes(const ExportDocument& document, const ExportContext& context) override;
    QCoro::Task<std::optional<ExportArtifact>> renderBatch(const QList<ExportDocument>& documents,
                                                           const ExportContext& context) override;
    // The vault's sanitised name, "_", the count, "_", the time stamp, ".qvn".
    QString suggestBatchFileName(const QList<ExportDocument>& documents, const ExportContext& context) const override;

    // The index without "format_version".
    static Json generateIndex(const QList<ExportDocument>& documents);
    // False for a name with a ".." segment, a leading "/" or a backslash.
    static bool isSafeEntryName(const QString& name);

private:
    QCoro::Task<QByteArray> renderPackage(QList<ExportDocument> documents, const ExportContext& context);

    MarkdownRenderer markdown_;
};
