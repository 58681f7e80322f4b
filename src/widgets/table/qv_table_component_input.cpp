// The input of QVTableComponentState: its keys, the pointer's routes and the
// looks of its cells.
#include "widgets/table/qv_table_component_state.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/table/qv_table_commands.h"

#include "core/doc_codec/ecma_regex.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/editor.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "core/table/table_formula_evaluator.h"

#include <QtCore/QDebug>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <optional>
#include <cmath>

namespace detail_qv_table_component_input {

// A press moved less than this is a click, not a drag.
constexpr double kDragThreshold = 4;

}  // namespace detail_qv_table_component_input

using namespace detail_qv_table_component_input;

// ---- Keys ----------------------------------------------------------------------

bool QVTableComponentState::onTableKeyEvent(int key, Qt::KeyboardModifiers mods, const QString& text, bool keyDown) {
    if (!keyDown) return false;
    if (!selectionOnTable()) return false;
    const bool shift = mods & Qt::ShiftModifier;
    const bool mod = mods & (Qt::ControlModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Escape:
        selection_->clearRectSelection(true);
        return true;
    case Qt::Key_Tab:
        moveActiveCell(0, shift ? -1 : 1, false, true);
        return true;
    case Qt::Key_Backtab:
        moveActiveCell(0, -1, false, true);
        return true;
    case Qt::Key_Left:
        moveActiveCell(0, -1, shift, false);
        return true;
    case Qt::Key_Right:
        moveActiveCell(0, 1, shift, false);
        return true;
    case Qt::Key_Up:
        moveActiveCell(-1, 0, shift, false);
        return true;
    case Qt::Key_Down:
        moveActiveCell(1, 0, shift, false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        cellEditor_->beginInlineCellEdit(selection_->activeRow_, selection_->activeCol_, false);
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        commands_->clearSelectedCells();
        return true;
    default:
        break;
    }
    if (mod) {
        switch (key) {
        case Qt::Key_C:
            commands_->copySelectionToClipboard();
            return true;
        case Qt::Key_V:
            commands_->pasteFromClipboard();
            return true;
        case Qt::Key_Z:
            if (shift) {
                if (host_) host_->requestEditorRedo();
            } else if (host_) {
                host_->requestEditorUndo();
            }
            return true;
        case Qt::Key_Y:
            if (host_) host_->requestEditorRedo();
            return true;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            if (shift) {
                commands_->addRowAfterActive();
                return true;
            }
            break;
        case Qt::Key_Minus:
            if (!shift) {
                if (rows() > 1) commands_->removeActiveRow();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (cellEditor_->inlineEditing()) return false;
    if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127) {
        cellEditor_->beginTypingEdit(text);
        return true;
    }
    return false;
}

std::optional<QVTableIntent> QVTableComponentState::shortcutIntentFor(int key, Qt::KeyboardModifiers mods) {
    using K = QVTableIntent::Kind;
    mods &= ~Qt::KeypadModifier;
    const bool none = mods == Qt::NoModifier;
    const bool shiftOnly = mods == Qt::ShiftModifier;
    const bool modOnly = mods == Qt::ControlModifier || mods == Qt::MetaModifier;
    auto move = [](int dr, int dc, bool extend, bool wrap) {
        return QVTableIntent{K::MoveCell, dr, dc, extend, wrap};
    };
    switch (key) {
    case Qt::Key_Escape:
        if (none) return QVTableIntent{K::ClearSelection};
        break;
    case Qt::Key_Left:
        if (none || shiftOnly) return move(0, -1, shiftOnly, false);
        break;
    case Qt::Key_Right:
        if (none || shiftOnly) return move(0, 1, shiftOnly, false);
        break;
    case Qt::Key_Up:
        if (none || shiftOnly) return move(-1, 0, shiftOnly, false);
        break;
    case Qt::Key_Down:
        if (none || shiftOnly) return move(1, 0, shiftOnly, false);
        break;
    case Qt::Key_Tab:
        if (none) return move(0, 1, false, true);
        break;
    case Qt::Key_Backtab:
        if (shiftOnly) return move(0, -1, false, true);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (none) return QVTableIntent{K::EditActiveCell};
        break;
    case Qt::Key_C:
        if (modOnly) return QVTableIntent{K::Copy};
        break;
    case Qt::Key_V:
        if (modOnly) return QVTableIntent{K::Paste};
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (none) return QVTableIntent{K::ClearCells};
        break;
    case Qt::Key_D:
        if (modOnly) return QVTableIntent{K::DuplicateRow};
        break;
    default:
        break;
    }
    return std::nullopt;
}

void QVTableComponentState::invokeIntent(const QVTableIntent& intent) {
    using K = QVTableIntent::Kind;
    switch (intent.kind) {
    case K::MoveCell:
        moveActiveCell(intent.dRow, intent.dCol, intent.extend, intent.wrap);
        break;
    case K::EditActiveCell:
        cellEditor_->beginInlineCellEdit(selection_->activeRow_, selection_->activeCol_, false);
        break;
    case K::Copy:
        commands_->copySelectionToClipboard();
        break;
    case K::Paste:
        commands_->pasteFromClipboard();
        break;
    case K::ClearCells:
        commands_->clearSelectedCells();
        break;
    case K::ClearSelection:
        selection_->clearRectSelection(true);
        break;
    case K::DuplicateRow:
        commands_->duplicateActiveRow();
        break;
    }
}



// ---- Pointer routes ------------------------------------------------------------

void QVTableComponentState::gridPointerDown(const QPointF& gridPos, const QPointF& global, Qt::MouseButton button,
                                            Qt::KeyboardModifiers) {
    const int row = rowFromY(gridPos.y());
    const int col = colFromX(gridPos.x());
    if (button == Qt::RightButton) {
        pressPosition_ = global;
        pressRow_ = row;
        pressCol_ = col;
        selectionMadeThisPress_ = true;
        return;
    }
    const bool onEdited = cellEditor_->inlineEditing() && cellEditor_->editingRow() == row && cellEditor_->editingCol() == col;
    if (cellEditor_->inlineEditing() && !autoFill_->busy() && !onEdited) {
        // Pointing at a cell while a formula waits for an operand writes its reference.
        if (cellEditor_->text().startsWith(QLatin1Char('=')) && formulas_->shouldInsertCellRef()) {
            formulas_->startReferenceDrag(row, col);
            return;
        }
        cellEditor_->commitInlineCellEdit();
    }
    if (autoFill_->busy() || onEdited) return;
    if (button != Qt::LeftButton) return;
    selection_->dragPointer_ = true;
    dragStartLocal_ = gridPos;
    dragStartRow_ = row;
    dragStartCol_ = col;
    selection_->dragSelecting_ = false;
    selection_->lastDragGlobalPosition_ = global;
    selection_->startDragAutoScroll();
}

void QVTableComponentState::gridPointerMove(const QPointF& gridPos, const QPointF& global) {
    if (formulas_->referenceDragging()) {
        formulas_->dragReferenceTo(rowFromY(gridPos.y()), colFromX(gridPos.x()));
        return;
    }
    if (!selection_->dragPointer_ || !dragStartLocal_) return;
    selection_->lastDragGlobalPosition_ = global;
    if (!selection_->dragSelecting_) {
        const QPointF d = gridPos - *dragStartLocal_;
        if (std::abs(d.x()) < kDragThreshold && std::abs(d.y()) < kDragThreshold) return;
        selection_->rangeAnchorRow_ = dragStartRow_;
        selection_->rangeAnchorCol_ = dragStartCol_;
        selection_->activeRow_ = dragStartRow_.value_or(0);
        selection_->activeCol_ = dragStartCol_.value_or(0);
        selection_->dragSelecting_ = true;
        selectionMadeThisPress_ = true;
        setState();
        selectThisNode();
    }
    const int r = rowFromY(gridPos.y());
    const int c = colFromX(gridPos.x());
    if (r != selection_->activeRow_ || c != selection_->activeCol_) {
        selection_->activeRow_ = r;
        selection_->activeCol_ = c;
        setState();
    }
}

void QVTableComponentState::gridPointerUp(const QPointF&) {
    if (formulas_->referenceDragging()) {
        formulas_->endReferenceDrag();
        return;
    }
    if (pressRow_ && pressCol_ && pressPosition_) {
        int row = *pressRow_;
        int col = *pressCol_;
        const QPointF global = *pressPosition_;
        pressRow_.reset();
        pressCol_.reset();
        pressPosition_.reset();
        if (auto region = getMergedRegionAt(row, col)) {
            row = region->startRow;
            col = region->startCol;
        }
        if (cellEditor_->inlineEditing() && cellEditor_->editingRow() == row && cellEditor_->editingCol() == col) {
            Q_EMIT menuRequested(MenuKind::CellInlineEditing, global);
            return;
        }
        cellEditor_->commitInlineCellEdit();
        const auto b = selection_->selectionBounds();
        const bool inside = row >= b[0] && row <= b[1] && col >= b[2] && col <= b[3];
        if (!inside || !selection_->hasRect()) {
            selection_->clearRectSelection(false);
            selection_->activeRow_ = row;
            selection_->activeCol_ = col;
            setState();
        }
        openCellMenu(selection_->activeRow_, selection_->activeCol_, global);
        return;
    }
    if (selection_->dragPointer_) {
        selection_->dragPointer_ = false;
        dragStartLocal_.reset();
        dragStartRow_.reset();
        dragStartCol_.reset();
        const bool was = selection_->dragSelecting_;
        selection_->dragSelecting_ = false;
        selection_->stopDragAutoScroll();
        if (was) setState();
    }
}

void QVTableComponentState::gridPointerCancel() {
    pressRow_.reset();
    pressCol_.reset();
    pressPosition_.reset();
    gridPointerUp(QPointF());
}

void QVTableComponentState::gridHover(std::optional<QPointF> gridPos) {
    if (!gridPos) {
        selection_->scheduleHoverUpdate(std::nullopt, std::nullopt);
        return;
    }
    if (cellEditor_->inlineEditing() || selection_->dragSelecting_ || selection_->hasRect()) return;
    selection_->scheduleHoverUpdate(rowFromY(gridPos->y()), colFromX(gridPos->x()));
}

// The menus mark themselves open while they are shown.
void QVTableComponentState::openCellMenu(int, int, const QPointF& global) {
    selectThisNode();
    Q_EMIT menuRequested(MenuKind::Cell, global);
}

void QVTableComponentState::onMenuRequested(MenuKind kind, QPointF global) {
    switch (kind) {
    case MenuKind::Cell:
        commands_->showCellContextMenu(global);
        break;
    case MenuKind::CellInlineEditing:
        commands_->showCellContextMenu(global, true);
        break;
    case MenuKind::Table:
        commands_->showTableGlobalContextMenu(global);
        break;
    case MenuKind::RowHeader:
        commands_->showRowHeaderContextMenu(global);
        break;
    case MenuKind::ColumnHeader:
        commands_->showColumnHeaderContextMenu(global);
        break;
    }
}

void QVTableComponentState::cellTap(int row, int col, Qt::KeyboardModifiers mods) {
    if (mods & Qt::ControlModifier) {
        cellEditor_->commitInlineCellEdit();
        selection_->clearRectSelection(false);
        const QVTableCell cell{row, col};
        if (selection_->multiSelectedCells_.contains(cell)) selection_->multiSelectedCells_.remove(cell);
        else selection_->multiSelectedCells_.insert(cell);
        selection_->activeRow_ = row;
        selection_->activeCol_ = col;
        setState();
        selectThisNode();
        return;
    }
    if (!selection_->multiSelectedCells_.isEmpty()) {
        selection_->multiSelectedCells_.clear();
        setState();
    }
    if (cellEditor_->inlineEditing() && cellEditor_->editingRow() == row && cellEditor_->editingCol() == col) return;
    if (cellEditor_->inlineEditing() && cellEditor_->text().startsWith(QLatin1Char('='))) {
        if (formulas_->shouldInsertCellRef()) formulas_->insertCellReference(row, col);
        return;
    }
    cellEditor_->commitInlineCellEdit();
    selection_->activeRow_ = row;
    selection_->activeCol_ = col;
    selection_->clearRectSelection(false);
    setState();
    notifyActiveCell();
    selectThisNode();
    cellEditor_->beginInlineCellEdit(row, col, true);
}

void QVTableComponentState::coveredCellTap(int row, int col, bool doubleTap) {
    auto region = getMergedRegionAt(row, col);
    if (!region) return;
    if (cellEditor_->inlineEditing() && cellEditor_->editingRow() == region->startRow && cellEditor_->editingCol() == region->startCol && !doubleTap) return;
    cellEditor_->commitInlineCellEdit();
    cellEditor_->beginInlineCellEdit(region->startRow, region->startCol, doubleTap);
}

void QVTableComponentState::cellLongPress(int row, int col, const QPointF& global) {
    cellEditor_->commitInlineCellEdit();
    if (!(selection_->inRect(row, col))) {
        selection_->clearRectSelection(false);
        selection_->activeRow_ = row;
        selection_->activeCol_ = col;
        setState();
    }
    openCellMenu(row, col, global);
}

void QVTableComponentState::frameSecondaryDown() { secondaryPressPending_ = true; }

void QVTableComponentState::frameSecondaryUp(const QPointF& global) {
    if (!secondaryPressPending_) return;
    secondaryPressPending_ = false;
    if (!selectionMadeThisPress_) {
        if (cellEditor_->inlineEditing()) {
            Q_EMIT menuRequested(MenuKind::CellInlineEditing, global);
        } else {
            selectThisNode();
            Q_EMIT menuRequested(MenuKind::Table, global);
        }
    }
    selectionMadeThisPress_ = false;
}

void QVTableComponentState::frameTap() {
    if (!cellEditor_->inlineEditing()) selectThisNode();
}

bool QVTableComponentState::wheel(const QPointF& delta, Qt::KeyboardModifiers mods) {
    if (!layout_.overflow || hMaxExtent() <= 0) return false;
    double dx = delta.x();
    if (dx == 0) {
        if (!(mods & Qt::ShiftModifier)) return false;
        dx = delta.y();
    }
    if (dx == 0) return false;
    // The wheel's positive delta points left; the offset grows to the right.
    setHOffset(hOffset_ - dx);
    return true;
}

void QVTableComponentState::toggleTickBox(int row, int col) {
    if (!host_ || !node_ || !node_->contains(row, col)) return;
    bool formula = false;
    const QString shown = shownText(row, col, &formula);
    auto tick = tickBox(shown);
    if (!tick) return;
    const QString next = (tick->first ? QStringLiteral("[ ] ") : QStringLiteral("[x] ")) + tick->second;
    host_->updateCellText(col, next, nodeId(), row);
}

// ---- Cell looks ----------------------------------------------------------------

std::optional<QColor> QVTableComponentState::getCellColor(int row, int col) const {
    if (!node_) return std::nullopt;
    return table::TableMetadata(node_->tableMetadata()).cellColor(row, col);
}

std::optional<QColor> QVTableComponentState::getCellFontColor(int row, int col) const {
    if (!node_) return std::nullopt;
    return table::TableMetadata(node_->tableMetadata()).cellFontColor(row, col);
}

std::optional<double> QVTableComponentState::getCellFontSize(int row, int col) const {
    if (!node_) return std::nullopt;
    const Json& meta = node_->tableMetadata();
    if (!meta.is_object()) return std::nullopt;
    auto it = meta.find(table::metakey::kCellFontSizes);
    if (it == meta.end() || !it->is_object()) return std::nullopt;
    auto e = it->find(table::cellKey(row, col));
    if (e == it->end() || !e->is_number()) return std::nullopt;
    return e->get<double>();
}

QVColumnAlign QVTableComponentState::getColumnAlign(int col) const {
    if (auto it = columnAlignCache_.find(col); it != columnAlignCache_.end()) return *it;
    if (!node_) return QVColumnAlign::left;
    switch (table::TableMetadata(node_->tableMetadata()).columnAlign(col)) {
    case table::CellAlign::Center:
        return QVColumnAlign::center;
    case table::CellAlign::Right:
        return QVColumnAlign::right;
    default:
        return QVColumnAlign::left;
    }
}

void QVTableComponentState::setColumnAlign(int col, QVColumnAlign align) {
    if (!node_ || col < 0 || col >= cols() || getColumnAlign(col) == align) return;
    columnAlignCache_.insert(col, align);
    setState();
    Json list = Json::array();
    if (auto it = node_->tableMetadata().find(table::metakey::kColumnAligns);
        it != node_->tableMetadata().end() && it->is_array()) {
        list = *it;
    }
    while (int(list.size()) < cols()) list.push_back("left");
    list[size_t(col)] = align == QVColumnAlign::center ? "center" : align == QVColumnAlign::right ? "right" : "left";
    if (editor_) {
        editor_->execute(docedit::request<table::QVUpdateTableMetadataRequest>(
            nodeId(), QString::fromLatin1(table::metakey::kColumnAligns), std::move(list)));
    }
    if (host_) host_->markDocumentDirty();
}

QVColumnAlign QVTableComponentState::getCellOrColumnAlign(int row, int col) const {
    if (node_) {
        const Json& meta = node_->tableMetadata();
        if (meta.is_object()) {
            auto it = meta.find(table::metakey::kCellAligns);
            if (it != meta.end() && it->is_object()) {
                auto e = it->find(table::cellKey(row, col));
                if (e != it->end() && e->is_string()) {
                    const std::string v = e->get<std::string>();
                    if (v == "center") return QVColumnAlign::center;
                    if (v == "right") return QVColumnAlign::right;
                    return QVColumnAlign::left;
                }
            }
        }
    }
    return getColumnAlign(col);
}

QColor QVTableComponentState::headerFillFor(bool selected) const {
    QColor base = ink(0.06);
    if (!selected) return base;
    const bool dark = textColor_.lightnessF() > 0.5;
    const QColor over = ink(dark ? 0.10 : 0.08);
    // Lay `over` on `base`.
    const double a = over.alphaF() + base.alphaF() * (1 - over.alphaF());
    QColor out = textColor_;
    out.setAlphaF(std::min(1.0, a));
    return out;
}

QString QVTableComponentState::shownText(int row, int col, bool* formula, bool* hasResult) const {
    if (formula) *formula = false;
    if (hasResult) *hasResult = false;
    if (!node_ || !node_->contains(row, col)) return {};
    const QString text = table::cellFormulaText(node_->cellAt(row, col));
    if (!text.startsWith(QLatin1Char('='))) return text;
    if (formula) *formula = true;
    auto node = node_;
    auto result = table::TableFormulaEvaluator::evaluate(
        text,
        [node](int r, int c) {
            return node->contains(r, c) ? table::cellFormulaText(node->cellAt(r, c)) : QString();
        },
        cols(), col, row, rows());
    if (!result) return text;
    if (hasResult) *hasResult = true;
    return *result;
}

std::vector<QVCellTextRun> QVTableComponentState::richCellTextRuns(const QString& text) {
    static const QRegularExpression pattern = doc_codec::ecmaRegex(QStringLiteral(
        "(`[^`]+`)|(\\*\\*[^*]+\\*\\*)|(__[^_]+__)|(\\$[^\\$]+\\$)|(https?://[^\\s<>\\[\\]()]+)"));
    std::vector<QVCellTextRun> out;
    if (text.isEmpty()) {
        out.push_back({QVCellTextRun::Kind::Plain, QString()});
        return out;
    }
    qsizetype pos = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > pos) out.push_back({QVCellTextRun::Kind::Plain, text.mid(pos, m.capturedStart() - pos)});
        const QString s = m.captured();
        if (s.startsWith(QLatin1Char('`')) && s.endsWith(QLatin1Char('`'))) {
            out.push_back({QVCellTextRun::Kind::Code, s.mid(1, s.size() - 2)});
        } else if ((s.startsWith(QLatin1String("**")) && s.endsWith(QLatin1String("**"))) ||
                   (s.startsWith(QLatin1String("__")) && s.endsWith(QLatin1String("__")))) {
            out.push_back({QVCellTextRun::Kind::Bold, s.mid(2, s.size() - 4)});
        } else if (s.startsWith(QLatin1Char('$')) && s.endsWith(QLatin1Char('$'))) {
            out.push_back({QVCellTextRun::Kind::Math, s.mid(1, s.size() - 2)});
        } else if (s.startsWith(QLatin1String("http://")) || s.startsWith(QLatin1String("https://"))) {
            out.push_back({QVCellTextRun::Kind::Link, s});
        } else {
            out.push_back({QVCellTextRun::Kind::Plain, s});
        }
        pos = m.capturedEnd();
    }
    if (pos < text.size()) out.push_back({QVCellTextRun::Kind::Plain, text.mid(pos)});
    return out;
}

bool QVTableComponentState::hasMarkup(const QString& s) {
    for (const char* m : {"`", "**", "*", "_", "$", "http://", "https://"}) {
        if (s.contains(QLatin1String(m))) return true;
    }
    return false;
}

std::optional<std::pair<bool, QString>> QVTableComponentState::tickBox(const QString& shown) {
    const bool open = shown.startsWith(QLatin1String("[ ] ")) || shown == QLatin1String("[ ]");
    const bool ticked = shown.startsWith(QLatin1String("[x] ")) || shown.startsWith(QLatin1String("[X] ")) ||
                        shown == QLatin1String("[x]") || shown == QLatin1String("[X]");
    if (!open && !ticked) return std::nullopt;
    return std::make_pair(ticked, shown.size() > 4 ? shown.mid(4) : QString());
}

std::optional<QString> QVTableComponentState::tooltipFor(int row, int col) const {
    bool formula = false;
    const QString shown = shownText(row, col, &formula);
    if (!wantsTooltip(shown, formula)) return std::nullopt;
    return formula ? table::cellPlainText(node_->cellAt(row, col)) : shown;
}

bool QVTableComponentState::wantsTooltip(const QString& shown, bool formula) {
    return formula || shown.contains(QLatin1Char('\n')) || shown.size() > 100;
}
