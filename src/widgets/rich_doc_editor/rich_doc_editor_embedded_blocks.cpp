#include "widgets/rich_doc_editor/rich_doc_editor_embedded_blocks.h"

#include "models/resource_urls.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QPointer>

EditorEmbeddedBlocks::EditorEmbeddedBlocks(EditorContext& context, EditorEmbeddedBlocksHost& host)
    : context_(context), host_(host) {}

void EditorEmbeddedBlocks::markDirty() {
    host_.drafts().setDraftDirty(true);
    host_.drafts().setMarkdownExportDirty(true);
}

void EditorEmbeddedBlocks::setSuppressEditorCaret(bool value) {
    if (host_.editorCaretSuppressed() == value) return;
    host_.setEditorCaretSuppressed(value);
    if (!value) return;
    if (host_.focused()) host_.releaseFocus();
    host_.clearSelection();
}

void EditorEmbeddedBlocks::anchorSelectionToNode(const QString& nodeId, bool after) {
    if (host_.editorCaretSuppressed()) return;
    context_.setSelection(docedit::DocumentSelection::collapsed(docedit::DocumentPosition{
        nodeId, after ? docedit::NodePosition::downstream() : docedit::NodePosition::upstream()}));
}

void EditorEmbeddedBlocks::embeddedFocusTaken() {
    // Focus stays where the block put it: only the caret goes.
    if (!host_.editorCaretSuppressed()) host_.setEditorCaretSuppressed(true);
    embeddedEditingActive_ = true;
    host_.clearSelection();
}

void EditorEmbeddedBlocks::handleEmbeddedFocusReturn() {
    if (host_.editorCaretSuppressed()) host_.setEditorCaretSuppressed(false);
    embeddedEditingActive_ = false;
}

void EditorEmbeddedBlocks::registerEmbeddedBlockMenu(const QString& blockId, EmbeddedMenuCallback callback) {
    if (!callback) {
        embeddedBlockMenus_.remove(blockId);
        return;
    }
    embeddedBlockMenus_.insert(blockId, std::move(callback));
}

void EditorEmbeddedBlocks::setOpenBlockEdit(const QString& blockId, std::function<void()> commit) {
    if (!commit) {
        openBlockEdits_.remove(blockId);
        return;
    }
    openBlockEdits_.insert(blockId, std::move(commit));
}

void EditorEmbeddedBlocks::commitOpenBlockEdits() {
    // A commit takes itself back out of the list: run a copy.
    const QList<std::function<void()>> commits = openBlockEdits_.values();
    openBlockEdits_.clear();
    for (const auto& commit : commits) commit();
}

namespace tessik::detail_rich_doc_editor_embedded_blocks {

// The menu is held by the coroutine: the block may register again while it runs.
QCoro::Task<> runEmbeddedMenu(EditorEmbeddedBlocks::EmbeddedMenuCallback open, QPointF at) {
    auto opening = open(at);
    co_await std::move(opening);
}

}  // namespace tessik::detail_rich_doc_editor_embedded_blocks

bool EditorEmbeddedBlocks::openEmbeddedBlockMenu(const QString& blockId, QPointF globalPosition) {
    const auto it = embeddedBlockMenus_.constFind(blockId);
    if (it == embeddedBlockMenus_.constEnd() || !*it || !context_.mounted()) return false;
    auto opening = tessik::detail_rich_doc_editor_embedded_blocks::runEmbeddedMenu(*it, globalPosition);
    return true;
}

void EditorEmbeddedBlocks::cancelEmbeddedScrollPin() {
    if (context_.mounted()) ++embeddedScrollPinSeq_;
}

void EditorEmbeddedBlocks::deleteBlockFromEmbedded(const QString& blockId) {
    if (!host_.editor()) return;
    host_.editor()->execute(docedit::request<docedit::DeleteNodeRequest>(blockId));
    markDirty();
    if (!context_.mounted()) return;
    host_.bumpDocumentRevision();
    context_.requestRebuild();
}

QCoro::Task<std::optional<QString>> EditorEmbeddedBlocks::replaceEmbeddedImage(QString source, QString nodeId) {
    if (!context_.params().saveImageFromUrl) co_return std::nullopt;
    QPointer<EditorEmbeddedBlocks> self(this);
    auto saving = context_.params().saveImageFromUrl(source);
    const std::optional<QString> reference = co_await saving;
    if (!self || !reference || !host_.editor() || !context_.document()) co_return reference;
    const auto* image = dynamic_cast<const docedit::ImageNode*>(context_.document()->nodeById(nodeId).get());
    if (!image) co_return reference;
    auto replacement = std::make_shared<docedit::ImageNode>(nodeId, *reference, image->altText(), image->metadata());
    host_.editor()->execute(docedit::request<docedit::ReplaceNodeRequest>(nodeId, replacement));
    host_.drafts().setDraftDirty(true);
    host_.drafts().resetIdleTicks();
    host_.drafts().emitDraftNowFromDoc(QStringLiteral("imageReplace"));
    co_return reference;
}

QCoro::Task<std::optional<QString>> EditorEmbeddedBlocks::importEmbeddedImage(QString source) {
    if (!context_.params().saveImageFromUrl) co_return std::nullopt;
    auto saving = context_.params().saveImageFromUrl(source);
    const std::optional<QString> reference = co_await saving;
    if (!reference) co_return std::nullopt;
    static const QString att = QStringLiteral("att://");
    static const QString asset = QStringLiteral("qv://asset/");
    if (reference->startsWith(att)) co_return reference->mid(att.size());
    if (reference->startsWith(asset)) co_return reference->mid(asset.size());
    co_return reference;
}

QCoro::Task<std::optional<QByteArray>> EditorEmbeddedBlocks::embeddedAttachmentBytes(QString resourceId) {
    if (!context_.params().resolveResourceBytes) co_return std::nullopt;
    auto reading = context_.params().resolveResourceBytes(QStringLiteral("att://") + resourceId);
    co_return co_await reading;
}

void EditorEmbeddedBlocks::openEmbeddedAttachment(const QString& resourceId) {
    if (context_.params().openAttachment) (void)context_.params().openAttachment(resourceId, QString(), std::nullopt);
}

void EditorEmbeddedBlocks::openReferenceLink(const std::optional<QString>& target) {
    if (target && context_.params().onLinkClick) context_.params().onLinkClick(*target);
}

EditorEmbeddedBlocks::DrawingSettingsGetters EditorEmbeddedBlocks::drawingSettingsGetters() {
    QPointer<EditorEmbeddedBlocks> self(this);
    auto read = [self](QString RichDocEditorParams::*field) {
        return [self, field]() -> QString { return self ? self->context_.params().*field : QString(); };
    };
    DrawingSettingsGetters g;
    g.noteId = read(&RichDocEditorParams::noteId);
    g.lineColor = read(&RichDocEditorParams::lineColor);
    g.lineStyle = read(&RichDocEditorParams::lineStyle);
    g.paperStyle = read(&RichDocEditorParams::paperStyle);
    g.paperColorHex = read(&RichDocEditorParams::paperColorHex);
    g.none = [] { return QString(); };
    return g;
}


// ---- Changes blocks write back

bool EditorEmbeddedBlocks::replaceBlockMetadata(const QString& blockId, const std::optional<QString>& snapshotTag,
                                              const std::function<void(docedit::Metadata&)>& change,
                                              const std::optional<QString>& newText) {
    if (!context_.document() || !host_.editor()) return false;
    const docedit::NodePtr node = context_.document()->nodeById(blockId);
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
    if (!p) return false;
    if (snapshotTag && host_.history().undoPhase() != UndoPhase::Restoring) host_.history().pushHistorySnapshot(*snapshotTag);
    docedit::Metadata meta = p->metadata();
    change(meta);
    const docedit::AttributedText text = newText ? docedit::AttributedText(*newText) : p->text();
    host_.editor()->execute(docedit::request<docedit::ReplaceNodeRequest>(
        blockId, std::make_shared<docedit::ParagraphNode>(blockId, text, meta)));
    markDirty();
    context_.requestRebuild();
    return true;
}

void EditorEmbeddedBlocks::onCanvasDataChanged(const QString& blockId, const Json& canvasData) {
    const bool done = replaceBlockMetadata(blockId, QStringLiteral("editCanvas"), [&](docedit::Metadata& m) {
        m.insert(QStringLiteral("canvasData"), doc_codec::jsonVariant(canvasData));
    });
    if (!done) return;
    context_.addPostFrameCallback([this] {
        if (context_.mounted()) host_.drafts().emitDraftNowFromDoc(QStringLiteral("canvasDataChanged"));
    });
}

void EditorEmbeddedBlocks::onInkCanvasAttrsChanged(const QString& blockId, const InkCanvasAttrs& attrs, bool live) {
    const std::optional<QString> snapshot = live ? std::nullopt : std::optional<QString>(QStringLiteral("editInkCanvas"));
    const bool done = replaceBlockMetadata(blockId, snapshot, [&](docedit::Metadata& m) {
        m.insert(QStringLiteral("qvInkCanvasAttrs"), QVariant::fromValue(attrs));
    });
    if (!done) return;
    context_.addPostFrameCallback([this] {
        if (context_.mounted()) host_.drafts().emitDraftNowFromDoc(QStringLiteral("inkCanvasAttrsChanged"));
    });
}

void EditorEmbeddedBlocks::onDiagramCodeChanged(const QString& blockId, const QString& source) {
    if (!context_.document()) return;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(blockId));
    if (!p) return;
    if (QString(p->text().text()).remove(doc_codec::kZwsp) == source) return;
    replaceBlockMetadata(blockId, QStringLiteral("editDiagram"), [](docedit::Metadata&) {},
                         source.isEmpty() ? doc_codec::kZwsp : source);
}

void EditorEmbeddedBlocks::onDiagramWidthChanged(const QString& blockId, std::optional<double> width) {
    replaceBlockMetadata(blockId, std::nullopt, [&](docedit::Metadata& m) {
        if (width) m.insert(QStringLiteral("diagramWidth"), *width);
        else m.remove(QStringLiteral("diagramWidth"));
    });
}

void EditorEmbeddedBlocks::onDiagramThemeChanged(const QString& blockId, const QString& theme,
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

void EditorEmbeddedBlocks::onDiagramMetadataChanged(const QString& blockId, const QString& key,
                                                  const std::optional<QVariant>& value) {
    replaceBlockMetadata(blockId, std::nullopt, [&](docedit::Metadata& m) {
        if (value) m.insert(key, *value);
        else m.remove(key);
    });
}

void EditorEmbeddedBlocks::onDiagramDuplicate(const QString& blockId) {
    if (!context_.document() || !host_.editor()) return;
    const auto* p = docedit::nodeAs<docedit::ParagraphNode>(context_.document()->nodeById(blockId));
    if (!p) return;
    auto copy = std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText(p->text().text()),
                                                         p->metadata());
    host_.editor()->execute(docedit::request<docedit::InsertNodeAfterRequest>(blockId, copy));
    if (host_.history().undoPhase() != UndoPhase::Restoring) {
        host_.history().pushHistorySnapshot(QStringLiteral("duplicateDiagramBlock"));
    }
    markDirty();
    context_.requestRebuild();
    host_.drafts().emitDraftNowFromDoc(QStringLiteral("duplicateDiagramBlock"));
}

void EditorEmbeddedBlocks::onInkCanvasDeleteBlock(const QString& blockId) {
    if (!context_.document() || !host_.editor() || !context_.document()->contains(blockId)) return;
    if (host_.history().undoPhase() != UndoPhase::Restoring) host_.history().pushHistorySnapshot(QStringLiteral("deleteInkCanvas"));
    const int index = context_.document()->indexOf(blockId);
    docedit::NodePtr neighbour = index > 0 ? context_.document()->nodeAt(index - 1)
                                           : (context_.document()->nodeCount() >= 2 ? context_.document()->nodeAt(index + 1) : nullptr);
    if (!neighbour) {
        neighbour = host_.caretParagraph();
        context_.document()->insertNodeAt(0, neighbour);
    }
    host_.editor()->execute(docedit::request<docedit::DeleteNodeRequest>(blockId));
    markDirty();
    context_.requestRebuild();
    const QString neighbourId = neighbour->id();
    context_.addPostFrameCallback([this, neighbourId] {
        if (!context_.mounted() || !context_.document()) return;
        if (const docedit::NodePtr n = context_.document()->nodeById(neighbourId)) {
            const auto* text = docedit::asText(n);
            const bool textual = text && (docedit::nodeAs<docedit::ParagraphNode>(n) || docedit::nodeAs<docedit::ListItemNode>(n) ||
                                          docedit::nodeAs<docedit::TaskNode>(n));
            const docedit::DocumentPosition end =
                textual ? docedit::DocumentPosition::text(neighbourId, text->text().length())
                        : docedit::DocumentPosition{neighbourId, docedit::NodePosition::downstream()};
            context_.composer()->setSelection(docedit::DocumentSelection::collapsed(end), docedit::reason::kUserInteraction);
            host_.ensureFocus();
        }
        host_.drafts().emitDraftNowFromDoc(QStringLiteral("deleteInkCanvas"));
    });
}

QCoro::Task<> EditorEmbeddedBlocks::handleSetTaskReminder(QString blockId,
                                                        std::optional<blocks::TaskReminderData> current) {
    if (!dueDatePicker_) co_return;
    std::optional<QDateTime> due;
    std::optional<int> minutes;
    if (current) {
        if (current->dueDateMs) due = QDateTime::fromMSecsSinceEpoch(*current->dueDateMs);
        if (current->reminderMinutesBefore) minutes = int(*current->reminderMinutesBefore);
    }
    QPointer<EditorEmbeddedBlocks> self(this);
    const std::optional<DueDateResult> result = co_await dueDatePicker_(due, minutes);
    if (!self || !result) co_return;
    const bool hadReminder = current.has_value() || host_.sideTables().taskReminder(blockId).has_value();
    {
        blocks::SideTablesScope tables(host_.sideTables());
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
        if (context_.document()) {
            const docedit::NodePtr n = context_.document()->nodeById(blockId);
            if (docedit::nodeAs<docedit::TaskNode>(n) || docedit::nodeAs<docedit::ParagraphNode>(n)) {
                text = docedit::asText(n)->text().text();
            }
        }
        if (context_.params().onTaskReminderSchedule) {
            context_.params().onTaskReminderSchedule(blockId, text, result->dueDate, *result->reminderMinutesBefore);
        }
    } else if (hadReminder && context_.params().onTaskReminderCancel) {
        // Cleared, or no longer reminded ahead: the notification scheduled
        // for the old reminder must not fire.
        context_.params().onTaskReminderCancel(blockId);
    }
    if (!context_.mounted()) co_return;
    context_.requestRebuild();
    host_.drafts().emitDraftNowFromDoc(QStringLiteral("taskReminderChanged"));
}

QList<QPair<QString, QString>> EditorEmbeddedBlocks::getImageResources() const {
    QList<QPair<QString, QString>> out;
    const docedit::Document* document = context_.document();
    if (!document) return out;
    for (const auto& node : document->nodes()) {
        const auto* image = docedit::nodeAs<docedit::ImageNode>(node);
        if (!image) continue;
        QString id;
        if (image->metadata().contains(QStringLiteral("resource_id"))) {
            id = image->meta(QStringLiteral("resource_id")).toString().trimmed();
        } else if (image->imageUrl().startsWith(u"att://")) {
            id = image->imageUrl().mid(6);
        } else if (image->imageUrl().startsWith(u"qv://asset/")) {
            id = image->imageUrl().mid(11);
        }
        if (id.isEmpty()) continue;
        const QString mime = links::guessMimeFromName(id);
        if (mime.startsWith(u"image/")) out.append({mime, id});
    }
    return out;
}
