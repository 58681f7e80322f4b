#pragma once
// The framework's editing operations. Each command is created by the default
// request handler for its request and changes the document and composer.
#include "core/doc_editor/edit_requests.h"

namespace docedit {

class InsertTextCommand : public EditCommand {
public:
    explicit InsertTextCommand(DocumentPosition at, AttributedText text) : at_(std::move(at)), text_(std::move(text)) {}
    QString name() const override { return QStringLiteral("InsertTextCommand"); }
    void execute(CommandContext& ctx) override;

private:
    DocumentPosition at_;
    AttributedText text_;
};

class DeleteContentCommand : public EditCommand {
public:
    explicit DeleteContentCommand(DocumentRange range) : range_(std::move(range)) {}
    QString name() const override { return QStringLiteral("DeleteContentCommand"); }
    void execute(CommandContext& ctx) override;

private:
    DocumentRange range_;
};

class InsertNodeCommand : public EditCommand {
public:
    enum class Where { AtIndex, After, Before };
    InsertNodeCommand(Where where, int index, QString anchorId, NodePtr node)
        : where_(where), index_(index), anchorId_(std::move(anchorId)), node_(std::move(node)) {}
    QString name() const override { return QStringLiteral("InsertNodeCommand"); }
    void execute(CommandContext& ctx) override;

private:
    Where where_;
    int index_;
    QString anchorId_;
    NodePtr node_;
};

class ReplaceNodeCommand : public EditCommand {
public:
    ReplaceNodeCommand(QString existingId, NodePtr node) : existingId_(std::move(existingId)), node_(std::move(node)) {}
    QString name() const override { return QStringLiteral("ReplaceNodeCommand"); }
    void execute(CommandContext& ctx) override;

private:
    QString existingId_;
    NodePtr node_;
};

class DeleteNodeCommand : public EditCommand {
public:
    explicit DeleteNodeCommand(QString nodeId) : nodeId_(std::move(nodeId)) {}
    QString name() const override { return QStringLiteral("DeleteNodeCommand"); }
    void execute(CommandContext& ctx) override;

private:
    QString nodeId_;
};

class MoveNodeCommand : public EditCommand {
public:
    MoveNodeCommand(QString nodeId, int newIndex) : nodeId_(std::move(nodeId)), newIndex_(newIndex) {}
    QString name() const override { return QStringLiteral("MoveNodeCommand"); }
    void execute(CommandContext& ctx) override { ctx.document.moveNode(nodeId_, newIndex_); }

private:
    QString nodeId_;
    int newIndex_;
};

class SplitTextNodeCommand : public EditCommand {
public:
    SplitTextNodeCommand(QString nodeId, int offset, QString newNodeId, bool moveCaret)
        : nodeId_(std::move(nodeId)), offset_(offset), newNodeId_(std::move(newNodeId)), moveCaret_(moveCaret) {}
    QString name() const override { return QStringLiteral("SplitTextNodeCommand"); }
    void execute(CommandContext& ctx) override;

private:
    QString nodeId_;
    int offset_;
    QString newNodeId_;
    bool moveCaret_;
};

class MergeWithPreviousNodeCommand : public EditCommand {
public:
    explicit MergeWithPreviousNodeCommand(QString nodeId) : nodeId_(std::move(nodeId)) {}
    QString name() const override { return QStringLiteral("MergeWithPreviousNodeCommand"); }
    void execute(CommandContext& ctx) override;

private:
    QString nodeId_;
};

class ChangeSelectionCommand : public EditCommand {
public:
    ChangeSelectionCommand(std::optional<DocumentSelection> sel, QString reason)
        : sel_(std::move(sel)), reason_(std::move(reason)) {}
    QString name() const override { return QStringLiteral("ChangeSelectionCommand"); }
    void execute(CommandContext& ctx) override { ctx.composer.setSelection(sel_, reason_); }

private:
    std::optional<DocumentSelection> sel_;
    QString reason_;
};

class ChangeComposingRegionCommand : public EditCommand {
public:
    explicit ChangeComposingRegionCommand(std::optional<DocumentRange> region) : region_(std::move(region)) {}
    QString name() const override { return QStringLiteral("ChangeComposingRegionCommand"); }
    void execute(CommandContext& ctx) override { ctx.composer.setComposingRegion(region_); }

private:
    std::optional<DocumentRange> region_;
};

class ChangeTextAttributionsCommand : public EditCommand {
public:
    ChangeTextAttributionsCommand(DocumentRange range, AttributionList attributions,
                                  ChangeTextAttributionsRequest::Mode mode)
        : range_(std::move(range)), attributions_(std::move(attributions)), mode_(mode) {}
    QString name() const override { return QStringLiteral("ChangeTextAttributionsCommand"); }
    void execute(CommandContext& ctx) override;

private:
    DocumentRange range_;
    AttributionList attributions_;
    ChangeTextAttributionsRequest::Mode mode_;
};

// Moves the selection and composing region ends through a mapping after a
// content change; ends the mapping drops make the selection collapse to `fallback`.
void remapComposerPositions(CommandContext& ctx,
                            const std::function<std::optional<DocumentPosition>(const DocumentPosition&)>& map,
                            const std::optional<DocumentPosition>& fallback);

}  // namespace docedit
