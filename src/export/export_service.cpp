#include "export/export_service.h"

#include "core/diagram/diagram_render_service.h"
#include "core/ink/ink_raster_exporter.h"
#include "models/ink/ink_entity_codec.h"
#include "core/doc_codec/ecma_regex.h"
#include "export/models/export_file_names.h"
#include "export/models/export_json_reads.h"
#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/html_paged_renderer.h"
#include "export/renderers/html_renderer.h"
#include "export/renderers/latex_renderer.h"
#include "export/renderers/markdown_renderer.h"
#include "export/layout/math_image_renderer.h"
#include "export/renderers/package_renderer.h"
#include "export/syntax/code_highlighter.h"
#include "export/renderers/pdf_semantic_renderer.h"
#include "export/renderers/pdf_visual_renderer.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

#include <exception>

namespace tessik::detail_export_service {

QString untitled() { return bilingual(QStringLiteral("Untitled"), QStringLiteral("无标题")); }

QString printed(const std::exception_ptr& failure) { return failureMessage(failure); }

ExportProgress processing(int current, int total, const QString& title, const QString& message) {
    ExportProgressProcessing p;
    p.current = current;
    p.total = total;
    p.noteTitle = title;
    p.message = message;
    return p;
}

ExportProgress errorEvent(const QString& message) {
    ExportProgressError e;
    e.message = message;
    return e;
}

ExportProgress completedEvent(ExportResult result) {
    ExportProgressCompleted c;
    c.result = std::move(result);
    return c;
}

ExportFailure failureOf(const QString& title, const QString& message) {
    ExportFailure f;
    f.noteTitle = title;
    f.message = message;
    return f;
}

// Two artifacts of one run never share a name: a folder or a ZIP of the run
// would keep only the later one while both counted as exported.
QString claimName(export_file_names::UniqueNames& names, const QString& fileName, const Clock& clock) {
    QString name = fileName;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot >= 0 ? name.left(dot) : name;
    if (stem.trimmed().isEmpty()) name = QStringLiteral("note_") + ExportRenderer::timestamp(clock) + name.mid(stem.size());
    return names.claim(name);
}

const QRegularExpression& headingLine() {
    static const QRegularExpression re = doc_codec::ecmaRegex(QStringLiteral(R"(^(#{1,6})\s+(.*)$)"));
    return re;
}
const QRegularExpression& orderedLine() {
    static const QRegularExpression re = doc_codec::ecmaRegex(QStringLiteral(R"(^(\d+)\.\s+(.*)$)"));
    return re;
}
const QRegularExpression& ruleLine() {
    static const QRegularExpression re = doc_codec::ecmaRegex(QStringLiteral(R"(^[-*_]{3,}$)"));
    return re;
}

}  // namespace tessik::detail_export_service

namespace d_svc = tessik::detail_export_service;

ExportService& ExportService::instance() {
    return InstanceSlot<ExportService>::getOr([] {
        auto service = std::make_unique<ExportService>();
        service->registerDocumentWriters();
        return service;
    });
}

InkCanvasRasterizer ExportService::drawingRasterizer() {
    return [](InkCanvasAttrs attrs, std::optional<QByteArray> blob) -> QCoro::Task<std::optional<QByteArray>> {
        QList<InkStroke> strokes;
        InkEntityList extra;
        if (blob && !blob->isEmpty()) {
            for (const InkEntityPtr& e : decodeEntityBlob(*blob)) {
                if (e->kind() == InkEntityKind::stroke) strokes.append(static_cast<const StrokeEntity&>(*e).toStroke());
                else extra.append(e);
            }
        }
        const InkExportResult png = InkRasterExporter::exportToPng(attrs, attrs.decorations, Qt::white, strokes, extra, false);
        if (!png.ok()) throw std::runtime_error(png.error.toStdString());
        co_return png.bytes;
    };
}

void ExportService::registerDocumentWriters() {
    inkRasterizer_ = drawingRasterizer();
    auto markdown = std::make_shared<MarkdownRenderer>();
    registerRenderer(ExportFormat::markdownFolder, markdown);
    registerRenderer(ExportFormat::markdownZip, markdown);
    auto html = std::make_shared<HtmlRenderer>();
    html->setMathDrawer(HtmlRenderer::typesetterDrawer());
    html->setDiagramDrawer([](QString code, QString language) -> QCoro::Task<std::optional<QByteArray>> {
        const DiagramRenderResult result = co_await DiagramRenderService::instance().renderAsync(code, language);
        if (!result.svg) co_return std::nullopt;
        co_return result.svg->toUtf8();
    });
    const HtmlOverlayBuilder decorations = [](const ExportDocument& document, double fontScale) {
        return export_decorations::buildDecorationHtmlOverlay(document.decorations, fontScale);
    };
    const HtmlOverlayBuilder pageInk = [](const ExportDocument& document, double) {
        return export_decorations::buildPageInkHtmlOverlay(document.pageInkAnchors, document.pageInkBytes);
    };
    html->setDecorationOverlay(decorations);
    html->setPageInkOverlay(pageInk);
    registerRenderer(ExportFormat::html, html);
    auto paged = std::make_shared<HtmlPagedRenderer>();
    paged->setMathDrawer(HtmlRenderer::typesetterDrawer());
    paged->setDecorationOverlay(decorations);
    paged->setPageInkOverlay(pageInk);
    htmlPagedRenderer_ = paged;
    registerRenderer(ExportFormat::latex, std::make_shared<LatexRenderer>());
    registerRenderer(ExportFormat::notesPackage, std::make_shared<PackageRenderer>());
    auto docx = std::make_shared<DocxRenderer>();
    docx->setDiagramRenderer(DocxRenderer::diagramServiceRenderer());
    docx->setCodeHighlighter(&code_highlighter::highlight);
    docx->setMathRenderer([](QString source, QColor background, QColor text, double fontSize,
                             bool display) -> QCoro::Task<std::optional<DocxMathPicture>> {
        const MathImageRenderer::MathStyle style = display ? MathImageRenderer::MathStyle::display : MathImageRenderer::MathStyle::text;
        const std::optional<MathImageResult> picture =
            co_await MathImageRenderer::instance().renderLatex(source, background, text, fontSize, style);
        std::optional<DocxMathPicture> out;
        if (picture) out = DocxMathPicture{picture->png, picture->width, picture->height};
        co_return out;
    });
    registerRenderer(ExportFormat::doc, docx);
    // Both PDF writers; the vector one serves PDF until a run chooses, as
    // the export panel starts on it.
    const auto current = renderer(ExportFormat::pdf);
    auto semantic = std::make_shared<PdfSemanticRenderer>();
    semantic->setDiagramDrawer(PdfSemanticRenderer::diagramServiceDrawer());
    installPdfRenderers(std::make_shared<PdfVisualRenderer>(), semantic);
    registerRenderer(ExportFormat::pdf, current ? current : pdfSemanticRenderer_);
}

// The writers of the formats register themselves as they come; until then
// a run for their format ends with "Unsupported format".
ExportService::ExportService() = default;

void ExportService::registerRenderer(ExportFormat format, std::shared_ptr<ExportRenderer> renderer) {
    registry_[format] = std::move(renderer);
}

std::shared_ptr<ExportRenderer> ExportService::renderer(ExportFormat format) const {
    auto it = registry_.find(format);
    return it == registry_.end() ? nullptr : it->second;
}

void ExportService::installPdfRenderers(std::shared_ptr<ExportRenderer> visual, std::shared_ptr<ExportRenderer> semantic) {
    pdfVisualRenderer_ = std::move(visual);
    if (semantic) pdfSemanticRenderer_ = std::move(semantic);
    registerRenderer(ExportFormat::pdf, pdfVisualRenderer_);
}

void ExportService::setPdfRenderer(PdfRendererType type) {
    registerRenderer(ExportFormat::pdf, type == PdfRendererType::semantic ? pdfSemanticRenderer_ : pdfVisualRenderer_);
}

PdfRendererType ExportService::pdfRendererType() const {
    const auto current = renderer(ExportFormat::pdf);
    return current && current == pdfSemanticRenderer_ ? PdfRendererType::semantic : PdfRendererType::visual;
}

QDateTime ExportService::timeOf(const std::optional<IndexRecord>& record, bool created) const {
    if (!record) return clock_->nowLocal();
    return QDateTime::fromMSecsSinceEpoch(created ? record->created : record->updated);
}

ExportMetadata ExportService::metadataFor(const Json& primaryJson, const QString& title,
                                          const std::optional<IndexRecord>& record, const ExportOptions& options) const {
    static const Json none = Json::object();
    const Json* metaValue = export_json::object(primaryJson, "meta");
    const Json& meta = metaValue ? *metaValue : none;
    ExportMetadata m;
    m.title = title;
    if (record) {
        m.tags = record->tags;
        m.aliases = record->aliases;
        m.pinned = record->pinned;
        m.kind = record->kind;
    }
    m.created = timeOf(record, true);
    m.updated = timeOf(record, false);
    m.headerPresetId = export_json::text(meta, "header_preset_id");
    m.coverImageId = export_json::text(meta, "cover_image_id");
    m.subtitle = export_json::text(meta, "subtitle");
    m.authorLine = export_json::text(meta, "author_line");
    m.abstractText = export_json::text(meta, "abstract_text");
    const Json* dropCap = export_json::present(meta, "drop_cap_enabled");
    m.dropCap = dropCap && dropCap->is_boolean() && dropCap->get<bool>();
    m.firstLineIndent = options.editorFirstLineIndent;
    if (const Json* style = export_json::present(meta, "style_override"); style && style->is_object()) {
        if (const Json* indent = export_json::present(*style, "first_line_indent"); indent && indent->is_boolean()) {
            m.firstLineIndent = indent->get<bool>();
        }
    }
    return m;
}

ExportDocument ExportService::createFromMarkdown(const QString& markdown, const QString& noteId,
                                                 const std::optional<IndexRecord>& record) const {
    QString text = markdown;
    if (text.startsWith(QLatin1String("---"))) {
        const qsizetype close = text.indexOf(QLatin1String("\n---"), 3);
        if (close >= 0) {
            text = text.mid(close + 4);
            qsizetype lead = 0;
            while (lead < text.size() && text.at(lead).isSpace()) ++lead;
            text = text.mid(lead);
        }
    }

    QList<ExportBlock> blocks;
    auto add = [&blocks](ExportBlockType type, const QString& body) -> ExportBlock& {
        ExportBlock b;
        b.id = QStringLiteral("md-%1").arg(blocks.size());
        b.type = type;
        b.run.text = body;
        blocks.append(std::move(b));
        return blocks.last();
    };
    bool inFence = false;
    QString fenceLanguage;
    QStringList fenced;
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("```"))) {
            if (inFence) {
                add(ExportBlockType::codeBlock, fenced.join(u'\n')).attrs["language"] = json::toStd(fenceLanguage);
                inFence = false;
            } else {
                inFence = true;
                fenceLanguage = line.mid(3).trimmed();
                fenced.clear();
            }
            continue;
        }
        if (inFence) {
            fenced.append(line);
            continue;
        }
        if (line.isEmpty()) continue;
        if (line.startsWith(u'#')) {
            if (const QRegularExpressionMatch m = d_svc::headingLine().match(line); m.hasMatch()) {
                ExportBlock& b = add(ExportBlockType::heading, m.captured(2));
                b.level = int(m.capturedLength(1));
                b.attrs["level"] = b.level;
                continue;
            }
        }
        if (line.startsWith(QLatin1String("- [ ] ")) || line.startsWith(QLatin1String("- [x] "))) {
            add(ExportBlockType::todoItem, line.mid(6)).attrs["checked"] = line.startsWith(QLatin1String("- [x] "));
            continue;
        }
        if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* "))) {
            add(ExportBlockType::listItem, line.mid(2)).attrs["listType"] = "unordered";
            continue;
        }
        if (const QRegularExpressionMatch m = d_svc::orderedLine().match(line); m.hasMatch()) {
            ExportBlock& b = add(ExportBlockType::listItem, m.captured(2));
            b.attrs["listType"] = "ordered";
            bool ok = false;
            const int number = m.captured(1).toInt(&ok, 10);
            if (ok) b.listNumber = number;
            continue;
        }
        if (line.startsWith(QLatin1String("> "))) {
            add(ExportBlockType::blockquote, line.mid(2));
            continue;
        }
        if (d_svc::ruleLine().match(line.trimmed()).hasMatch()) {
            add(ExportBlockType::hr, QString());
            continue;
        }
        add(ExportBlockType::paragraph, line);
    }

    ExportDocument doc;
    doc.noteId = noteId;
    doc.metadata.title = record ? record->title : d_svc::untitled();
    if (record) {
        doc.metadata.tags = record->tags;
        doc.metadata.aliases = record->aliases;
        doc.metadata.pinned = record->pinned;
    }
    doc.metadata.created = timeOf(record, true);
    doc.metadata.updated = timeOf(record, false);
    doc.blocks = std::move(blocks);
    return doc;
}

QCoro::AsyncGenerator<ExportProgress> ExportService::runExport(ExportContext context) {
    ExportProgress preparing = ExportProgressPreparing();
    co_yield preparing;

    const std::shared_ptr<ExportRenderer> writer = renderer(context.format);
    const QString label = export_types::formatLabel(context.format);
    if (!writer) {
        ExportProgress unsupported =
            d_svc::errorEvent(bilingual(QStringLiteral("Unsupported format: "), QStringLiteral("不支持的格式：")) + label);
        co_yield unsupported;
        co_return;
    }

    ExportResult result;
    QList<ExportDocument> documents;
    auto resolver = std::make_shared<ResourceResolver>(context.resolveResource);
    DraftToExportConverter converter(resolver, true, inkRasterizer_);
    const int total = int(context.noteIds.size());

    for (int i = 0; i < total; ++i) {
        if (context.cancelToken->isCancelled()) {
            ExportProgress cancelled = ExportProgressCancelled();
            co_yield cancelled;
            co_return;
        }
        const QString noteId = context.noteIds.at(i);
        ExportProgress loading =
            d_svc::processing(i, total, QString(), bilingual(QStringLiteral("Loading note..."), QStringLiteral("正在加载笔记...")));
        co_yield loading;
        std::exception_ptr failure;
        try {
            auto recordLoading = context.getMetadata(noteId);
            const std::optional<IndexRecord> record = co_await std::move(recordLoading);
            const QString title = record ? record->title : d_svc::untitled();
            ExportProgress converting =
                d_svc::processing(i, total, title, bilingual(QStringLiteral("Converting..."), QStringLiteral("正在转换...")));
            co_yield converting;

            auto draftLoading = context.loadDraftJson(noteId);
            const std::optional<Json> primary = co_await std::move(draftLoading);
            if (primary && primary->is_object() && !primary->empty()) {
                const Json& primaryJson = *primary;
                ExportMetadata metadata = metadataFor(primaryJson, title, record, context.options);
                auto converting2 = converter.convert(primaryJson, context.options.includePageInk, std::move(metadata),
                                                     noteId, true);
                ExportDocument doc = co_await std::move(converting2);
                documents.append(std::move(doc));
            } else {
                auto markdownLoading = context.loadMarkdown(noteId);
                const std::optional<QString> markdown = co_await std::move(markdownLoading);
                if (!markdown || markdown->isEmpty()) {
                    throw AppError(QStringLiteral("Exception: No content found for note"),
                                   QStringLiteral("未找到笔记内容"), QStringLiteral("no_content"));
                }
                documents.append(createFromMarkdown(*markdown, noteId, record));
                ExportWarning warning;
                warning.noteTitle = title;
                result.warnings.append(warning);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            QString title = noteId;
            try {
                auto again = context.getMetadata(noteId);
                if (const std::optional<IndexRecord> record = co_await std::move(again)) title = record->title;
            } catch (...) {
                // The note's id names it then.
            }
            result.failures.append(d_svc::failureOf(title, d_svc::printed(failure)));
        }
    }

    if (documents.isEmpty() && !result.failures.isEmpty()) {
        ExportProgress completed = d_svc::completedEvent(std::move(result));
        co_yield completed;
        co_return;
    }

    if (!documents.isEmpty() && canvasPreRenderer_) {
        try {
            auto picturing = canvasPreRenderer_(documents, context);
            co_await std::move(picturing);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[Export] canvas pre-rendering failed:" << e.what();
        } catch (...) {
            qDebug().noquote() << "[Export] canvas pre-rendering failed";
        }
    }

    ExportProgress rendering = d_svc::processing(
        total, total, QString(),
        bilingual(QStringLiteral("Rendering "), QStringLiteral("正在渲染 ")) + label + QStringLiteral("..."));
    co_yield rendering;

    export_file_names::UniqueNames names;
    std::exception_ptr renderFailure;
    bool cancelledWhileRendering = false;
    try {
        if (!writer->supportsBatch() || documents.size() < 2) {
            for (const ExportDocument& doc : documents) {
                if (context.cancelToken->isCancelled()) {
                    cancelledWhileRendering = true;
                    break;
                }
                try {
                    auto writing = writer->renderDocument(doc, context);
                    ExportArtifact artifact = co_await std::move(writing);
                    artifact.fileName = d_svc::claimName(names, artifact.fileName, *clock_);
                    result.artifacts.append(std::move(artifact));
                } catch (...) {
                    result.failures.append(d_svc::failureOf(
                        doc.metadata.title, bilingual(QStringLiteral("Render failed: "), QStringLiteral("渲染失败：")) +
                                                d_svc::printed(std::current_exception())));
                }
            }
        } else {
            auto writing = writer->renderBatch(documents, context);
            std::optional<ExportArtifact> artifact = co_await std::move(writing);
            if (artifact) {
                artifact->fileName = d_svc::claimName(names, artifact->fileName, *clock_);
                result.artifacts.append(std::move(*artifact));
            }
        }
    } catch (...) {
        renderFailure = std::current_exception();
    }
    if (cancelledWhileRendering) {
        ExportProgress cancelled = ExportProgressCancelled();
        co_yield cancelled;
        co_return;
    }
    if (renderFailure) {
        ExportProgress failed = d_svc::errorEvent(
            bilingual(QStringLiteral("Rendering failed: "), QStringLiteral("渲染出错：")) + d_svc::printed(renderFailure));
        co_yield failed;
        co_return;
    }

    for (const ExportDocument& doc : documents) {
        if (!doc.resources.isEmpty()) result.resources.insert(doc.noteId, doc.resources);
    }
    ExportProgress completed = d_svc::completedEvent(std::move(result));
    co_yield completed;
}

QCoro::Task<ExportResult> ExportService::exportSingle(ExportContext context, QString noteId) {
    QCoro::AsyncGenerator<ExportProgress> events = runExport(context.forSingleNote(noteId));
    std::optional<ExportResult> kept;
    auto it = co_await events.begin();
    while (it != events.end()) {
        ExportProgress& event = *it;
        if (auto* completed = std::get_if<ExportProgressCompleted>(&event)) {
            kept = std::move(completed->result);
        } else if (const auto* error = std::get_if<ExportProgressError>(&event)) {
            ExportResult failed;
            failed.failures.append(d_svc::failureOf(noteId, error->message));
            co_return failed;
        } else if (std::holds_alternative<ExportProgressCancelled>(event)) {
            ExportResult empty;
            co_return empty;
        }
        co_await ++it;
    }
    ExportResult out = kept ? std::move(*kept) : ExportResult();
    co_return out;
}
