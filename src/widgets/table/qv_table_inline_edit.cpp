// The cell editor of QVTableComponentState: opening, the field's keys,
// commit and cancel, and the text operations the menus and dialogs share.
#include "widgets/table/qv_table_component_state.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_formula_editing.h"

#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_formula_evaluator.h"

#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

#include <algorithm>
#include <functional>

namespace detail_qv_table_inline_edit {

bool isMod(Qt::KeyboardModifiers mods) { return mods & (Qt::ControlModifier | Qt::MetaModifier); }

bool printable(const QString& text) {
    return !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
}

}  // namespace detail_qv_table_inline_edit

using namespace detail_qv_table_inline_edit;

void QVTableComponentState::beginInlineCellEdit(int row, int col, bool selectAll) {
    if (!node_ || !node_->contains(row, col)) return;
    // A covered cell is not drawn: its region's top-left cell is the one edited.
    if (auto region = getMergedRegionAt(row, col)) {
        row = region->startRow;
        col = region->startCol;
    }
    if (inlineEditing_ && (editingRow_ != row || editingCol_ != col)) commitInlineCellEdit();
    const bool wasEditing = inlineEditing_;
    if (!wasEditing && host_) host_->suspendEditorImeForOverlay();
    selection_->clearRectSelection(false);
    inlineEditing_ = true;
    editingRow_ = row;
    editingCol_ = col;
    selection_->activeRow_ = row;
    selection_->activeCol_ = col;
    // Formulas as "$latex$": an untouched cell compares equal and keeps them.
    editingOriginalText_ = table::cellPlainText(node_->cellAt(row, col));
    inlineEditText_ = editingOriginalText_;
    selBase_ = selExtent_ = int(inlineEditText_.size());
    announceOpenEdit(true);
    formulas_->hideAutocomplete();
    setState();
    notifyActiveCell();
    selectThisNode();
    env_->postFrame([this, selectAll, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || !mounted_ || !inlineEditing_) return;
        env_->requestTableFocus();
        const int n = int(inlineEditText_.size());
        if (selectAll) setInlineSelection(0, n);
        else setInlineSelection(n, n);
    });
}

void QVTableComponentState::beginTypingEdit(const QString& text) {
    if (!node_ || !node_->contains(selection_->activeRow_, selection_->activeCol_)) return;
    if (auto region = getMergedRegionAt(selection_->activeRow_, selection_->activeCol_)) {
        selection_->activeRow_ = region->startRow;
        selection_->activeCol_ = region->startCol;
    }
    if (inlineEditing_ && (editingRow_ != selection_->activeRow_ || editingCol_ != selection_->activeCol_)) commitInlineCellEdit();
    if (!inlineEditing_ && host_) host_->suspendEditorImeForOverlay();
    selection_->clearRectSelection(false);
    inlineEditing_ = true;
    editingRow_ = selection_->activeRow_;
    editingCol_ = selection_->activeCol_;
    editingOriginalText_ = table::cellPlainText(node_->cellAt(selection_->activeRow_, selection_->activeCol_));
    inlineEditText_ = text;
    selBase_ = selExtent_ = int(text.size());
    announceOpenEdit(true);
    formulas_->hideAutocomplete();
    setState();
    selectThisNode();
    formulas_->editChanged();
    env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || !mounted_ || !inlineEditing_) return;
        env_->requestTableFocus();
        const int n = int(inlineEditText_.size());
        setInlineSelection(n, n);
    });
}

void QVTableComponentState::setInlineEditText(const QString& text) {
    if (!inlineEditing_) return;
    inlineEditText_ = text;
    selBase_ = selExtent_ = int(text.size());
    setState();
    formulas_->editChanged();
}

void QVTableComponentState::setInlineSelection(int base, int extent) {
    const int n = int(inlineEditText_.size());
    selBase_ = base < 0 ? -1 : std::min(base, n);
    selExtent_ = extent < 0 ? -1 : std::min(extent, n);
    setState();
    formulas_->editChanged();
}

bool QVTableComponentState::inlineSelectionValid() const { return selBase_ >= 0 && selExtent_ >= 0; }

void QVTableComponentState::commitInlineCellEdit(int dRow, int dCol, bool wrap) {
    if (!inlineEditing_) return;
    const int row = editingRow_.value_or(selection_->activeRow_);
    const int col = editingCol_.value_or(selection_->activeCol_);
    const QString text = inlineEditText_;
    const bool changed = text != editingOriginalText_;
    // The grid is both the table's focus and the field's: keep it unless the
    // focus has already gone to another block.
    if (env_->tableHasFocus() || dRow != 0 || dCol != 0) env_->requestTableFocus();
    announceOpenEdit(false);
    // Closed before the write, so the kept state sees a plain table in its new node.
    inlineEditing_ = false;
    editingRow_.reset();
    editingCol_.reset();
    editingOriginalText_.clear();
    inlineEditText_.clear();
    selBase_ = selExtent_ = -1;
    formulas_->editClosed();
    if (changed && host_) {
        host_->updateCellText(col, text, nodeId(), row);
        host_->markDocumentDirty();
    }
    if (host_) host_->resumeEditorImeAfterOverlay();
    setState();
    if (dRow != 0 || dCol != 0) moveActiveCell(dRow, dCol, false, wrap);
    else if (!committingOnFocusLoss_) selectThisNode();
}

void QVTableComponentState::cancelInlineCellEdit() {
    if (!inlineEditing_) return;
    announceOpenEdit(false);
    if (host_) host_->resumeEditorImeAfterOverlay();
    inlineEditing_ = false;
    editingRow_.reset();
    editingCol_.reset();
    inlineEditText_ = editingOriginalText_;
    editingOriginalText_.clear();
    selBase_ = selExtent_ = -1;
    formulas_->editClosed();
    setState();
    selectThisNode();
}

void QVTableComponentState::announceOpenEdit(bool open) {
    if (!host_) return;
    if (!open) {
        host_->setOpenCellCommit(nodeId(), {});
        return;
    }
    host_->setOpenCellCommit(nodeId(), [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && mounted_) commitInlineCellEdit();
    });
}

void QVTableComponentState::insertTextAtCursor(const QString& text) {
    if (!inlineSelectionValid()) return;
    const int a = std::min(selBase_, selExtent_);
    const int b = std::max(selBase_, selExtent_);
    inlineEditText_.replace(a, b - a, text);
    selBase_ = selExtent_ = a + int(text.size());
    setState();
    formulas_->editChanged();
}

QCoro::Task<> QVTableComponentState::pickAndInsertImageToCell() {
    if (!host_ || !node_ || !FileOpenDialog::hasInstance()) co_return;
    std::weak_ptr<bool> alive = alive_;
    QStringList files;
    try {
        files = co_await FileOpenDialog::instance().pickFiles(true);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Table] FilePicker error: " << e.what();
        co_return;
    }
    if (files.isEmpty() || !alive.lock() || !mounted_ || !host_) co_return;
    // The picture changes the table's shape, which gives a fresh state: what was typed is written first.
    commitInlineCellEdit();
    // Named: g++ 12 destroys a lambda made inside a co_await expression twice,
    // and with it a reference to `alive` it never took.
    const std::function<bool()> stillHere = [this, alive] { return bool(alive.lock()) && mounted_; };
    const bool stored =
        co_await table::insertImageFileToCell(*host_, nodeId(), selection_->activeRow_, selection_->activeCol_, files.first(), stillHere);
    if (stored && alive.lock() && mounted_) setState();
}

QCoro::Task<> QVTableComponentState::pasteInlineCell() {
    std::weak_ptr<bool> alive = alive_;
    auto stillHere = [this, alive] { return bool(alive.lock()) && mounted_; };
    if (host_ && node_) {
        auto pasted = table::pasteImageToCell(*host_, nodeId(), selection_->activeRow_, selection_->activeCol_, stillHere);
        const bool image = co_await std::move(pasted);
        if (image || !stillHere()) co_return;
    }
    const QString text = Clipboard::instance().text();
    const auto& images = table::TableImageClipboard::instance();
    if (images.grid && images.copiedText.value_or(QString()) == text) {
        // A range copied from a table goes in as cells, not as text.
        commitInlineCellEdit();
        if (host_ && node_) {
            auto node = [this, alive] { return alive.lock() ? node_ : table::TableNodePtr(); };
            auto done = table::pasteFromClipboard(*host_, node, selection_->activeRow_, selection_->activeCol_, stillHere);
            co_await std::move(done);
        }
        co_return;
    }
    if (!text.isEmpty()) insertTextAtCursor(text);
}

// ---- Keys ----------------------------------------------------------------------

QVTableComponentState::KeyResult QVTableComponentState::onInlineEditorKeyEvent(int key, Qt::KeyboardModifiers mods,
                                                                               bool keyDown) {
    if (!inlineEditing_ || !keyDown) return KeyResult::Ignored;
    switch (formulas_->autocompleteKey(key)) {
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
                    if (host_) host_->requestEditorUndo();
                } else {
                    inlineEditText_ = editingOriginalText_;
                    selBase_ = selExtent_ = int(inlineEditText_.size());
                    setState();
                    formulas_->editChanged();
                }
                return KeyResult::Consumed;
            }
            [[fallthrough]];
        case Qt::Key_Y:
            commitInlineCellEdit();
            if (host_) host_->requestEditorRedo();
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

std::optional<QVTableComponentState::InlineIntent> QVTableComponentState::inlineShortcutIntentFor(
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

void QVTableComponentState::invokeInlineIntent(const InlineIntent& intent) {
    using K = InlineIntent::Kind;
    switch (intent.kind) {
    case K::Commit:
        if (!formulas_->autocompleteShown()) commitInlineCellEdit(intent.dRow, intent.dCol, intent.wrap);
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

bool QVTableComponentState::standardEditKey(int key, Qt::KeyboardModifiers mods, const QString& text) {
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

bool QVTableComponentState::inlineEditorKey(int key, Qt::KeyboardModifiers mods, const QString& text, bool keyDown) {
    QPointer<QVTableComponentState> self(this);
    const KeyResult r = onInlineEditorKeyEvent(key, mods, keyDown);
    if (r != KeyResult::Ignored) return r == KeyResult::Consumed || r == KeyResult::Stop;
    if (!self || !inlineEditing_) return false;
    if (auto intent = inlineShortcutIntentFor(key, mods)) {
        invokeInlineIntent(*intent);
        return true;
    }
    return standardEditKey(key, mods, text);
}

void QVTableComponentState::onInlineEditorFocusChanged(bool hasFocus) {
    if (!inlineEditing_ || hasFocus) return;
    if (autoFill_->busy() || cellDialogOpen() || formulas_->holdsEdit())
        return;
    // The user went elsewhere: the table neither takes the focus nor the selection back.
    committingOnFocusLoss_ = true;
    commitInlineCellEdit();
    committingOnFocusLoss_ = false;
}

// ---- Dialogs and the edit's own menu -------------------------------------------

bool QVTableComponentState::cellDialogOpen() const {
    return cellMenuOpen_ || (dialogs_ && dialogs_->cellDialogOpen());
}

void QVTableComponentState::setCellMenuOpen(bool open) { cellMenuOpen_ = open; }

TableCellDialogs& QVTableComponentState::cellDialogs() {
    if (!dialogs_) dialogs_ = std::make_unique<TableCellDialogs>(env_->overlayContext());
    return *dialogs_;
}

void QVTableComponentState::focusCellEditor() {
    if (inlineEditing_) env_->requestTableFocus();
}

void QVTableComponentState::openMathEditDialogForCell() {
    const QColor surface = QColor(0xfa, 0xfa, 0xfa);
    cellDialogs().openMathEditDialogForCell(*this, TableMenuColors{surface, ink(0.87), ink(0.54)});
}

void QVTableComponentState::openSymbolPanelForCell() {
    if (!host_) return;
    const QColor surface = QColor(0xfa, 0xfa, 0xfa);
    cellDialogs().openSymbolPanelForCell(*this, *host_, TableMenuColors{surface, ink(0.87), ink(0.54)});
}
