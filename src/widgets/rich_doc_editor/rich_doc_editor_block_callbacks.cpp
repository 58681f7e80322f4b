// The callbacks through which embedded blocks (canvas, ink canvas, diagram,
// task reminder) write their changes back into the document.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"

#include "core/blocks/block_side_data.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"

#include <QtCore/QPointer>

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
