// The app's own blocks put in after the caret block.
#include "widgets/rich_doc_editor/rich_doc_editor_block_insertion.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "core/table/qv_table_node.h"
#include "models/canvas/canvas_data.h"
#include "services/ink_stroke_store/ink_stroke_store.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <cmath>

namespace detail_rich_doc_editor_block_insertion {

using docedit::Metadata;

docedit::NodePtr trailingParagraph() {
    return std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText(doc_codec::kZwsp),
                                                    Metadata{{QStringLiteral("blockType"),
                                                              QVariant::fromValue(docedit::named(doc_codec::ids::kParagraph))}});
}

// A paragraph built without "blockType" takes the named "paragraph".
docedit::NodePtr paragraphBlock(const QString& text, Metadata meta) {
    if (!meta.contains(QStringLiteral("blockType"))) {
        meta.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(doc_codec::ids::kParagraph)));
    }
    return std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText(text), std::move(meta));
}

QVariant namedValue(const QString& id) { return QVariant::fromValue(docedit::named(id)); }

bool isEmptyParagraph(const docedit::NodePtr& node) {
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    return p && (p->text().text().isEmpty() || p->text().text() == doc_codec::kZwsp);
}

bool portraitScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    return screen->size().height() > screen->size().width();
}

const QStringList& inkPaperStyles() {
    static const QStringList styles = {QStringLiteral("blank"), QStringLiteral("line"),  QStringLiteral("grid"),
                                       QStringLiteral("dotgrid"), QStringLiteral("cornell"), QStringLiteral("todo"),
                                       QStringLiteral("cream"), QStringLiteral("kraft")};
    return styles;
}

}  // namespace detail_rich_doc_editor_block_insertion

EditorBlockInsertion::EditorBlockInsertion(EditorContext& context, EditorBlockInsertionHost& host)
    : context_(context), host_(host) {}

InkCanvasAttrs EditorBlockInsertion::newInkCanvasAttrs() const {
    using namespace detail_rich_doc_editor_block_insertion;
    InkCanvasAttrs a;
    const bool portrait = portraitScreen();
    if (lastContentWidth_ && std::isfinite(*lastContentWidth_) && *lastContentWidth_ > 0) {
        a.width = *lastContentWidth_;
        a.height = portrait ? a.width * 4 / 3 : a.width * 3 / 4;
    } else {
        a.width = portrait ? 1500 : 2000;
        a.height = portrait ? 2000 : 1500;
    }
    a.paperStyle = inkPaperStyles().contains(context_.params().paperStyle) ? context_.params().paperStyle : QStringLiteral("dotgrid");
    a.lineStyle = context_.params().lineStyle;
    a.lineColorHex = context_.params().lineColor;
    a.lineHeight = 28.0;
    a.strokeBlobId.reset();
    a.embedHeight.reset();
    a.strokeCount = 0;
    a.activeLayerId = 0;
    a.layers.clear();
    a.decorations.clear();
    a.shapeSnapEnabled = false;
    a.snapToGrid = false;
    a.align = QStringLiteral("center");
    a.pageMode = QStringLiteral("auto");
    return a;
}

void EditorBlockInsertion::insertBlockAfterCaret(const docedit::NodePtr& block, const QString& tag, bool placeCaretAtEnd,
                                               bool marksMarkdownStale) {
    docedit::Document* document = context_.document();
    docedit::DocumentComposer* composer = context_.composer();
    if (!document || !composer) return;
    auto selection = composer->selection();
    if (!selection && placeCaretAtEnd) {
        context_.ensureWholeNote();
        document = context_.document();
        composer = context_.composer();
        const auto end = context_.caret().getLastBodyPosition();
        if (!end) return;
        composer->setSelection(docedit::DocumentSelection::collapsed(*end), docedit::reason::kUserInteraction);
        selection = composer->selection();
    }
    if (!selection) return;
    const int index = document->indexOf(selection->extent.nodeId);
    if (index < 0) return;
    const docedit::NodePtr trailing = detail_rich_doc_editor_block_insertion::trailingParagraph();
    context_.execute(docedit::RequestBatch{docedit::request<docedit::InsertNodeAtIndexRequest>(index + 1, block),
                                           docedit::request<docedit::InsertNodeAtIndexRequest>(index + 2, trailing)});
    if (!host_.historyRestoring()) context_.pushHistorySnapshot(tag);
    if (marksMarkdownStale) host_.markDraftAndExportDirty();
    context_.requestRebuild();
    const QString trailingId = trailing->id();
    context_.addPostFrameCallback([this, trailingId, tag] {
        docedit::Document* document = context_.document();
        if (!context_.mounted() || !document) return;
        if (document->contains(trailingId)) {
            context_.composer()->setSelection(
                docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(trailingId, 0)),
                docedit::reason::kUserInteraction);
            host_.ensureFocus();
        }
        context_.emitDraft(tag);
    });
}

void EditorBlockInsertion::insertAssetBlockNodeAtCaret(const QString& name, const QString& mime,
                                                     const QString& resourceId, std::optional<qint64> sizeBytes) {
    using namespace detail_rich_doc_editor_block_insertion;
    docedit::Metadata meta{{QStringLiteral("blockType"), namedValue(QStringLiteral("asset_block"))},
                           {QStringLiteral("qvBlockType"), QStringLiteral("asset")},
                           {QStringLiteral("resource_id"), resourceId},
                           {QStringLiteral("mime"), mime}};
    if (sizeBytes) meta.insert(QStringLiteral("size_bytes"), QVariant::fromValue<qlonglong>(*sizeBytes));
    insertBlockAfterCaret(paragraphBlock(name.isEmpty() ? doc_codec::kZwsp : name, meta),
                          QStringLiteral("insertAssetBlock"), false, false);
}

QCoro::Task<> EditorBlockInsertion::insertRefBlockNodeAtCaret(QString targetBlockId, QString displayText, QString refMode,
                                                            QString previewMode, QString targetTitle) {
    using namespace detail_rich_doc_editor_block_insertion;
    const std::weak_ptr<int> alive = alive_;
    std::optional<QString> resolved;
    if (context_.params().resolveNoteIdByTitle) resolved = co_await context_.params().resolveNoteIdByTitle(targetTitle);
    if (alive.expired()) co_return;
    // Keys in the order the stored block lists them.
    docedit::Metadata meta{{QStringLiteral("blockType"), namedValue(QStringLiteral("ref_block"))},
                           {QStringLiteral("qvBlockType"), QStringLiteral("ref_block")},
                           {QStringLiteral("ref_id"), docedit::newNodeId()},
                           {QStringLiteral("ref_mode"), refMode},
                           {QStringLiteral("target_note_id"), resolved.value_or(targetTitle)},
                           {QStringLiteral("ref_preview"), previewMode},
                           {QStringLiteral("target_title"), targetTitle}};
    if (!targetBlockId.isEmpty()) meta.insert(QStringLiteral("target_block_id"), targetBlockId);
    insertBlockAfterCaret(paragraphBlock(displayText.isEmpty() ? targetTitle : displayText, meta),
                          QStringLiteral("insertRefBlock"), false, false);
}

void EditorBlockInsertion::insertInkCanvasBlock() {
    if (!InkStrokeStore::isInkIoAvailable()) return;
    const InkCanvasAttrs attrs = newInkCanvasAttrs();
    docedit::Metadata meta{{QStringLiteral("qvBlockType"), QStringLiteral("ink_canvas")},
                           {QStringLiteral("qvInkCanvasAttrs"), QVariant::fromValue(attrs)}};
    insertBlockAfterCaret(detail_rich_doc_editor_block_insertion::paragraphBlock(doc_codec::kZwsp, meta),
                          QStringLiteral("insertInkCanvasBlock"), true, true);
}

void EditorBlockInsertion::insertCanvasBlock() {
    using namespace detail_rich_doc_editor_block_insertion;
    docedit::Metadata meta{{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                           {QStringLiteral("canvasData"), doc_codec::jsonVariant(CanvasData().toJson())}};
    insertBlockAfterCaret(paragraphBlock(doc_codec::kZwsp, meta), QStringLiteral("insertCanvasBlock"), true, true);
}

void EditorBlockInsertion::insertDiagramNodeAtCaret() {
    using namespace detail_rich_doc_editor_block_insertion;
    docedit::Metadata meta{{QStringLiteral("blockType"), namedValue(QStringLiteral("diagram"))},
                           {QStringLiteral("qvBlockType"), QStringLiteral("diagram")},
                           {QStringLiteral("diagramLanguage"), QStringLiteral("mermaid")}};
    insertBlockAfterCaret(paragraphBlock(QStringLiteral("graph TD\n    A[Start] --> B[End]"), meta),
                          QStringLiteral("insertDiagramBlock"), true, false);
}

void EditorBlockInsertion::insertImageNodeAtCaret(const QString& url) {
    using namespace detail_rich_doc_editor_block_insertion;
    docedit::Document* document = context_.document();
    if (!document || !context_.composer()) return;
    const auto selection = context_.composer()->selection();
    if (!selection) return;
    const int index = document->indexOf(selection->extent.nodeId);
    if (index < 0) return;
    const QString imageId = host_.newNodeId();
    auto image = std::make_shared<docedit::ImageNode>(
        imageId, url, QString(),
        docedit::Metadata{{QStringLiteral("width"), 400.0}, {QStringLiteral("align"), QStringLiteral("left")}});
    const QString captionId = host_.newNodeId();
    auto caption = std::make_shared<docedit::ParagraphNode>(
        captionId, docedit::AttributedText(),
        docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")},
                          {QStringLiteral("_captionFor"), imageId}});
    if (isEmptyParagraph(document->nodeAt(index))) {
        document->replaceNode(document->nodeAt(index)->id(), image);
        document->insertNodeAt(index + 1, caption);
        document->insertNodeAt(index + 2, host_.caretParagraph());
    } else {
        document->insertNodeAt(index + 1, image);
        document->insertNodeAt(index + 2, caption);
        const bool captionLast = index + 2 == document->nodeCount() - 1 ||
                                 document->nodeAt(index + 3)->id() == blocks::kVirtualFooterId;
        if (captionLast) document->insertNodeAt(index + 3, host_.caretParagraph());
    }
    if (!host_.historyRestoring()) context_.pushHistorySnapshot(QStringLiteral("insertImage"));
    context_.requestRebuild();
    context_.addPostFrameCallback([this, captionId] {
        docedit::Document* document = context_.document();
        if (!context_.mounted() || !document || !document->contains(captionId)) return;
        context_.composer()->setSelection(
            docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(captionId, 0)),
            docedit::reason::kUserInteraction);
        host_.ensureFocus();
        context_.emitDraft(QStringLiteral("insertImage"));
    });
}

void EditorBlockInsertion::insertTableNodeAtCaret(int rows, int columns) {
    using namespace detail_rich_doc_editor_block_insertion;
    if (!context_.document() || !context_.composer()) return;
    const auto selection = context_.composer()->selection();
    if (!selection) return;
    const QString caretBlockId = selection->extent.nodeId;
    auto target = std::make_shared<QString>();
    host_.applyTableMutation(
        [this, rows, columns, caretBlockId, target] {
            docedit::Document* document = context_.document();
            const int index = document->indexOf(caretBlockId);
            if (index < 0) return;
            auto tableNode = table::QVTableNode::empty(std::max(rows, 1), std::max(columns, 1), host_.uniqueNodeId());
            if (isEmptyParagraph(document->nodeAt(index))) {
                document->replaceNode(caretBlockId, tableNode);
                auto after = host_.caretParagraph();
                document->insertNodeAt(index + 1, after);
                *target = after->id();
                return;
            }
            document->insertNodeAt(index + 1, tableNode);
            const bool last = index + 1 == document->nodeCount() - 1 ||
                              document->nodeAt(index + 2)->id() == blocks::kVirtualFooterId;
            if (last) {
                auto after = host_.caretParagraph();
                document->insertNodeAt(index + 2, after);
                *target = after->id();
            } else {
                *target = document->nodeAt(index + 2)->id();
            }
        },
        QStringLiteral("insert_table"));
    context_.addPostFrameCallback([this, target] {
        docedit::Document* document = context_.document();
        if (!context_.mounted() || !document || target->isEmpty() || !document->contains(*target)) return;
        const auto node = document->nodeById(*target);
        const bool textual = docedit::nodeAs<docedit::TextNode>(node) != nullptr;
        const docedit::DocumentPosition at = textual ? docedit::DocumentPosition::text(*target, 0)
                                                     : docedit::DocumentPosition{*target, docedit::NodePosition::upstream()};
        context_.composer()->setSelection(docedit::DocumentSelection::collapsed(at), docedit::reason::kUserInteraction);
        host_.ensureFocus();
    });
}

void EditorBlockInsertion::insertFoldMarker() {
    if (!context_.document() || !context_.composer()) return;
    const auto selection = context_.composer()->selection();
    if (!selection || !context_.document()->contains(selection->extent.nodeId)) return;
    auto marker = std::make_shared<blocks::QVCollapsibleBlockNode>(docedit::AttributedText(), docedit::newNodeId(), true,
                                                                   docedit::AttributedText());
    context_.execute({docedit::request<docedit::InsertNodeAfterRequest>(selection->extent.nodeId, marker)});
    context_.requestRebuild();
}

void EditorBlockInsertion::insertHrBlock() {
    if (!context_.document() || !context_.composer()) return;
    const auto selection = context_.composer()->selection();
    if (!selection || !context_.document()->contains(selection->extent.nodeId)) return;
    docedit::AttributedText rule(doc_codec::kRuleText);
    rule.addAttribution(docedit::named(doc_codec::ids::kHrLine), 0, rule.length() - 1);
    auto hr = std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), rule,
                                                       docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("hr")}});
    context_.execute({docedit::request<docedit::InsertNodeAfterRequest>(selection->extent.nodeId, hr)});
    host_.ensureTrailingCaretParagraph();
    context_.pushHistorySnapshot(QStringLiteral("insertHr"));
    context_.emitDraft(QStringLiteral("insertHr"));
    context_.requestRebuild();
}
