#include "core/blocks/collapsible_block_node.h"

#include <QtCore/QHashFunctions>

namespace blocks {

std::shared_ptr<QVCollapsibleBlockNode> QVCollapsibleBlockNode::copyWith(
    bool isExpanded, std::optional<docedit::AttributedText> titleText,
    std::optional<docedit::AttributedText> contentText) const {
    docedit::Metadata meta = metadata();
    meta.insert(QStringLiteral("isExpanded"), isExpanded);
    if (titleText) meta.insert(QStringLiteral("title"), titleText->text());
    if (contentText) meta.insert(QStringLiteral("content"), contentText->text());
    return std::make_shared<QVCollapsibleBlockNode>(contentText ? std::move(*contentText) : contentText_, id(),
                                                    isExpanded, titleText ? std::move(*titleText) : titleText_,
                                                    std::move(meta));
}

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

bool QVCollapsibleBlockNode::operator==(const QVCollapsibleBlockNode& other) const {
    return id() == other.id() && expanded_ == other.expanded_ && titleText_.text() == other.titleText_.text() &&
           contentText_.text() == other.contentText_.text();
}

size_t QVCollapsibleBlockNode::hash() const {
    return qHashMulti(0, id(), expanded_, titleText_.text(), contentText_.text());
}

}  // namespace blocks
