#include "core/blocks/collapsible_block_node.h"

namespace blocks {

QString QVCollapsibleBlockNode::copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const {
    return titleText_.text() + u'\n' + contentText_.text();
}

docedit::NodePtr QVCollapsibleBlockNode::withMetadata(docedit::Metadata metadata) const {
    return std::make_shared<QVCollapsibleBlockNode>(contentText_, id(), expanded_, titleText_, std::move(metadata));
}

bool QVCollapsibleBlockNode::hasEquivalentContent(const docedit::DocumentNode& other) const {
    auto o = dynamic_cast<const QVCollapsibleBlockNode*>(&other);
    return o && o->expanded_ == expanded_ && o->titleText_ == titleText_ && o->contentText_ == contentText_ &&
           o->metadata() == metadata();
}

}  // namespace blocks
