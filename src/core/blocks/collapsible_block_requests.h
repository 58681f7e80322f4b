#pragma once
// Edit requests of the collapsible block. Its texts are stored as plain
// text, so an update replaces a text whole with an unstyled one.
#include "core/doc_editor/editor.h"

#include <optional>

namespace blocks {

struct QVToggleCollapsibleBlockRequest : docedit::EditRequest {
    explicit QVToggleCollapsibleBlockRequest(QString nodeId) : nodeId(std::move(nodeId)) {}
    QString name() const override { return QStringLiteral("QVToggleCollapsibleBlock"); }
    QString nodeId;
};

// A text given as none stays as it was.
struct QVUpdateCollapsibleBlockTextRequest : docedit::EditRequest {
    QVUpdateCollapsibleBlockTextRequest(QString nodeId, std::optional<QString> title, std::optional<QString> body)
        : nodeId(std::move(nodeId)), title(std::move(title)), body(std::move(body)) {}
    QString name() const override { return QStringLiteral("QVUpdateCollapsibleBlockText"); }
    QString nodeId;
    std::optional<QString> title;
    std::optional<QString> body;
};

// Both do nothing when the id no longer names a collapsible block.
class QVToggleCollapsibleBlockCommand : public docedit::EditCommand {
public:
    explicit QVToggleCollapsibleBlockCommand(QString nodeId) : nodeId_(std::move(nodeId)) {}
    QString name() const override { return QStringLiteral("QVToggleCollapsibleBlockCommand"); }
    const QString& nodeId() const { return nodeId_; }
    void execute(docedit::CommandContext& ctx) override;

private:
    QString nodeId_;
};

class QVUpdateCollapsibleBlockTextCommand : public docedit::EditCommand {
public:
    QVUpdateCollapsibleBlockTextCommand(QString nodeId, std::optional<QString> title, std::optional<QString> body)
        : nodeId_(std::move(nodeId)), title_(std::move(title)), body_(std::move(body)) {}
    QString name() const override { return QStringLiteral("QVUpdateCollapsibleBlockTextCommand"); }
    const QString& nodeId() const { return nodeId_; }
    const std::optional<QString>& title() const { return title_; }
    const std::optional<QString>& body() const { return body_; }
    void execute(docedit::CommandContext& ctx) override;

private:
    QString nodeId_;
    std::optional<QString> title_;
    std::optional<QString> body_;
};

// The command for a collapsible request, or null for the next handler.
docedit::CommandPtr qvCollapsibleBlockRequestHandler(const docedit::EditRequest& request);

}  // namespace blocks
