#include "core/blocks/collapsible_block_requests.h"

#include "core/blocks/collapsible_block_node.h"
#include "core/doc_editor/document.h"

namespace blocks::detail_collapsible_block_requests {

class UpdateCollapsibleTextCommand : public docedit::EditCommand {
public:
    explicit UpdateCollapsibleTextCommand(const QVUpdateCollapsibleBlockTextRequest& r) : request_(r) {}
    QString name() const override { return QStringLiteral("QVUpdateCollapsibleBlockTextCommand"); }
    void execute(docedit::CommandContext& ctx) override {
        const auto* node = docedit::nodeAs<QVCollapsibleBlockNode>(ctx.document.nodeById(request_.nodeId));
        if (!node) return;
        const docedit::AttributedText title =
            request_.title ? docedit::AttributedText(*request_.title) : node->titleText();
        const docedit::AttributedText body = request_.body ? docedit::AttributedText(*request_.body) : node->contentText();
        ctx.document.replaceNode(request_.nodeId, std::make_shared<QVCollapsibleBlockNode>(
                                                      body, node->id(), node->isExpanded(), title, node->metadata()));
    }

private:
    QVUpdateCollapsibleBlockTextRequest request_;
};

}  // namespace blocks::detail_collapsible_block_requests

namespace blocks {

docedit::CommandPtr qvCollapsibleRequestHandler(const docedit::EditRequest& request) {
    if (const auto* r = dynamic_cast<const QVUpdateCollapsibleBlockTextRequest*>(&request))
        return std::make_unique<detail_collapsible_block_requests::UpdateCollapsibleTextCommand>(*r);
    return nullptr;
}

}  // namespace blocks
