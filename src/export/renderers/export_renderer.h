#pragma once
// The contract of one export format's writer: documents in, an artifact (a
// titled text or bytes with a file name) out. Writers are made once and
// serve every run of the application, so they keep no state of a run.
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/models/export_types.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

struct ExportArtifact {
    QString title;
    std::optional<QByteArray> bytes;
    std::optional<QString> text;
    QString fileName;  // extension included
    bool operator==(const ExportArtifact&) const = default;
};

class ExportRenderer {
public:
    virtual ~ExportRenderer() = default;

    // The format whose extension the file names get.
    virtual ExportFormat format() const = 0;
    // Whether two or more documents become one artifact.
    virtual bool supportsBatch() const { return false; }
    virtual QCoro::Task<ExportArtifact> renderDocument(const ExportDocument& document, const ExportContext& context) = 0;
    // None from a writer that does not combine.
    virtual QCoro::Task<std::optional<ExportArtifact>> renderBatch(const QList<ExportDocument>& documents,
                                                                   const ExportContext& context);
    // The sanitised title and the format's extension; a title with nothing
    // left after sanitising gives "note_" and the time stamp.
    virtual QString suggestFileName(const ExportDocument& document) const;
    // The vault's sanitised name, "_", the count, "notes_", the time stamp
    // and ".pdf".
    virtual QString suggestBatchFileName(const QList<ExportDocument>& documents, const ExportContext& context) const;

    // < > : " / \ | ? * CR LF as "_", white space folded to one blank, trimmed.
    static QString sanitizeFileName(const QString& title);
    // Local time as 2024-03-05_14-07-09: no fraction, no colons.
    static QString timestamp(const Clock& clock);
    // The name of a title's file: sanitised, "note_" and the time stamp when
    // nothing is left, and the extension.
    static QString fileNameForTitle(const QString& title, const QString& extension, const Clock& clock);

    // The clock of the time stamps in file names.
    void setClock(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }
    const Clock& clock() const { return *clock_; }

private:
    std::shared_ptr<const Clock> clock_ = Clock::system();
};

// A writer that produces text.
class TextExportRenderer : public ExportRenderer {
public:
    virtual QCoro::Task<QString> renderToString(const ExportDocument& document, const ExportContext& context) = 0;
    QCoro::Task<ExportArtifact> renderDocument(const ExportDocument& document, const ExportContext& context) override;
};

// A writer that produces bytes.
class BinaryExportRenderer : public ExportRenderer {
public:
    virtual QCoro::Task<QByteArray> renderToBytes(const ExportDocument& document, const ExportContext& context) = 0;
    QCoro::Task<ExportArtifact> renderDocument(const ExportDocument& document, const ExportContext& context) override;
};
