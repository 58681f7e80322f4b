#pragma once
// The note header and footer that the editor puts first and last in every
// document it installs. They belong to the view, never to a draft.
#include "core/doc_editor/nodes.h"

#include <QtCore/QString>

namespace blocks {

inline const QString kVirtualHeaderId = QStringLiteral("__qv_virtual_header__");
inline const QString kVirtualFooterId = QStringLiteral("__qv_virtual_footer__");

inline bool isVirtualNodeId(const QString& id) { return id == kVirtualHeaderId || id == kVirtualFooterId; }

// What the header shows (title, kind, tags, cover and the like) travels as
// metadata; the header builder reads it.
class NoteHeaderNode : public docedit::BlockNode {
public:
    explicit NoteHeaderNode(docedit::Metadata fields = {}) : BlockNode(kVirtualHeaderId, std::move(fields)) {}
    QString kind() const override { return QStringLiteral("noteHeader"); }
    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override { return {}; }
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override {
        return std::make_shared<NoteHeaderNode>(std::move(metadata));
    }
};

class NoteFooterNode : public docedit::BlockNode {
public:
    explicit NoteFooterNode(docedit::Metadata fields = {}) : BlockNode(kVirtualFooterId, std::move(fields)) {}
    QString kind() const override { return QStringLiteral("noteFooter"); }
    QString copyContent(const docedit::NodePosition&, const docedit::NodePosition&) const override { return {}; }
    docedit::NodePtr withMetadata(docedit::Metadata metadata) const override {
        return std::make_shared<NoteFooterNode>(std::move(metadata));
    }
};

}  // namespace blocks
