#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"

#include "core/blocks/block_side_data.h"
#include "core/doc_codec/markdown_writer.h"
#include "core/doc_editor/document.h"
#include "l10n/s.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/exported_markdown.h"

#include <chrono>

namespace detail_rich_doc_editor_markdown {

bool chineseInterface() { return S::hasCurrent() && S::currentIsChinese(); }

}  // namespace detail_rich_doc_editor_markdown

EditorMarkdown::EditorMarkdown(EditorContext& context, EditorMarkdownHost& host, std::shared_ptr<const Clock> clock)
    : context_(context), host_(host), clock_(std::move(clock)) {}

QString EditorMarkdown::nid() {
    // Real ids carry microseconds; under a driven clock its milliseconds.
    const qint64 micros = clock_ == Clock::system()
                              ? std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count()
                              : clock_->nowMs() * 1000;
    return QStringLiteral("n_%1_%2").arg(micros).arg(seq_++);
}

QString EditorMarkdown::uniqueNid() {
    return doc_codec::uniqueNid([this] { return nid(); }, usedNodeIds_, context_.document());
}

doc_codec::MarkdownReadContext EditorMarkdown::readContext() {
    doc_codec::MarkdownReadContext ctx;
    ctx.nid = [this] { return nid(); };
    ctx.uniqueNid = [this] { return uniqueNid(); };
    ctx.collapsibleTitle = doc_codec::defaultCollapsibleTitle(detail_rich_doc_editor_markdown::chineseInterface());
    return ctx;
}

doc_codec::BlockReadContext EditorMarkdown::blockReadContext() {
    doc_codec::BlockReadContext ctx;
    ctx.nid = [this] { return nid(); };
    ctx.markdownToNodes = [this](const QString& md) { return markdownToParagraphNodes(md); };
    return ctx;
}

QList<docedit::NodePtr> EditorMarkdown::markdownToParagraphNodes(const QString& markdown) {
    blocks::SideTablesScope tables(host_.sideTables());
    return doc_codec::markdownToParagraphNodes(markdown, readContext());
}

QString EditorMarkdown::exportMarkdown() const {
    blocks::SideTablesScope tables(host_.sideTables());
    // While a large note loads the document is a placeholder: the Markdown
    // being loaded is still the note's.
    if (const std::optional<QString> loading = host_.markdownBeingLoaded()) {
        return loading->isEmpty() ? host_.lastExportedMarkdown().text() : *loading;
    }
    const docedit::Document* document = context_.document();
    return doc_codec::exportMarkdown(document ? document->nodes() : QList<docedit::NodePtr>());
}

void EditorMarkdown::deferExportOfDocument() {
    const docedit::Document* document = context_.document();
    host_.lastExportedMarkdown().defer(document ? document->nodes() : QList<docedit::NodePtr>(), host_.sideTables());
}
