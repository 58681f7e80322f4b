// What kind of block the selected blocks are: code block, task, list item,
// quote, heading, alignment, plus the task skeleton and list start numbers.
// A converted block keeps its id; a task that stops being one loses its
// reminder and its scheduled notification.
#include "core/blocks/block_side_data.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

namespace detail_rich_doc_editor_block_commands {

const QString kBlockType = QStringLiteral("blockType");
const QString kQvBlockType = QStringLiteral("qvBlockType");
const QString kLanguage = QStringLiteral("language");
const QString kHeadingLevel = QStringLiteral("qvHeadingLevel");

QVariant kindValue(const QString& id) { return QVariant::fromValue(docedit::named(id)); }

docedit::Metadata onlyKind(const QString& id) { return {{kBlockType, kindValue(id)}}; }

bool isConvertible(const docedit::NodePtr& n) {
    return docedit::nodeAs<docedit::ParagraphNode>(n) || docedit::nodeAs<docedit::ListItemNode>(n) ||
           docedit::nodeAs<docedit::TaskNode>(n);
}

docedit::NodePtr paragraphOf(const QString& id, const docedit::AttributedText& text, docedit::Metadata meta) {
    if (!meta.contains(kBlockType)) meta.insert(kBlockType, kindValue(doc_codec::ids::kParagraph));
    return std::make_shared<docedit::ParagraphNode>(id, text, std::move(meta));
}

docedit::RequestPtr replace(const docedit::NodePtr& node) {
    return docedit::request<docedit::ReplaceNodeRequest>(node->id(), node);
}

}  // namespace detail_rich_doc_editor_block_commands

std::pair<int, int> RichDocEditorState::selectionNodeRange(const docedit::DocumentSelection& sel) const {
    if (!document_) return {-1, -1};
    const int b = document_->indexOf(sel.base.nodeId);
    const int e = document_->indexOf(sel.extent.nodeId);
    if (b < 0 || e < 0) return {-1, -1};
    int first = std::min(b, e);
    int last = std::max(b, e);
    if (b != e) {
        const docedit::DocumentPosition& later = b > e ? sel.base : sel.extent;
        if (later.position.isText() && later.position.offset == 0) --last;
    }
    return {first, last};
}

std::optional<docedit::DocumentSelection> RichDocEditorState::restoreSelectionIfNeeded() {
    if (!composer_) return std::nullopt;
    if (composer_->selection()) return composer_->selection();
    if (!params_.controller) return std::nullopt;
    const auto remembered = params_.controller->lastKnownSelection();
    if (!remembered) return std::nullopt;
    composer_->setSelection(remembered);
    return remembered;
}

QString RichDocEditorState::plainTextOfConvertibleNode(const docedit::NodePtr& node) {
    using namespace detail_rich_doc_editor_block_commands;
    if (!isConvertible(node)) return {};
    const docedit::AttributedText& text = docedit::asText(node)->text();
    if (text.text() == doc_codec::kZwsp) return {};
    if (text.placeholders().isEmpty()) return text.text();
    // Inline formulas keep their source; a bare U+FFFC would lose them.
    QString out;
    out.reserve(text.length());
    for (int i = 0; i < text.length(); ++i) {
        const auto math = std::dynamic_pointer_cast<const docedit::InlineMathPlaceholder>(text.placeholderAt(i));
        if (math) out += QLatin1Char('$') + math->latex + QLatin1Char('$');
        else out += text.text().at(i);
    }
    return out;
}

void RichDocEditorState::toggleCodeBlockNode() {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = composer_ ? composer_->selection() : std::nullopt;
    if (!sel || !document_ || !editor_) return;
    const auto [first, last] = selectionNodeRange(*sel);
    if (first < 0) return;
    QList<docedit::NodePtr> nodes;
    for (int i = first; i <= last; ++i) {
        const docedit::NodePtr n = document_->nodeAt(i);
        if (!n || !isConvertible(n)) return;
        nodes << n;
    }
    if (nodes.isEmpty()) return;
    const bool allCode = std::all_of(nodes.begin(), nodes.end(), [](const docedit::NodePtr& n) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(n);
        return p && isCodeBlockNode(*p);
    });
    if (allCode) {
        for (int i = last; i >= first; --i) splitOneCodeBlockToParagraphs(document_->nodeAt(i), i);
        drafts_->emitDraftNowFromDoc(QStringLiteral("toggleCodeBlockOff"));
        return;
    }
    QStringList lines;
    for (const auto& n : nodes) lines << plainTextOfConvertibleNode(n);
    const docedit::AttributedText code = doc_codec::buildCodeBlockText(lines.join(QLatin1Char('\n')));
    docedit::Metadata meta{{kBlockType, kindValue(doc_codec::ids::kCodeBlock)},
                           {kQvBlockType, doc_codec::ids::kCodeBlock}};
    if (docedit::nodeAs<docedit::ParagraphNode>(nodes.first())) {
        const QVariant language = nodes.first()->meta(kLanguage);
        if (language.typeId() == QMetaType::QString && !language.toString().trimmed().isEmpty()) {
            meta.insert(kLanguage, language.toString().trimmed());
        }
    }
    const QString id = nodes.first()->id();
    docedit::RequestBatch batch;
    batch << replace(std::make_shared<docedit::ParagraphNode>(id, code, meta));
    for (int i = 1; i < nodes.size(); ++i) batch << docedit::request<docedit::DeleteNodeRequest>(nodes.at(i)->id());
    batch << docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(id, code.length())));
    for (const auto& n : nodes) {
        if (docedit::nodeAs<docedit::TaskNode>(n)) dropTaskReminder(n->id());
    }
    editor_->execute(batch);
    drafts_->markMdDirty();
    lastExportedMarkdown_.clear();
    drafts_->setMarkdownExportDirty(true);
    drafts_->emitDraftNowFromDoc(QStringLiteral("toggleCodeBlockOn"));
}

void RichDocEditorState::splitOneCodeBlockToParagraphs(const docedit::NodePtr& node, int index) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || !editor_) return;
    QString text = p->text().text();
    if (text == doc_codec::kZwsp) text.clear();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty()) lines << QString();
    auto lineText = [](const QString& line) {
        return docedit::AttributedText(line.isEmpty() ? doc_codec::kZwsp : line);
    };
    docedit::Metadata meta = p->metadata();
    meta.remove(kBlockType);
    meta.remove(kQvBlockType);
    meta.remove(kLanguage);
    const docedit::AttributedText head = lineText(lines.first());
    docedit::RequestBatch batch;
    batch << replace(paragraphOf(node->id(), head, meta));
    for (int i = 1; i < lines.size(); ++i) {
        batch << docedit::request<docedit::InsertNodeAtIndexRequest>(
            index + i, paragraphOf(docedit::newNodeId(), lineText(lines.at(i)), onlyKind(doc_codec::ids::kParagraph)));
    }
    batch << docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(node->id(), head.length())));
    editor_->execute(batch);
    drafts_->markMdDirty();
    lastExportedMarkdown_.clear();
    drafts_->setMarkdownExportDirty(true);
}

void RichDocEditorState::toggleTaskNode() {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = restoreSelectionIfNeeded();
    if (!sel || !document_ || !editor_) return;
    const auto [first, last] = selectionNodeRange(*sel);
    if (first < 0) return;
    QList<docedit::NodePtr> nodes;
    for (int i = first; i <= last; ++i) {
        if (isConvertible(document_->nodeAt(i))) nodes << document_->nodeAt(i);
    }
    if (nodes.isEmpty()) return;
    docedit::RequestBatch batch;
    if (nodes.size() == 1) {
        if (const auto* task = docedit::nodeAs<docedit::TaskNode>(nodes.first())) {
            editor_->execute(replace(std::make_shared<docedit::TaskNode>(task->id(), task->text(), !task->isComplete(),
                                                                          task->indent(), task->metadata())));
            return;
        }
    }
    const bool allTasks = std::all_of(nodes.begin(), nodes.end(),
                                      [](const docedit::NodePtr& n) { return docedit::nodeAs<docedit::TaskNode>(n); });
    for (const auto& n : nodes) {
        const docedit::AttributedText& text = docedit::asText(n)->text();
        if (allTasks) {
            dropTaskReminder(n->id());
            batch << replace(paragraphOf(n->id(), text, onlyKind(doc_codec::ids::kParagraph)));
        } else if (const auto* item = docedit::nodeAs<docedit::ListItemNode>(n)) {
            batch << replace(std::make_shared<docedit::TaskNode>(n->id(), text, false, item->indent(),
                                                                 onlyKind(QStringLiteral("task"))));
        } else if (docedit::nodeAs<docedit::ParagraphNode>(n)) {
            docedit::AttributedText stripped = text;
            stripHeadingBodyAttrs(stripped);
            batch << replace(
                std::make_shared<docedit::TaskNode>(n->id(), stripped, false, 0, onlyKind(QStringLiteral("task"))));
        }
    }
    if (!batch.isEmpty()) editor_->execute(batch);
}

namespace detail_rich_doc_editor_block_commands {

void toggleList(RichDocEditorState& s, docedit::ListItemType kind) {
    const auto sel = s.restoreSelectionIfNeeded();
    docedit::Document* doc = s.document();
    if (!sel || !doc || !s.editor()) return;
    const auto [first, last] = s.selectionNodeRange(*sel);
    if (first < 0) return;
    QList<docedit::NodePtr> nodes;
    for (int i = first; i <= last; ++i) {
        if (isConvertible(doc->nodeAt(i))) nodes << doc->nodeAt(i);
    }
    if (nodes.isEmpty()) return;
    const bool allOfKind = std::all_of(nodes.begin(), nodes.end(), [kind](const docedit::NodePtr& n) {
        const auto* item = docedit::nodeAs<docedit::ListItemNode>(n);
        return item && item->type() == kind;
    });
    auto item = [kind](const docedit::NodePtr& n, const docedit::AttributedText& text, int indent) {
        return replace(
            std::make_shared<docedit::ListItemNode>(n->id(), kind, text, indent, onlyKind(QStringLiteral("listItem"))));
    };
    docedit::RequestBatch batch;
    for (const auto& n : nodes) {
        const docedit::AttributedText& text = docedit::asText(n)->text();
        if (allOfKind) {
            batch << replace(paragraphOf(n->id(), text, onlyKind(doc_codec::ids::kParagraph)));
        } else if (const auto* task = docedit::nodeAs<docedit::TaskNode>(n)) {
            s.dropTaskReminder(n->id());
            batch << item(n, text, task->indent());
        } else if (const auto* li = docedit::nodeAs<docedit::ListItemNode>(n)) {
            if (li->type() != kind) batch << item(n, text, li->indent());
        } else {
            docedit::AttributedText stripped = text;
            RichDocEditorState::stripHeadingBodyAttrs(stripped);
            batch << item(n, stripped, 0);
        }
    }
    if (!batch.isEmpty()) s.editor()->execute(batch);
}

}  // namespace detail_rich_doc_editor_block_commands

void RichDocEditorState::toggleOrderedListNode() {
    detail_rich_doc_editor_block_commands::toggleList(*this, docedit::ListItemType::Ordered);
}

void RichDocEditorState::toggleUnorderedListNode() {
    detail_rich_doc_editor_block_commands::toggleList(*this, docedit::ListItemType::Unordered);
}

void RichDocEditorState::toggleBlockquoteNode() {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = composer_ ? composer_->selection() : std::nullopt;
    if (!sel || !document_ || !editor_) return;
    const int b = document_->indexOf(sel->base.nodeId);
    const int e = document_->indexOf(sel->extent.nodeId);
    if (b < 0 || e < 0) return;
    QList<docedit::NodePtr> paragraphs;
    docedit::RequestBatch conversions;
    for (int i = std::min(b, e); i <= std::max(b, e); ++i) {
        const docedit::NodePtr n = document_->nodeAt(i);
        if (docedit::nodeAs<docedit::ParagraphNode>(n)) {
            paragraphs << n;
        } else if (docedit::nodeAs<docedit::ListItemNode>(n) || docedit::nodeAs<docedit::TaskNode>(n)) {
            if (docedit::nodeAs<docedit::TaskNode>(n)) dropTaskReminder(n->id());
            docedit::AttributedText text = docedit::asText(n)->text();
            stripHeadingBodyAttrs(text);
            const docedit::NodePtr converted = paragraphOf(n->id(), text, onlyKind(doc_codec::ids::kParagraph));
            conversions << replace(converted);
            paragraphs << converted;
        }
    }
    if (paragraphs.isEmpty()) return;
    if (!conversions.isEmpty()) editor_->execute(conversions);
    const bool allQuoted = conversions.isEmpty() && std::all_of(paragraphs.begin(), paragraphs.end(), [](const auto& n) {
                               return n->metaIsAttribution(kBlockType, doc_codec::ids::kBlockquote);
                           });
    docedit::RequestBatch batch;
    for (const auto& n : paragraphs) {
        docedit::Metadata meta = n->metadata();
        docedit::AttributedText text = docedit::asText(n)->text();
        if (allQuoted) {
            meta.remove(kBlockType);
        } else {
            meta.remove(kHeadingLevel);
            stripHeadingBodyAttrs(text);
            meta.insert(kBlockType, kindValue(doc_codec::ids::kBlockquote));
        }
        batch << replace(paragraphOf(n->id(), text, meta));
    }
    editor_->execute(batch);
}

void RichDocEditorState::safeHeading(int level) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = restoreSelectionIfNeeded();
    if (!sel || !document_ || !editor_) return;
    const auto [first, last] = selectionNodeRange(*sel);
    if (first < 0) return;
    QStringList ids;
    docedit::RequestBatch conversions;
    for (int i = first; i <= last; ++i) {
        const docedit::NodePtr n = document_->nodeAt(i);
        if (!isConvertible(n)) continue;
        ids << n->id();
        if (docedit::nodeAs<docedit::ParagraphNode>(n)) continue;
        if (docedit::nodeAs<docedit::TaskNode>(n)) dropTaskReminder(n->id());
        docedit::AttributedText text = docedit::asText(n)->text();
        stripHeadingBodyAttrs(text);
        conversions << replace(paragraphOf(n->id(), text, onlyKind(doc_codec::ids::kParagraph)));
    }
    if (ids.isEmpty()) return;
    if (!conversions.isEmpty()) editor_->execute(conversions);
    rebuildWithTemporaryFocusBreak([this, ids, level] {
        for (const QString& id : ids) {
            if (const docedit::NodePtr n = document_ ? document_->nodeById(id) : nullptr) setHeadingLevel(level, n);
        }
    });
}

void RichDocEditorState::setHeadingLevel(int level, const docedit::NodePtr& node) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || !editor_) return;
    docedit::AttributedText text = p->text();
    stripHeadingBodyAttrs(text);
    docedit::Metadata meta = p->metadata();
    meta.remove(kBlockType);
    meta.remove(kHeadingLevel);
    const int clamped = std::clamp(level, 0, 6);
    if (clamped == 0) {
        editor_->execute(replace(paragraphOf(node->id(), text, meta)));
        if (mounted_) Q_EMIT rebuildRequested();
        drafts_->emitDraftNowFromDoc(QStringLiteral("setHeadingLevel(%1)").arg(clamped));
        return;
    }
    meta.insert(kHeadingLevel, clamped);
    if (!text.isEmpty()) text.addAttribution(headingBodyAttrForLevel(clamped), 0, text.length() - 1);
    editor_->execute(replace(paragraphOf(node->id(), text, meta)));
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::setBlockAlign(const QString& align) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = composer_ ? composer_->selection() : std::nullopt;
    if (!sel) {
        if (params_.onTitleAlignChanged) params_.onTitleAlignChanged(align);
        return;
    }
    if (sel->base.nodeId == blocks::kVirtualHeaderId || sel->extent.nodeId == blocks::kVirtualHeaderId) {
        if (params_.onTitleAlignChanged) params_.onTitleAlignChanged(align);
        if (sel->base.nodeId == sel->extent.nodeId) return;
    }
    if (!document_ || !editor_) return;
    const int b = document_->indexOf(sel->base.nodeId);
    const int e = document_->indexOf(sel->extent.nodeId);
    if (b < 0 || e < 0) return;
    const bool known = align == QStringLiteral("center") || align == QStringLiteral("right") ||
                       align == QStringLiteral("justify");
    const QString value = known ? align : QStringLiteral("left");
    docedit::RequestBatch batch;
    for (int i = std::min(b, e); i <= std::max(b, e); ++i) {
        const docedit::NodePtr n = document_->nodeAt(i);
        if (!docedit::nodeAs<docedit::ParagraphNode>(n)) continue;
        docedit::Metadata meta = n->metadata();
        meta.insert(QStringLiteral("textAlign"), value);
        batch << replace(n->withMetadata(meta));
    }
    if (!batch.isEmpty()) editor_->execute(batch);
}

void RichDocEditorState::appendTodoSkeleton() {
    using namespace detail_rich_doc_editor_block_commands;
    if (!document_ || !composer_) return;
    for (const auto& n : document_->nodes()) {
        if (docedit::nodeAs<docedit::TaskNode>(n)) return;
    }
    history_->pushHistorySnapshot(QStringLiteral("todoSkeleton"));
    const QList<docedit::NodePtr> body = currentBodyNodes();
    int at = document_->nodeCount();
    if (at > 0 && document_->lastNode()->id() == blocks::kVirtualFooterId) --at;
    if (body.size() == 1) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(body.first());
        if (p && QString(p->text().text()).remove(doc_codec::kZwsp).trimmed().isEmpty()) {
            at = document_->indexOf(p->id());
            document_->deleteNode(p->id());
        }
    }
    QString firstId;
    for (int i = 0; i < 3; ++i) {
        const QString id = nid();
        if (firstId.isEmpty()) firstId = id;
        document_->insertNodeAt(at + i, std::make_shared<docedit::TaskNode>(id, docedit::AttributedText(), false, 0,
                                                                            onlyKind(QStringLiteral("task"))));
    }
    ensureTrailingCaretParagraph();
    composer_->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(firstId, 0)));
    drafts_->emitDraftNowFromDoc(QStringLiteral("todoSkeleton"));
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::setListStartNumber(const docedit::NodePtr& item, std::optional<qint64> number) {
    if (!item || !editor_ || !composer_) return;
    const auto caret = docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(item->id(), 0));
    try {
        composer_->setSelection(caret);
    } catch (const std::exception& e) {
        qDebug() << "[WYS] list start caret:" << e.what();
    }
    history_->pushHistorySnapshot(QStringLiteral("listStartNumber"));
    // This note's table, not the process-wide one, whoever calls.
    blocks::SideTablesScope tables(sideTables_);
    blocks::qvSetListStartNumber(item->id(), number);
    editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(caret));
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::rebuildWithTemporaryFocusBreak(const std::function<void()>& change) {
    const bool hadFocus = focused_;
    if (hadFocus) Q_EMIT focusReleaseRequested();
    change();
    if (!hadFocus) return;
    addPostFrameCallback([this] {
        if (mounted_) Q_EMIT focusRequested();
    });
}
