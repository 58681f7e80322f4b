#pragma once
// Edit requests of the collapsible block. Its texts are stored as plain
// text, so an update replaces a text whole with an unstyled one.
#include "core/doc_editor/editor.h"

#include <optional>

namespace blocks {

// A text given as none stays as it was.
struct QVUpdateCollapsibleBlockTextRequest : docedit::EditRequest {
    QVUpdateCollapsibleBlockTextRequest(QString nodeId, std::optional<QString> title, std::optional<QString> body)
        : nodeId(std::move(nodeId)), title(std::move(title)), body(std::move(body)) {}
    QString name() const override { return QStringLiteral("QVUpdateCollapsibleBlockText"); }
    QString nodeId;
    std::optional<QString> title;
    std::optional<QString> body;
};

// The command for a collapsible request, or null for the next handler.
docedit::CommandPtr qvCollapsibleRequestHandler(const docedit::EditRequest& request);

}  // namespace blocks
