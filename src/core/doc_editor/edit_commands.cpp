#include "core/doc_editor/edit_commands.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace docedit {

void remapComposerPositions(CommandContext& ctx,
                            const std::function<std::optional<DocumentPosition>(const DocumentPosition&)>& map,
                            const std::optional<DocumentPosition>& fallback) {
    if (const auto& sel = ctx.composer.selection()) {
        auto b = map(sel->base);
        auto e = map(sel->extent);
        if (b && e) {
            ctx.composer.setSelection(DocumentSelection{*b, *e}, reason::kContentChange);
        } else if (fallback) {
            ctx.composer.setSelection(DocumentSelection::collapsed(*fallback), reason::kContentChange);
        } else {
            ctx.composer.clearSelection(reason::kContentChange);
        }
    }
    if (const auto& reg = ctx.composer.composingRegion()) {
        auto s = map(reg->start);
        auto e = map(reg->end);
        ctx.composer.setComposingRegion(s && e ? std::optional<DocumentRange>(DocumentRange{*s, *e}) : std::nullopt);
    }
}

namespace {

DocumentPosition shiftedText(const DocumentPosition& p, const QString& id, int offset) {
    return DocumentPosition{id, NodePosition::text(offset, p.position.affinity)};
}

// Where the caret goes when a node disappears: the end of the node before it,
// else the start of the node after it.
std::optional<DocumentPosition> caretNear(const Document& doc, int removedIndex) {
    if (auto prev = doc.nodeAt(removedIndex - 1)) return DocumentPosition{prev->id(), prev->endPosition()};
    if (auto next = doc.nodeAt(removedIndex)) return DocumentPosition{next->id(), next->beginningPosition()};
    return std::nullopt;
}

}  // namespace

void InsertTextCommand::execute(CommandContext& ctx) {
    auto node = ctx.document.nodeById(at_.nodeId);
    auto text = asText(node);
    if (!text || !at_.position.isText() || text_.isEmpty()) return;
    const int offset = std::clamp(at_.position.offset, 0, text->text().length());
    AttributedText changed = text->text();
    changed.insert(offset, text_);
    const int n = text_.length();
    ctx.document.replaceNode(node->id(), text->withText(std::move(changed)));
    remapComposerPositions(
        ctx,
        [&](const DocumentPosition& p) -> std::optional<DocumentPosition> {
            if (p.nodeId != at_.nodeId || !p.position.isText() || p.position.offset < offset) return p;
            return shiftedText(p, p.nodeId, p.position.offset + n);
        },
        std::nullopt);
}

void DeleteContentCommand::execute(CommandContext& ctx) {
    Document& doc = ctx.document;
    DocumentRange r = comparePositions(doc, range_.start, range_.end) <= 0 ? range_
                                                                          : DocumentRange{range_.end, range_.start};
    auto startNode = doc.nodeById(r.start.nodeId);
    auto endNode = doc.nodeById(r.end.nodeId);
    if (!startNode || !endNode || r.isCollapsed()) return;
    const int si = doc.indexOf(startNode->id());
    const int ei = doc.indexOf(endNode->id());

    if (si == ei) {
        if (auto t = asText(startNode)) {
            const int a = std::clamp(r.start.position.offset, 0, t->text().length());
            const int b = std::clamp(r.end.position.offset, a, t->text().length());
            AttributedText changed = t->text();
            changed.remove(a, b);
            doc.replaceNode(t->id(), t->withText(std::move(changed)));
            const QString id = t->id();
            remapComposerPositions(
                ctx,
                [&](const DocumentPosition& p) -> std::optional<DocumentPosition> {
                    if (p.nodeId != id || !p.position.isText()) return p;
                    const int o = p.position.offset;
                    if (o <= a) return p;
                    return shiftedText(p, id, o <= b ? a : o - (b - a));
                },
                std::nullopt);
        } else if (r.start.position == startNode->beginningPosition() && r.end.position == startNode->endPosition()) {
            DeleteNodeCommand(startNode->id()).execute(ctx);
            if (doc.isEmpty()) {
                // Deleting the only block must not leave the caret nowhere.
                auto p = std::make_shared<ParagraphNode>(newNodeId(), AttributedText());
                doc.insertNodeAt(0, p);
                ctx.composer.setSelection(DocumentSelection::collapsed(DocumentPosition::text(p->id(), 0)),
                                          reason::kContentChange);
            }
        }
        return;
    }

    const auto startText = asText(startNode);
    const auto endText = asText(endNode);
    const bool keepStart = startText || r.start.position.edge == BlockEdge::Downstream;
    const bool keepEnd = endText || r.end.position.edge == BlockEdge::Upstream;
    const int a = startText ? std::clamp(r.start.position.offset, 0, startText->text().length()) : 0;
    const int b = endText ? std::clamp(r.end.position.offset, 0, endText->text().length()) : 0;

    QStringList doomed;
    for (int i = si + 1; i < ei; ++i) doomed.append(doc.nodeAt(i)->id());
    if (!keepStart) doomed.append(startNode->id());

    std::optional<DocumentPosition> caret;
    QString mergedFrom;  // end node whose tail moved into the start node
    if (startText && endText) {
        AttributedText merged = startText->text().copy(0, a);
        merged.append(endText->text().copy(b, endText->text().length()));
        doc.replaceNode(startText->id(), startText->withText(std::move(merged)));
        doomed.append(endText->id());
        mergedFrom = endText->id();
        caret = DocumentPosition::text(startText->id(), a);
    } else {
        if (startText) {
            AttributedText head = startText->text().copy(0, a);
            doc.replaceNode(startText->id(), startText->withText(std::move(head)));
            caret = DocumentPosition::text(startText->id(), a);
        } else if (keepStart) {
            caret = DocumentPosition{startNode->id(), NodePosition::downstream()};
        }
        if (endText) {
            AttributedText tail = endText->text().copy(b, endText->text().length());
            doc.replaceNode(endText->id(), endText->withText(std::move(tail)));
            if (!caret) caret = DocumentPosition::text(endText->id(), 0);
        } else if (!keepEnd) {
            doomed.append(endNode->id());
        } else if (!caret) {
            caret = DocumentPosition{endNode->id(), NodePosition::upstream()};
        }
    }
    for (const auto& id : doomed) doc.deleteNode(id);
    if (!caret) {
        // Everything in the range went: leave an empty paragraph for the caret.
        auto p = std::make_shared<ParagraphNode>(newNodeId(), AttributedText());
        doc.insertNodeAt(si, p);
        caret = DocumentPosition::text(p->id(), 0);
    }

    const DocumentRange deleted = r;
    remapComposerPositions(
        ctx,
        [&](const DocumentPosition& p) -> std::optional<DocumentPosition> {
            if (!mergedFrom.isEmpty() && p.nodeId == mergedFrom && p.position.isText() && p.position.offset >= b)
                return shiftedText(p, caret->nodeId, a + p.position.offset - b);
            if (!doc.contains(p.nodeId)) return caret;
            // Ends inside the deleted stretch collapse onto the caret.
            if (p.nodeId == deleted.start.nodeId && p.position.isText() && p.position.offset >= a) return caret;
            if (p.nodeId == deleted.end.nodeId && endText && p.position.isText() && p.position.offset < b)
                return caret;
            if (p.nodeId == deleted.end.nodeId && endText && p.position.isText())
                return shiftedText(p, p.nodeId, p.position.offset - b);
            return p;
        },
        caret);
}

void InsertNodeCommand::execute(CommandContext& ctx) {
    switch (where_) {
    case Where::AtIndex:
        ctx.document.insertNodeAt(index_, node_);
        break;
    case Where::After:
        ctx.document.insertNodeAfter(anchorId_, node_);
        break;
    case Where::Before:
        ctx.document.insertNodeBefore(anchorId_, node_);
        break;
    }
}

void ReplaceNodeCommand::execute(CommandContext& ctx) {
    auto old = ctx.document.nodeById(existingId_);
    if (!old || !node_) return;
    ctx.document.replaceNode(existingId_, node_);
    const auto newText = asText(node_);
    remapComposerPositions(
        ctx,
        [&](const DocumentPosition& p) -> std::optional<DocumentPosition> {
            if (p.nodeId != existingId_) return p;
            if (newText && p.position.isText())
                return shiftedText(p, node_->id(), std::min(p.position.offset, newText->text().length()));
            if (!newText && !p.position.isText()) return DocumentPosition{node_->id(), p.position};
            return DocumentPosition{node_->id(), node_->beginningPosition()};
        },
        std::nullopt);
}

void DeleteNodeCommand::execute(CommandContext& ctx) {
    const int i = ctx.document.indexOf(nodeId_);
    if (i < 0) return;
    ctx.document.deleteNode(nodeId_);
    const auto fallback = caretNear(ctx.document, i);
    remapComposerPositions(
        ctx,
        [&](const DocumentPosition& p) -> std::optional<DocumentPosition> {
            if (p.nodeId == nodeId_) return std::nullopt;
            return p;
        },
        fallback);
}

void SplitTextNodeCommand::execute(CommandContext& ctx) {
    auto node = ctx.document.nodeById(nodeId_);
    auto t = asText(node);
    if (!t) return;
    const int o = std::clamp(offset_, 0, t->text().length());
    auto [head, tail] = t->text().split(o);
    NodePtr second;
    if (auto li = nodeAs<ListItemNode>(node)) {
        second = std::make_shared<ListItemNode>(newNodeId_, li->type(), tail, li->indent(), li->metadata());
    } else if (auto task = nodeAs<TaskNode>(node)) {
        second = std::make_shared<TaskNode>(newNodeId_, tail, false, task->indent(), task->metadata());
    } else if (nodeAs<ParagraphNode>(node)) {
        second = std::make_shared<ParagraphNode>(newNodeId_, tail, t->metadata());
    } else {
        // Another text kind: its own withText keeps its shape; the id comes from metadata copy.
        second = std::make_shared<ParagraphNode>(newNodeId_, tail, t->metadata());
    }
    ctx.document.replaceNode(nodeId_, t->withText(std::move(head)));
    ctx.document.insertNodeAfter(nodeId_, second);
    remapComposerPositions(
        ctx,
        [&](const DocumentPosition& p) -> std::optional<DocumentPosition> {
            if (p.nodeId != nodeId_ || !p.position.isText() || p.position.offset < o) return p;
            if (p.position.offset == o && !moveCaret_) return p;
            return shiftedText(p, newNodeId_, p.position.offset - o);
        },
        std::nullopt);
    if (moveCaret_) {
        ctx.composer.setSelection(DocumentSelection::collapsed(DocumentPosition::text(newNodeId_, 0)),
                                  reason::kUserInteraction);
    }
}

void MergeWithPreviousNodeCommand::execute(CommandContext& ctx) {
    auto node = ctx.document.nodeById(nodeId_);
    auto t = asText(node);
    auto prev = ctx.document.nodeBefore(nodeId_);
    auto pt = asText(prev);
    if (!t || !pt) return;
    const int join = pt->text().length();
    AttributedText merged = pt->text();
    merged.append(t->text());
    ctx.document.replaceNode(prev->id(), pt->withText(std::move(merged)));
    ctx.document.deleteNode(nodeId_);
    const QString prevId = prev->id();
    remapComposerPositions(
        ctx,
        [&](const DocumentPosition& p) -> std::optional<DocumentPosition> {
            if (p.nodeId != nodeId_) return p;
            return shiftedText(p, prevId, join + (p.position.isText() ? p.position.offset : 0));
        },
        DocumentPosition::text(prevId, join));
}

void ChangeTextAttributionsCommand::execute(CommandContext& ctx) {
    Document& doc = ctx.document;
    const DocumentRange r = comparePositions(doc, range_.start, range_.end) <= 0
                                ? range_
                                : DocumentRange{range_.end, range_.start};
    const int si = doc.indexOf(r.start.nodeId);
    const int ei = doc.indexOf(r.end.nodeId);
    if (si < 0 || ei < 0) return;

    struct Piece {
        const TextNode* node;
        int start;
        int end;  // inclusive
    };
    QList<Piece> pieces;
    for (int i = si; i <= ei; ++i) {
        auto t = asText(doc.nodeAt(i));
        if (!t || t->text().isEmpty()) continue;
        const int from = (i == si && r.start.position.isText()) ? r.start.position.offset : 0;
        const int to = (i == ei && r.end.position.isText()) ? r.end.position.offset : t->text().length();
        if (to > from) pieces.append({t, from, to - 1});
    }
    using Mode = ChangeTextAttributionsRequest::Mode;
    for (const auto& a : attributions_) {
        Mode mode = mode_;
        if (mode == Mode::Toggle) {
            bool all = !pieces.isEmpty();
            for (const auto& p : pieces) all = all && p.node->text().hasAttributionThroughout(a, p.start, p.end);
            mode = all ? Mode::Remove : Mode::Add;
        }
        for (auto& p : pieces) {
            auto current = asText(doc.nodeById(p.node->id()));
            AttributedText changed = current->text();
            if (mode == Mode::Add) {
                changed.addAttribution(a, p.start, p.end);
            } else {
                changed.removeAttribution(a, p.start, p.end);
            }
            auto replacement = current->withText(std::move(changed));
            doc.replaceNode(current->id(), replacement);
            p.node = replacement.get();
        }
    }
}

QList<RequestHandler> defaultRequestHandlers() {
    QList<RequestHandler> h;
    h << [](const EditRequest& r) -> CommandPtr {
        if (auto q = dynamic_cast<const InsertTextRequest*>(&r)) {
            AttributedText t(q->text);
            for (const auto& a : q->attributions) t.addAttribution(a, 0, t.length() - 1, true);
            return std::make_unique<InsertTextCommand>(q->at, std::move(t));
        }
        if (auto q = dynamic_cast<const InsertAttributedTextRequest*>(&r))
            return std::make_unique<InsertTextCommand>(q->at, q->text);
        if (auto q = dynamic_cast<const DeleteContentRequest*>(&r)) return std::make_unique<DeleteContentCommand>(q->range);
        if (auto q = dynamic_cast<const SplitTextNodeRequest*>(&r))
            return std::make_unique<SplitTextNodeCommand>(q->nodeId, q->offset, q->newNodeId, q->moveCaret);
        if (auto q = dynamic_cast<const MergeWithPreviousRequest*>(&r))
            return std::make_unique<MergeWithPreviousNodeCommand>(q->nodeId);
        return nullptr;
    };
    h << [](const EditRequest& r) -> CommandPtr {
        using W = InsertNodeCommand::Where;
        if (auto q = dynamic_cast<const InsertNodeAtIndexRequest*>(&r))
            return std::make_unique<InsertNodeCommand>(W::AtIndex, q->index, QString(), q->node);
        if (auto q = dynamic_cast<const InsertNodeAfterRequest*>(&r))
            return std::make_unique<InsertNodeCommand>(W::After, -1, q->existingNodeId, q->node);
        if (auto q = dynamic_cast<const InsertNodeBeforeRequest*>(&r))
            return std::make_unique<InsertNodeCommand>(W::Before, -1, q->existingNodeId, q->node);
        if (auto q = dynamic_cast<const ReplaceNodeRequest*>(&r))
            return std::make_unique<ReplaceNodeCommand>(q->existingNodeId, q->newNode);
        if (auto q = dynamic_cast<const DeleteNodeRequest*>(&r)) return std::make_unique<DeleteNodeCommand>(q->nodeId);
        if (auto q = dynamic_cast<const MoveNodeRequest*>(&r))
            return std::make_unique<MoveNodeCommand>(q->nodeId, q->newIndex);
        return nullptr;
    };
    h << [](const EditRequest& r) -> CommandPtr {
        if (auto q = dynamic_cast<const ChangeSelectionRequest*>(&r))
            return std::make_unique<ChangeSelectionCommand>(q->selection, q->changeReason);
        if (auto q = dynamic_cast<const ChangeComposingRegionRequest*>(&r))
            return std::make_unique<ChangeComposingRegionCommand>(q->region);
        if (auto q = dynamic_cast<const ChangeTextAttributionsRequest*>(&r))
            return std::make_unique<ChangeTextAttributionsCommand>(q->range, q->attributions, q->mode);
        return nullptr;
    };
    return h;
}

}  // namespace docedit
