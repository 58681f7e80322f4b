// Undo and redo of the rich editor's snapshot history, the three ways of
// restoring a snapshot, and the Edit menu's Undo and Redo.
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"

#include "core/blocks/virtual_nodes.h"
#include "core/doc_codec/block_reader.h"
#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/node_serializer.h"
#include "core/doc_editor/edit_requests.h"
#include "platform/platform_undo.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_ime.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QDebug>

#include <typeinfo>

namespace detail_rich_doc_editor_restore {

constexpr double kScrollSlack = 2.0;

}  // namespace detail_rich_doc_editor_restore

DocSnapshot RichDocEditorState::currentSnapshot() {
    DocSnapshot s;
    s.json = drafts_->captureDraftJsonForSnapshot();
    s.hash = quint64(qHash(s.json));
    s.selection = getCurrentSelection();
    s.scrollOffset = scrollPort_ && scrollPort_->hasPosition() ? scrollPort_->offset() : 0.0;
    return s;
}

void RichDocEditorState::undoWys() {
    ime_->breakImeCompositionSoft();
    // A large note's top or placeholder stands for the note: a snapshot taken
    // meanwhile is of no document the note had, and the whole note comes next.
    if (isLoading_ || history_->undoStack().isEmpty()) return;
    // The capture must see the live document, not the last emitted draft.
    drafts_->setDraftDirty(true);
    drafts_->forgetLastDraftJson();
    history_->stepBack();
}

void RichDocEditorState::redoWys() {
    ime_->breakImeCompositionSoft();
    if (isLoading_) return;
    history_->stepForward();
}

QList<docedit::NodePtr> RichDocEditorState::currentBodyNodes() const {
    QList<docedit::NodePtr> out;
    for (const auto& n : nodes()) {
        if (!blocks::isVirtualNodeId(n->id())) out.append(n);
    }
    return out;
}

void RichDocEditorState::restoreSnapshot(const DocSnapshot& snapshot, const QByteArray& present) {
    blocks::SideTablesScope tables(sideTables_);
    history_->setUndoPhase(UndoPhase::Restoring);
    const double offset = snapshot.scrollOffset;
    try {
        if (!present.isEmpty() && document_ && editor_) {
            if (const std::optional<QStringList> changed = restoreChangedBlocks(present, snapshot.json)) {
                postRestoreCleanup(snapshot, offset, false, &*changed);
                return;
            }
        }
        const auto read = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(snapshot.json), blockReadContext(), false);
        if (read && !read->isEmpty() && document_ && editor_) {
            const QList<docedit::NodePtr> body = currentBodyNodes();
            bool sameIds = body.size() == read->size();
            for (qsizetype i = 0; sameIds && i < body.size(); ++i) sameIds = body.at(i)->id() == read->at(i)->id();
            const bool done = sameIds ? restoreTier1Replace(body, *read) : restoreTier2Incremental(*read);
            if (done) {
                postRestoreCleanup(snapshot, offset, false);
                return;
            }
        }
    } catch (const std::exception& e) {
        qDebug() << "[WYS] restore fell back to a rebuild:" << e.what();
    }
    restoreSnapshotFull(snapshot);
}

std::optional<QStringList> RichDocEditorState::restoreChangedBlocks(const QByteArray& present,
                                                                   const QByteArray& target) {
    // Snapshots of a long note differ in a block or two: comparing the texts
    // block by block is far cheaper than reading every block into a node.
    const std::optional<doc_codec::DraftLayout> now = doc_codec::splitAssembledDraft(present);
    const std::optional<doc_codec::DraftLayout> then = doc_codec::splitAssembledDraft(target);
    if (!now || !then || now->head != then->head) return std::nullopt;
    const QList<docedit::NodePtr> body = currentBodyNodes();
    const qsizetype nowCount = now->blocks.size();
    const qsizetype thenCount = then->blocks.size();
    if (body.size() != nowCount) return std::nullopt;
    for (qsizetype i = 0; i < nowCount; ++i) {
        if (body.at(i)->id() != doc_codec::decodeBlockId(now->blocks.at(i).id)) return std::nullopt;
    }
    const auto same = [&](qsizetype a, qsizetype b) {
        return now->blocks.at(a).id == then->blocks.at(b).id && now->blocks.at(a).record == then->blocks.at(b).record;
    };
    qsizetype first = 0;
    while (first < nowCount && first < thenCount && same(first, first)) ++first;
    qsizetype last = 0;  // equal blocks at the end
    while (last < nowCount - first && last < thenCount - first && same(nowCount - 1 - last, thenCount - 1 - last)) ++last;

    // The block after the changed ones is read too: a caption depends on the
    // block before it. The one before is read as context only.
    const qsizetype from = std::max<qsizetype>(0, first - 1);
    const qsizetype to = std::min(thenCount, thenCount - last + 1);
    QList<doc_codec::EncodedBlock> window;
    for (qsizetype i = from; i < to; ++i) {
        const doc_codec::DraftLayout::Block& b = then->blocks.at(i);
        window.append({QString(), b.record.toByteArray(), b.id.toByteArray()});
    }
    QList<docedit::NodePtr> read;
    if (!window.isEmpty()) {
        const std::optional<QList<docedit::NodePtr>> nodes =
            doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(doc_codec::assembleDraftJson(0, window)),
                                                              blockReadContext(), false);
        // Each block must come back as the one node of its id.
        if (!nodes || nodes->size() != window.size()) return std::nullopt;
        for (qsizetype i = 0; i < nodes->size(); ++i) {
            if (nodes->at(i)->id() != doc_codec::decodeBlockId(then->blocks.at(from + i).id)) return std::nullopt;
        }
        read = *nodes;
    }

    bool sameIds = nowCount == thenCount;
    for (qsizetype i = first; sameIds && i < nowCount - last; ++i) {
        sameIds = now->blocks.at(i).id == then->blocks.at(i).id;
    }
    QStringList changed;
    docedit::RequestBatch batch;
    const auto readAt = [&](qsizetype i) { return read.at(i - from); };
    if (sameIds) {
        for (qsizetype i = first; i < nowCount - last; ++i) {
            if (now->blocks.at(i).record == then->blocks.at(i).record) continue;
            changed << body.at(i)->id();
            batch.append(docedit::request<docedit::ReplaceNodeRequest>(body.at(i)->id(), readAt(i)));
        }
    } else {
        for (qsizetype i = nowCount - last - 1; i >= first; --i) {
            batch.append(docedit::request<docedit::DeleteNodeRequest>(body.at(i)->id()));
        }
        int at = first > 0 ? document_->indexOf(body.at(first - 1)->id()) + 1 : virtualHeaderOffset();
        for (qsizetype i = first; i < thenCount - last; ++i) {
            changed << readAt(i)->id();
            batch.append(docedit::request<docedit::InsertNodeAtIndexRequest>(at++, readAt(i)));
        }
    }
    if (last > 0) {
        const qsizetype next = thenCount - last;
        const docedit::NodePtr& live = body.at(nowCount - last);
        if (nodeContentDiffers(live, readAt(next))) {
            changed << live->id();
            batch.append(docedit::request<docedit::ReplaceNodeRequest>(live->id(), readAt(next)));
        }
    }
    try {
        if (!batch.isEmpty()) editor_->execute(batch);
    } catch (const std::exception& e) {
        qDebug() << "[WYS] restore of the changed blocks failed:" << e.what();
        return std::nullopt;
    }
    lastRestoreTier_ = sameIds ? 1 : 2;
    return changed;
}

bool RichDocEditorState::restoreTier1Replace(const QList<docedit::NodePtr>& currentBody, const QList<docedit::NodePtr>& nodes) {
    try {
        docedit::RequestBatch batch;
        for (qsizetype i = 0; i < currentBody.size() && i < nodes.size(); ++i) {
            if (nodeContentDiffers(currentBody.at(i), nodes.at(i))) {
                batch.append(docedit::request<docedit::ReplaceNodeRequest>(currentBody.at(i)->id(), nodes.at(i)));
            }
        }
        if (!batch.isEmpty()) editor_->execute(batch);
        lastRestoreTier_ = 1;
        return true;
    } catch (const std::exception& e) {
        qDebug() << "[WYS] restore by node replacement failed:" << e.what();
        return false;
    }
}

bool RichDocEditorState::restoreTier2Incremental(const QList<docedit::NodePtr>& nodes) {
    try {
        docedit::RequestBatch batch;
        const QList<docedit::NodePtr> body = currentBodyNodes();
        for (qsizetype i = body.size() - 1; i >= 0; --i) {
            batch.append(docedit::request<docedit::DeleteNodeRequest>(body.at(i)->id()));
        }
        const int offset = virtualHeaderOffset();
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            batch.append(docedit::request<docedit::InsertNodeAtIndexRequest>(offset + int(i), nodes.at(i)));
        }
        editor_->execute(batch);
        lastRestoreTier_ = 2;
        return true;
    } catch (const std::exception& e) {
        qDebug() << "[WYS] restore by node insertion failed:" << e.what();
        return false;
    }
}

void RichDocEditorState::restoreSnapshotFull(const DocSnapshot& snapshot) {
    blocks::SideTablesScope tables(sideTables_);
    const double offset = snapshot.scrollOffset;
    contentOpacity_ = 0.0;
    const QList<DocSnapshot> undo = history_->undoStack();
    const QList<DocSnapshot> redo = history_->redoStack();
    teardownDoc();
    std::optional<QList<docedit::NodePtr>> read;
    try {
        read = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(snapshot.json), blockReadContext(), false);
    } catch (const std::exception&) {
        read.reset();
    }
    QList<docedit::NodePtr> nodes;
    if (read && !read->isEmpty()) {
        nodes = *read;
    } else {
        nodes.append(std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText()));
    }
    installNodes(nodes, true, true, false, true);
    history_->undoStack() = undo;
    history_->redoStack() = redo;
    lastRestoreTier_ = 3;
    postRestoreCleanup(snapshot, offset, true);
}

bool RichDocEditorState::nodeContentDiffers(const docedit::NodePtr& a, const docedit::NodePtr& b) const {
    blocks::SideTablesScope tables(sideTables_);
    if (!a || !b) return a != b;
    if (typeid(*a) != typeid(*b)) return true;
    const std::optional<Json> ba = doc_codec::serializeNodeToBlock(a);
    const std::optional<Json> bb = doc_codec::serializeNodeToBlock(b);
    if (!ba && !bb) return false;
    if (!ba || !bb) return true;
    return json::dump(*ba) != json::dump(*bb);
}

void RichDocEditorState::postRestoreCleanup(const DocSnapshot& snapshot, double offset, bool fullRebuild,
                                            const QStringList* changedIds) {
    using namespace detail_rich_doc_editor_restore;
    if (changedIds) {
        drafts_->blockCache().forgetBlocks(*changedIds);
    } else {
        drafts_->blockCache().reset();
    }
    drafts_->forgetLastDraftJson();
    drafts_->setDraftDirty(true);
    drafts_->setMarkdownExportDirty(true);
    ensureTrailingCaretParagraph();
    try {
        clearSelection();
    } catch (const std::exception&) {
    }
    Q_EMIT rebuildRequested();
    const std::optional<docedit::DocumentSelection> saved = snapshot.selection;
    addPostFrameCallback([this, saved, offset, fullRebuild] {
        if (!mounted_) return;
        if (fullRebuild) {
            // The rebuild's own first frame recorded the restored document as
            // the last draft; it is still due for saving.
            drafts_->blockCache().reset();
            drafts_->forgetLastDraftJson();
            drafts_->setDraftDirty(true);
            drafts_->setMarkdownExportDirty(true);
        }
        std::optional<docedit::DocumentSelection> sel;
        if (auto clamped = caret_->clampSelectionToDoc(saved)) {
            sel = docedit::DocumentSelection::collapsed(clamped->extent);
        } else {
            sel = caret_->fallbackSelection();
        }
        if (sel && editor_) {
            try {
                editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(sel, docedit::reason::kContentChange));
            } catch (const std::exception&) {
                setSelection(sel);
            }
        }
        if (scrollPort_ && scrollPort_->hasPosition()) {
            const double target = std::clamp(offset, 0.0, std::max(0.0, scrollPort_->maxExtent()));
            if (std::abs(scrollPort_->offset() - target) > kScrollSlack) scrollPort_->jumpTo(target);
        }
        ensureFocus();
        if (contentOpacity_ < 1.0) {
            contentOpacity_ = 1.0;
            Q_EMIT rebuildRequested();
        }
    });
}

docedit::NodePtr RichDocEditorState::tryGetNodeById(const QString& id) const {
    if (!document_) return nullptr;
    if (auto n = document_->nodeById(id)) return n;
    for (const auto& n : document_->nodes()) {
        if (n->id() == id) return n;
    }
    return nullptr;
}

int RichDocEditorState::virtualHeaderOffset() const { return params_.headerNode ? 1 : 0; }

void RichDocEditorState::clearSelection() {
    if (composer_) composer_->clearSelection();
}

bool RichDocEditorState::canUndo() const {
    if (params_.externalUndoState) {
        if (auto s = params_.externalUndoState()) return s->canUndo;
    }
    return history_->historyState().canUndo;
}

bool RichDocEditorState::canRedo() const {
    if (params_.externalUndoState) {
        if (auto s = params_.externalUndoState()) return s->canRedo;
    }
    return history_->historyState().canRedo;
}

void RichDocEditorState::handlePlatformUndo(UndoDirection direction) {
    if (!mounted_) return;
    if (direction == UndoDirection::Undo) {
        if (params_.interceptUndo && params_.interceptUndo()) return;
        undoWys();
    } else {
        if (params_.interceptRedo && params_.interceptRedo()) return;
        redoWys();
    }
}

void RichDocEditorState::handlePlatformUndoFocusChange() {
    if (!mounted_) return;
    PlatformUndoManager& manager = PlatformUndoManager::instance();
    if (focused_) {
        manager.setClient(this);
        manager.setUndoState(canUndo(), canRedo());
    } else if (manager.client() == this) {
        manager.setClient(nullptr);
    }
}
