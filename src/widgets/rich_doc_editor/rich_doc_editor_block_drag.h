#pragma once
// The rich editor's side of block drags and moves: geometry and labels for
// the gutter, and the document with the editor's bookkeeping for the move
// engine. Each holds the editor state and nothing else.
#include "core/editor/block_move.h"

#include <memory>

class BlockDragController;
class RichDocEditorState;
class TimerSource;

class BlockDragLayoutProviderImpl : public BlockDragLayoutProvider {
public:
    explicit BlockDragLayoutProviderImpl(RichDocEditorState& state) : state_(state) {}
    QObject* overlay() const override;
    EditorScrollPort* scrollController() const override;
    double contentAreaWidth() const override;
    double contentLeftOffset() const override;
    QStringList getBodyNodeIds() const override;
    std::optional<QRectF> getEditorGlobalRect() const override;
    std::optional<QRectF> getNodeGlobalRect(const QString& nodeId) const override;
    std::optional<std::pair<QString, QRectF>> hitTestNodeAtGlobalY(double globalY) const override;
    QString getNodeTypeName(const QString& nodeId) const override;
    QString getNodePreviewText(const QString& nodeId) const override;

private:
    RichDocEditorState& state_;
};

class BlockMoveContextImpl : public BlockMoveContext {
public:
    explicit BlockMoveContextImpl(RichDocEditorState& state) : state_(state) {}
    docedit::Document* document() const override;
    int virtualHeaderOffset() const override;
    std::optional<docedit::DocumentSelection> getCurrentSelection() const override;
    void setSelection(const docedit::DocumentSelection& selection) override;
    void pushHistorySnapshot(bool force, const QString& tag) override;
    void markDirtyAndSerialize(const QString& reason) override;
    void invalidateCaches() override;
    void refreshUI() override;
    void ensureNodeVisible(const QString& nodeId) override;

private:
    RichDocEditorState& state_;
};

// The block drag's and the move engine's view of the editor, and the gutter's
// drag controller over the two: each made on first use, the controller
// disposed with the editor.
class EditorBlockDrag {
public:
    EditorBlockDrag(RichDocEditorState& state, std::shared_ptr<TimerSource> timers);
    ~EditorBlockDrag();
    BlockDragLayoutProvider& dragLayoutProvider();
    BlockMoveContext& blockMoveCtx();
    BlockDragController& blockDragController();
    // The editor goes: a drag under way ends and the controller with it.
    void dispose();

private:
    RichDocEditorState& state_;
    std::shared_ptr<TimerSource> timers_;
    std::unique_ptr<BlockDragLayoutProvider> dragLayoutProvider_;
    std::unique_ptr<BlockMoveContext> blockMoveCtx_;
    std::unique_ptr<BlockDragController> blockDragController_;
};
