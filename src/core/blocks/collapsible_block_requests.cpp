#include "core/blocks/collapsible_block_requests.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/doc_editor/document.h"

namespace blocks {

void QVToggleCollapsibleBlockCommand::execute(docedit::CommandContext& ctx) {
    const auto* node = docedit::nodeAs<QVCollapsibleBlockNode>(ctx.document.nodeById(nodeId_));
    if (!node) return;
    ctx.document.replaceNode(nodeId_, node->copyWith(!node->isExpanded()));
}

void QVUpdateCollapsibleBlockTextCommand::execute(docedit::CommandContext& ctx) {
    const auto* node = docedit::nodeAs<QVCollapsibleBlockNode>(ctx.document.nodeById(nodeId_));
    if (!node) return;
    std::optional<docedit::AttributedText> title;
    std::optional<docedit::AttributedText> body;
    if (title_) title = docedit::AttributedText(*title_);
    if (body_) body = docedit::AttributedText(*body_);
    ctx.document.replaceNode(nodeId_, node->copyWith(node->isExpanded(), std::move(title), std::move(body)));
}

docedit::CommandPtr qvCollapsibleBlockRequestHandler(const docedit::EditRequest& request) {
    if (const auto* r = dynamic_cast<const QVToggleCollapsibleBlockRequest*>(&request))
        return std::make_unique<QVToggleCollapsibleBlockCommand>(r->nodeId);
    if (const auto* r = dynamic_cast<const QVUpdateCollapsibleBlockTextRequest*>(&request))
        return std::make_unique<QVUpdateCollapsibleBlockTextCommand>(r->nodeId, r->title, r->body);
    return nullptr;
}

}  // namespace blocks
