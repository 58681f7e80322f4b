#include "widgets/table/qv_table_cell_editor.h"

#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_context.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_selection.h"

#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_formula_evaluator.h"

#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <cmath>
#include <functional>

namespace detail_qv_table_cell_editor {

bool isMod(Qt::KeyboardModifiers mods) { return mods & (Qt::ControlModifier | Qt::MetaModifier); }

bool printable(const QString& text) {
    return !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
}

}  // namespace detail_qv_table_cell_editor

using namespace detail_qv_table_cell_editor;

QVTableCellEditor::QVTableCellEditor(QVTableContext& table) : table_(table) {}

QVTableCellEditor::~QVTableCellEditor() { *alive_ = false; }

bool QVTableCellEditor::mounted() const { return table_.mounted(); }

QString QVTableCellEditor::nodeId() const { return table_.node() ? table_.node()->id() : QString(); }

void QVTableCellEditor::beginInlineCellEdit(int row, int col, bool selectAll) {
    if (!table_.node() || !table_.node()->contains(row, col)) return;
    // A covered cell is not drawn: its region's top-left cell is the one edited.
    if (auto region = table_.getMergedRegionAt(row, col)) {
        row = region->startRow;
        col = region->startCol;
    }
    if (inlineEditing_ && (editingRow_ != row || editingCol_ != col)) commitInlineCellEdit();
    const bool wasEditing = inlineEditing_;
    if (!wasEditing && table_.host()) table_.host()->suspendEditorImeForOverlay();
    table_.selection().clearRectSelection(false);
    inlineEditing_ = true;
    editingRow_ = row;
    editingCol_ = col;
    table_.selection().activeRow_ = row;
    table_.selection().activeCol_ = col;
    // Formulas as "$latex$": an untouched cell compares equal and keeps them.
    editingOriginalText_ = table::cellPlainText(table_.node()->cellAt(row, col));
    inlineEditText_ = editingOriginalText_;
    selBase_ = selExtent_ = int(inlineEditText_.size());
    announceOpenEdit(true);
    table_.formulas().hideAutocomplete();
    table_.partChanged();
    table_.notifyActiveCell();
    table_.selectThisNode();
    table_.environment().postFrame([this, selectAll, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || !table_.mounted() || !inlineEditing_) return;
        table_.environment().requestTableFocus();
        const int n = int(inlineEditText_.size());
        if (selectAll) setInlineSelection(0, n);
        else setInlineSelection(n, n);
    });
}

void QVTableCellEditor::beginTypingEdit(const QString& text) {
    QVTableSelection& sel = table_.selection();
    if (!table_.node() || !table_.node()->contains(sel.activeRow_, sel.activeCol_)) return;
    if (auto region = table_.getMergedRegionAt(sel.activeRow_, sel.activeCol_)) {
        sel.activeRow_ = region->startRow;
        sel.activeCol_ = region->startCol;
    }
    if (inlineEditing_ && (editingRow_ != sel.activeRow_ || editingCol_ != sel.activeCol_)) commitInlineCellEdit();
    if (!inlineEditing_ && table_.host()) table_.host()->suspendEditorImeForOverlay();
    sel.clearRectSelection(false);
    inlineEditing_ = true;
    editingRow_ = sel.activeRow_;
    editingCol_ = sel.activeCol_;
    editingOriginalText_ = table::cellPlainText(table_.node()->cellAt(sel.activeRow_, sel.activeCol_));
    inlineEditText_ = text;
    selBase_ = selExtent_ = int(text.size());
    announceOpenEdit(true);
    table_.formulas().hideAutocomplete();
    table_.partChanged();
    table_.selectThisNode();
    table_.formulas().editChanged();
    table_.environment().postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || !table_.mounted() || !inlineEditing_) return;
        table_.environment().requestTableFocus();
        const int n = int(inlineEditText_.size());
        setInlineSelection(n, n);
    });
}

void QVTableCellEditor::closeFields() {
    inlineEditing_ = false;
    editingRow_.reset();
    editingCol_.reset();
    editingOriginalText_.clear();
    inlineEditText_.clear();
    selBase_ = selExtent_ = -1;
}

void QVTableCellEditor::setInlineEditText(const QString& text) {
    if (!inlineEditing_) return;
    inlineEditText_ = text;
    selBase_ = selExtent_ = int(text.size());
    table_.partChanged();
    table_.formulas().editChanged();
}

void QVTableCellEditor::setInlineSelection(int base, int extent) {
    const int n = int(inlineEditText_.size());
    selBase_ = base < 0 ? -1 : std::min(base, n);
    selExtent_ = extent < 0 ? -1 : std::min(extent, n);
    table_.partChanged();
    table_.formulas().editChanged();
}

bool QVTableCellEditor::inlineSelectionValid() const { return selBase_ >= 0 && selExtent_ >= 0; }

void QVTableCellEditor::commitInlineCellEdit(int dRow, int dCol, bool wrap) {
    if (!inlineEditing_) return;
    const int row = editingRow_.value_or(table_.selection().activeRow_);
    const int col = editingCol_.value_or(table_.selection().activeCol_);
    const QString text = inlineEditText_;
    const bool changed = text != editingOriginalText_;
    // The grid is both the table's focus and the field's: keep it unless the
    // focus has already gone to another block.
    if (table_.environment().tableHasFocus() || dRow != 0 || dCol != 0) table_.environment().requestTableFocus();
    announceOpenEdit(false);
    // Closed before the write, so the kept state sees a plain table in its new node.
    closeFields();
    table_.formulas().editClosed();
    if (changed && table_.host()) {
        table_.host()->updateCellText(col, text, nodeId(), row);
        table_.host()->markDocumentDirty();
    }
    if (table_.host()) table_.host()->resumeEditorImeAfterOverlay();
    table_.partChanged();
    if (dRow != 0 || dCol != 0) table_.moveActiveCell(dRow, dCol, false, wrap);
    else if (!committingOnFocusLoss_) table_.selectThisNode();
}

void QVTableCellEditor::cancelInlineCellEdit() {
    if (!inlineEditing_) return;
    announceOpenEdit(false);
    if (table_.host()) table_.host()->resumeEditorImeAfterOverlay();
    inlineEditing_ = false;
    editingRow_.reset();
    editingCol_.reset();
    inlineEditText_ = editingOriginalText_;
    editingOriginalText_.clear();
    selBase_ = selExtent_ = -1;
    table_.formulas().editClosed();
    table_.partChanged();
    table_.selectThisNode();
}

void QVTableCellEditor::closeForUnmount(bool write) {
    if (!inlineEditing_) return;
    const int row = editingRow_.value_or(table_.selection().activeRow_);
    const int col = editingCol_.value_or(table_.selection().activeCol_);
    const QString text = inlineEditText_;
    const bool changed = text != editingOriginalText_;
    const QString id = nodeId();
    announceOpenEdit(false);
    // Closed first: the focus leaving the going grid then commits nothing again.
    closeFields();
    table_.formulas().editClosed();
    if (!table_.host()) return;
    if (write && changed) {
        table_.host()->updateCellText(col, text, id, row);
        table_.host()->markDocumentDirty();
    }
    table_.host()->resumeEditorImeAfterOverlay();
}

void QVTableCellEditor::nodeReplaced() {
    if (!inlineEditing_) return;
    const int r = editingRow_.value_or(table_.selection().activeRow_);
    const int c = editingCol_.value_or(table_.selection().activeCol_);
    if (table_.node()->contains(r, c)) return;
    // The edited cell is gone: nothing to save.
    announceOpenEdit(false);
    closeFields();
    if (table_.host()) table_.host()->resumeEditorImeAfterOverlay();
    table_.environment().postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && table_.mounted()) table_.selectThisNode();
    });
}

void QVTableCellEditor::setBuffer(const QString& text, int caret) {
    inlineEditText_ = text;
    selBase_ = selExtent_ = caret;
}

void QVTableCellEditor::announceOpenEdit(bool open) {
    if (!table_.host()) return;
    if (!open) {
        table_.host()->setOpenCellCommit(nodeId(), {});
        return;
    }
    table_.host()->setOpenCellCommit(nodeId(), [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && table_.mounted()) commitInlineCellEdit();
    });
}

void QVTableCellEditor::insertTextAtCursor(const QString& text) {
    if (!inlineSelectionValid()) return;
    const int a = std::min(selBase_, selExtent_);
    const int b = std::max(selBase_, selExtent_);
    inlineEditText_.replace(a, b - a, text);
    selBase_ = selExtent_ = a + int(text.size());
    table_.partChanged();
    table_.formulas().editChanged();
}

QCoro::Task<> QVTableCellEditor::pickAndInsertImageToCell() {
    if (!table_.host() || !table_.node() || !FileOpenDialog::hasInstance()) co_return;
    std::weak_ptr<bool> alive = alive_;
    QStringList files;
    try {
        files = co_await FileOpenDialog::instance().pickFiles(true);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Table] FilePicker error: " << e.what();
        co_return;
    }
    if (files.isEmpty() || !alive.lock() || !table_.mounted() || !table_.host()) co_return;
    // The picture changes the table's shape, which gives a fresh state: what was typed is written first.
    commitInlineCellEdit();
    // Named: g++ 12 destroys a lambda made inside a co_await expression twice,
    // and with it a reference to `alive` it never took.
    const std::function<bool()> stillHere = [this, alive] { return bool(alive.lock()) && table_.mounted(); };
    const bool stored =
        co_await table::insertImageFileToCell(*table_.host(), nodeId(), table_.selection().activeRow_,
                                              table_.selection().activeCol_, files.first(), stillHere);
    if (stored && alive.lock() && table_.mounted()) table_.partChanged();
}

QCoro::Task<> QVTableCellEditor::pasteInlineCell() {
    std::weak_ptr<bool> alive = alive_;
    auto stillHere = [this, alive] { return bool(alive.lock()) && table_.mounted(); };
    if (table_.host() && table_.node()) {
        auto pasted = table::pasteImageToCell(*table_.host(), nodeId(), table_.selection().activeRow_,
                                              table_.selection().activeCol_, stillHere);
        const bool image = co_await std::move(pasted);
        if (image || !stillHere()) co_return;
    }
    const QString text = Clipboard::instance().text();
    const auto& images = table::TableImageClipboard::instance();
    if (images.grid && images.copiedText.value_or(QString()) == text) {
        // A range copied from a table goes in as cells, not as text.
        commitInlineCellEdit();
        if (table_.host() && table_.node()) {
            auto node = [this, alive] { return alive.lock() ? table_.node() : table::TableNodePtr(); };
            auto done = table::pasteFromClipboard(*table_.host(), node, table_.selection().activeRow_,
                                                  table_.selection().activeCol_, stillHere);
            co_await std::move(done);
        }
        co_return;
    }
    if (!text.isEmpty()) insertTextAtCursor(text);
}

// ---- Keys ----------------------------------------------------------------------

QVTableCellEditor::KeyResult QVTableCellEditor::onInlineEditorKeyEvent(int key, Qt::KeyboardModifiers mods,
                                                                       bool keyDown) {
    if (!inlineEditing_ || !keyDown) return KeyResult::Ignored;
    switch (table_.formulas().autocompleteKey(key)) {
    case QVTableFormulaEditing::ListKey::Ignored:
        return KeyResult::Ignored;
    case QVTableFormulaEditing::ListKey::Used:
        return KeyResult::Stop;
    case QVTableFormulaEditing::ListKey::NotUsed:
        break;
    }
    const bool mod = isMod(mods);
    const bool shift = mods & Qt::ShiftModifier;
    const int n = int(inlineEditText_.size());
    const bool haveRange = inlineSelectionValid() && selBase_ != selExtent_;
    auto selected = [&] {
        const int a = std::min(selBase_, selExtent_);
        return inlineEditText_.mid(a, std::abs(selExtent_ - selBase_));
    };
    const bool formula = inlineEditText_.startsWith(QLatin1Char('='));
    if (mod) {
        switch (key) {
        case Qt::Key_C:
            Clipboard::instance().setText(haveRange ? selected() : inlineEditText_);
            return KeyResult::Consumed;
        case Qt::Key_X:
            if (haveRange) {
                Clipboard::instance().setText(selected());
                insertTextAtCursor(QString());
            }
            return KeyResult::Consumed;
        case Qt::Key_V:
            pasteInlineCell();
            return KeyResult::Consumed;
        case Qt::Key_A:
            setInlineSelection(0, n);
            return KeyResult::Consumed;
        case Qt::Key_Z:
            if (!shift) {
                if (inlineEditText_ == editingOriginalText_) {
                    commitInlineCellEdit();
                    if (table_.host()) table_.host()->requestEditorUndo();
                } else {
                    inlineEditText_ = editingOriginalText_;
                    selBase_ = selExtent_ = int(inlineEditText_.size());
                    table_.partChanged();
                    table_.formulas().editChanged();
                }
                return KeyResult::Consumed;
            }
            [[fallthrough]];
        case Qt::Key_Y:
            commitInlineCellEdit();
            if (table_.host()) table_.host()->requestEditorRedo();
            return KeyResult::Consumed;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!formula) commitInlineCellEdit(key == Qt::Key_Up ? -1 : 1, 0, false);
        return KeyResult::Consumed;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return KeyResult::Ignored;
        const bool left = key == Qt::Key_Left;
        const bool collapsed = inlineSelectionValid() && selBase_ == selExtent_;
        if (!formula && !shift && collapsed && selExtent_ == (left ? 0 : n)) {
            commitInlineCellEdit(0, left ? -1 : 1, false);
            return KeyResult::Consumed;
        }
        const int base = inlineSelectionValid() ? selBase_ : n;
        const int extent = std::clamp((inlineSelectionValid() ? selExtent_ : n) + (left ? -1 : 1), 0, n);
        setInlineSelection(shift ? base : extent, extent);
        return KeyResult::Consumed;
    }
    default:
        break;
    }
    // Both dialogs take Control on every platform.
    if ((mods & Qt::ControlModifier) && key == Qt::Key_M) {
        openMathEditDialogForCell();
        return KeyResult::Consumed;
    }
    if ((mods & Qt::ControlModifier) && key == Qt::Key_Semicolon) {
        openSymbolPanelForCell();
        return KeyResult::Consumed;
    }
    return KeyResult::Ignored;
}

std::optional<QVTableCellEditor::InlineIntent> QVTableCellEditor::inlineShortcutIntentFor(
    int key, Qt::KeyboardModifiers mods) {
    using K = InlineIntent::Kind;
    mods &= ~Qt::KeypadModifier;
    const bool none = mods == Qt::NoModifier;
    const bool shiftOnly = mods == Qt::ShiftModifier;
    switch (key) {
    case Qt::Key_Escape:
        if (none) return InlineIntent{K::Cancel};
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (none) return InlineIntent{K::Swallow};
        break;
    case Qt::Key_Backspace:
        if (none) return InlineIntent{K::Backspace};
        break;
    case Qt::Key_Delete:
        if (none) return InlineIntent{K::Delete};
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shiftOnly) return InlineIntent{K::Newline};
        if (none) return InlineIntent{K::Commit, 1, 0, false};
        break;
    case Qt::Key_Tab:
        if (none) return InlineIntent{K::Commit, 0, 1, true};
        break;
    case Qt::Key_Backtab:  // Shift+Tab arrives as its own key
        if (none || shiftOnly) return InlineIntent{K::Commit, 0, -1, true};
        break;
    default:
        break;
    }
    return std::nullopt;
}

void QVTableCellEditor::invokeInlineIntent(const InlineIntent& intent) {
    using K = InlineIntent::Kind;
    switch (intent.kind) {
    case K::Commit:
        if (!table_.formulas().autocompleteShown()) commitInlineCellEdit(intent.dRow, intent.dCol, intent.wrap);
        break;
    case K::Cancel:
        cancelInlineCellEdit();
        break;
    case K::Newline:
        insertTextAtCursor(QStringLiteral("\n"));
        break;
    case K::Swallow:
        break;
    case K::Backspace:
    case K::Delete: {
        if (!inlineSelectionValid()) break;
        if (selBase_ == selExtent_) {
            const int at = selExtent_;
            if (intent.kind == K::Backspace && at > 0) setInlineSelection(at - 1, at);
            else if (intent.kind == K::Delete && at < inlineEditText_.size()) setInlineSelection(at, at + 1);
            else break;
        }
        insertTextAtCursor(QString());
        break;
    }
    }
}

bool QVTableCellEditor::standardEditKey(int key, Qt::KeyboardModifiers mods, const QString& text) {
    if (!inlineEditing_) return false;
    const int n = int(inlineEditText_.size());
    const bool shift = mods & Qt::ShiftModifier;
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        const int to = key == Qt::Key_Home ? 0 : n;
        setInlineSelection(shift && inlineSelectionValid() ? selBase_ : to, to);
        return true;
    }
    if (isMod(mods) || (mods & Qt::AltModifier) || !printable(text)) return false;
    if (!inlineSelectionValid()) selBase_ = selExtent_ = n;
    insertTextAtCursor(text);
    return true;
}

bool QVTableCellEditor::inlineEditorKey(int key, Qt::KeyboardModifiers mods, const QString& text, bool keyDown) {
    // A key may retire the table (a commit gives it a new node).
    const std::weak_ptr<bool> alive = alive_;
    const KeyResult r = onInlineEditorKeyEvent(key, mods, keyDown);
    if (r != KeyResult::Ignored) return r == KeyResult::Consumed || r == KeyResult::Stop;
    if (alive.expired() || !inlineEditing_) return false;
    if (auto intent = inlineShortcutIntentFor(key, mods)) {
        invokeInlineIntent(*intent);
        return true;
    }
    return standardEditKey(key, mods, text);
}

void QVTableCellEditor::onInlineEditorFocusChanged(bool hasFocus) {
    if (!inlineEditing_ || hasFocus) return;
    if (table_.autoFill().busy() || cellDialogOpen() || table_.formulas().holdsEdit())
        return;
    // The user went elsewhere: the table neither takes the focus nor the selection back.
    committingOnFocusLoss_ = true;
    commitInlineCellEdit();
    committingOnFocusLoss_ = false;
}

// ---- Dialogs and the edit's own menu -------------------------------------------

void QVTableCellEditor::runEditMenuAction(const QString& id) {
    const bool range = inlineSelectionValid() && selBase_ != selExtent_;
    const QString selected = inlineEditText_.mid(std::min(selBase_, selExtent_), std::abs(selExtent_ - selBase_));
    if (id == QLatin1String("cut") && range) {
        Clipboard::instance().setText(selected);
        insertTextAtCursor(QString());
    } else if (id == QLatin1String("copy") && range) {
        Clipboard::instance().setText(selected);
    } else if (id == QLatin1String("paste")) {
        pasteInlineCell();
    } else if (id == QLatin1String("insert_image")) {
        pickAndInsertImageToCell();
    } else if (id == QLatin1String("formula")) {
        openMathEditDialogForCell();
    } else if (id == QLatin1String("symbol")) {
        openSymbolPanelForCell();
    }
}

bool QVTableCellEditor::cellDialogOpen() const {
    return cellMenuOpen_ || (dialogs_ && dialogs_->cellDialogOpen());
}

void QVTableCellEditor::setCellMenuOpen(bool open) { cellMenuOpen_ = open; }

TableCellDialogs& QVTableCellEditor::cellDialogs() {
    if (!dialogs_) dialogs_ = std::make_unique<TableCellDialogs>(table_.environment().overlayContext());
    return *dialogs_;
}

void QVTableCellEditor::focusCellEditor() {
    if (inlineEditing_) table_.environment().requestTableFocus();
}

void QVTableCellEditor::openMathEditDialogForCell() {
    const QColor surface = QColor(0xfa, 0xfa, 0xfa);
    cellDialogs().openMathEditDialogForCell(*this, TableMenuColors{surface, table_.ink(0.87), table_.ink(0.54)});
}

void QVTableCellEditor::openSymbolPanelForCell() {
    if (!table_.host()) return;
    const QColor surface = QColor(0xfa, 0xfa, 0xfa);
    cellDialogs().openSymbolPanelForCell(*this, *table_.host(),
                                         TableMenuColors{surface, table_.ink(0.87), table_.ink(0.54)});
}
