#include "widgets/table/qv_table_grid_item.h"

#include "core/doc_editor/attributed_text.h"
#include "core/doc_editor/editor.h"
#include "widgets/common/band_fill.h"
#include "widgets/edge_resize_handle.h"
#include "widgets/math/formula_painter.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/table/fill_handle_widget.h"
#include "widgets/table/qv_formula_popup_item.h"
#include "widgets/table/table_cell_image_widget.h"
#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_header_drags.h"
#include "widgets/table/qv_table_sizing.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace detail_qv_table_grid_item {

constexpr double kCellPadX = 12;
constexpr double kCellPadY = 10;
constexpr double kTickSize = 18;
constexpr double kDividerHit = 8;

QColor blend(QColor under, const QColor& over) {
    if (!under.isValid() || under.alpha() == 0) return over;
    const double a = over.alphaF() + under.alphaF() * (1 - over.alphaF());
    if (a <= 0) return QColor(0, 0, 0, 0);
    auto mix = [&](double o, double u) { return (o * over.alphaF() + u * under.alphaF() * (1 - over.alphaF())) / a; };
    QColor out;
    out.setRgbF(float(mix(over.redF(), under.redF())), float(mix(over.greenF(), under.greenF())),
                float(mix(over.blueF(), under.blueF())), float(a));
    return out;
}

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

Qt::Alignment alignFor(QVColumnAlign a) {
    switch (a) {
    case QVColumnAlign::center:
        return Qt::AlignHCenter;
    case QVColumnAlign::right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The editing box's content: an image cell stacks its picture (three shares)
// over the field (one share, never less than a line), 4 px apart.
struct EditingContent {
    QRectF picture;
    QRectF field;
};
EditingContent editingContent(const QRectF& cell, bool image, double lineHeight) {
    const QRectF content = cell.adjusted(10.5, 8.5, -10.5, -8.5);
    if (!image) return {QRectF(), content};
    const double h = std::max(0.0, content.height() - 4);
    const double fieldH = std::min(h, std::max(h / 4, lineHeight + 8));
    const QRectF picture(content.topLeft(), QSizeF(content.width(), h - fieldH));
    return {picture, QRectF(content.left(), picture.bottom() + 4, content.width(), fieldH)};
}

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

}  // namespace detail_qv_table_grid_item

using namespace detail_qv_table_grid_item;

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
    if (bool(flags() & ItemAcceptsInputMethod) != state_->inlineEditing()) {
        setFlag(ItemAcceptsInputMethod, state_->inlineEditing());
        if (!state_->inlineEditing()) preedit_.clear();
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
            const bool editing = s.inlineEditing() && s.editingRow_ == r && s.editingCol_ == c;
            QVariantMap part;
            part[QStringLiteral("name")] = QStringLiteral("tableCell_%1_%2").arg(r).arg(c);
            part[QStringLiteral("x")] = rect.x();
            part[QStringLiteral("y")] = rect.y();
            part[QStringLiteral("width")] = rect.width();
            part[QStringLiteral("height")] = rect.height();
            part[QStringLiteral("text")] = editing ? s.inlineEditText() : table::cellPlainText(node->cellAt(r, c));
            part[QStringLiteral("caret")] = editing;
            parts.append(part);
        }
    }
    return parts;
}

QRectF QVTableGridItem::editedCellBox() const {
    const auto& s = *state_;
    if (!s.inlineEditing() || !s.editingRow_ || !s.editingCol_) return {};
    QRectF rect = cellRect(*s.editingRow_, *s.editingCol_);
    if (rect.isEmpty()) return {};
    if (auto region = s.getMergedRegionAt(*s.editingRow_, *s.editingCol_)) {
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
        connect(fillHandle_, &FillHandleWidget::down, s, [s](int id, QPointF) { s->autoFill().handleDown(id); });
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
    if (!s.formulas().autocompleteShown() || !s.inlineEditing() || !window()) {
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
    if (s.editingRow_ && s.editingCol_) {
        const QRectF cell = cellRect(*s.editingRow_, *s.editingCol_);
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

// ---- Painting ------------------------------------------------------------------

void QVTableGridItem::scheduleFadeTick() {
    if (fadeTick_ || !fades_.running() || !state_ || !state_->timers()) return;
    fadeTick_ = state_->timers()->startSingleShot(std::chrono::milliseconds(16), [this] {
        auto keep = std::move(fadeTick_);
        fades_.advance(16);
        update();
    });
}

void QVTableGridItem::paint(QPainter* p) {
    const auto& l = state_->lastLayout();
    paintedRows_ = 0;
    if (state_->rows() < 1 || state_->cols() < 1 || l.rowTops.isEmpty()) return;
    p->setRenderHint(QPainter::Antialiasing, true);
    const QRectF frame(l.frameLeft, l.margin, l.frameWidth, std::max(0.0, l.height - 2 * l.margin));
    if (auto t = state_->typography()) {
        QPainterPath path;
        path.addRoundedRect(frame, 8, 8);
        p->fillPath(path, t->paperColor);
    }
    paintHeaders(p);

    const QRectF viewport(l.gridOrigin.x(), l.gridOrigin.y(), l.gridViewportWidth + 0.5, l.rowTops.last());
    p->save();
    p->setClipRect(viewport);
    QList<QVTableCell> anchors;
    for (int r = l.firstRow; r <= l.lastRow; ++r) {
        ++paintedRows_;
        for (int c = 0; c < state_->cols(); ++c) {
            if (auto region = state_->getMergedRegionAt(r, c)) {
                if (region->startRow == r && region->startCol == c) anchors << QVTableCell{r, c};
                continue;
            }
            const QRectF rect = cellRect(r, c);
            // Columns scrolled out of the viewport are clipped away anyway:
            // shaping their texts is most of a wide table's paint.
            if (rect.right() < viewport.left() || rect.left() > viewport.right()) continue;
            paintCell(p, r, c, rect, rect.width(), rect.height());
        }
    }
    // Regions last, over the slots they cover.
    for (const auto& a : anchors) {
        auto region = state_->getMergedRegionAt(a.row, a.col);
        const QRectF first = cellRect(region->startRow, region->startCol);
        double w = 0;
        double h = 0;
        for (int c = region->startCol; c <= std::min(region->endCol, state_->cols() - 1); ++c) w += l.columnWidths[c];
        for (int r = region->startRow; r <= std::min(region->endRow, state_->rows() - 1); ++r) h += l.rowHeights[r];
        paintCell(p, a.row, a.col, QRectF(first.topLeft(), QSizeF(w, h)), w, h);
    }
    p->restore();
    // Painting may run on the render thread: the tick starts on the item's own.
    if (fades_.running()) QMetaObject::invokeMethod(this, &QVTableGridItem::scheduleFadeTick, Qt::QueuedConnection);

    // Horizontal scrollbar while the columns overflow.
    if (l.overflow) {
        const double track = l.gridViewportWidth;
        const double thumb = std::max(24.0, track * track / l.totalColumnWidth);
        const double x = l.gridOrigin.x() + (track - thumb) * (state_->hOffset() / std::max(1.0, state_->hMaxExtent()));
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, l.gridOrigin.y() + l.rowTops.last() - 10, thumb, 10), 6, 6);
        p->fillPath(bar, state_->ink(0.25));
    }

    paintHeaderDragImage(p);

    if (l.frameHandleShown) {
        EdgeResizeHandleStyle style;
        style.setProperty("vertical", true);
        style.setProperty("active", state_->sizing().frameResizing());
        style.setProperty("thickness", 4.0);
        const double t = style.visibleThickness();
        const QRectF r(l.frameHandleRect.center().x() - t / 2, l.frameHandleRect.center().y() - 24, t, 48);
        QPainterPath path;
        path.addRoundedRect(r, t / 2, t / 2);
        p->fillPath(path, state_->ink(1.0));
    }
}

// The raised copy of a dragged header under the pointer: its label on a box
// of the header's size, along the drag's axis.
QRectF QVTableGridItem::headerDragImageBox(QString* label) const {
    const auto& s = *state_;
    if (!headerDragPos_) return {};
    if (s.headerDrags().rowFrom() >= 0 && s.headerDrags().rowFrom() < s.rows()) {
        const QRectF h = rowHeaderRect(s.headerDrags().rowFrom());
        if (label) *label = QString::number(s.headerDrags().rowFrom() + 1);
        return QRectF(h.left(), headerDragPos_->y() - h.height() / 2, h.width(), h.height());
    }
    if (s.headerDrags().colFrom() >= 0 && s.headerDrags().colFrom() < s.cols()) {
        const QRectF h = columnHeaderRect(s.headerDrags().colFrom());
        if (label) *label = QVTableComponentState::columnLabelLocal(s.headerDrags().colFrom());
        return QRectF(headerDragPos_->x() - h.width() / 2, h.top(), h.width(), h.height());
    }
    return {};
}

void QVTableGridItem::paintHeaderDragImage(QPainter* p) const {
    const auto& s = *state_;
    QString label;
    const QRectF box = headerDragImageBox(&label);
    if (box.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    for (int i = 1; i <= 4; ++i) {
        QPainterPath shadow;
        shadow.addRoundedRect(box.adjusted(-i * 0.5, 0, i * 0.5, i), 3 + i * 0.5, 3 + i * 0.5);
        p->fillPath(shadow, QColor(0, 0, 0, 12));
    }
    QPainterPath path;
    path.addRoundedRect(box, 3, 3);
    if (auto t = s.typography()) p->fillPath(path, t->paperColor);
    p->fillPath(path, s.headerFillFor(true));
    QFont font = s.cellFont(1);
    font.setPixelSize(std::max(1, int(std::lround(s.kHeaderFontSize()))));
    font.setWeight(QFont::DemiBold);
    p->setFont(font);
    p->setPen(s.ink(0.8));
    p->drawText(box, Qt::AlignCenter, label);
    p->restore();
}

void QVTableGridItem::paintHeaders(QPainter* p) const {
    const auto& l = state_->lastLayout();
    if (!l.headersShown) return;
    QFont font = state_->cellFont(1);
    font.setPixelSize(std::max(1, int(std::lround(state_->kHeaderFontSize()))));
    font.setWeight(QFont::DemiBold);
    p->setFont(font);
    const auto bounds = state_->selectionBounds();
    const bool rect = state_->hasRect();
    const bool allRows = rect && bounds[0] == 0 && bounds[1] == state_->rows() - 1;
    const bool allCols = rect && bounds[2] == 0 && bounds[3] == state_->cols() - 1;
    const QColor primary(0x1e, 0x88, 0xe5);
    auto drawHeader = [&](quint64 key, const QRectF& r, const QString& label, bool selected, bool dragged = false) {
        // The header being moved stays in place, faded.
        p->setOpacity(dragged ? 0.3 : 1.0);
        QColor fill = state_->headerFillFor(selected);
        if (dragged) fill.setAlphaF(fill.alphaF() * 0.5f);
        band_fill::fillRect(p, r, fades_.at(key, fill));
        p->setPen(state_->ink(0.9));
        p->drawText(r, Qt::AlignCenter, label);
        p->setOpacity(1.0);
    };
    drawHeader(TableColorFades::headerKey(0, 0), cornerRect(), QString(), allRows && allCols);
    {
        // The select-all mark of the corner.
        QFont icon(DialogIcons::fontFamily());
        icon.setPixelSize(int(std::lround(std::clamp(0.9 * state_->cellFont(1).pixelSize(), 14.0, 24.0))));
        p->save();
        p->setFont(icon);
        p->setPen(state_->ink(0.8));
        p->drawText(cornerRect(), Qt::AlignCenter, DialogIcons::glyph(QStringLiteral("select_all")));
        p->restore();
    }
    p->save();
    p->setClipRect(QRectF(l.gridOrigin.x(), l.gridOrigin.y() - l.colHeaderH, l.gridViewportWidth + 0.5, l.colHeaderH));
    for (int c = 0; c < state_->cols(); ++c) {
        const bool sel = c == state_->activeCol_ || (rect && c >= bounds[2] && c <= bounds[3]);
        drawHeader(TableColorFades::headerKey(1, c), columnHeaderRect(c), QVTableComponentState::columnLabelLocal(c), sel,
                   state_->headerDrags().colFrom() == c);
        const QRectF h = columnHeaderRect(c);
        if (state_->headerDrags().colTo() == c) band_fill::fillRect(p, QRectF(h.left(), h.top(), 2, h.height()), primary);
        band_fill::fillRect(p, QRectF(h.right() - 1, h.top(), 1, h.height()),
                    state_->ink(state_->sizing().resizingCol() == c ? 0.4 : 0.08));
    }
    p->restore();
    for (int r = 0; r < state_->rows(); ++r) {
        const bool sel = r == state_->activeRow_ || (rect && r >= bounds[0] && r <= bounds[1]);
        const QRectF h = rowHeaderRect(r);
        drawHeader(TableColorFades::headerKey(2, r), h, QString::number(r + 1), sel, state_->headerDrags().rowFrom() == r);
        if (state_->headerDrags().rowTo() == r) band_fill::fillRect(p, QRectF(h.left(), h.top(), h.width(), 2), primary);
        band_fill::fillRect(p, QRectF(h.left(), h.bottom() - 1, h.width(), 1), state_->ink(state_->sizing().resizingRow() == r ? 0.4 : 0.08));
    }
}

// The field: a 1 px box with a faint shadow, the text in the cell's alignment,
// the selection and a 2 px caret; line feeds start new lines.
void QVTableGridItem::paintEditingCell(QPainter* p, int row, const QRectF& rect) const {
    const auto& s = *state_;
    const int col = s.editingCol_.value_or(s.activeCol_);
    const QColor border = s.ink(0.45);
    const QRectF box = rect.adjusted(1, 1, -1, -1);
    QColor shadow = border;
    shadow.setAlphaF(0.06f);
    p->setPen(QPen(shadow, 3));
    p->setBrush(Qt::NoBrush);
    p->drawRect(box.adjusted(-1, -1, 1, 1));
    p->setPen(QPen(border, 1));
    p->drawRect(box);
    const QFont font = s.cellFont(row);
    const QFontMetricsF fm(font);
    const bool image = s.node() && s.node()->cellImageAt(row, col).has_value();
    const QRectF inner = editingContent(rect, image, fm.height()).field.adjusted(6, 4, -6, -4);
    p->setFont(font);
    QString text = s.inlineEditText();
    int base = s.inlineSelectionBase();
    int extent = s.inlineSelectionExtent();
    if (!preedit_.isEmpty() && extent >= 0) {
        text.insert(extent, preedit_);
        base = extent = extent + int(preedit_.size());
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    const double lineH = fm.height();
    double y = inner.center().y() - lineH * lines.size() / 2;
    const Qt::Alignment align = alignFor(s.getCellOrColumnAlign(row, col));
    const int selA = std::min(base, extent);
    const int selB = std::max(base, extent);
    const QColor selection = withAlpha(s.textColor(), s.textColor().lightnessF() > 0.5 ? 0.35 : 0.22);
    int offset = 0;
    for (const QString& line : lines) {
        const double w = fm.horizontalAdvance(line);
        double x = inner.left();
        if (align & Qt::AlignHCenter) x = inner.center().x() - w / 2;
        else if (align & Qt::AlignRight) x = inner.right() - w;
        const int lineEnd = offset + int(line.size());
        if (selA >= 0 && selA != selB && selB > offset && selA <= lineEnd) {
            const double x0 = x + fm.horizontalAdvance(line.left(std::max(0, selA - offset)));
            const double x1 = x + fm.horizontalAdvance(line.left(std::min(int(line.size()), selB - offset)));
            band_fill::fillRect(p, QRectF(x0, y, std::max(2.0, x1 - x0), lineH), selection);
        }
        p->setPen(s.ink(1.0));
        p->drawText(QPointF(x, y + fm.ascent()), line);
        if (extent >= offset && extent <= lineEnd && hasActiveFocus()) {
            const double cx = x + fm.horizontalAdvance(line.left(extent - offset));
            band_fill::fillRect(p, QRectF(cx, y, 2, lineH), s.ink(0.95));
        }
        offset = lineEnd + 1;
        y += lineH;
    }
}

void QVTableGridItem::paintCell(QPainter* p, int row, int col, const QRectF& rect, double, double) const {
    const auto& s = *state_;
    const bool edited = s.inlineEditing_ && s.editingRow_ == row && s.editingCol_ == col;
    QColor bg(0, 0, 0, 0);
    if (row == 0) bg = s.ink(0.06);
    else if (s.zebraStripes_ && row % 2 == 1) bg = s.ink(0.035);
    if (auto c = s.getCellColor(row, col)) bg = *c;
    if (!edited) {
        if (!s.dragSelecting_ && !s.hasRect() && s.multiSelectedCells_.isEmpty() && s.hoverRow_ == row)
            bg = blend(bg, s.ink(0.055));
        if (s.inRect(row, col) || s.multiSelectedCells_.contains(QVTableCell{row, col})) bg = blend(bg, s.ink(0.08));
    }
    const auto region = s.getMergedRegionAt(row, col);
    const bool anchor = region && region->startRow == row && region->startCol == col;
    bool activeCell = s.headersShown() && s.activeRow_ == row && s.activeCol_ == col;
    if (anchor && region->contains(s.activeRow_, s.activeCol_)) activeCell = true;
    if (activeCell && !edited) bg = blend(bg, s.ink(0.06));
    if (s.autoFill().inPreview(row, col)) bg = blend(bg, QColor::fromRgbF(0.13f, 0.59f, 0.95f, 0.15f));
    for (const auto& ref : s.formulas().references()) {
        if (ref.cells.contains(std::pair(row, col))) {
            bg = blend(bg, withAlpha(formula_aids::referenceColor(ref.colorIndex), 0.2));
            break;
        }
    }
    bg = fades_.at(TableColorFades::cellKey(row, col), bg);
    if (bg.alpha() > 0) band_fill::fillRect(p, rect, bg);
    // Borders: right and bottom, not at the table's outer edges.
    const int lastCol = anchor ? region->endCol : col;
    const int lastRow = anchor ? region->endRow : row;
    if (lastCol < s.cols() - 1) band_fill::fillRect(p, QRectF(rect.right() - 1, rect.top(), 1, rect.height()), s.ink(0.10));
    if (lastRow < s.rows() - 1) {
        const double t = row == 0 ? 1.5 : 1.0;
        band_fill::fillRect(p, QRectF(rect.left(), rect.bottom() - t, rect.width(), t), s.ink(0.10));
    }
    const QRectF inner = rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY);
    if (edited) {
        paintEditingCell(p, row, rect);
        return;
    }
    paintCellContent(p, row, col, inner, false);
    if (activeCell) {
        p->setPen(QPen(s.ink(0.45), 1));
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void QVTableGridItem::paintCellContent(QPainter* p, int row, int col, const QRectF& innerIn, bool) const {
    const auto& s = *state_;
    QRectF inner = innerIn;
    QFont font = s.cellFont(row);
    if (auto factor = s.getCellFontSize(row, col); factor && *factor != 1.0 && *factor > 0)
        font.setPixelSize(std::max(1, int(std::lround(s.fontSize() * *factor))));
    QColor color = s.getCellFontColor(row, col).value_or(s.textColor());
    const Qt::Alignment align = alignFor(s.getCellOrColumnAlign(row, col));
    bool formula = false;
    bool hasResult = false;
    const QString shown = s.shownText(row, col, &formula, &hasResult);
    // An image takes the upper part; text goes below it.
    if (s.node()->cellImageAt(row, col)) {
        if (shown.isEmpty()) return;
        const double imageH = inner.height() * 0.75;
        inner.setTop(inner.top() + imageH + 4);
    }
    if (auto tick = QVTableComponentState::tickBox(shown)) {
        const QRectF box = tickBoxRect(row, col);
        p->setPen(QPen(withAlpha(color, 0.8), 1.6));
        p->setBrush(Qt::NoBrush);
        const QRectF b = box.adjusted(2.5, 2.5, -2.5, -2.5);
        p->drawRoundedRect(b, 2, 2);
        if (tick->first) {
            QPainterPath check;
            check.moveTo(b.left() + b.width() * 0.2, b.top() + b.height() * 0.5);
            check.lineTo(b.left() + b.width() * 0.42, b.top() + b.height() * 0.72);
            check.lineTo(b.left() + b.width() * 0.8, b.top() + b.height() * 0.28);
            p->drawPath(check);
        }
        if (!tick->second.isEmpty()) {
            QFont f = font;
            f.setStrikeOut(tick->first);
            p->setFont(f);
            p->setPen(tick->first ? withAlpha(color, 0.6) : color);
            const QRectF label(box.right() + 4, inner.top(), std::max(0.0, inner.right() - box.right() - 4),
                               inner.height());
            p->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, tick->second);
        }
        return;
    }
    if (formula) {
        if (hasResult) font.setItalic(true);
        p->setFont(font);
        p->setPen(color);
        const QFontMetricsF fm(font);
        const double w = fm.horizontalAdvance(shown);
        if (w > inner.width() && w > 0) {
            // Scaled down to fit, never up.
            const double k = inner.width() / w;
            p->save();
            p->translate(inner.left(), inner.center().y());
            p->scale(k, k);
            p->drawText(QRectF(0, -inner.height() / (2 * k), inner.width() / k, inner.height() / k),
                        align | Qt::AlignVCenter, shown);
            p->restore();
        } else {
            p->drawText(inner, align | Qt::AlignVCenter, shown);
        }
        return;
    }
    const auto& cell = s.node()->cellAt(row, col);
    bool math = false;
    for (const auto& ph : cell.placeholders()) math = math || std::dynamic_pointer_cast<const docedit::InlineMathPlaceholder>(ph);
    const bool markup = !math && QVTableComponentState::hasMarkup(shown);
    if (!math && !markup) {
        p->setFont(font);
        p->setPen(color);
        p->drawText(inner, align | Qt::AlignVCenter | Qt::TextWordWrap, shown);
        return;
    }
    // Runs on one line: text, code, bold, links and formulas.
    std::vector<QVCellTextRun> runs;
    if (math) {
        QString pending;
        const QString text = cell.text();
        for (int i = 0; i < text.size(); ++i) {
            auto ph = std::dynamic_pointer_cast<const docedit::InlineMathPlaceholder>(cell.placeholderAt(i));
            if (ph) {
                if (!pending.isEmpty()) runs.push_back({QVCellTextRun::Kind::Plain, pending});
                pending.clear();
                runs.push_back({QVCellTextRun::Kind::Math, ph->latex});
            } else {
                pending += text.at(i);
            }
        }
        if (!pending.isEmpty()) runs.push_back({QVCellTextRun::Kind::Plain, pending});
    } else {
        runs = QVTableComponentState::richCellTextRuns(shown);
    }
    const double em = font.pixelSize();
    struct Piece {
        QVCellTextRun run;
        QFont font;
        double width;
        FormulaPainter::Box box;
    };
    std::vector<Piece> pieces;
    double total = 0;
    for (const auto& run : runs) {
        Piece piece{run, font, 0, {}};
        if (run.kind == QVCellTextRun::Kind::Math && formulas_) {
            piece.box = formulas_->box(run.text, MathMode::Inline, em);
            if (piece.box.failed) {
                piece.run = {QVCellTextRun::Kind::Plain, QLatin1Char('$') + run.text + QLatin1Char('$')};
                piece.font.setItalic(true);
                piece.width = QFontMetricsF(piece.font).horizontalAdvance(piece.run.text);
            } else {
                piece.width = piece.box.size.width();
            }
        } else {
            if (run.kind == QVCellTextRun::Kind::Code) {
                piece.font.setFamily(QStringLiteral("monospace"));
                piece.font.setPixelSize(std::max(1, int(std::lround(em * 0.9))));
            } else if (run.kind == QVCellTextRun::Kind::Bold) {
                piece.font.setWeight(QFont::Bold);
            } else if (run.kind == QVCellTextRun::Kind::Link) {
                piece.font.setUnderline(true);
            }
            const QString t = run.kind == QVCellTextRun::Kind::Math ? QLatin1Char('$') + run.text + QLatin1Char('$') : run.text;
            piece.width = QFontMetricsF(piece.font).horizontalAdvance(t);
        }
        total += piece.width;
        pieces.push_back(piece);
    }
    const bool fit = math || shown.contains(QLatin1Char('$'));
    const double k = (fit && total > inner.width() && total > 0) ? inner.width() / total : 1.0;
    double x = inner.left();
    if (align & Qt::AlignHCenter) x = inner.center().x() - total * k / 2;
    else if (align & Qt::AlignRight) x = inner.right() - total * k;
    p->save();
    p->setClipRect(inner.adjusted(-2, -2, 2, 2));
    p->translate(x, inner.center().y());
    p->scale(k, k);
    double cx = 0;
    const QColor errorColor(0xB3, 0x26, 0x1E);
    for (const auto& piece : pieces) {
        const QFontMetricsF fm(piece.font);
        const double baseline = (fm.ascent() - fm.descent()) / 2;
        if (piece.run.kind == QVCellTextRun::Kind::Math && formulas_ && !piece.box.failed) {
            formulas_->paint(p, QPointF(cx, baseline), piece.run.text, MathMode::Inline, em, color);
        } else {
            if (piece.run.kind == QVCellTextRun::Kind::Code)
                band_fill::fillRect(p, QRectF(cx, -fm.height() / 2, piece.width, fm.height()), withAlpha(color, 0.08));
            p->setFont(piece.font);
            QColor pen = color;
            if (piece.run.kind == QVCellTextRun::Kind::Link) pen = QColor(0x1A, 0x73, 0xE8);
            if (piece.font.italic() && math) pen = errorColor;
            p->setPen(pen);
            p->drawText(QPointF(cx, baseline), piece.run.text);
        }
        cx += piece.width;
    }
    p->restore();
}

void QVTableGridItem::syncImageItems() {
    std::map<std::pair<int, int>, QPointer<TableCellImageWidget>> next;
    const auto& l = state_->lastLayout();
    if (state_->node() && !l.rowTops.isEmpty()) {
        for (int r = l.firstRow; r <= l.lastRow; ++r) {
            for (int c = 0; c < state_->cols(); ++c) {
                auto ref = state_->node()->cellImageAt(r, c);
                if (!ref) continue;
                auto region = state_->getMergedRegionAt(r, c);
                if (region && (region->startRow != r || region->startCol != c)) continue;
                QPointer<TableCellImageWidget> w;
                if (auto it = images_.find({r, c}); it != images_.end()) {
                    w = it->second;
                    images_.erase(it);
                }
                if (!w) {
                    w = new TableCellImageWidget(this);
                    w->setObjectName(QStringLiteral("QVTableCellImage"));
                    w->setHost(state_->host());
                }
                w->setResourceId(*ref);
                QRectF rect = cellRect(r, c);
                if (region) {
                    double wsum = 0, hsum = 0;
                    for (int cc = region->startCol; cc <= region->endCol && cc < state_->cols(); ++cc) wsum += l.columnWidths[cc];
                    for (int rr = region->startRow; rr <= region->endRow && rr < state_->rows(); ++rr) hsum += l.rowHeights[rr];
                    rect.setSize(QSizeF(wsum, hsum));
                }
                QRectF inner = rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY);
                if (state_->inlineEditing() && state_->editingRow_ == r && state_->editingCol_ == c)
                    inner = editingContent(rect, true, QFontMetricsF(state_->cellFont(r)).height()).picture;
                else if (!state_->shownText(r, c).isEmpty())
                    inner.setHeight(inner.height() * 0.75);
                w->setPosition(inner.topLeft());
                w->setSize(inner.size());
                const QRectF vp = gridViewportRect();
                w->setVisible(inner.right() > vp.left() && inner.left() < vp.right());
                next[{r, c}] = w;
            }
        }
    }
    for (auto& [k, w] : images_) {
        if (w) w->deleteLater();
    }
    images_ = std::move(next);
}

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
        if (e->button() == Qt::LeftButton && !s.inlineEditing() && tickBoxRect(pressCell_.row, pressCell_.col).contains(pos)) {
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
        const bool dragged = s.dragSelecting_;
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
        if (!tipCell_ || !window() || (s.inlineEditing() && s.editingRow_ == tipCell_->row && s.editingCol_ == tipCell_->col))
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
    bool consumed = state_->inlineEditing()
                        ? state_->inlineEditorKey(e->key(), e->modifiers(), e->text())
                        : state_->onTableKeyEvent(e->key(), e->modifiers(), e->text());
    if (!self) return;
    // What the table leaves goes on to the editor.
    e->setAccepted(consumed);
}

void QVTableGridItem::focusOutEvent(QFocusEvent* e) {
    QQuickPaintedItem::focusOutEvent(e);
    state_->onInlineEditorFocusChanged(false);
}

// Committed input-method text goes in at the caret; the composition is shown until then.
void QVTableGridItem::inputMethodEvent(QInputMethodEvent* e) {
    if (!state_->inlineEditing()) {
        e->ignore();
        return;
    }
    preedit_ = e->preeditString();
    if (!e->commitString().isEmpty()) {
        if (!state_->inlineSelectionValid()) {
            const int n = int(state_->inlineEditText().size());
            state_->setInlineSelection(n, n);
        }
        state_->insertTextAtCursor(e->commitString());
    }
    update();
    e->accept();
}

QVariant QVTableGridItem::inputMethodQuery(Qt::InputMethodQuery query) const {
    const auto& s = *state_;
    switch (query) {
    case Qt::ImEnabled:
        return s.inlineEditing();
    case Qt::ImCursorRectangle:
        return s.inlineEditing() ? cellRect(s.editingRow_.value_or(0), s.editingCol_.value_or(0)) : QRectF();
    case Qt::ImSurroundingText:
        return s.inlineEditText();
    case Qt::ImCursorPosition:
        return std::max(0, s.inlineSelectionExtent());
    case Qt::ImAnchorPosition:
        return std::max(0, s.inlineSelectionBase());
    default:
        return QQuickPaintedItem::inputMethodQuery(query);
    }
}
