#include "widgets/table/qv_table_grid_item.h"

#include "core/doc_editor/attributed_text.h"
#include "widgets/common/band_fill.h"
#include "widgets/edge_resize_handle.h"
#include "widgets/math/formula_painter.h"
#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_header_drags.h"
#include "widgets/table/qv_table_sizing.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/table_cell_image_widget.h"
#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/table/qv_table_commands.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>

namespace detail_qv_table_grid_paint {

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

}  // namespace detail_qv_table_grid_paint

using namespace detail_qv_table_grid_paint;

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
    const auto bounds = state_->selection().selectionBounds();
    const bool rect = state_->selection().hasRect();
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
        const bool sel = c == state_->selection().activeCol_ || (rect && c >= bounds[2] && c <= bounds[3]);
        drawHeader(TableColorFades::headerKey(1, c), columnHeaderRect(c), QVTableComponentState::columnLabelLocal(c), sel,
                   state_->headerDrags().colFrom() == c);
        const QRectF h = columnHeaderRect(c);
        if (state_->headerDrags().colTo() == c) band_fill::fillRect(p, QRectF(h.left(), h.top(), 2, h.height()), primary);
        band_fill::fillRect(p, QRectF(h.right() - 1, h.top(), 1, h.height()),
                    state_->ink(state_->sizing().resizingCol() == c ? 0.4 : 0.08));
    }
    p->restore();
    for (int r = 0; r < state_->rows(); ++r) {
        const bool sel = r == state_->selection().activeRow_ || (rect && r >= bounds[0] && r <= bounds[1]);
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
    const int col = s.cellEditor().editingCol().value_or(s.selection().activeCol_);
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
    QString text = s.cellEditor().inlineEditText();
    int base = s.cellEditor().inlineSelectionBase();
    int extent = s.cellEditor().inlineSelectionExtent();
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
    const bool edited = s.cellEditor().inlineEditing() && s.cellEditor().editingRow() == row && s.cellEditor().editingCol() == col;
    QColor bg(0, 0, 0, 0);
    if (row == 0) bg = s.ink(0.06);
    else if (s.commands().zebraStripes() && row % 2 == 1) bg = s.ink(0.035);
    if (auto c = s.getCellColor(row, col)) bg = *c;
    if (!edited) {
        if (!s.selection().dragSelecting_ && !s.selection().hasRect() && s.selection().multiSelectedCells_.isEmpty() && s.selection().hoverRow_ == row)
            bg = blend(bg, s.ink(0.055));
        if (s.selection().inRect(row, col) || s.selection().multiSelectedCells_.contains(QVTableCell{row, col})) bg = blend(bg, s.ink(0.08));
    }
    const auto region = s.getMergedRegionAt(row, col);
    const bool anchor = region && region->startRow == row && region->startCol == col;
    bool activeCell = s.headersShown() && s.selection().activeRow_ == row && s.selection().activeCol_ == col;
    if (anchor && region->contains(s.selection().activeRow_, s.selection().activeCol_)) activeCell = true;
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
    struct Segment {
        QVCellTextRun run;
        QFont font;
        double width;
        FormulaPainter::Box box;
    };
    std::vector<Segment> segments;
    double total = 0;
    for (const auto& run : runs) {
        Segment segment{run, font, 0, {}};
        if (run.kind == QVCellTextRun::Kind::Math && formulas_) {
            segment.box = formulas_->box(run.text, MathMode::Inline, em);
            if (segment.box.failed) {
                segment.run = {QVCellTextRun::Kind::Plain, QLatin1Char('$') + run.text + QLatin1Char('$')};
                segment.font.setItalic(true);
                segment.width = QFontMetricsF(segment.font).horizontalAdvance(segment.run.text);
            } else {
                segment.width = segment.box.size.width();
            }
        } else {
            if (run.kind == QVCellTextRun::Kind::Code) {
                segment.font.setFamily(QStringLiteral("monospace"));
                segment.font.setPixelSize(std::max(1, int(std::lround(em * 0.9))));
            } else if (run.kind == QVCellTextRun::Kind::Bold) {
                segment.font.setWeight(QFont::Bold);
            } else if (run.kind == QVCellTextRun::Kind::Link) {
                segment.font.setUnderline(true);
            }
            const QString t = run.kind == QVCellTextRun::Kind::Math ? QLatin1Char('$') + run.text + QLatin1Char('$') : run.text;
            segment.width = QFontMetricsF(segment.font).horizontalAdvance(t);
        }
        total += segment.width;
        segments.push_back(segment);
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
    for (const auto& segment : segments) {
        const QFontMetricsF fm(segment.font);
        const double baseline = (fm.ascent() - fm.descent()) / 2;
        if (segment.run.kind == QVCellTextRun::Kind::Math && formulas_ && !segment.box.failed) {
            formulas_->paint(p, QPointF(cx, baseline), segment.run.text, MathMode::Inline, em, color);
        } else {
            if (segment.run.kind == QVCellTextRun::Kind::Code)
                band_fill::fillRect(p, QRectF(cx, -fm.height() / 2, segment.width, fm.height()), withAlpha(color, 0.08));
            p->setFont(segment.font);
            QColor pen = color;
            if (segment.run.kind == QVCellTextRun::Kind::Link) pen = QColor(0x1A, 0x73, 0xE8);
            if (segment.font.italic() && math) pen = errorColor;
            p->setPen(pen);
            p->drawText(QPointF(cx, baseline), segment.run.text);
        }
        cx += segment.width;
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
                if (state_->cellEditor().inlineEditing() && state_->cellEditor().editingRow() == r && state_->cellEditor().editingCol() == c)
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
