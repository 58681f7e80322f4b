#pragma once
// The rich editor's side of its tables: table components change the document
// only through this host, so history, drafts, caret and focus stay the
// editor's, and every table edit of the editor takes one mutation path.
#include "core/table/table_edit_host.h"

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class EditorContext;
class EditorTables;

// What tables need of the editor beyond its context: its focus, ids, the
// draft poll, the view epoch, open cell edits, the input method and undo.
class EditorTablesHost {
public:
    virtual ~EditorTablesHost() = default;
    virtual bool focused() const = 0;
    virtual void ensureFocus() = 0;
    // An overlay takes the keyboard: the editor gives up its focus.
    virtual void releaseFocus() = 0;
    // An "n_..." id no node of the document has.
    virtual QString uniqueNodeId() = 0;
    // Cell typing counts as the user's typing for the load and poll guards.
    virtual void noteUserInput() = 0;
    // The document changed: the next tick drafts it.
    virtual void markMdDirty() = 0;
    // The poll runs at its active rate (not the idle one) from now.
    virtual void pollAtActiveRate() = 0;
    // A dirty draft whose cells the snapshot already cached is written anew.
    virtual void forgetLastDraftIfDirty() = 0;
    // A new view epoch: the view builds the whole editor again.
    virtual void bumpEditorSubtreeEpoch() = 0;
    // An undo or redo is putting a snapshot back.
    virtual bool historyRestoring() const = 0;
    virtual void setOpenBlockEdit(const QString& blockId, std::function<void()> commit) = 0;
    virtual void resumeImeAfterOverlay() = 0;
    // The editor's undo and redo, the composition broken softly first.
    virtual void undo() = 0;
    virtual void redo() = 0;
};

class QVTableEditHostImpl : public table::QVTableEditHost {
public:
    QVTableEditHostImpl(EditorContext& context, EditorTablesHost& host, EditorTables& tables)
        : context_(context), host_(host), tables_(tables) {}
    ~QVTableEditHostImpl() override;

    void applyTableMutation(const QString& tag, const docedit::RequestBatch& requests) override;
    void markDocumentDirty() override;
    bool acceptsEdits() const override;
    QStringList latexFavoriteIds() const override;
    void updateLatexFavorites(const QStringList& ids) override;
    std::optional<QString> paperColorHex() const override;
    void placeCaretAfterTable(const QString& tableId) override;
    void requestEditorUndo() override;
    void requestEditorRedo() override;
    void suspendEditorImeForOverlay() override;
    void resumeEditorImeAfterOverlay() override;
    void setOpenCellCommit(const QString& tableId, std::function<void()> commit) override;
    QCoro::Task<std::optional<QByteArray>> resolveResourceBytes(QString imageRef) override;
    QCoro::Task<std::optional<QString>> saveImageBytes(QByteArray bytes) override;

    // The resource URL an image reference names: full URLs as they are,
    // bare ids under "att://".
    static QString resourceUrlFor(const QString& imageRef);
    // The URL of Markdown image text ("![..](url)"), or none.
    static std::optional<QString> imageUrlFromMarkdown(const QString& markdown);

private:
    EditorContext& context_;
    EditorTablesHost& host_;
    EditorTables& tables_;
};

// The editor's tables: the host their components call, the active cell, and
// the mutation path with its stamp the load guard reads.
class EditorTables {
public:
    EditorTables(EditorContext& context, EditorTablesHost& host);
    ~EditorTables();
    EditorTables(const EditorTables&) = delete;
    EditorTables& operator=(const EditorTables&) = delete;

    // The one path of a table edit: dirty mark, the draft at once (not while
    // a cell is typed), the action, a rebuild that keeps the scroll offset and
    // one history snapshot of the document after the edit.
    void applyTableMutation(const std::function<void()>& action, const QString& tag);
    // One host for the editor's life; tables of every document use it.
    const std::shared_ptr<table::QVTableEditHost>& tableEditHost() const { return tableEditHost_; }
    // A new document: what the host knew of the last one is dropped.
    void documentInstalled();

    struct TableCell {
        QString tableId;
        int row = 0;
        int column = 0;
    };
    // The last cell a table of this document reported active; none without one.
    std::optional<TableCell> activeTableCell() const;
    void setTableCellImage(const TableCell& cell, const QString& resource);

    // When a table last changed: outside Markdown arriving soon after replaces nothing.
    std::optional<qint64> lastTableMutationAt_;

private:
    EditorContext& context_;
    EditorTablesHost& host_;
    std::shared_ptr<table::QVTableEditHost> tableEditHost_;
};
