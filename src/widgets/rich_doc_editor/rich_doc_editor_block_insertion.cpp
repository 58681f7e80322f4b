// The app's own blocks put in after the caret block, and the callbacks
// through which embedded blocks (canvas, ink canvas, diagram, task reminder)
// write their changes back into the document.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "core/table/qv_table_node.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"

#include <QtCore/QPointer>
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

Json emptyCanvasJson() {
    Json viewport = Json::object();
    viewport["x"] = 0.0;
    viewport["y"] = 0.0;
    viewport["zoom"] = 1.0;
    Json canvas = Json::object();
    canvas["version"] = 2;
    canvas["nodes"] = Json::array();
    canvas["edges"] = Json::array();
    canvas["decorations"] = Json::array();
    canvas["viewport"] = viewport;
    return canvas;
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

InkCanvasAttrs RichDocEditorState::newInkCanvasAttrs() const {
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
    a.paperStyle = inkPaperStyles().contains(params_.paperStyle) ? params_.paperStyle : QStringLiteral("dotgrid");
    a.lineStyle = params_.lineStyle;
    a.lineColor = params_.lineColor;
    a.lineHeight = 28.0;
    a.strokeBlobId.reset();
    a.embedHeight.reset();
    a.strokeCount = 0;
    a.activeLayerId = 0;
    a.layers = Json::array();
    a.decorations = Json::array();
    a.shapeSnapEnabled = false;
    a.snapToGrid = false;
    a.align = QStringLiteral("center");
    a.pageMode = QStringLiteral("auto");
    return a;
}

void RichDocEditorState::insertBlockAfterCaret(const docedit::NodePtr& block, const QString& tag, bool placeCaretAtEnd,
                                               bool marksMarkdownStale) {
    if (!document_ || !composer_ || !editor_) return;
    auto selection = composer_->selection();
    if (!selection && placeCaretAtEnd) {
        const auto end = caret_->getLastBodyPosition();
        if (!end) return;
        composer_->setSelection(docedit::DocumentSelection::collapsed(*end), docedit::reason::kUserInteraction);
        selection = composer_->selection();
    }
    if (!selection) return;
    const int index = document_->indexOf(selection->extent.nodeId);
    if (index < 0) return;
    const docedit::NodePtr trailing = detail_rich_doc_editor_block_insertion::trailingParagraph();
    editor_->execute(docedit::RequestBatch{docedit::request<docedit::InsertNodeAtIndexRequest>(index + 1, block),
                                           docedit::request<docedit::InsertNodeAtIndexRequest>(index + 2, trailing)});
    if (history_->undoPhase() != UndoPhase::Restoring) history_->pushHistorySnapshot(tag);
    if (marksMarkdownStale) {
        drafts_->setDraftDirty(true);
        drafts_->setMarkdownExportDirty(true);
    }
    if (mounted_) Q_EMIT rebuildRequested();
    const QString trailingId = trailing->id();
    addPostFrameCallback([this, trailingId, tag] {
        if (!mounted_ || !document_) return;
        if (document_->contains(trailingId)) {
            composer_->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(trailingId, 0)),
                                    docedit::reason::kUserInteraction);
            ensureFocus();
        }
        drafts_->emitDraftNowFromDoc(tag);
    });
}

void RichDocEditorState::insertAssetBlockNodeAtCaret(const QString& name, const QString& mime,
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

QCoro::Task<> RichDocEditorState::insertRefBlockNodeAtCaret(QString targetBlockId, QString displayText, QString refMode,
                                                            QString previewMode, QString targetTitle) {
    using namespace detail_rich_doc_editor_block_insertion;
    QPointer<RichDocEditorState> self(this);
    std::optional<QString> resolved;
    if (params_.resolveNoteIdByTitle) resolved = co_await params_.resolveNoteIdByTitle(targetTitle);
    if (!self) co_return;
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

void RichDocEditorState::insertInkCanvasBlock() {
    if (!InkStrokeStore::isInkIoAvailable()) return;
    const InkCanvasAttrs attrs = newInkCanvasAttrs();
    docedit::Metadata meta{{QStringLiteral("qvBlockType"), QStringLiteral("ink_canvas")},
                           {QStringLiteral("qvInkCanvasAttrs"), QVariant::fromValue(attrs)}};
    insertBlockAfterCaret(detail_rich_doc_editor_block_insertion::paragraphBlock(doc_codec::kZwsp, meta),
                          QStringLiteral("insertInkCanvasBlock"), true, true);
}

void RichDocEditorState::insertCanvasBlock() {
    using namespace detail_rich_doc_editor_block_insertion;
    docedit::Metadata meta{{QStringLiteral("qvBlockType"), QStringLiteral("canvas")},
                           {QStringLiteral("canvasData"), doc_codec::jsonVariant(emptyCanvasJson())}};
    insertBlockAfterCaret(paragraphBlock(doc_codec::kZwsp, meta), QStringLiteral("insertCanvasBlock"), true, true);
}

void RichDocEditorState::insertDiagramNodeAtCaret() {
    using namespace detail_rich_doc_editor_block_insertion;
    docedit::Metadata meta{{QStringLiteral("blockType"), namedValue(QStringLiteral("diagram"))},
                           {QStringLiteral("qvBlockType"), QStringLiteral("diagram")},
                           {QStringLiteral("diagramLanguage"), QStringLiteral("mermaid")}};
    insertBlockAfterCaret(paragraphBlock(QStringLiteral("graph TD\n    A[Start] --> B[End]"), meta),
                          QStringLiteral("insertDiagramBlock"), true, false);
}

void RichDocEditorState::insertImageNodeAtCaret(const QString& url) {
    using namespace detail_rich_doc_editor_block_insertion;
    if (!document_ || !composer_) return;
    const auto selection = composer_->selection();
    if (!selection) return;
    const int index = document_->indexOf(selection->extent.nodeId);
    if (index < 0) return;
    const QString imageId = nid();
    auto image = std::make_shared<docedit::ImageNode>(
        imageId, url, QString(),
        docedit::Metadata{{QStringLiteral("width"), 400.0}, {QStringLiteral("align"), QStringLiteral("left")}});
    const QString captionId = nid();
    auto caption = std::make_shared<docedit::ParagraphNode>(
        captionId, docedit::AttributedText(),
        docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("image_caption")},
                          {QStringLiteral("_captionFor"), imageId}});
    if (isEmptyParagraph(document_->nodeAt(index))) {
        document_->replaceNode(document_->nodeAt(index)->id(), image);
        document_->insertNodeAt(index + 1, caption);
        document_->insertNodeAt(index + 2, caretParagraph());
    } else {
        document_->insertNodeAt(index + 1, image);
        document_->insertNodeAt(index + 2, caption);
        const bool captionLast = index + 2 == document_->nodeCount() - 1 ||
                                 document_->nodeAt(index + 3)->id() == blocks::kVirtualFooterId;
        if (captionLast) document_->insertNodeAt(index + 3, caretParagraph());
    }
    if (history_->undoPhase() != UndoPhase::Restoring) history_->pushHistorySnapshot(QStringLiteral("insertImage"));
    if (mounted_) Q_EMIT rebuildRequested();
    addPostFrameCallback([this, captionId] {
        if (!mounted_ || !document_ || !document_->contains(captionId)) return;
        composer_->setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition::text(captionId, 0)),
                                docedit::reason::kUserInteraction);
        ensureFocus();
        drafts_->emitDraftNowFromDoc(QStringLiteral("insertImage"));
    });
}

void RichDocEditorState::insertTableNodeAtCaret(int rows, int columns) {
    using namespace detail_rich_doc_editor_block_insertion;
    if (!document_ || !composer_) return;
    const auto selection = composer_->selection();
    if (!selection) return;
    const QString caretBlockId = selection->extent.nodeId;
    auto target = std::make_shared<QString>();
    tables_->applyTableMutation(
        [this, rows, columns, caretBlockId, target] {
            const int index = document_->indexOf(caretBlockId);
            if (index < 0) return;
            auto tableNode = table::QVTableNode::empty(std::max(rows, 1), std::max(columns, 1), uniqueNid());
            if (isEmptyParagraph(document_->nodeAt(index))) {
                document_->replaceNode(caretBlockId, tableNode);
                auto after = caretParagraph();
                document_->insertNodeAt(index + 1, after);
                *target = after->id();
                return;
            }
            document_->insertNodeAt(index + 1, tableNode);
            const bool last = index + 1 == document_->nodeCount() - 1 ||
                              document_->nodeAt(index + 2)->id() == blocks::kVirtualFooterId;
            if (last) {
                auto after = caretParagraph();
                document_->insertNodeAt(index + 2, after);
                *target = after->id();
            } else {
                *target = document_->nodeAt(index + 2)->id();
            }
        },
        QStringLiteral("insert_table"));
    addPostFrameCallback([this, target] {
        if (!mounted_ || !document_ || target->isEmpty() || !document_->contains(*target)) return;
        const auto node = document_->nodeById(*target);
        const bool textual = docedit::nodeAs<docedit::TextNode>(node) != nullptr;
        const docedit::DocumentPosition at = textual ? docedit::DocumentPosition::text(*target, 0)
                                                     : docedit::DocumentPosition{*target, docedit::NodePosition::upstream()};
        composer_->setSelection(docedit::DocumentSelection::collapsed(at), docedit::reason::kUserInteraction);
        ensureFocus();
    });
}

void RichDocEditorState::insertFoldMarker() {
    if (!document_ || !composer_ || !editor_) return;
    const auto selection = composer_->selection();
    if (!selection || !document_->contains(selection->extent.nodeId)) return;
    auto marker = std::make_shared<blocks::QVCollapsibleBlockNode>(docedit::AttributedText(), docedit::newNodeId(), true,
                                                                   docedit::AttributedText());
    editor_->execute(docedit::request<docedit::InsertNodeAfterRequest>(selection->extent.nodeId, marker));
    if (mounted_) Q_EMIT rebuildRequested();
}

void RichDocEditorState::insertHrBlock() {
    if (!document_ || !composer_ || !editor_) return;
    const auto selection = composer_->selection();
    if (!selection || !document_->contains(selection->extent.nodeId)) return;
    docedit::AttributedText rule(doc_codec::kRuleText);
    rule.addAttribution(docedit::named(doc_codec::ids::kHrLine), 0, rule.length() - 1);
    auto hr = std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), rule,
                                                       docedit::Metadata{{QStringLiteral("qvBlockType"), QStringLiteral("hr")}});
    editor_->execute(docedit::request<docedit::InsertNodeAfterRequest>(selection->extent.nodeId, hr));
    ensureTrailingCaretParagraph();
    history_->pushHistorySnapshot(QStringLiteral("insertHr"));
    drafts_->emitDraftNowFromDoc(QStringLiteral("insertHr"));
    if (mounted_) Q_EMIT rebuildRequested();
}

// ---- Callbacks of embedded blocks -----------------------------------------------

bool RichDocEditorState::replaceBlockMetadata(const QString& blockId, const std::optional<QString>& snapshotTag,
                                              const std::function<void(docedit::Metadata&)>& change,
                                              const std::optional<QString>& newText) {
    if (!document_ || !editor_) return false;
    const docedit::NodePtr node = document_->nodeById(blockId);
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return false;
    if (snapshotTag && history_->undoPhase() != UndoPhase::Restoring) history_->pushHistorySnapshot(*snapshotTag);
    docedit::Metadata meta = p->metadata();
    change(meta);
    const docedit::AttributedText text = newText ? docedit::AttributedText(*newText) : p->text();
    editor_->execute(docedit::request<docedit::ReplaceNodeRequest>(
        blockId, std::make_shared<docedit::ParagraphNode>(blockId, text, meta)));
    drafts_->setDraftDirty(true);
    drafts_->setMarkdownExportDirty(true);
    if (mounted_) Q_EMIT rebuildRequested();
    return true;
}

void RichDocEditorState::onCanvasDataChanged(const QString& blockId, const Json& canvasData) {
    const bool done = replaceBlockMetadata(blockId, QStringLiteral("editCanvas"), [&](docedit::Metadata& m) {
        m.insert(QStringLiteral("canvasData"), doc_codec::jsonVariant(canvasData));
    });
    if (!done) return;
    addPostFrameCallback([this] {
        if (mounted_) drafts_->emitDraftNowFromDoc(QStringLiteral("canvasDataChanged"));
    });
}

void RichDocEditorState::onInkCanvasAttrsChanged(const QString& blockId, const InkCanvasAttrs& attrs) {
    const bool done = replaceBlockMetadata(blockId, QStringLiteral("editInkCanvas"), [&](docedit::Metadata& m) {
        m.insert(QStringLiteral("qvInkCanvasAttrs"), QVariant::fromValue(attrs));
    });
    if (!done) return;
    addPostFrameCallback([this] {
        if (mounted_) drafts_->emitDraftNowFromDoc(QStringLiteral("inkCanvasAttrsChanged"));
    });
}

void RichDocEditorState::onDiagramCodeChanged(const QString& blockId, const QString& source) {
    if (!document_) return;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document_->nodeById(blockId));
    if (!p) return;
    if (QString(p->text().text()).remove(doc_codec::kZwsp) == source) return;
    replaceBlockMetadata(blockId, QStringLiteral("editDiagram"), [](docedit::Metadata&) {},
                         source.isEmpty() ? doc_codec::kZwsp : source);
}

void RichDocEditorState::onDiagramWidthChanged(const QString& blockId, std::optional<double> width) {
    replaceBlockMetadata(blockId, std::nullopt, [&](docedit::Metadata& m) {
        if (width) m.insert(QStringLiteral("diagramWidth"), *width);
        else m.remove(QStringLiteral("diagramWidth"));
    });
}

void RichDocEditorState::onDiagramThemeChanged(const QString& blockId, const QString& theme,
                                               const std::optional<QString>& accentColor,
                                               const std::optional<Json>& layout) {
    replaceBlockMetadata(blockId, std::nullopt, [&](docedit::Metadata& m) {
        Json options = doc_codec::metaObject(m.value(QStringLiteral("diagramOptions"))).value_or(Json::object());
        options["theme"] = json::toStd(theme);
        const bool custom = theme == u"custom";
        if (custom && accentColor) options["accentColor"] = json::toStd(*accentColor);
        else if (!custom) options.erase("accentColor");
        if (custom && layout && layout->is_object()) {
            for (auto it = layout->begin(); it != layout->end(); ++it) options[it.key()] = it.value();
        } else if (!custom) {
            for (const char* key : {"layoutFontSize", "layoutNodeSpacing", "layoutRankSpacing", "layoutPadding"}) {
                options.erase(key);
            }
        }
        m.insert(QStringLiteral("diagramOptions"), doc_codec::jsonVariant(options));
    });
}

void RichDocEditorState::onDiagramMetadataChanged(const QString& blockId, const QString& key,
                                                  const std::optional<QVariant>& value) {
    replaceBlockMetadata(blockId, std::nullopt, [&](docedit::Metadata& m) {
        if (value) m.insert(key, *value);
        else m.remove(key);
    });
}

void RichDocEditorState::onDiagramDuplicate(const QString& blockId) {
    if (!document_ || !editor_) return;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(document_->nodeById(blockId));
    if (!p) return;
    auto copy = std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText(p->text().text()),
                                                         p->metadata());
    editor_->execute(docedit::request<docedit::InsertNodeAfterRequest>(blockId, copy));
    if (history_->undoPhase() != UndoPhase::Restoring) {
        history_->pushHistorySnapshot(QStringLiteral("duplicateDiagramBlock"));
    }
    drafts_->setDraftDirty(true);
    drafts_->setMarkdownExportDirty(true);
    if (mounted_) Q_EMIT rebuildRequested();
    drafts_->emitDraftNowFromDoc(QStringLiteral("duplicateDiagramBlock"));
}

void RichDocEditorState::onInkCanvasDeleteBlock(const QString& blockId) {
    if (!document_ || !editor_ || !document_->contains(blockId)) return;
    if (history_->undoPhase() != UndoPhase::Restoring) history_->pushHistorySnapshot(QStringLiteral("deleteInkCanvas"));
    const int index = document_->indexOf(blockId);
    docedit::NodePtr neighbour = index > 0 ? document_->nodeAt(index - 1)
                                           : (document_->nodeCount() >= 2 ? document_->nodeAt(index + 1) : nullptr);
    if (!neighbour) {
        neighbour = caretParagraph();
        document_->insertNodeAt(0, neighbour);
    }
    editor_->execute(docedit::request<docedit::DeleteNodeRequest>(blockId));
    drafts_->setDraftDirty(true);
    drafts_->setMarkdownExportDirty(true);
    if (mounted_) Q_EMIT rebuildRequested();
    const QString neighbourId = neighbour->id();
    addPostFrameCallback([this, neighbourId] {
        if (!mounted_ || !document_) return;
        if (const docedit::NodePtr n = document_->nodeById(neighbourId)) {
            const auto* text = docedit::asText(n);
            const bool textual = text && (docedit::nodeAs<docedit::ParagraphNode>(n) || docedit::nodeAs<docedit::ListItemNode>(n) ||
                                          docedit::nodeAs<docedit::TaskNode>(n));
            const docedit::DocumentPosition end =
                textual ? docedit::DocumentPosition::text(neighbourId, text->text().length())
                        : docedit::DocumentPosition{neighbourId, docedit::NodePosition::downstream()};
            composer_->setSelection(docedit::DocumentSelection::collapsed(end), docedit::reason::kUserInteraction);
            ensureFocus();
        }
        drafts_->emitDraftNowFromDoc(QStringLiteral("deleteInkCanvas"));
    });
}

QCoro::Task<> RichDocEditorState::handleSetTaskReminder(QString blockId,
                                                        std::optional<blocks::TaskReminderData> current) {
    if (!dueDatePicker_) co_return;
    std::optional<QDateTime> due;
    std::optional<int> minutes;
    if (current) {
        if (current->dueDateMs) due = QDateTime::fromMSecsSinceEpoch(*current->dueDateMs);
        if (current->reminderMinutesBefore) minutes = int(*current->reminderMinutesBefore);
    }
    QPointer<RichDocEditorState> self(this);
    const std::optional<DueDateResult> result = co_await dueDatePicker_(due, minutes);
    if (!self || !result) co_return;
    const bool hadReminder = current.has_value() || sideTables_.taskReminder(blockId).has_value();
    {
        blocks::SideTablesScope tables(sideTables_);
        if (result->cleared) {
            blocks::qvSetTaskReminder(blockId, std::nullopt);
        } else {
            blocks::TaskReminderData data;
            data.dueDateMs = result->dueDate.toMSecsSinceEpoch();
            if (result->reminderMinutesBefore) data.reminderMinutesBefore = *result->reminderMinutesBefore;
            blocks::qvSetTaskReminder(blockId, data);
        }
    }
    const bool schedules = !result->cleared && result->reminderMinutesBefore && *result->reminderMinutesBefore > 0;
    if (schedules) {
        QString text;
        if (document_) {
            const docedit::NodePtr n = document_->nodeById(blockId);
            if (docedit::nodeAs<docedit::TaskNode>(n) || docedit::nodeAs<docedit::ParagraphNode>(n)) {
                text = docedit::asText(n)->text().text();
            }
        }
        if (params_.onTaskReminderSchedule) {
            params_.onTaskReminderSchedule(blockId, text, result->dueDate, *result->reminderMinutesBefore);
        }
    } else if (hadReminder && params_.onTaskReminderCancel) {
        // Cleared, or no longer reminded ahead: the notification scheduled
        // for the old reminder must not fire.
        params_.onTaskReminderCancel(blockId);
    }
    if (!mounted_) co_return;
    Q_EMIT rebuildRequested();
    drafts_->emitDraftNowFromDoc(QStringLiteral("taskReminderChanged"));
}
