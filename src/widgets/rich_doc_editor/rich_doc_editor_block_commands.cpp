// What kind of block the selected blocks are: code block, task, list item,
// quote, heading, alignment, plus the task skeleton, list start numbers and
// moving the selected blocks up and down.
// A converted block keeps its id; a task that stops being one loses its
// reminder and its scheduled notification.
#include "core/blocks/block_side_data.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_editor/edit_requests.h"
#include "core/editor/block_move.h"
#include "utils/bilingual.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_block_kinds.h"
#include "widgets/rich_doc_editor/rich_doc_editor_formatting.h"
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

std::pair<int, int> EditorFormatting::selectionNodeRange(const docedit::DocumentSelection& sel) const {
    if (!context_.document()) return {-1, -1};
    const int b = context_.document()->indexOf(sel.base.nodeId);
    const int e = context_.document()->indexOf(sel.extent.nodeId);
    if (b < 0 || e < 0) return {-1, -1};
    int first = std::min(b, e);
    int last = std::max(b, e);
    if (b != e) {
        const docedit::DocumentPosition& later = b > e ? sel.base : sel.extent;
        if (later.position.isText() && later.position.offset == 0) --last;
    }
    return {first, last};
}

std::optional<docedit::DocumentSelection> EditorFormatting::restoreSelectionIfNeeded() {
    if (!context_.composer()) return std::nullopt;
    if (context_.composer()->selection()) return context_.composer()->selection();
    if (!context_.params().controller) return std::nullopt;
    const auto remembered = context_.params().controller->lastKnownSelection();
    if (!remembered) return std::nullopt;
    context_.composer()->setSelection(remembered);
    return remembered;
}

QString EditorFormatting::plainTextOfConvertibleNode(const docedit::NodePtr& node) {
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

void EditorFormatting::toggleCodeBlockNode() {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel || !context_.document()) return;
    const auto [first, last] = selectionNodeRange(*sel);
    if (first < 0) return;
    QList<docedit::NodePtr> nodes;
    for (int i = first; i <= last; ++i) {
        const docedit::NodePtr n = context_.document()->nodeAt(i);
        if (!n || !isConvertible(n)) return;
        nodes << n;
    }
    if (nodes.isEmpty()) return;
    const bool allCode = std::all_of(nodes.begin(), nodes.end(), [this](const docedit::NodePtr& n) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(n);
        return p && isCodeBlockNode(*p);
    });
    if (allCode) {
        for (int i = last; i >= first; --i) splitOneCodeBlockToParagraphs(context_.document()->nodeAt(i), i);
        context_.emitDraft(QStringLiteral("toggleCodeBlockOff"));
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
    context_.execute(batch);
    host_.markMdDirty();
    host_.forgetExportedMarkdown();
    context_.emitDraft(QStringLiteral("toggleCodeBlockOn"));
}

void EditorFormatting::splitOneCodeBlockToParagraphs(const docedit::NodePtr& node, int index) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || !context_.document()) return;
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
    context_.execute(batch);
    host_.markMdDirty();
    host_.forgetExportedMarkdown();
}

void EditorFormatting::toggleTaskNode() {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = restoreSelectionIfNeeded();
    if (!sel || !context_.document()) return;
    const auto [first, last] = selectionNodeRange(*sel);
    if (first < 0) return;
    QList<docedit::NodePtr> nodes;
    for (int i = first; i <= last; ++i) {
        if (isConvertible(context_.document()->nodeAt(i))) nodes << context_.document()->nodeAt(i);
    }
    if (nodes.isEmpty()) return;
    docedit::RequestBatch batch;
    if (nodes.size() == 1) {
        if (const auto* task = docedit::nodeAs<docedit::TaskNode>(nodes.first())) {
            context_.execute({replace(std::make_shared<docedit::TaskNode>(task->id(), task->text(), !task->isComplete(),
                                                                           task->indent(), task->metadata()))});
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
    if (!batch.isEmpty()) context_.execute(batch);
}

void EditorFormatting::toggleList(docedit::ListItemType kind) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = restoreSelectionIfNeeded();
    docedit::Document* doc = context_.document();
    if (!sel || !doc) return;
    const auto [first, last] = selectionNodeRange(*sel);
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
            dropTaskReminder(n->id());
            batch << item(n, text, task->indent());
        } else if (const auto* li = docedit::nodeAs<docedit::ListItemNode>(n)) {
            if (li->type() != kind) batch << item(n, text, li->indent());
        } else {
            docedit::AttributedText stripped = text;
            stripHeadingBodyAttrs(stripped);
            batch << item(n, stripped, 0);
        }
    }
    if (!batch.isEmpty()) context_.execute(batch);
}

void EditorFormatting::toggleOrderedListNode() {
    toggleList(docedit::ListItemType::Ordered);
}

void EditorFormatting::toggleUnorderedListNode() {
    toggleList(docedit::ListItemType::Unordered);
}

void EditorFormatting::toggleBlockquoteNode() {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel || !context_.document()) return;
    const int b = context_.document()->indexOf(sel->base.nodeId);
    const int e = context_.document()->indexOf(sel->extent.nodeId);
    if (b < 0 || e < 0) return;
    QList<docedit::NodePtr> paragraphs;
    docedit::RequestBatch conversions;
    for (int i = std::min(b, e); i <= std::max(b, e); ++i) {
        const docedit::NodePtr n = context_.document()->nodeAt(i);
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
    if (!conversions.isEmpty()) context_.execute(conversions);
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
    context_.execute(batch);
}

void EditorFormatting::safeHeading(int level) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = restoreSelectionIfNeeded();
    if (!sel || !context_.document()) return;
    const auto [first, last] = selectionNodeRange(*sel);
    if (first < 0) return;
    QStringList ids;
    docedit::RequestBatch conversions;
    for (int i = first; i <= last; ++i) {
        const docedit::NodePtr n = context_.document()->nodeAt(i);
        if (!isConvertible(n)) continue;
        ids << n->id();
        if (docedit::nodeAs<docedit::ParagraphNode>(n)) continue;
        if (docedit::nodeAs<docedit::TaskNode>(n)) dropTaskReminder(n->id());
        docedit::AttributedText text = docedit::asText(n)->text();
        stripHeadingBodyAttrs(text);
        conversions << replace(paragraphOf(n->id(), text, onlyKind(doc_codec::ids::kParagraph)));
    }
    if (ids.isEmpty()) return;
    if (!conversions.isEmpty()) context_.execute(conversions);
    rebuildWithTemporaryFocusBreak([this, ids, level] {
        for (const QString& id : ids) {
            if (const docedit::NodePtr n = context_.document() ? context_.document()->nodeById(id) : nullptr) setHeadingLevel(level, n);
        }
    });
}

void EditorFormatting::setHeadingLevel(int level, const docedit::NodePtr& node) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p || !context_.document()) return;
    docedit::AttributedText text = p->text();
    stripHeadingBodyAttrs(text);
    docedit::Metadata meta = p->metadata();
    meta.remove(kBlockType);
    meta.remove(kHeadingLevel);
    const int clamped = std::clamp(level, 0, 6);
    if (clamped == 0) {
        context_.execute({replace(paragraphOf(node->id(), text, meta))});
        context_.requestRebuild();
        context_.emitDraft(QStringLiteral("setHeadingLevel(%1)").arg(clamped));
        return;
    }
    meta.insert(kHeadingLevel, clamped);
    if (!text.isEmpty()) text.addAttribution(host_.headingBodyAttrForLevel(clamped), 0, text.length() - 1);
    context_.execute({replace(paragraphOf(node->id(), text, meta))});
    context_.requestRebuild();
}

void EditorFormatting::setBlockAlign(const QString& align) {
    using namespace detail_rich_doc_editor_block_commands;
    const auto sel = context_.composer() ? context_.composer()->selection() : std::nullopt;
    if (!sel) {
        if (context_.params().onTitleAlignChanged) context_.params().onTitleAlignChanged(align);
        return;
    }
    if (sel->base.nodeId == blocks::kVirtualHeaderId || sel->extent.nodeId == blocks::kVirtualHeaderId) {
        if (context_.params().onTitleAlignChanged) context_.params().onTitleAlignChanged(align);
        if (sel->base.nodeId == sel->extent.nodeId) return;
    }
    if (!context_.document()) return;
    const int b = context_.document()->indexOf(sel->base.nodeId);
    const int e = context_.document()->indexOf(sel->extent.nodeId);
    if (b < 0 || e < 0) return;
    const bool known = align == QStringLiteral("center") || align == QStringLiteral("right") ||
                       align == QStringLiteral("justify");
    const QString value = known ? align : QStringLiteral("left");
    docedit::RequestBatch batch;
    for (int i = std::min(b, e); i <= std::max(b, e); ++i) {
        const docedit::NodePtr n = context_.document()->nodeAt(i);
        if (!docedit::nodeAs<docedit::ParagraphNode>(n)) continue;
        docedit::Metadata meta = n->metadata();
        meta.insert(QStringLiteral("textAlign"), value);
        batch << replace(n->withMetadata(meta));
    }
    if (!batch.isEmpty()) context_.execute(batch);
}

void EditorFormatting::appendTodoSkeleton() {
    using namespace detail_rich_doc_editor_block_commands;
    if (!context_.document() || !context_.composer()) return;
    for (const auto& n : context_.document()->nodes()) {
        if (docedit::nodeAs<docedit::TaskNode>(n)) return;
    }
    context_.pushHistorySnapshot(QStringLiteral("todoSkeleton"));
    const QList<docedit::NodePtr> body = host_.bodyNodes();
    int at = context_.document()->nodeCount();
    if (at > 0 && context_.document()->lastNode()->id() == blocks::kVirtualFooterId) --at;
    if (body.size() == 1) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(body.first());
        if (p && QString(p->text().text()).remove(doc_codec::kZwsp).trimmed().isEmpty()) {
            at = context_.document()->indexOf(p->id());
            context_.document()->deleteNode(p->id());
        }
    }
    QString firstId;
    for (int i = 0; i < 3; ++i) {
        const QString id = host_.newNodeId();
        if (firstId.isEmpty()) firstId = id;
        context_.document()->insertNodeAt(at + i, std::make_shared<docedit::TaskNode>(id, docedit::AttributedText(), false, 0,
                                                                            onlyKind(QStringLiteral("task"))));
    }
    host_.ensureTrailingCaretParagraph();
    context_.composer()->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(firstId, 0)));
    context_.emitDraft(QStringLiteral("todoSkeleton"));
    context_.requestRebuild();
}

void EditorFormatting::setListStartNumber(const docedit::NodePtr& item, std::optional<qint64> number) {
    if (!item || !context_.document() || !context_.composer()) return;
    const auto caret = docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(item->id(), 0));
    try {
        context_.composer()->setSelection(caret);
    } catch (const std::exception& e) {
        qDebug() << "[WYS] list start caret:" << e.what();
    }
    context_.pushHistorySnapshot(QStringLiteral("listStartNumber"));
    // This note's table, not the process-wide one, whoever calls.
    blocks::SideTablesScope tables(host_.sideTables());
    blocks::qvSetListStartNumber(item->id(), number);
    context_.execute({docedit::request<docedit::ChangeSelectionRequest>(caret)});
    context_.requestRebuild();
}

void EditorFormatting::rebuildWithTemporaryFocusBreak(const std::function<void()>& change) {
    const bool hadFocus = host_.focused();
    if (hadFocus) host_.releaseFocus();
    change();
    if (!hadFocus) return;
    context_.addPostFrameCallback([this] {
        if (context_.mounted()) host_.requestFocus();
    });
}

void EditorFormatting::handleMoveBlockUp() {
    docedit::Document* document = context_.document();
    docedit::DocumentComposer* composer = context_.composer();
    if (!composer || !document || !composer->selection()) return;
    const QStringList ids = BlockMoveEngine::getSelectedBodyNodeIds(*document, *composer->selection());
    if (ids.isEmpty()) return;
    const int first = document->indexOf(ids.first());
    if (first < 0 || first > host_.virtualHeaderOffset()) {
        host_.moveBlocks(ids, -1);
        return;
    }
    host_.showToast(bilingual(QStringLiteral("Already at the top"), QStringLiteral("已是第一个块")),
                    QStringLiteral("align_top"));
}

void EditorFormatting::handleMoveBlockDown() {
    docedit::Document* document = context_.document();
    docedit::DocumentComposer* composer = context_.composer();
    if (!composer || !document || !composer->selection()) return;
    const QStringList ids = BlockMoveEngine::getSelectedBodyNodeIds(*document, *composer->selection());
    if (ids.isEmpty()) return;
    int lastBody = -1;
    for (int i = document->nodeCount() - 1; i >= 0; --i) {
        if (!blocks::isVirtualNodeId(document->nodeAt(i)->id())) {
            lastBody = i;
            break;
        }
    }
    const int last = document->indexOf(ids.last());
    if (last < 0 || last < lastBody) {
        host_.moveBlocks(ids, 1);
        return;
    }
    host_.showToast(bilingual(QStringLiteral("Already at the bottom"), QStringLiteral("已是最后一个块")),
                    QStringLiteral("align_bottom"));
}
