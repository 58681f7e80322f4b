#pragma once
// The field a table cell is edited in: opening it on a cell, its text and
// selection, its keys in three layers (its own, its shortcut map, plain
// typing), commit and cancel, paste, and the dialogs whose choices go in at
// its caret.
#include "widgets/table/table_cell_dialogs.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <memory>
#include <optional>

class QVTableContext;

class QVTableCellEditor : public TableCellEditorPort {
public:
    explicit QVTableCellEditor(QVTableContext& table);
    ~QVTableCellEditor() override;
    QVTableCellEditor(const QVTableCellEditor&) = delete;
    QVTableCellEditor& operator=(const QVTableCellEditor&) = delete;

    // Opens the editor on a cell; with selectAll the whole text is selected,
    // else the caret goes to the end (after the next frame).
    void beginInlineCellEdit(int row, int col, bool selectAll = true);
    // Opens the active cell with the typed text in place of its own.
    void beginTypingEdit(const QString& text);
    // Writes a changed text, closes, then moves by (dRow, dCol) or reselects the table.
    void commitInlineCellEdit(int dRow = 0, int dCol = 0, bool wrap = false);
    void cancelInlineCellEdit();
    // Tells the host whether a cell edit is open, with how to commit it: the
    // editor commits it before it saves, closes or switches the note.
    void announceOpenEdit(bool open);
    // The table's view goes: an open edit closes, its changed text written
    // when `write` (nothing may ask for it later).
    void closeForUnmount(bool write);
    // The table has a new node: an edit whose cell is gone closes unwritten.
    void nodeReplaced();

    bool inlineEditing() const { return inlineEditing_; }
    std::optional<int> editingRow() const { return editingRow_; }
    std::optional<int> editingCol() const { return editingCol_; }
    QString inlineEditText() const { return inlineEditText_; }
    const QString& text() const { return inlineEditText_; }
    // Replaces the whole text (the caret goes to its end).
    void setInlineEditText(const QString& text);
    // The field's selection; -1 for an invalid one.
    int inlineSelectionBase() const { return selBase_; }
    int inlineSelectionExtent() const { return selExtent_; }
    void setInlineSelection(int base, int extent);
    bool inlineSelectionValid() const;
    // Replaces the text and puts a collapsed selection at `caret`, telling no one.
    void setBuffer(const QString& text, int caret);
    // Replaces the selection with `text` and puts the caret after it; nothing without a valid selection.
    void insertTextAtCursor(const QString& text) override;
    // Image, then a range copied from a table, then plain text at the caret.
    QCoro::Task<> pasteInlineCell();
    // An image file picked with the file dialog goes into the active cell; its text stays.
    QCoro::Task<> pickAndInsertImageToCell();

    enum class KeyResult { Ignored, Consumed, Stop };
    // The field's own key layer, before its shortcut map.
    KeyResult onInlineEditorKeyEvent(int key, Qt::KeyboardModifiers mods, bool keyDown = true);
    struct InlineIntent {
        enum class Kind { Commit, Cancel, Newline, Swallow, Backspace, Delete };
        Kind kind = Kind::Commit;
        int dRow = 0;
        int dCol = 0;
        bool wrap = false;
        bool operator==(const InlineIntent&) const = default;
    };
    // The field's shortcut map: exact combinations.
    static std::optional<InlineIntent> inlineShortcutIntentFor(int key, Qt::KeyboardModifiers mods);
    void invokeInlineIntent(const InlineIntent& intent);
    // Plain typing and caret keys the text field itself handles; true when handled.
    bool standardEditKey(int key, Qt::KeyboardModifiers mods, const QString& text);
    // All three layers in order; true when the key was used.
    bool inlineEditorKey(int key, Qt::KeyboardModifiers mods, const QString& text, bool keyDown = true);
    void onInlineEditorFocusChanged(bool hasFocus);

    // What the edit's own menu asked for: "cut", "copy", "paste",
    // "insert_image", "formula" or "symbol".
    void runEditMenuAction(const QString& id);
    // The edit's cell menu, the symbol panel or the math dialog is open.
    bool cellDialogOpen() const;
    void setCellMenuOpen(bool open);
    TableCellDialogs& cellDialogs();
    void openMathEditDialogForCell();
    void openSymbolPanelForCell();

    // TableCellEditorPort
    bool mounted() const override;
    bool editingInline() const override { return inlineEditing_; }
    void focusCellEditor() override;

private:
    QString nodeId() const;
    // No edit open any more; nothing is written.
    void closeFields();

    QVTableContext& table_;
    bool inlineEditing_ = false;
    std::optional<int> editingRow_;
    std::optional<int> editingCol_;
    QString editingOriginalText_;
    QString inlineEditText_;
    int selBase_ = -1;
    int selExtent_ = -1;
    bool cellMenuOpen_ = false;
    bool committingOnFocusLoss_ = false;
    std::unique_ptr<TableCellDialogs> dialogs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
