#pragma once
// The entry of every document export. It keeps one writer per format, runs
// an export for a context and reports it as a stream of progress events on
// the UI thread: each note loaded and converted in turn (from its Markdown
// text when it has no block document), a note that fails recorded and the
// run going on, then the writer called once per note, or once for all when
// it combines documents and there are two or more.
#include "export/converters/draft_to_export_converter.h"
#include "export/export_context.h"
#include "export/models/export_document.h"
#include "export/renderers/export_renderer.h"
#include "utils/clock.h"
#include "utils/ordered_map.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

// A note that was not exported, or a document a writer failed to render.
struct ExportFailure {
    QString noteTitle;
    QString message;
    bool operator==(const ExportFailure&) const = default;
};

// A note exported from its Markdown text, having no block document.
struct ExportWarning {
    QString noteTitle;
    bool operator==(const ExportWarning&) const = default;
};

struct ExportResult {
    QList<ExportArtifact> artifacts;
    QList<ExportFailure> failures;
    QList<ExportWarning> warnings;
    // Set only by producers that save by themselves.
    std::optional<QString> outputPath;
    // Note id -> that note's resources by resource id.
    OrderedMap<QString, OrderedMap<QString, ResolvedResource>> resources;

    int successCount() const { return int(artifacts.size()); }
    int failureCount() const { return int(failures.size()); }
    int warningCount() const { return int(warnings.size()); }
    bool hasWarnings() const { return !warnings.isEmpty(); }
    bool hasFailures() const { return !failures.isEmpty(); }
};

struct ExportProgressPreparing {};
struct ExportProgressProcessing {
    int current = 0;
    int total = 0;
    QString noteTitle;
    QString message;
};
struct ExportProgressCompleted {
    ExportResult result;
};
struct ExportProgressError {
    QString message;
};
struct ExportProgressCancelled {};

// A run starts with Preparing and ends with exactly one of Completed, Error
// and Cancelled, unless its listener stops listening first.
using ExportProgress = std::variant<ExportProgressPreparing, ExportProgressProcessing, ExportProgressCompleted,
                                    ExportProgressError, ExportProgressCancelled>;

// Pictures the notes' whiteboards into their documents before rendering.
using CanvasPreRenderer = std::function<QCoro::Task<void>(QList<ExportDocument>& documents, const ExportContext& context)>;

class ExportService {
public:
    static ExportService& instance();

    ExportService();
    ExportService(const ExportService&) = delete;
    ExportService& operator=(const ExportService&) = delete;

    // The writers of the text formats and of the note package, one instance
    // per format; the application's service has them from the start.
    void registerDocumentWriters();
    // The paged HTML writer, held for the print path no format has yet.
    std::shared_ptr<ExportRenderer> htmlPagedRenderer() const { return htmlPagedRenderer_; }
    // Registering a format again replaces its writer.
    void registerRenderer(ExportFormat format, std::shared_ptr<ExportRenderer> renderer);
    std::shared_ptr<ExportRenderer> renderer(ExportFormat format) const;
    // The two PDF writers, made once; the visual one serves PDF until
    // setPdfRenderer chooses.
    void installPdfRenderers(std::shared_ptr<ExportRenderer> visual, std::shared_ptr<ExportRenderer> semantic);
    // Holds for every later run until changed.
    void setPdfRenderer(PdfRendererType type);
    PdfRendererType pdfRendererType() const;
    // Whether that PDF writer is installed.
    bool hasPdfRenderer(PdfRendererType type) const {
        return bool(type == PdfRendererType::semantic ? pdfSemanticRenderer_ : pdfVisualRenderer_);
    }
    void setCanvasPreRenderer(CanvasPreRenderer preRenderer) { canvasPreRenderer_ = std::move(preRenderer); }
    void setInkCanvasRasterizer(InkCanvasRasterizer rasterizer) { inkRasterizer_ = std::move(rasterizer); }
    // Drawings as pictures of what their block shows, on white paper: the
    // application's own rasteriser.
    static InkCanvasRasterizer drawingRasterizer();
    // Times of notes without a record, and the time stamps of file names.
    void setClock(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }

    // Nothing runs until the stream is listened to; a listener that stops
    // listening stops the run at its next event.
    QCoro::AsyncGenerator<ExportProgress> runExport(ExportContext context);
    // The run of that one note (same cancel token) as its result: an error
    // gives one failure under the note id, a cancellation the empty result.
    QCoro::Task<ExportResult> exportSingle(ExportContext context, QString noteId);

    // A document from a note's Markdown text: headings, tasks, list items,
    // quotes, rules, fenced code and paragraphs, line by line.
    ExportDocument createFromMarkdown(const QString& markdown, const QString& noteId,
                                      const std::optional<IndexRecord>& record) const;

private:
    ExportMetadata metadataFor(const Json& primaryJson, const QString& title, const std::optional<IndexRecord>& record,
                               const ExportOptions& options) const;
    QDateTime timeOf(const std::optional<IndexRecord>& record, bool created) const;

    std::map<ExportFormat, std::shared_ptr<ExportRenderer>> registry_;
    std::shared_ptr<ExportRenderer> pdfVisualRenderer_;
    std::shared_ptr<ExportRenderer> pdfSemanticRenderer_;
    std::shared_ptr<ExportRenderer> htmlPagedRenderer_;
    CanvasPreRenderer canvasPreRenderer_;
    InkCanvasRasterizer inkRasterizer_;
    std::shared_ptr<const Clock> clock_ = Clock::system();
};
