#pragma once
// The app's own blocks put in at the caret: attachments, block references,
// ink canvases, canvases, diagrams, pictures with their caption, tables, fold
// markers and rules. Each goes in after the caret's block (a picture or a
// table takes an empty one's place), with a trailing paragraph where the caret
// needs one, one history snapshot and a draft. The controller, the menus,
// paste and links run these; the callbacks through which embedded blocks
// write back stay with the core's hooks.
#include "core/doc_editor/nodes.h"
#include "models/ink/ink_canvas_attrs.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class EditorContext;

// What block insertion needs of the editor beyond its context.
class EditorBlockInsertionHost {
public:
    virtual ~EditorBlockInsertionHost() = default;
    virtual void ensureFocus() = 0;
    virtual QString newNodeId() = 0;
    // An id no node of this document has.
    virtual QString uniqueNodeId() = 0;
    // An empty paragraph the caret can rest in.
    virtual docedit::NodePtr caretParagraph() = 0;
    virtual void ensureTrailingCaretParagraph() = 0;
    // While a history step restores, an insert takes no snapshot of its own.
    virtual bool historyRestoring() const = 0;
    // The draft and the Markdown export are stale (a block the poll cannot see).
    virtual void markDraftAndExportDirty() = 0;
    // A table edit's one path (the tables' dirty mark, draft, rebuild, snapshot).
    virtual void applyTableMutation(const std::function<void()>& action, const QString& tag) = 0;
};

class EditorBlockInsertion {
public:
    EditorBlockInsertion(EditorContext& context, EditorBlockInsertionHost& host);
    EditorBlockInsertion(const EditorBlockInsertion&) = delete;
    EditorBlockInsertion& operator=(const EditorBlockInsertion&) = delete;

    void insertAssetBlockNodeAtCaret(const QString& name, const QString& mime, const QString& resourceId,
                                     std::optional<qint64> sizeBytes);
    // The target note is looked up by its title first; a block of it when
    // `targetBlockId` is given.
    QCoro::Task<> insertRefBlockNodeAtCaret(QString targetBlockId, QString displayText, QString refMode,
                                            QString previewMode, QString targetTitle);
    // Nothing without ink storage.
    void insertInkCanvasBlock();
    void insertCanvasBlock();
    void insertDiagramNodeAtCaret();
    // The caret goes to the caption after the frame.
    void insertImageNodeAtCaret(const QString& url);
    // At least one row and column; the caret goes to the block after it.
    void insertTableNodeAtCaret(int rows, int columns);
    void insertFoldMarker();
    void insertHrBlock();
    // A new ink canvas: the content's width (4:3, or 3:4 on a portrait
    // screen), the note's paper, ruling and line colour.
    InkCanvasAttrs newInkCanvasAttrs() const;

    // The width the view last laid the document out in; none before.
    std::optional<double> lastContentWidth_;

private:
    // The common steps of the blocks put in after the caret block.
    void insertBlockAfterCaret(const docedit::NodePtr& block, const QString& tag, bool placeCaretAtEnd,
                               bool marksMarkdownStale);

    EditorContext& context_;
    EditorBlockInsertionHost& host_;
    // A reference insert resumes after a lookup: it checks this is still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
