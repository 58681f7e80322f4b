#include "widgets/table/qv_table_formula_editing.h"

#include "core/table/table_formula_evaluator.h"
#include "widgets/table/qv_table_context.h"

#include <algorithm>
#include <chrono>

QVTableFormulaEditing::QVTableFormulaEditing(QVTableContext& table) : table_(table) {}

QVTableFormulaEditing::~QVTableFormulaEditing() = default;

int QVTableFormulaEditing::rows() const { return table_.node() ? table_.node()->rowCount() : 0; }

int QVTableFormulaEditing::cols() const { return table_.node() ? table_.node()->colCount() : 0; }

void QVTableFormulaEditing::editChanged() {
    if (!table_.editingInline()) return;
    const QString& text = table_.editText();
    if (text.startsWith(QLatin1Char('='))) {
        auto refs = formula_aids::parseFormulaReferences(text, rows(), cols());
        if (!formula_aids::refsEqual(refs, references_)) {
            references_ = std::move(refs);
            table_.partChanged();
        }
        debounce_ = table_.timers()->startSingleShot(std::chrono::milliseconds(80), [this] {
            auto keep = std::move(debounce_);
            if (table_.mounted()) updateAutocomplete();
        });
        return;
    }
    debounce_.reset();
    hideAutocomplete();
    if (!references_.isEmpty()) {
        references_.clear();
        table_.partChanged();
    }
}

void QVTableFormulaEditing::editClosed() {
    hideAutocomplete();
    debounce_.reset();
    references_.clear();
    refDragging_ = false;
}

bool QVTableFormulaEditing::shouldInsertCellRef() const {
    const int caret = table_.editCaret() < 0 ? -1 : table_.editCaret();
    return formula_aids::shouldInsertCellRef(table_.editText(), caret);
}

void QVTableFormulaEditing::insertCellReference(int row, int col) {
    QString text = table_.editText();
    const int n = int(text.size());
    const int caret = table_.editCaret() < 0 ? n : std::min(table_.editCaret(), n);
    const QString ref = table::TableFormulaEvaluator::columnLabel(col) + QString::number(row + 1);
    text.insert(caret, ref);
    table_.setEditBuffer(text, caret + int(ref.size()));
    table_.focusCellEditor();
    table_.partChanged();
    editChanged();
}

void QVTableFormulaEditing::startReferenceDrag(int row, int col) {
    const int before = table_.editCaret() < 0 ? int(table_.editText().size()) : table_.editCaret();
    insertCellReference(row, col);
    refInsertOffset_ = before;
    refDragging_ = true;
    refStartRow_ = refEndRow_ = row;
    refStartCol_ = refEndCol_ = col;
    references_ = formula_aids::parseFormulaReferences(table_.editText(), rows(), cols());
    table_.partChanged();
}

void QVTableFormulaEditing::dragReferenceTo(int row, int col) {
    if (row == refEndRow_ && col == refEndCol_) return;
    refEndRow_ = row;
    refEndCol_ = col;
    updateDragRange(row, col);
}

void QVTableFormulaEditing::updateDragRange(int row, int col) {
    if (!refStartRow_ || !refStartCol_) return;
    const int sr = *refStartRow_;
    const int sc = *refStartCol_;
    QString ref = table::TableFormulaEvaluator::columnLabel(sc) + QString::number(sr + 1);
    if (row != sr || col != sc) ref += u':' + table::TableFormulaEvaluator::columnLabel(col) + QString::number(row + 1);
    const QString& text = table_.editText();
    const int n = int(text.size());
    const int caret = table_.editCaret() < 0 ? n : table_.editCaret();
    const int at = std::clamp(refInsertOffset_, 0, n);
    const QString rest = caret <= n ? text.mid(caret) : QString();
    table_.setEditBuffer(text.left(at) + ref + rest, at + int(ref.size()));
    references_ = formula_aids::parseFormulaReferences(table_.editText(), rows(), cols());
    table_.partChanged();
}

void QVTableFormulaEditing::endReferenceDrag() {
    if (!refDragging_) return;
    refDragging_ = false;
    refStartRow_.reset();
    refStartCol_.reset();
    refEndRow_.reset();
    refEndCol_.reset();
    table_.focusCellEditor();
}

std::optional<QString> QVTableFormulaEditing::functionPrefix() const {
    const QString& text = table_.editText();
    const int caret = table_.editCaret() < 0 ? int(text.size()) : table_.editCaret();
    const int start = formula_aids::findFunctionPrefixStart(text, caret);
    if (start < 0) return std::nullopt;
    return text.mid(start, caret - start).toUpper();
}

void QVTableFormulaEditing::updateAutocomplete() {
    if (!table_.editingInline()) return;
    const auto prefix = functionPrefix();
    const auto items = prefix ? formula_aids::functionsStartingWith(*prefix) : QList<QVFunctionDef>();
    if (items.isEmpty()) {
        hideAutocomplete();
        return;
    }
    autocompleteItems_ = items;
    autocompleteIndex_ = 0;
    table_.partChanged();
}

void QVTableFormulaEditing::hideAutocomplete() {
    const bool shown = !autocompleteItems_.isEmpty();
    autocompleteItems_.clear();
    autocompleteIndex_ = 0;
    autocompleteHovered_ = false;
    if (shown) table_.partChanged();
}

void QVTableFormulaEditing::insertFunction(const QVFunctionDef& function) {
    const QString& text = table_.editText();
    const int n = int(text.size());
    const int caret = table_.editCaret() < 0 ? n : std::min(table_.editCaret(), n);
    int start = formula_aids::findFunctionPrefixStart(text, caret);
    if (start < 0) start = caret;
    const QString after = text.mid(caret);
    const QString call = function.name + (after.startsWith(QLatin1Char(')')) ? QStringLiteral("(") : QStringLiteral("()"));
    table_.setEditBuffer(text.left(start) + call + after, start + int(function.name.size()) + 1);
    hideAutocomplete();
    autocompleteHovered_ = false;
    table_.focusCellEditor();
    table_.partChanged();
    editChanged();
}

QVTableFormulaEditing::ListKey QVTableFormulaEditing::autocompleteKey(int key) {
    if (!autocompleteShown()) return ListKey::NotUsed;
    const int n = int(autocompleteItems_.size());
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (n < 2) return ListKey::Ignored;
        autocompleteIndex_ = std::clamp(autocompleteIndex_ + (key == Qt::Key_Up ? -1 : 1), 0, n - 1);
        table_.partChanged();
        return ListKey::Used;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        if (autocompleteIndex_ >= 0 && autocompleteIndex_ < n) {
            insertFunction(autocompleteItems_.at(autocompleteIndex_));
            return ListKey::Used;
        }
        return ListKey::NotUsed;
    case Qt::Key_Escape:
        hideAutocomplete();
        return ListKey::Used;
    default:
        return ListKey::NotUsed;
    }
}

void QVTableFormulaEditing::autocompletePointerUp() {
    table_.environment().postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || !table_.mounted()) return;
        autocompleteHovered_ = false;
        QVTableStateEnvironment& env = table_.environment();
        if (table_.editingInline() && !env.tableHasFocus()) env.requestTableFocus();
    });
}
