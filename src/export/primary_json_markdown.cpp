#include "export/primary_json_markdown.h"

#include "export/converters/draft_to_export_converter.h"
#include "export/converters/resource_resolver.h"
#include "export/models/export_document.h"
#include "export/renderers/markdown_renderer.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <memory>

namespace primary_json_markdown {

ExportContext markdownContext(const QString& noteId) {
    ExportContext context;
    context.noteIds = QStringList{noteId};
    context.format = ExportFormat::markdownFolder;
    context.options.markdown.includeFrontmatter = false;
    context.options.markdown.imageStrategy = ImageStrategy::link;
    context.options.markdown.preserveWikilinks = true;
    context.options.editorFirstLineIndent.reset();
    context.loadDraftJson = [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    context.loadMarkdown = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    context.resolveResource = [](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    context.getMetadata = [](QString) -> QCoro::Task<std::optional<IndexRecord>> { co_return std::nullopt; };
    context.listAttachments = [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); };
    return context;
}

}  // namespace primary_json_markdown

QCoro::Task<QString> renderPrimaryJsonToMarkdown(QString noteId, Json primaryJson, QString title,
                                                 std::optional<qint64> createdMs, std::optional<qint64> updatedMs) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ExportMetadata metadata;
    metadata.title = title;
    metadata.created = QDateTime::fromMSecsSinceEpoch(createdMs.value_or(now));
    metadata.updated = QDateTime::fromMSecsSinceEpoch(updatedMs.value_or(now));
    auto resolver = std::make_shared<ResourceResolver>(
        [](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; });
    DraftToExportConverter converter(resolver, false);
    ExportDocument document = co_await converter.convert(primaryJson, false, std::move(metadata), noteId, false);
    MarkdownRenderer renderer;
    co_return renderer.render(document, primary_json_markdown::markdownContext(noteId));
}
