// The paste chain: an ordered list of handlers, each reading the clipboard
// itself and either taking the paste or passing it on, and the one insertion
// of parsed nodes they share. Whatever none takes goes in as plain text.
#include "widgets/rich_doc_editor/rich_doc_editor_clipboard.h"

#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "core/paste/html_paste_handler.h"
#include "core/paste/internal_rich_clipboard.h"
#include "core/table/qv_table_node.h"
#include "platform/clipboard.h"
#include "utils/uri_component.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QPointer>

#include <cmath>

namespace detail_rich_doc_editor_paste {

using namespace docedit;

const QChar kPasteZwsp(0x200B);

bool isStandaloneParagraph(const NodePtr& node) {
    const auto* p = nodeAs<ParagraphNode>(node);
    if (!p) return false;
    const auto blockType = p->metaAttribution(QStringLiteral("blockType"));
    static const QStringList kinds = {QStringLiteral("code_block"), QStringLiteral("math_block"),
                                      QStringLiteral("asset_block"), QStringLiteral("diagram"),
                                      QStringLiteral("ref_block"),   QStringLiteral("blockquote")};
    return blockType && kinds.contains(blockType->id());
}

bool isEmptyTextNode(const NodePtr& node) {
    const auto* t = asText(node);
    return t && (t->text().isEmpty() || t->text().text() == QString(kPasteZwsp));
}

DocumentPosition endOf(const NodePtr& node) {
    if (const auto* t = asText(node)) return DocumentPosition::text(node->id(), t->text().length());
    return {node->id(), NodePosition::downstream()};
}

QString resourceDisplayName(const QString& reference) {
    QString rest;
    if (reference.startsWith(u"att://")) rest = reference.mid(6);
    else if (reference.startsWith(u"attachment://")) rest = reference.mid(13);
    else return QStringLiteral("attachment");
    return decodeUriComponent(rest).value_or(QStringLiteral("attachment"));
}

}  // namespace detail_rich_doc_editor_paste

// Clears the keyboard paste's flag on every way out, unless the editor went.
struct EditorClipboard::PasteFlag {
    QPointer<EditorClipboard> clipboard;
    ~PasteFlag() {
        if (clipboard) clipboard->pasteInProgress_ = false;
    }
};

void EditorClipboard::handleCtrlVPaste() {
    auto task = handleCtrlVPasteAsync();
    Q_UNUSED(task)
}

QCoro::Task<> EditorClipboard::handleCtrlVPasteAsync() {
    using namespace detail_rich_doc_editor_paste;
    if (pasteInProgress_) co_return;
    pasteInProgress_ = true;
    PasteFlag flag{this};
    QPointer<EditorClipboard> self(this);
    context_.pushHistorySnapshot(QStringLiteral("paste"));
    if (context_.caret().isCaretInStructuralBlock()) {
        const QString text = Clipboard::instance().text();
        if (!self || !context_.mounted()) co_return;
        if (!text.isEmpty()) host_.insertPlainTextAtCaret(text);
        co_return;
    }
    const bool took = co_await handleClipboardPasteAll();
    if (!self || !context_.mounted() || took) co_return;
    const QString text = Clipboard::instance().text();
    if (!self || !context_.mounted()) co_return;
    if (!text.isEmpty()) host_.insertPlainTextAtCaret(text);
}

QCoro::Task<> EditorClipboard::pasteFromClipboardFromContextMenu() {
    QPointer<EditorClipboard> self(this);
    context_.pushHistorySnapshot(QStringLiteral("paste"));
    if (!context_.caret().isCaretInStructuralBlock()) {
        const bool took = co_await handleClipboardPasteAll();
        // The menu may outlive the editor it was opened on.
        if (!self || !context_.mounted() || took) co_return;
    }
    const QString text = Clipboard::instance().text();
    if (!text.isEmpty()) host_.insertPlainTextAtCaret(text);
}

QCoro::Task<> EditorClipboard::pasteAsPlainText() {
    context_.pushHistorySnapshot(QStringLiteral("paste-plain"));
    const QString text = Clipboard::instance().text();
    if (!text.isEmpty()) host_.insertPlainTextAtCaret(text);
    co_return;
}

QCoro::Task<bool> EditorClipboard::handleClipboardPasteAll() {
    QPointer<EditorClipboard> self(this);
    if (context_.params().controller && context_.params().controller->pasteHook) {
        try {
            auto hook = context_.params().controller->pasteHook();
            const bool took = co_await std::move(hook);
            if (took) co_return true;
        } catch (...) {
            // A failing decoration hook must not cost the user the paste.
        }
        if (!self) co_return false;
    }
    using Handler = QCoro::Task<bool> (EditorClipboard::*)();
    static const Handler handlers[] = {
        &EditorClipboard::handleImagePaste,           &EditorClipboard::handleFileUriPaste,
        &EditorClipboard::handleCanvasBlockPaste,     &EditorClipboard::handleInternalResourceTextPaste,
        &EditorClipboard::handleImageUrlPaste,        &EditorClipboard::handleTsvTablePaste,
        &EditorClipboard::handleHtmlPaste,            &EditorClipboard::handleInternalRichClipboardPaste,
        &EditorClipboard::handleMarkdownTextPaste,    &EditorClipboard::handleMixedTextResourcePaste,
    };
    for (Handler handler : handlers) {
        auto running = (this->*handler)();
        const bool took = co_await std::move(running);
        if (took) co_return true;
        if (!self) co_return false;
    }
    co_return false;
}

QCoro::Task<bool> EditorClipboard::handleTsvTablePaste() {
    QString text = Clipboard::instance().text();
    if (text.isEmpty() || !text.contains(u'\t')) co_return false;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    if (lines.size() < 2) co_return false;
    int withTab = 0;
    for (const QString& l : lines) withTab += l.contains(u'\t') ? 1 : 0;
    if (withTab < 0.8 * double(lines.size())) co_return false;
    QList<QStringList> raw;
    int columns = 0;
    double mean = 0;
    for (const QString& l : lines) {
        raw << l.split(u'\t');
        columns = std::max(columns, int(raw.last().size()));
        mean += raw.last().size();
    }
    if (columns < 2) co_return false;
    mean /= double(raw.size());
    double variance = 0;
    for (const auto& r : raw) variance += (r.size() - mean) * (r.size() - mean);
    variance /= double(raw.size());
    if (variance > 1.0) co_return false;

    QList<table::CellRow> cells;
    for (const auto& r : raw) {
        table::CellRow row;
        for (int k = 0; k < columns; ++k) row << docedit::AttributedText(k < r.size() ? r[k].trimmed() : QString());
        cells << row;
    }
    Json meta = Json::object();
    try {
        const QString html = Clipboard::instance().html();
        if (!html.isEmpty()) {
            const auto tables = paste::HtmlPasteHandler::extractMergedCellsFromHtml(html);
            Json kept = Json::array();
            if (!tables.isEmpty()) {
                for (const auto& region : tables.first()) {
                    if (region.startRow < cells.size() && region.endRow < cells.size() && region.startCol < columns &&
                        region.endCol < columns)
                        kept.push_back(region.toJson());
                }
            }
            if (!kept.empty()) meta["mergedCells"] = std::move(kept);
        }
    } catch (...) {
        // Merge regions are a bonus; the table stands without them.
    }
    const QString id = host_.uniqueNodeId();
    insertParsedNodesAtCaret({std::make_shared<table::QVTableNode>(std::move(cells), id, QList<table::CellImageRow>{},
                                                                  std::move(meta))});
    co_return true;
}

QCoro::Task<bool> EditorClipboard::handleHtmlPaste() {
    const QString html = Clipboard::instance().html();
    if (html.isEmpty()) co_return false;
    static const char* const markers[] = {"<img",  "<table", "<ul",         "<ol",   "<li",     "<h1",
                                          "<h2",   "<h3",    "<h4",         "<h5",   "<h6",     "<blockquote",
                                          "<pre",  "<code",  "<b>",         "<b ",   "<strong", "<em",
                                          "<i>",   "<i ",    "<a ",         "<span ", "<sup",   "<sub"};
    bool rich = false;
    for (const char* m : markers) rich = rich || html.contains(QLatin1String(m));
    if (!rich) co_return false;
    QPointer<EditorClipboard> self(this);
    paste::PasteContext context;
    const auto import = context_.params().saveImageFromUrl;
    context.importAttachment = [import](QString path) -> QCoro::Task<std::optional<QString>> {
        if (!import) co_return std::nullopt;
        auto pending = import(std::move(path));
        co_return co_await std::move(pending);
    };
    context.readBlocks = [self](const Json& doc) -> std::optional<QList<docedit::NodePtr>> {
        if (!self) return std::nullopt;
        return self->host_.readBlocks(doc);
    };
    context.markdownToNodes = [self](const QString& markdown) -> QList<docedit::NodePtr> {
        return self ? self->host_.markdownToParagraphNodes(markdown) : QList<docedit::NodePtr>();
    };
    context.download = urlDownloader;
    auto handling = paste::HtmlPasteHandler::handle(Clipboard::instance(), std::move(context));
    const paste::PasteResult result = co_await std::move(handling);
    if (!self || !result.success || result.nodes.isEmpty()) co_return false;
    insertParsedNodesAtCaret(result.nodes);
    co_return true;
}

QCoro::Task<bool> EditorClipboard::handleInternalRichClipboardPaste() {
    using namespace detail_rich_doc_editor_paste;
    const QString text = Clipboard::instance().text();
    if (text.isEmpty()) co_return false;
    std::optional<Json> doc = InternalRichClipboard::getDraftDoc(text);
    if (!doc) co_return false;
    QPointer<EditorClipboard> self(this);

    const auto bytes = InternalRichClipboard::getResourceBytes(text);
    const auto source = InternalRichClipboard::sourceNoteId();
    if (bytes && !bytes->isEmpty() && (!source || *source != context_.params().noteId)) {
        QHash<QString, QString> urls;
        for (auto it = bytes->cbegin(); it != bytes->cend(); ++it) {
            const QString name = resourceDisplayName(it.key());
            auto importing = importCachedResourceBytes(it.value(), name);
            const std::optional<QString> url = co_await std::move(importing);
            if (!self) co_return false;
            if (!url) continue;
            urls.insert(it.key(), *url);
            urls.insert(name, *url);
        }
        if (!urls.isEmpty()) rewriteResourceUrlsInDraftDoc(*doc, urls);
    }

    // Fresh ids, so a second paste of the same copy makes a second set of blocks.
    QHash<QString, QString> renamed;
    Json root = Json::array();
    Json blocks = Json::object();
    const Json& oldBlocks = (*doc)["blocks"];
    for (const Json& idValue : (*doc)["root"]) {
        if (!idValue.is_string() || !oldBlocks.contains(idValue.get<std::string>())) continue;
        const QString id = host_.uniqueNodeId();
        renamed.insert(json::toQ(idValue.get<std::string>()), id);
        Json block = oldBlocks[idValue.get<std::string>()];
        if (block.is_object()) block["id"] = json::toStd(id);
        root.push_back(json::toStd(id));
        blocks[json::toStd(id)] = std::move(block);
    }
    // Captions follow their own picture's new id.
    for (auto& [key, block] : blocks.items()) {
        if (!block.is_object() || !block.contains("attrs") || !block["attrs"].is_object()) continue;
        Json& attrs = block["attrs"];
        if (attrs.contains("for_node_id") && attrs["for_node_id"].is_string()) {
            const QString old = json::toQ(attrs["for_node_id"].get<std::string>());
            if (renamed.contains(old)) attrs["for_node_id"] = json::toStd(renamed.value(old));
        }
    }
    const auto nodes = host_.readBlocks(Json{{"root", root}, {"blocks", blocks}});
    if (!nodes || nodes->isEmpty()) co_return false;
    insertParsedNodesAtCaret(*nodes);
    co_return true;
}

void EditorClipboard::rewriteResourceUrlsInDraftDoc(Json& doc, const QHash<QString, QString>& urls) {
    if (!doc.is_object() || !doc.contains("blocks") || !doc["blocks"].is_object()) return;
    auto lookup = [&urls](const QString& resourceId) -> std::optional<QString> {
        if (const auto encoded = encodeUriComponent(resourceId)) {
            const QString key = QStringLiteral("att://") + *encoded;
            if (urls.contains(key)) return urls.value(key);
        }
        if (urls.contains(resourceId)) return urls.value(resourceId);
        return std::nullopt;
    };
    auto idOf = [](const QString& url) { return decodeUriComponent(url.mid(6)).value_or(url.mid(6)); };
    for (auto& [key, block] : doc["blocks"].items()) {
        if (!block.is_object() || !block.contains("type")) continue;
        if (block["type"] == "image" && block.contains("content") && block["content"].is_object()) {
            Json& content = block["content"];
            const QString rid = json::str(content, "resource_id");
            const auto url = rid.isEmpty() ? std::nullopt : lookup(rid);
            if (url) {
                content["url"] = json::toStd(*url);
                if (url->startsWith(u"att://")) content["resource_id"] = json::toStd(idOf(*url));
                continue;
            }
            if (content.contains("url") && content["url"].is_string()) {
                const QString old = json::toQ(content["url"].get<std::string>());
                if (urls.contains(old)) content["url"] = json::toStd(urls.value(old));
            }
        } else if (block["type"] == "asset" && block.contains("attrs") && block["attrs"].is_object()) {
            Json& attrs = block["attrs"];
            const QString rid = json::str(attrs, "resource_id");
            if (rid.isEmpty()) continue;
            const auto url = lookup(rid);
            if (url && url->startsWith(u"att://")) attrs["resource_id"] = json::toStd(idOf(*url));
        }
    }
}

QCoro::Task<bool> EditorClipboard::handleMarkdownTextPaste() {
    const QString text = Clipboard::instance().text();
    if (text.isEmpty() || !looksLikeMarkdown(text)) co_return false;
    const auto nodes = host_.markdownToParagraphNodes(text);
    if (nodes.isEmpty()) co_return false;
    insertParsedNodesAtCaret(nodes);
    co_return true;
}

bool EditorClipboard::looksLikeMarkdown(const QString& text) {
    if (text.size() < 10 || !text.contains(u'\n')) return false;
    struct Pattern {
        const char* source;
        bool multiline;
    };
    static const Pattern patterns[] = {
        {R"(^#{1,6}\s)", true},    {R"(\*\*.*?\*\*)", false}, {R"(^\d+\.\s)", true},     {R"(^[-*+]\s)", true},
        {R"(\[.*?\]\(.*?\))", false}, {"^```", true},          {R"(^>\s)", true},         {R"(^\|.*\|.*$)", true},
        {R"(\$\$.*?\$\$)", true},  {R"(^---$|^\*\*\*$)", true},
    };
    static const QList<QRegularExpression> compiled = [] {
        QList<QRegularExpression> out;
        for (const auto& p : patterns)
            out << QRegularExpression(doc_codec::ecmaToPcre(QString::fromLatin1(p.source), p.multiline));
        return out;
    }();
    int hits = 0;
    for (const auto& re : compiled) {
        if (re.match(text).hasMatch() && ++hits >= 2) return true;
    }
    return false;
}

void EditorClipboard::insertParsedNodesAtCaret(const QList<docedit::NodePtr>& nodes) {
    using namespace detail_rich_doc_editor_paste;
    if (nodes.isEmpty() || !context_.document() || !context_.composer() || !context_.composer()->selection()) return;
    const DocumentSelection sel = *context_.composer()->selection();
    std::optional<DocumentPosition> insertAt;
    if (!sel.isCollapsed()) {
        const DocumentRange range = normalize(*context_.document(), sel);
        if (sel.base.nodeId != sel.extent.nodeId) {
            deleteSelectionForContextMenuCut(sel, true);
            // Nodes go where the selection began, even if the caret has not
            // been placed again yet.
            insertAt = context_.document()->contains(range.start.nodeId) ? std::optional(range.start) : std::nullopt;
        } else if (nodeAs<ParagraphNode>(context_.document()->nodeById(sel.base.nodeId)) && sel.base.position.isText() &&
                   sel.extent.position.isText()) {
            // The framework removes the range and keeps the marks around it.
            context_.execute(RequestBatch{
                request<DeleteContentRequest>(range),
                request<ChangeSelectionRequest>(DocumentSelection::collapsed(range.start), reason::kUserInteraction)});
        }
    }
    const auto now = context_.composer()->selection();
    if (!now && !insertAt) return;
    const DocumentPosition caretPos = insertAt && (!now || !context_.document()->contains(now->extent.nodeId)) ? *insertAt
                                                                                                     : now->extent;
    const NodePtr caretNode = context_.document()->nodeById(caretPos.nodeId);
    if (!caretNode) return;
    NodePtr last = nodes.first();

    const auto* caretText = asText(caretNode);
    if (caretText && isEmptyTextNode(caretNode)) {
        RequestBatch batch;
        batch << request<ReplaceNodeRequest>(caretNode->id(), nodes.first());
        for (int i = 1; i < nodes.size(); ++i) batch << request<InsertNodeAfterRequest>(nodes[i - 1]->id(), nodes[i]);
        batch << request<ChangeSelectionRequest>(DocumentSelection::collapsed(endOf(nodes.first())),
                                                 reason::kUserInteraction);
        context_.execute(batch);
        last = nodes.last();
    } else if (nodes.size() == 1 && asText(nodes.first()) && caretText) {
        if (isStandaloneParagraph(nodes.first())) {
            context_.execute(RequestBatch{request<InsertNodeAfterRequest>(caretNode->id(), nodes.first())});
        } else {
            const AttributedText& pasted = asText(nodes.first())->text();
            if (pasted.isEmpty()) return;
            const int g = caretPos.position.isText() ? std::clamp(caretPos.position.offset, 0, caretText->text().length())
                                                     : caretText->text().length();
            const int h = pasted.length();
            if (const auto* paragraph = nodeAs<ParagraphNode>(caretNode)) {
                const AttributedText& old = paragraph->text();
                AttributedText merged(old.text().left(g) + pasted.text() + old.text().mid(g));
                const int lastOffset = merged.length() - 1;
                for (const auto& span : old.spans()) {
                    int s = span.start;
                    int e = span.end;
                    if (e < g) {
                    } else if (s < g) {
                        e += h;
                    } else {
                        s += h;
                        e += h;
                    }
                    s = std::max(s, 0);
                    e = std::min(e, lastOffset);
                    if (e >= s) merged.tryAddAttribution(span.attribution, s, e);
                }
                for (const auto& span : pasted.spans()) {
                    const int s = span.start + g;
                    const int e = span.end + g;
                    if (s < 0 || e >= merged.length() || e < s) continue;
                    merged.tryAddAttribution(span.attribution, s, e);
                }
                const QString id = paragraph->id();
                context_.execute(RequestBatch{
                    request<ReplaceNodeRequest>(id, std::make_shared<ParagraphNode>(id, std::move(merged),
                                                                                    paragraph->metadata())),
                    request<ChangeSelectionRequest>(
                        DocumentSelection::collapsed(DocumentPosition::text(id, g + h)), reason::kUserInteraction)});
            } else {
                host_.insertCharacterInNonParagraphTextNode(
                    caretNode, DocumentSelection::collapsed(DocumentPosition::text(caretNode->id(), g)), pasted.text());
            }
            host_.markMdDirty();
            context_.requestRebuild();
            return;
        }
    } else {
        RequestBatch batch;
        QString after = caretNode->id();
        for (const auto& node : nodes) {
            batch << request<InsertNodeAfterRequest>(after, node);
            after = node->id();
        }
        context_.execute(batch);
        last = nodes.last();
    }
    if (last && !last->isTextNode()) {
        auto trailing = std::make_shared<ParagraphNode>(host_.newNodeId(), AttributedText());
        context_.execute(RequestBatch{request<InsertNodeAfterRequest>(last->id(), trailing)});
        last = trailing;
    }
    host_.markMdDirty();
    context_.requestRebuild();
    docedit::Document* doc = context_.document();
    const QString lastId = last->id();
    context_.addPostFrameCallback([this, doc, lastId] {
        if (!context_.mounted() || context_.document() != doc) return;
        const NodePtr node = context_.document()->nodeById(lastId);
        if (!node) return;
        context_.execute(RequestBatch{request<ChangeSelectionRequest>(DocumentSelection::collapsed(detail_rich_doc_editor_paste::endOf(node)),
                                                         reason::kUserInteraction)});
        host_.ensureFocus();
    });
}
