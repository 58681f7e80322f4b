#include "widgets/table/qv_table_grid_item.h"

#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_header_drags.h"
#include "widgets/table/qv_table_sizing.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_cell_editor.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPointingDevice>

#include <algorithm>
#include <cmath>

namespace detail_qv_table_grid_input {

constexpr double kDividerHit = 8;

// A cell's tooltip: a small dark label above the cell, over everything else.
class CellTooltip : public QQuickPaintedItem {
public:
    explicit CellTooltip(QString text, QQuickItem* parent) : QQuickPaintedItem(parent), text_(std::move(text)) {
        setObjectName(QStringLiteral("QVTableCellTooltip"));
        setZ(1000);
        const QSizeF size = textSize();
        setSize(QSizeF(size.width() + 16, size.height() + 8));
    }
    const QString& text() const { return text_; }
    void paint(QPainter* p) override {
        p->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), height()), 4, 4);
        p->fillPath(path, QColor(0x30, 0x30, 0x30, 0xE6));
        p->setFont(font());
        p->setPen(Qt::white);
        p->drawText(QRectF(8, 4, width() - 16, height() - 8), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text_);
    }

private:
    static QFont font() {
        QFont f;
        f.setPixelSize(12);
        return f;
    }
    QSizeF textSize() const {
        return QFontMetricsF(font()).boundingRect(QRectF(0, 0, 360, 10000), Qt::TextWordWrap, text_).size();
    }
    QString text_;
};

constexpr int kTooltipWaitMs = 500;
constexpr int kLongPressMs = 500;
// Touch moves less than this still count as a press held in place.
constexpr double kTouchSlop = 18;

bool fromTouch(const QPointerEvent* e) {
    return e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
}

}  // namespace detail_qv_table_grid_input

using namespace detail_qv_table_grid_input;

// ---- Pointer routes ------------------------------------------------------------

void QVTableGridItem::mousePressEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    const QPointF global = e->globalPosition();
    const auto& l = state_->lastLayout();
    auto& s = *state_;
    hideTooltip();
    longPressTimer_.reset();
    headerDragPos_.reset();
    press_ = Press::None;
    pressItemPos_ = pos;
    lastGlobal_ = global;
    pressMoved_ = false;
    const QRectF frame(l.frameLeft, l.margin, l.frameWidth, std::max(0.0, l.height - 2 * l.margin));
    if (!frame.contains(pos)) {
        e->ignore();
        return;
    }
    e->accept();
    if (e->button() == Qt::RightButton) s.frameSecondaryDown();
    if (l.frameHandleShown && l.frameHandleRect.contains(pos)) {
        if (s.sizing().tableResizePointerDown(e->buttons(), global)) press_ = Press::FrameResize;
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (l.headersShown) {
        if (cornerRect().contains(pos)) {
            press_ = Press::Corner;
            if (e->button() == Qt::RightButton) s.selectAll(global);
            else s.selectAll();
            if (e->button() == Qt::LeftButton) s.headerDrags().cornerDown(pos);
            return;
        }
        for (int c = 0; c < s.cols(); ++c) {
            const QRectF h = columnHeaderRect(c);
            if (!h.contains(pos) || !gridViewportRect().contains(pos)) continue;
            if (e->button() == Qt::LeftButton && pos.x() >= h.right() - kDividerHit) {
                press_ = Press::ColumnResize;
                pressIndex_ = c;
                s.sizing().columnResizeStart(c);
                return;
            }
            press_ = Press::ColumnHeader;
            if (e->button() == Qt::RightButton) s.selectWholeColumn(c, shift, global);
            else s.selectWholeColumn(c, shift);
            if (e->button() == Qt::LeftButton) s.headerDrags().headerDown(Qt::Horizontal, c);
            return;
        }
        for (int r = l.firstRow; r <= l.lastRow; ++r) {
            const QRectF h = rowHeaderRect(r);
            if (!h.contains(pos)) continue;
            if (e->button() == Qt::LeftButton && pos.y() >= h.bottom() - kDividerHit) {
                press_ = Press::RowResize;
                pressIndex_ = r;
                s.sizing().rowResizeStart(r);
                return;
            }
            press_ = Press::RowHeader;
            if (e->button() == Qt::RightButton) s.selectWholeRow(r, shift, global);
            else s.selectWholeRow(r, shift);
            if (e->button() == Qt::LeftButton) s.headerDrags().headerDown(Qt::Vertical, r);
            return;
        }
    }
    if (inGrid(pos)) {
        const QPointF g = toGrid(pos);
        pressCell_ = {s.rowFromY(g.y()), s.colFromX(g.x())};
        if (e->button() == Qt::LeftButton && !s.cellEditor().inlineEditing() && tickBoxRect(pressCell_.row, pressCell_.col).contains(pos)) {
            press_ = Press::TickBox;
            return;
        }
        press_ = Press::Grid;
        s.gridPointerDown(g, global, e->button(), e->modifiers());
        if (e->button() == Qt::LeftButton && fromTouch(e)) startLongPress(global);
        return;
    }
    press_ = Press::Frame;
}

void QVTableGridItem::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    const QPointF global = e->globalPosition();
    auto& s = *state_;
    const double dx = global.x() - lastGlobal_.x();
    const double dy = global.y() - lastGlobal_.y();
    lastGlobal_ = global;
    if ((pos - pressItemPos_).manhattanLength() >= 4) pressMoved_ = true;
    if (longPressTimer_ && QLineF(pos, pressItemPos_).length() >= kTouchSlop) longPressTimer_.reset();
    switch (press_) {
    case Press::FrameResize:
        s.sizing().tableResizePointerMove(global);
        break;
    case Press::ColumnResize:
        s.sizing().columnResizeUpdate(pressIndex_, dx);
        break;
    case Press::RowResize:
        s.sizing().rowResizeUpdate(pressIndex_, dy);
        break;
    case Press::Grid:
        if (e->buttons() & Qt::LeftButton) s.gridPointerMove(toGrid(pos), global);
        break;
    case Press::Corner:
        s.headerDrags().cornerMove(pos, e->buttons() & Qt::LeftButton);
        break;
    case Press::RowHeader:
        s.headerDrags().headerMove(Qt::Vertical, s.rowFromY(toGrid(pos).y()));
        if (s.headerDrags().rowFrom() >= 0) {
            headerDragPos_ = pos;
            update();
        }
        break;
    case Press::ColumnHeader:
        s.headerDrags().headerMove(Qt::Horizontal, s.colFromX(toGrid(pos).x()));
        if (s.headerDrags().colFrom() >= 0) {
            headerDragPos_ = pos;
            update();
        }
        break;
    default:
        break;
    }
}

void QVTableGridItem::mouseReleaseEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    auto& s = *state_;
    const Press press = press_;
    press_ = Press::None;
    longPressTimer_.reset();
    headerDragPos_.reset();
    const bool dbl = std::exchange(doubleClick_, false);
    QPointer<QVTableGridItem> self(this);
    switch (press) {
    case Press::FrameResize:
        s.sizing().tableResizePointerUp();
        break;
    case Press::ColumnResize:
        if (dbl && !pressMoved_) s.sizing().columnResizeDoubleTap(pressIndex_);
        else s.sizing().columnResizeEnd(pressIndex_);
        s.sizing().endDividerDrags();
        break;
    case Press::RowResize:
        if (dbl && !pressMoved_) s.sizing().rowResizeDoubleTap(pressIndex_);
        else s.sizing().rowResizeEnd(pressIndex_);
        s.sizing().endDividerDrags();
        break;
    case Press::TickBox:
        if (tickBoxRect(pressCell_.row, pressCell_.col).contains(pos)) s.toggleTickBox(pressCell_.row, pressCell_.col);
        break;
    case Press::Grid: {
        const bool dragged = s.selection().dragSelecting_;
        s.gridPointerUp(toGrid(pos));
        if (!self) return;
        if (e->button() == Qt::LeftButton && !dragged && !pressMoved_) {
            if (auto region = s.getMergedRegionAt(pressCell_.row, pressCell_.col);
                region && (region->startRow != pressCell_.row || region->startCol != pressCell_.col)) {
                s.coveredCellTap(pressCell_.row, pressCell_.col, dbl);
            } else {
                s.cellTap(pressCell_.row, pressCell_.col, e->modifiers());
            }
        }
        break;
    }
    case Press::Frame:
        if (e->button() == Qt::LeftButton) s.frameTap();
        break;
    case Press::Corner:
        s.headerDrags().cornerUp();
        break;
    case Press::RowHeader:
    case Press::ColumnHeader:
        s.headerDrags().headerUp();
        break;
    default:
        break;
    }
    if (!self) return;
    if (e->button() == Qt::RightButton) s.frameSecondaryUp(e->globalPosition());
}

// A touch held in place on a cell opens the cell's menu, as a secondary click does.
void QVTableGridItem::startLongPress(const QPointF& global) {
    auto timers = state_->timers() ? state_->timers() : TimerSource::system();
    longPressTimer_ = timers->startSingleShot(std::chrono::milliseconds(kLongPressMs), [this, global] {
        longPressTimer_.reset();
        auto& s = *state_;
        if (press_ != Press::Grid) return;
        const QVTableCell cell = pressCell_;
        if (auto region = s.getMergedRegionAt(cell.row, cell.col);
            region && (region->startRow != cell.row || region->startCol != cell.col))
            return;
        // The press is used up: its release is no tap and ends no drag.
        press_ = Press::None;
        s.gridPointerCancel();
        s.cellLongPress(cell.row, cell.col, global);
    });
}

// The second press came before this; its release finishes the double tap.
void QVTableGridItem::mouseDoubleClickEvent(QMouseEvent* e) {
    doubleClick_ = true;
    e->accept();
}

void QVTableGridItem::mouseUngrabEvent() {
    auto& s = *state_;
    longPressTimer_.reset();
    headerDragPos_.reset();
    switch (press_) {
    case Press::FrameResize:
        s.sizing().tableResizePointerUp();
        break;
    case Press::Grid:
        s.gridPointerCancel();
        break;
    case Press::RowHeader:
    case Press::ColumnHeader:
        s.headerDrags().headerCancel();
        break;
    case Press::Corner:
        s.headerDrags().cornerUp();
        break;
    default:
        break;
    }
    press_ = Press::None;
}

void QVTableGridItem::hoverMoveEvent(QHoverEvent* e) {
    const QPointF pos = e->position();
    if (inGrid(pos)) {
        const QPointF g = toGrid(pos);
        state_->gridHover(g);
        hoverTooltip(QVTableCell{state_->rowFromY(g.y()), state_->colFromX(g.x())});
    } else {
        state_->gridHover(std::nullopt);
        hoverTooltip(std::nullopt);
    }
    setCursor(inGrid(pos) ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void QVTableGridItem::hoverEnterEvent(QHoverEvent* e) { hoverMoveEvent(e); }

void QVTableGridItem::hoverLeaveEvent(QHoverEvent*) {
    state_->gridHover(std::nullopt);
    hoverTooltip(std::nullopt);
}

void QVTableGridItem::hoverTooltip(std::optional<QVTableCell> cell) {
    if (cell == tipCell_) return;
    hideTooltip();
    tipCell_ = cell;
    if (!cell || !state_->tooltipFor(cell->row, cell->col)) return;
    auto timers = state_->timers() ? state_->timers() : TimerSource::system();
    tipTimer_ = timers->startSingleShot(std::chrono::milliseconds(kTooltipWaitMs), [this] {
        tipTimer_.reset();
        const auto& s = *state_;
        if (!tipCell_ || !window() || (s.cellEditor().inlineEditing() && s.cellEditor().editingRow() == tipCell_->row && s.cellEditor().editingCol() == tipCell_->col))
            return;
        const auto text = s.tooltipFor(tipCell_->row, tipCell_->col);
        const QRectF cell = cellRect(tipCell_->row, tipCell_->col);
        if (!text || cell.isEmpty()) return;
        auto* tip = new CellTooltip(*text, window()->contentItem());
        const QPointF top = mapToScene(QPointF(cell.center().x(), cell.top()));
        const double x = std::clamp(top.x() - tip->width() / 2, 4.0,
                                    std::max(4.0, window()->contentItem()->width() - tip->width() - 4));
        // Above the cell, or below it when there is no room above.
        const double y = top.y() - tip->height() - 6 >= 0 ? top.y() - tip->height() - 6
                                                           : mapToScene(QPointF(0, cell.bottom())).y() + 6;
        tip->setPosition(QPointF(x, y));
        tip_ = tip;
    });
}

void QVTableGridItem::hideTooltip() {
    tipTimer_.reset();
    tipCell_.reset();
    if (tip_) {
        tip_->setVisible(false);
        tip_->deleteLater();
        tip_ = nullptr;
    }
}

std::optional<QString> QVTableGridItem::shownTooltip() const {
    if (!tip_ || !tip_->isVisible()) return std::nullopt;
    return static_cast<CellTooltip*>(tip_.data())->text();
}

void QVTableGridItem::wheelEvent(QWheelEvent* e) {
    if (!gridViewportRect().contains(e->position())) {
        e->ignore();
        return;
    }
    QPointF delta = e->pixelDelta().isNull() ? QPointF(e->angleDelta()) / 2.0 : QPointF(e->pixelDelta());
    if (state_->wheel(delta, e->modifiers())) e->accept();
    else e->ignore();
}

// ---- Keys ----------------------------------------------------------------------

void QVTableGridItem::keyPressEvent(QKeyEvent* e) {
    QPointer<QVTableGridItem> self(this);
    bool consumed = state_->cellEditor().inlineEditing()
                        ? state_->cellEditor().inlineEditorKey(e->key(), e->modifiers(), e->text())
                        : state_->onTableKeyEvent(e->key(), e->modifiers(), e->text());
    if (!self) return;
    // What the table leaves goes on to the editor.
    e->setAccepted(consumed);
}

void QVTableGridItem::focusOutEvent(QFocusEvent* e) {
    QQuickPaintedItem::focusOutEvent(e);
    state_->cellEditor().onInlineEditorFocusChanged(false);
}

// Committed input-method text goes in at the caret; the composition is shown until then.
void QVTableGridItem::inputMethodEvent(QInputMethodEvent* e) {
    if (!state_->cellEditor().inlineEditing()) {
        e->ignore();
        return;
    }
    preedit_ = e->preeditString();
    if (!e->commitString().isEmpty()) {
        if (!state_->cellEditor().inlineSelectionValid()) {
            const int n = int(state_->cellEditor().inlineEditText().size());
            state_->cellEditor().setInlineSelection(n, n);
        }
        state_->cellEditor().insertTextAtCursor(e->commitString());
    }
    update();
    e->accept();
}

QVariant QVTableGridItem::inputMethodQuery(Qt::InputMethodQuery query) const {
    const auto& s = *state_;
    switch (query) {
    case Qt::ImEnabled:
        return s.cellEditor().inlineEditing();
    case Qt::ImCursorRectangle:
        return s.cellEditor().inlineEditing() ? cellRect(s.cellEditor().editingRow().value_or(0), s.cellEditor().editingCol().value_or(0)) : QRectF();
    case Qt::ImSurroundingText:
        return s.cellEditor().inlineEditText();
    case Qt::ImCursorPosition:
        return std::max(0, s.cellEditor().inlineSelectionExtent());
    case Qt::ImAnchorPosition:
        return std::max(0, s.cellEditor().inlineSelectionBase());
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}
