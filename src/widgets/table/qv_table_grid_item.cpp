#include "widgets/table/qv_table_grid_item.h"

#include "core/doc_editor/editor.h"
#include "widgets/math/formula_painter.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/table/fill_handle_widget.h"
#include "widgets/table/qv_formula_popup_item.h"
#include "widgets/table/table_cell_image_widget.h"
#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_header_drags.h"
#include "widgets/table/qv_table_sizing.h"
#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

// The editor's surface as the table's vertical scroll view.
class QVTableGridItem::Scrollable : public QVTableScrollable {
public:
    explicit Scrollable(QVTableGridItem* owner) : owner_(owner) {}
    docedit::DocumentEditorItem* view() const { return owner_->view_; }
    bool laidOut() const override { return view() && view()->height() > 0; }
    double pixels() const override { return view() ? view()->contentY() : 0; }
    double maxExtent() const override {
        return view() ? std::max(0.0, view()->contentHeight() - view()->height()) : 0;
    }
    double viewportHeight() const override { return view() ? view()->height() : 0; }
    double viewportWidth() const override { return view() ? view()->width() : 0; }
    void jumpTo(double y) override {
        if (view()) view()->setContentY(y);
    }
    QPointF fromGlobal(const QPointF& global) const override { return view() ? view()->mapFromGlobal(global) : global; }
    QMetaObject::Connection onScrolled(QObject* context, std::function<void()> fn) override {
        if (!view()) return {};
        return QObject::connect(view(), &docedit::DocumentEditorItem::viewportChanged, context, std::move(fn));
    }

private:
    QVTableGridItem* owner_;
};

QVTableGridItem::QVTableGridItem(QVTableComponentState::Params params, docedit::DocumentEditorItem* view,
                                 FormulaPainter* formulas, QQuickItem* parent)
    : QQuickPaintedItem(parent), view_(view), formulas_(formulas), scrollable_(std::make_unique<Scrollable>(this)) {
    setObjectName(QStringLiteral("QVTableComponent"));
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setFlag(ItemIsFocusScope, true);
    setActiveFocusOnTab(false);
    // What the table leaves goes on to the editor (see keyPressEvent).
    docedit::DocumentEditorItem::passUnusedKeysToDocument(this);
    setAntialiasing(true);
    state_ = new QVTableComponentState(std::move(params), this, this);
    if (formulas_) connect(formulas_, &FormulaPainter::formulaReady, this, [this] { update(); });
}

QVTableGridItem::~QVTableGridItem() {
    if (popup_) delete popup_.data();
    if (tip_) delete tip_.data();
    if (state_) state_->deactivate();
}

void QVTableGridItem::rebuild() {
    if (bool(flags() & ItemAcceptsInputMethod) != state_->cellEditor().inlineEditing()) {
        setFlag(ItemAcceptsInputMethod, state_->cellEditor().inlineEditing());
        if (!state_->cellEditor().inlineEditing()) preedit_.clear();
        if (hasActiveFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
    Q_EMIT relayoutRequested();
    update();
    syncFormulaPopup();
    syncFillHandle();
}

QVariantList QVTableGridItem::itemMapParts() const {
    QVariantList parts;
    const auto& s = *state_;
    const table::TableNodePtr& node = s.node();
    if (!node) return parts;
    for (int r = 0; r < node->rowCount(); ++r) {
        for (int c = 0; c < node->colCount(); ++c) {
            const QRectF rect = cellRect(r, c);
            if (rect.isEmpty()) continue;
            const bool editing = s.cellEditor().inlineEditing() && s.cellEditor().editingRow() == r && s.cellEditor().editingCol() == c;
            QVariantMap part;
            part[QStringLiteral("name")] = QStringLiteral("tableCell_%1_%2").arg(r).arg(c);
            part[QStringLiteral("x")] = rect.x();
            part[QStringLiteral("y")] = rect.y();
            part[QStringLiteral("width")] = rect.width();
            part[QStringLiteral("height")] = rect.height();
            part[QStringLiteral("text")] = editing ? s.cellEditor().inlineEditText() : table::cellPlainText(node->cellAt(r, c));
            part[QStringLiteral("caret")] = editing;
            parts.append(part);
        }
    }
    return parts;
}

QRectF QVTableGridItem::editedCellBox() const {
    const auto& s = *state_;
    if (!s.cellEditor().inlineEditing() || !s.cellEditor().editingRow() || !s.cellEditor().editingCol()) return {};
    QRectF rect = cellRect(*s.cellEditor().editingRow(), *s.cellEditor().editingCol());
    if (rect.isEmpty()) return {};
    if (auto region = s.getMergedRegionAt(*s.cellEditor().editingRow(), *s.cellEditor().editingCol())) {
        const auto& l = s.lastLayout();
        double w = 0, h = 0;
        for (int c = region->startCol; c <= region->endCol && c < l.columnWidths.size(); ++c) w += l.columnWidths[c];
        for (int r = region->startRow; r <= region->endRow && r < l.rowHeights.size(); ++r) h += l.rowHeights[r];
        rect.setSize(QSizeF(w, h));
    }
    return rect;
}

void QVTableGridItem::syncFillHandle() {
    const QRectF box = editedCellBox();
    if (box.isEmpty()) {
        // A handle still pressed ends with its pointer; only then it goes.
        if (fillHandle_ && !state_->autoFill().busy()) {
            fillHandle_->setVisible(false);
            fillHandle_->deleteLater();
            fillHandle_ = nullptr;
        }
        return;
    }
    if (!fillHandle_) {
        fillHandle_ = new FillHandleWidget(this);
        fillHandle_->setObjectName(QStringLiteral("QVTableFillHandle"));
        fillHandle_->setZ(2);
        QVTableComponentState* s = state_;
        connect(fillHandle_, &FillHandleWidget::down, s,
                [s](int id, QPointF, qint64 timestampMs) { s->autoFill().handleDown(id, timestampMs); });
        connect(fillHandle_, &FillHandleWidget::moved, s, [s](int id, QPointF global) { s->autoFill().handleMove(id, global); });
        connect(fillHandle_, &FillHandleWidget::up, s, [s](int id) { s->autoFill().handleUp(id); });
        connect(fillHandle_, &FillHandleWidget::canceled, s, [s](int id) { s->autoFill().handleCancel(id); });
    }
    // The editing box's border colour; centred on the box's corner.
    fillHandle_->setColor(state_->ink(0.45));
    const QPointF corner = box.bottomRight() - QPointF(1, 1);
    fillHandle_->setSize(QSizeF(FillHandleWidget::kSize, FillHandleWidget::kSize));
    fillHandle_->setPosition(corner - QPointF(FillHandleWidget::kSize / 2, FillHandleWidget::kSize / 2));
    const QRectF vp = gridViewportRect();
    fillHandle_->setVisible(corner.x() > vp.left() && corner.x() <= vp.right() + 1);
}

// Menus and dialogs are made in the engine of the nearest item that has one.
QQuickItem* QVTableGridItem::overlayContext() {
    for (QQuickItem* i = this; i; i = i->parentItem())
        if (qmlEngine(i)) return i;
    return this;
}

void QVTableGridItem::syncFormulaPopup() {
    const auto& s = *state_;
    if (!s.formulas().autocompleteShown() || !s.cellEditor().inlineEditing() || !window()) {
        // Later: a pick arrives inside the popup's own release.
        if (popup_) {
            popup_->setVisible(false);
            popup_->deleteLater();
            popup_ = nullptr;
        }
        return;
    }
    if (!popup_) popup_ = new QVFormulaPopupItem(state_, window()->contentItem());
    std::optional<QRectF> field;
    if (s.cellEditor().editingRow() && s.cellEditor().editingCol()) {
        const QRectF cell = cellRect(*s.cellEditor().editingRow(), *s.cellEditor().editingCol());
        if (!cell.isEmpty()) field = QRectF(mapToScene(cell.topLeft()), cell.size());
    }
    const QRectF box = QVFormulaPopupItem::placement(field, mapToScene(state_->lastLayout().gridOrigin),
                                                     int(s.formulas().autocompleteItems().size()));
    popup_->setPosition(box.topLeft());
    popup_->setSize(box.size());
    popup_->update();
}

void QVTableGridItem::postFrame(std::function<void()> fn) {
    postFrame_.push_back(std::move(fn));
    if (postFrameQueued_) return;
    postFrameQueued_ = true;
    QTimer::singleShot(0, this, [this] { runPostFrame(); });
}

void QVTableGridItem::runPostFrame() {
    postFrameQueued_ = false;
    auto fns = std::move(postFrame_);
    postFrame_.clear();
    for (auto& fn : fns) fn();
}

void QVTableGridItem::requestTableFocus() { forceActiveFocus(Qt::OtherFocusReason); }

void QVTableGridItem::releaseTableFocus() {
    if (!hasActiveFocus()) return;
    // The surface is no focus scope: taking focus there leaves this scope's own in place.
    setFocus(false);
    if (view_) view_->forceActiveFocus(Qt::OtherFocusReason);
}

QVTableScrollable* QVTableGridItem::verticalScrollable() { return view_ ? scrollable_.get() : nullptr; }

std::optional<QPointF> QVTableGridItem::gridOriginInScrollable() const {
    if (!view_ || !parentItem() || height() <= 0) return std::nullopt;
    return mapToItem(view_, state_->lastLayout().gridOrigin);
}

std::optional<QPointF> QVTableGridItem::globalToGrid(const QPointF& global) const {
    if (!window() || height() <= 0) return std::nullopt;
    return toGrid(mapFromGlobal(global));
}

std::optional<QPointF> QVTableGridItem::globalToHViewport(const QPointF& global) const {
    if (!window() || height() <= 0) return std::nullopt;
    return mapFromGlobal(global) - gridViewportRect().topLeft();
}

double QVTableGridItem::screenWidth() const {
    if (window() && window()->screen()) return window()->screen()->size().width();
    if (auto* s = QGuiApplication::primaryScreen()) return s->size().width();
    return 1280;
}

// ---- Geometry ------------------------------------------------------------------

QPointF QVTableGridItem::toGrid(const QPointF& p) const {
    return p - state_->lastLayout().gridOrigin + QPointF(state_->hOffset(), 0);
}

QRectF QVTableGridItem::gridViewportRect() const {
    const auto& l = state_->lastLayout();
    const double h = l.rowTops.isEmpty() ? 0 : l.rowTops.last();
    return QRectF(l.gridOrigin.x(), l.gridOrigin.y() - l.colHeaderH, l.gridViewportWidth, h + l.colHeaderH);
}

bool QVTableGridItem::inGrid(const QPointF& p) const {
    const auto& l = state_->lastLayout();
    if (l.rowTops.isEmpty()) return false;
    const QRectF r(l.gridOrigin.x(), l.gridOrigin.y(), std::min(l.gridViewportWidth, l.totalColumnWidth),
                   l.rowTops.last());
    return r.contains(p);
}

QRectF QVTableGridItem::cellRect(int row, int col) const {
    const auto& l = state_->lastLayout();
    if (row < 0 || col < 0 || row >= l.rowHeights.size() || col >= l.columnWidths.size()) return {};
    double x = 0;
    for (int c = 0; c < col; ++c) x += l.columnWidths[c];
    return QRectF(l.gridOrigin.x() + x - state_->hOffset(), l.gridOrigin.y() + l.rowTops[row], l.columnWidths[col],
                  l.rowHeights[row]);
}

QRectF QVTableGridItem::columnHeaderRect(int col) const {
    const QRectF c = cellRect(0, col);
    const auto& l = state_->lastLayout();
    return QRectF(c.x(), l.gridOrigin.y() - l.colHeaderH, c.width(), l.colHeaderH);
}

QRectF QVTableGridItem::rowHeaderRect(int row) const {
    const QRectF c = cellRect(row, 0);
    const auto& l = state_->lastLayout();
    return QRectF(l.gridOrigin.x() - l.rowHeaderW, c.y(), l.rowHeaderW, c.height());
}

QRectF QVTableGridItem::cornerRect() const {
    const auto& l = state_->lastLayout();
    return QRectF(l.gridOrigin.x() - l.rowHeaderW, l.gridOrigin.y() - l.colHeaderH, l.rowHeaderW, l.colHeaderH);
}

QRectF QVTableGridItem::tickBoxRect(int row, int col) const {
    const QRectF cell = cellRect(row, col);
    if (cell.isEmpty()) return {};
    bool formula = false;
    const QString shown = state_->shownText(row, col, &formula);
    auto tick = QVTableComponentState::tickBox(shown);
    if (!tick) return {};
    const QRectF inner = cell.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY);
    const QFontMetricsF fm(state_->cellFont(row));
    const double labelW = tick->second.isEmpty() ? 0 : 4 + fm.horizontalAdvance(tick->second);
    const double rowW = std::min(inner.width(), kTickSize + labelW);
    double x = inner.left();
    const auto a = state_->getCellOrColumnAlign(row, col);
    if (a == QVColumnAlign::center) x = inner.center().x() - rowW / 2;
    else if (a == QVColumnAlign::right) x = inner.right() - rowW;
    return QRectF(x, inner.center().y() - kTickSize / 2, kTickSize, kTickSize);
}
