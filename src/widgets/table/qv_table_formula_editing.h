#pragma once
// What a cell edit holding a formula adds: the referenced cells tinted as the
// text changes, the function list completing the letters before the caret
// (after a pause), and a cell pointed at while the formula waits for an
// operand written as its reference, widened to a range by dragging.
#include "utils/timer_source.h"
#include "widgets/table/qv_table_formula_aids.h"

#include <QtCore/QList>

#include <memory>
#include <optional>

class QVTableContext;

class QVTableFormulaEditing {
public:
    explicit QVTableFormulaEditing(QVTableContext& table);
    ~QVTableFormulaEditing();
    QVTableFormulaEditing(const QVTableFormulaEditing&) = delete;
    QVTableFormulaEditing& operator=(const QVTableFormulaEditing&) = delete;

    // The edit's text or caret changed.
    void editChanged();
    // The edit closed: the list, the pause, the references and a drag go.
    void editClosed();

    // ---- References ----
    const QList<QVFormulaReference>& references() const { return references_; }
    void clearReferences() { references_.clear(); }
    bool shouldInsertCellRef() const;
    void insertCellReference(int row, int col);
    // A press on a cell while the formula waits for an operand: its
    // reference goes in and a drag from there widens it to a range.
    void startReferenceDrag(int row, int col);
    bool referenceDragging() const { return refDragging_; }
    void dragReferenceTo(int row, int col);
    void endReferenceDrag();

    // ---- The function list ----
    bool autocompleteShown() const { return !autocompleteItems_.isEmpty(); }
    const QList<QVFunctionDef>& autocompleteItems() const { return autocompleteItems_; }
    int autocompleteIndex() const { return autocompleteIndex_; }
    void updateAutocomplete();
    void hideAutocomplete();
    void insertFunction(const QVFunctionDef& function);
    // A key while the list shows: moves through it, picks or closes it.
    enum class ListKey { NotUsed, Ignored, Used };
    ListKey autocompleteKey(int key);
    // A press on the list holds the edit open until after its release.
    void autocompletePointerDown() { autocompleteHovered_ = true; }
    void autocompletePointerUp();
    bool holdsEdit() const { return autocompleteHovered_; }

private:
    std::optional<QString> functionPrefix() const;
    void updateDragRange(int row, int col);
    int rows() const;
    int cols() const;

    QVTableContext& table_;
    QList<QVFormulaReference> references_;
    QList<QVFunctionDef> autocompleteItems_;
    int autocompleteIndex_ = 0;
    bool autocompleteHovered_ = false;
    bool refDragging_ = false;
    std::optional<int> refStartRow_;
    std::optional<int> refStartCol_;
    int refInsertOffset_ = 0;
    std::optional<int> refEndRow_;
    std::optional<int> refEndCol_;
    std::unique_ptr<TimerSource::Handle> debounce_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
