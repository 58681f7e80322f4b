#pragma once
// A block with a title line and a body that folds away under it.
#include "core/doc_editor/nodes.h"

#include <optional>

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

    // Same id, flag and texts; metadata is kept and mirrors the flag and any
    // text given.
    std::shared_ptr<QVCollapsibleBlockNode> copyWith(bool isExpanded,
                                                     std::optional<docedit::AttributedText> titleText = std::nullopt,
                                                     std::optional<docedit::AttributedText> contentText = std::nullopt) const;

    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override;
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override;
    // Spans and metadata included: what the codec would write.
    bool hasEquivalentContent(const docedit::DocumentNode& other) const override;

    // Id, flag and plain texts; spans and metadata take no part.
    bool operator==(const QVCollapsibleBlockNode& other) const;
    size_t hash() const;

private:
    docedit::AttributedText titleText_;
    docedit::AttributedText contentText_;
    bool expanded_;
};

}  // namespace blocks
