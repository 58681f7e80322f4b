#include "core/doc_editor/nodes.h"

#include <QtCore/QUuid>

#include <algorithm>

namespace docedit {

AttributionPtr DocumentNode::metaAttribution(const QString& key) const {
    const QVariant v = metadata_.value(key);
    return v.canConvert<AttributionPtr>() ? v.value<AttributionPtr>() : nullptr;
}

bool DocumentNode::metaIsAttribution(const QString& key, const QString& attributionId) const {
    auto a = metaAttribution(key);
    return a && a->id() == attributionId;
}

bool DocumentNode::hasEquivalentContent(const DocumentNode& other) const {
    return kind() == other.kind() && metadata_ == other.metadata_;
}

QString TextNode::copyContent(const NodePosition& from, const NodePosition& to) const {
    const int a = std::clamp(std::min(from.offset, to.offset), 0, text_.length());
    const int b = std::clamp(std::max(from.offset, to.offset), 0, text_.length());
    return text_.text().mid(a, b - a);
}

bool TextNode::hasEquivalentContent(const DocumentNode& other) const {
    auto o = dynamic_cast<const TextNode*>(&other);
    return o && DocumentNode::hasEquivalentContent(other) && o->text_ == text_;
}

NodePtr ParagraphNode::withMetadata(Metadata metadata) const {
    return std::make_shared<ParagraphNode>(id(), text(), std::move(metadata));
}

TextNodePtr ParagraphNode::withText(AttributedText t) const {
    return std::make_shared<ParagraphNode>(id(), std::move(t), metadata());
}

NodePtr ListItemNode::withMetadata(Metadata metadata) const {
    return std::make_shared<ListItemNode>(id(), type_, text(), indent_, std::move(metadata));
}

TextNodePtr ListItemNode::withText(AttributedText t) const {
    return std::make_shared<ListItemNode>(id(), type_, std::move(t), indent_, metadata());
}

bool ListItemNode::hasEquivalentContent(const DocumentNode& other) const {
    auto o = dynamic_cast<const ListItemNode*>(&other);
    return o && o->type_ == type_ && o->indent_ == indent_ && TextNode::hasEquivalentContent(other);
}

NodePtr TaskNode::withMetadata(Metadata metadata) const {
    return std::make_shared<TaskNode>(id(), text(), complete_, indent_, std::move(metadata));
}

TextNodePtr TaskNode::withText(AttributedText t) const {
    return std::make_shared<TaskNode>(id(), std::move(t), complete_, indent_, metadata());
}

bool TaskNode::hasEquivalentContent(const DocumentNode& other) const {
    auto o = dynamic_cast<const TaskNode*>(&other);
    return o && o->complete_ == complete_ && o->indent_ == indent_ && TextNode::hasEquivalentContent(other);
}

NodePtr ImageNode::withMetadata(Metadata metadata) const {
    return std::make_shared<ImageNode>(id(), url_, alt_, std::move(metadata));
}

bool ImageNode::hasEquivalentContent(const DocumentNode& other) const {
    auto o = dynamic_cast<const ImageNode*>(&other);
    return o && o->url_ == url_ && o->alt_ == alt_ && DocumentNode::hasEquivalentContent(other);
}

NodePtr HorizontalRuleNode::withMetadata(Metadata metadata) const {
    return std::make_shared<HorizontalRuleNode>(id(), std::move(metadata));
}

QString newNodeId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace docedit
