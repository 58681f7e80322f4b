#pragma once
// A block with a title line and a body that folds away under it.
#include "core/doc_editor/nodes.h"

namespace blocks {

class QVCollapsibleBlockNode : public docedit::BlockNode {
public:
    QVCollapsibleBlockNode(docedit::AttributedText contentText, QString id, bool isExpanded,
                           docedit::AttributedText titleText, docedit::Metadata metadata = {})
        : BlockNode(std::move(id), std::move(metadata)),
          titleText_(std::move(titleText)),
          contentText_(std::move(contentText)),
          expanded_(isExpanded) {}

    QString kind() const override { return QStringLiteral("collapsible"); }
    const docedit::AttributedText& titleText() const { return titleText_; }
    const docedit::AttributedText& contentText() const { return contentText_; }
    bool isExpanded() const { return expanded_; }

    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override;
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override;
    bool hasEquivalentContent(const docedit::DocumentNode& other) const override;

private:
    docedit::AttributedText titleText_;
    docedit::AttributedText contentText_;
    bool expanded_;
};

}  // namespace blocks
