#include "widgets/rich_doc_editor/rich_doc_editor_restore.h"

#include "core/doc_codec/draft_envelope.h"
#include "core/doc_codec/node_serializer.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/rich_doc_editor_caret.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"

#include "core/editor/editor_scroll_port.h"

#include <QtCore/QDebug>

#include <typeinfo>

namespace detail_rich_doc_editor_restore {

constexpr double kScrollSlack = 2.0;

}  // namespace detail_rich_doc_editor_restore

EditorRestore::EditorRestore(EditorContext& context, EditorRestoreHost& host) : context_(context), host_(host) {}

void EditorRestore::restoreSnapshot(const DocSnapshot& snapshot, const QByteArray& present) {
    blocks::SideTablesScope tables(host_.sideTables());
    host_.history().setUndoPhase(UndoPhase::Restoring);
    const double offset = snapshot.scrollOffset;
    try {
        if (!present.isEmpty() && context_.document() && host_.editor()) {
            if (const std::optional<QStringList> changed = restoreChangedBlocks(present, snapshot.json)) {
                postRestoreCleanup(snapshot, offset, false, &*changed);
                return;
            }
        }
        const auto read = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(snapshot.json), host_.blockReadContext(), false);
        if (read && !read->isEmpty() && context_.document() && host_.editor()) {
            const QList<docedit::NodePtr> body = host_.bodyNodes();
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

std::optional<QStringList> EditorRestore::restoreChangedBlocks(const QByteArray& present,
                                                                   const QByteArray& target) {
    // Snapshots of a long note differ in a block or two: comparing the texts
    // block by block is far cheaper than reading every block into a node.
    const std::optional<doc_codec::DraftLayout> now = doc_codec::splitAssembledDraft(present);
    const std::optional<doc_codec::DraftLayout> then = doc_codec::splitAssembledDraft(target);
    if (!now || !then || now->head != then->head) return std::nullopt;
    const QList<docedit::NodePtr> body = host_.bodyNodes();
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
                                                              host_.blockReadContext(), false);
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
        int at = first > 0 ? context_.document()->indexOf(body.at(first - 1)->id()) + 1 : host_.virtualHeaderOffset();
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
        if (!batch.isEmpty()) host_.editor()->execute(batch);
    } catch (const std::exception& e) {
        qDebug() << "[WYS] restore of the changed blocks failed:" << e.what();
        return std::nullopt;
    }
    lastRestoreTier_ = sameIds ? 1 : 2;
    return changed;
}

bool EditorRestore::restoreTier1Replace(const QList<docedit::NodePtr>& currentBody, const QList<docedit::NodePtr>& nodes) {
    try {
        docedit::RequestBatch batch;
        for (qsizetype i = 0; i < currentBody.size() && i < nodes.size(); ++i) {
            if (nodeContentDiffers(currentBody.at(i), nodes.at(i))) {
                batch.append(docedit::request<docedit::ReplaceNodeRequest>(currentBody.at(i)->id(), nodes.at(i)));
            }
        }
        if (!batch.isEmpty()) host_.editor()->execute(batch);
        lastRestoreTier_ = 1;
        return true;
    } catch (const std::exception& e) {
        qDebug() << "[WYS] restore by node replacement failed:" << e.what();
        return false;
    }
}

bool EditorRestore::restoreTier2Incremental(const QList<docedit::NodePtr>& nodes) {
    try {
        docedit::RequestBatch batch;
        const QList<docedit::NodePtr> body = host_.bodyNodes();
        for (qsizetype i = body.size() - 1; i >= 0; --i) {
            batch.append(docedit::request<docedit::DeleteNodeRequest>(body.at(i)->id()));
        }
        const int offset = host_.virtualHeaderOffset();
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            batch.append(docedit::request<docedit::InsertNodeAtIndexRequest>(offset + int(i), nodes.at(i)));
        }
        host_.editor()->execute(batch);
        lastRestoreTier_ = 2;
        return true;
    } catch (const std::exception& e) {
        qDebug() << "[WYS] restore by node insertion failed:" << e.what();
        return false;
    }
}

void EditorRestore::restoreSnapshotFull(const DocSnapshot& snapshot) {
    blocks::SideTablesScope tables(host_.sideTables());
    const double offset = snapshot.scrollOffset;
    host_.setContentOpacity(0.0);
    const QList<DocSnapshot> undo = host_.history().undoStack();
    const QList<DocSnapshot> redo = host_.history().redoStack();
    host_.teardownDoc();
    std::optional<QList<docedit::NodePtr>> read;
    try {
        read = doc_codec::tryBuildParagraphNodesFromBlocksV1Sub(QString::fromUtf8(snapshot.json), host_.blockReadContext(), false);
    } catch (const std::exception&) {
        read.reset();
    }
    QList<docedit::NodePtr> nodes;
    if (read && !read->isEmpty()) {
        nodes = *read;
    } else {
        nodes.append(std::make_shared<docedit::ParagraphNode>(docedit::newNodeId(), docedit::AttributedText()));
    }
    host_.installRestored(nodes);
    host_.history().undoStack() = undo;
    host_.history().redoStack() = redo;
    lastRestoreTier_ = 3;
    postRestoreCleanup(snapshot, offset, true);
}

bool EditorRestore::nodeContentDiffers(const docedit::NodePtr& a, const docedit::NodePtr& b) const {
    blocks::SideTablesScope tables(host_.sideTables());
    if (!a || !b) return a != b;
    if (typeid(*a) != typeid(*b)) return true;
    const std::optional<Json> ba = doc_codec::serializeNodeToBlock(a);
    const std::optional<Json> bb = doc_codec::serializeNodeToBlock(b);
    if (!ba && !bb) return false;
    if (!ba || !bb) return true;
    return json::dump(*ba) != json::dump(*bb);
}

void EditorRestore::postRestoreCleanup(const DocSnapshot& snapshot, double offset, bool fullRebuild,
                                            const QStringList* changedIds) {
    using namespace detail_rich_doc_editor_restore;
    if (changedIds) {
        host_.drafts().blockCache().forgetBlocks(*changedIds);
    } else {
        host_.drafts().blockCache().reset();
    }
    host_.drafts().forgetLastDraftJson();
    host_.drafts().setDraftDirty(true);
    host_.drafts().setMarkdownExportDirty(true);
    host_.ensureTrailingCaretParagraph();
    try {
        host_.clearSelection();
    } catch (const std::exception&) {
    }
    host_.rebuild();
    const std::optional<docedit::DocumentSelection> saved = snapshot.selection;
    context_.addPostFrameCallback([this, saved, offset, fullRebuild] {
        if (!context_.mounted()) return;
        if (fullRebuild) {
            // The rebuild's own first frame recorded the restored document as
            // the last draft; it is still due for saving.
            host_.drafts().blockCache().reset();
            host_.drafts().forgetLastDraftJson();
            host_.drafts().setDraftDirty(true);
            host_.drafts().setMarkdownExportDirty(true);
        }
        std::optional<docedit::DocumentSelection> sel;
        if (auto clamped = context_.caret().clampSelectionToDoc(saved)) {
            sel = docedit::DocumentSelection::collapsed(clamped->extent);
        } else {
            sel = context_.caret().fallbackSelection();
        }
        if (sel && host_.editor()) {
            try {
                host_.editor()->execute(docedit::request<docedit::ChangeSelectionRequest>(sel, docedit::reason::kContentChange));
            } catch (const std::exception&) {
                context_.setSelection(sel);
            }
        }
        if (context_.scrollPort() && context_.scrollPort()->hasPosition()) {
            const double target = std::clamp(offset, 0.0, std::max(0.0, context_.scrollPort()->maxExtent()));
            if (std::abs(context_.scrollPort()->offset() - target) > kScrollSlack) context_.scrollPort()->jumpTo(target);
        }
        host_.ensureFocus();
        if (host_.contentOpacity() < 1.0) {
            host_.setContentOpacity(1.0);
            host_.rebuild();
        }
    });
}

