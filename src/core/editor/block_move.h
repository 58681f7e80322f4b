#pragma once
// How the gutter's block drag and the block move engine reach an editor:
// geometry and labels (BlockDragLayoutProvider) and document access with the
// editor's bookkeeping after a move (BlockMoveContext). Global coordinates
// are those of the editor's own layout port.
#include "core/doc_editor/document.h"
#include "core/doc_editor/document_position.h"

#include <QtCore/QRectF>
#include <QtCore/QStringList>

#include <optional>
#include <utility>

class QObject;
class EditorScrollPort;

class BlockDragLayoutProvider {
public:
    virtual ~BlockDragLayoutProvider() = default;
    // Where the drag ghost goes: the overlay nearest to the editor.
    virtual QObject* overlay() const = 0;
    virtual EditorScrollPort* scrollController() const = 0;
    virtual double contentAreaWidth() const = 0;
    virtual double contentLeftOffset() const = 0;
    virtual QStringList getBodyNodeIds() const = 0;
    virtual std::optional<QRectF> getEditorGlobalRect() const = 0;
    virtual std::optional<QRectF> getNodeGlobalRect(const QString& nodeId) const = 0;
    virtual std::optional<std::pair<QString, QRectF>> hitTestNodeAtGlobalY(double globalY) const = 0;
    virtual QString getNodeTypeName(const QString& nodeId) const = 0;
    virtual QString getNodePreviewText(const QString& nodeId) const = 0;
};

class BlockMoveContext {
public:
    virtual ~BlockMoveContext() = default;
    virtual docedit::Document* document() const = 0;
    // Leading nodes that are not note body (the virtual header).
    virtual int virtualHeaderOffset() const = 0;
    virtual std::optional<docedit::DocumentSelection> getCurrentSelection() const = 0;
    virtual void setSelection(const docedit::DocumentSelection& selection) = 0;
    virtual void pushHistorySnapshot(bool force, const QString& tag) = 0;
    virtual void markDirtyAndSerialize(const QString& reason) = 0;
    virtual void invalidateCaches() = 0;
    virtual void refreshUI() = 0;
    virtual void ensureNodeVisible(const QString& nodeId) = 0;
};

class BlockMoveEngine {
public:
    // Moves a contiguous run of body nodes, given in any order, either one
    // place up (-1) or down (+1), or in front of the node now at document
    // index `targetIndex`. A run already first (up) or last (down, or dropped
    // past the end) gets an empty paragraph on its other side. False when
    // nothing changed: no ids, a virtual or missing id, a gap in the run, no
    // body, a target above the body or one that keeps the order.
    static bool moveBlocks(BlockMoveContext& context, const QStringList& nodeIds, std::optional<int> direction,
                           std::optional<int> targetIndex = std::nullopt);
    // The body nodes from the selection's base node to its extent node, in
    // document order; empty when either is not in the document.
    static QStringList getSelectedBodyNodeIds(const docedit::Document& doc, const docedit::DocumentSelection& selection);
};
