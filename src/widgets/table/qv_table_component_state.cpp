// QVTableComponentState's lifetime, its metrics, and the sizing and layout of
// its grid.
#include "widgets/table/qv_table_component_state.h"

#include "core/doc_codec/ecma_regex.h"
#include "core/doc_editor/edit_requests.h"
#include "core/doc_editor/editor.h"
#include "core/table/table_clipboard.h"
#include "core/table/table_edit_host.h"
#include "core/table/table_edit_requests.h"
#include "core/table/table_formula_evaluator.h"
#include "widgets/table/qv_table_auto_fill.h"
#include "widgets/table/qv_table_cell_editor.h"
#include "widgets/table/qv_table_commands.h"
#include "widgets/table/qv_table_formula_editing.h"
#include "widgets/table/qv_table_header_drags.h"
#include "widgets/table/qv_table_menu_presenter.h"
#include "widgets/table/qv_table_selection.h"
#include "widgets/table/qv_table_sizing.h"

#include <QtCore/QDebug>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <optional>
#include <cmath>

namespace detail_qv_table_component_state {

constexpr int kVirtualRowsAbove = 30;
constexpr int kRowMargin = 5;
constexpr double kLineHeight = 1.35;

const Json* metaList(const Json& meta, const char* key) {
    if (!meta.is_object()) return nullptr;
    auto it = meta.find(key);
    if (it == meta.end() || !it->is_array() || it->empty()) return nullptr;
    return &*it;
}

// A stored column width or row height: a positive number held to its bounds.
std::optional<double> storedSize(const Json& meta, const char* key, int index, double lo, double hi) {
    const Json* list = metaList(meta, key);
    if (!list || index < 0 || index >= int(list->size())) return std::nullopt;
    const Json& v = (*list)[size_t(index)];
    if (!v.is_number() || v.get<double>() <= 0) return std::nullopt;
    return std::clamp(v.get<double>(), lo, hi);
}

// Lines a text takes at a width, times the cell's line height.
double textHeight(const QString& text, const QFont& font, double width) {
    if (text.isEmpty()) return 0;
    const double lineH = QFontMetricsF(font).height() * kLineHeight;
    int lines = 0;
    for (const QString& para : text.split(QLatin1Char('\n'))) {
        QTextLayout tl(para, font);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(opt);
        tl.beginLayout();
        int n = 0;
        while (true) {
            QTextLine line = tl.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(std::max(1.0, width));
            ++n;
        }
        tl.endLayout();
        lines += std::max(1, n);
    }
    return lines * lineH;
}

}  // namespace detail_qv_table_component_state

using namespace detail_qv_table_component_state;

QVTableComponentState::QVTableComponentState(Params params, QVTableStateEnvironment* env, QObject* parent)
    : QObject(parent),
      params_(std::move(params)),
      env_(env),
      node_(params_.node),
      editor_(params_.editor),
      host_(params_.host),
      fontFamily_(params_.fontFamily),
      fontSize_(params_.fontSize),
      textColor_(params_.textColor.isValid() ? params_.textColor : QColor(Qt::black)),
      timers_(params_.timers ? params_.timers : TimerSource::system()),
      selection_(std::make_unique<QVTableSelection>(*this)),
      cellEditor_(std::make_unique<QVTableCellEditor>(*this)),
      autoFill_(std::make_unique<QVTableAutoFill>(*this)),
      formulas_(std::make_unique<QVTableFormulaEditing>(*this)),
      headerDrags_(std::make_unique<QVTableHeaderDrags>(*this)),
      sizing_(std::make_unique<QVTableSizing>(*this)),
      menus_(std::make_unique<QVTableMenuPresenter>(*this)),
      commands_(std::make_unique<QVTableCommands>(*this)) {
    connect(this, &QVTableComponentState::menuRequested, this, &QVTableComponentState::onMenuRequested);
    if (editor_) {
        selectionConnection_ = connect(&editor_->composer(), &docedit::DocumentComposer::selectionChanged, this,
                                       [this] { onDocumentSelectionChanged(); });
        nodeSelected_ = selectionOnTable();
    }
    const QString id = nodeId();
    auto saved = savedActiveCells().find(id);
    if (saved != savedActiveCells().end()) {
        selection_->activeRow_ = std::clamp(saved->row, 0, std::max(0, rows() - 1));
        selection_->activeCol_ = std::clamp(saved->col, 0, std::max(0, cols() - 1));
        savedActiveCells().erase(saved);
    }
    if (rows() > kVirtualRowsAbove) {
        env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock() && mounted_) attachVirtualScrollListener();
        });
    }
    if (auto offset = pendingScrollRestore()) {
        pendingScrollRestore().reset();
        const double target = *offset;
        env_->postFrame([this, target, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock() || !mounted_) return;
            if (auto* s = env_->verticalScrollable()) {
                s->jumpTo(std::clamp(target, s->minExtent(), std::max(s->minExtent(), s->maxExtent())));
            }
            if (!env_->tableHasFocus() && !cellEditor_->inlineEditing()) env_->requestTableFocus();
        });
    }
}

QVTableComponentState::~QVTableComponentState() {
    *alive_ = false;
    QObject::disconnect(selectionConnection_);
    detachVirtualScrollListener();
    // The host may be gone by now: deactivate() has told it everything.
    chromeHideTimer_.reset();
    selection_->stopDragAutoScroll();
}

QHash<QString, QVTableCell>& QVTableComponentState::savedActiveCells() {
    static QHash<QString, QVTableCell> cells;
    return cells;
}

std::optional<double>& QVTableComponentState::pendingScrollRestore() {
    static std::optional<double> offset;
    return offset;
}

bool QVTableComponentState::active() const {
    return selectionOnTable() || editingInline() || commands_->menuOpen();
}

void QVTableComponentState::setState() {
    if (!mounted_) return;
    Q_EMIT changed();
    env_->rebuild();
}

void QVTableComponentState::deactivate() {
    if (!mounted_) return;
    savedActiveCells().insert(nodeId(), QVTableCell{selection_->activeRow_, selection_->activeCol_});
    if (host_ && host_->activeCell && host_->activeCell->tableId == nodeId()) host_->activeCell.reset();
    mounted_ = false;
    // The view may go with no save after it (rebuilt, the block's node
    // replaced, the focus in the cell's dialog): what the open cell holds is
    // written now. Unmounted first, so the write repaints no going item.
    if (cellEditor_->inlineEditing()) cellEditor_->closeForUnmount(host_ && host_->acceptsEdits());
    chromeHideTimer_.reset();
    selection_->stopDragAutoScroll();
    detachVirtualScrollListener();
}

void QVTableComponentState::updateNode(const table::TableNodePtr& node) {
    if (!node) return;
    if (node != node_) {
        columnAlignCache_.clear();
        sizing_->dropOverrides();
        cachedRowHeights_.reset();
        cachedRowTops_.reset();
        rowCacheState_ = -1;
    }
    node_ = node;
    if (rows() > kVirtualRowsAbove && !virtualScrollAttached_) attachVirtualScrollListener();
    if (rows() <= kVirtualRowsAbove && virtualScrollAttached_) detachVirtualScrollListener();
    selection_->fitTo(rows(), cols());
    cellEditor_->nodeReplaced();
    if (selection_->hoverRow_ && *selection_->hoverRow_ >= rows()) selection_->hoverRow_.reset();
    if (selection_->hoverCol_ && *selection_->hoverCol_ >= cols()) selection_->hoverCol_.reset();
}

// ---- Metrics -------------------------------------------------------------------

double QVTableComponentState::headerFontSizeFor(double f) { return std::clamp(f - 2, 10.0, std::max(f, 10.0)); }

double QVTableComponentState::colHeaderHeightFor(double f) { return std::clamp(headerFontSizeFor(f) + 8, 18.0, 64.0); }

double QVTableComponentState::rowHeaderWidthFor(double f, int rowCount) {
    const int digits = int(QString::number(std::max(0, rowCount)).size());
    return std::clamp(digits * headerFontSizeFor(f) * 0.62 + 12, 24.0, 200.0);
}

double QVTableComponentState::frameInset() const {
    const auto t = typography();
    return t ? 0.3 * t->ruleUnitPx : 8.0;
}

double QVTableComponentState::frameMargin() const {
    const auto t = typography();
    if (!t) return 6;
    return t->lined ? 0 : 0.5 * t->ruleUnitPx;
}

QString QVTableComponentState::columnLabelLocal(int column) {
    QString out;
    int n = column + 1;
    while (n > 0) {
        const int rem = (n - 1) % 26;
        out.prepend(QChar('A' + rem));
        n = (n - 1) / 26;
    }
    return out;
}

QColor QVTableComponentState::ink(double opacity) const {
    QColor c = textColor_;
    c.setAlphaF(opacity);
    return c;
}

// ---- Sizing --------------------------------------------------------------------

double QVTableComponentState::getColumnWidth(int col) const {
    if (const auto& o = sizing_->columnWidthsOverride(); o && col >= 0 && col < o->size()) return o->at(col);
    if (!node_) return 140;
    return storedSize(node_->tableMetadata(), table::metakey::kColumnWidths, col, 60.0, 2000.0).value_or(140);
}

QList<double> QVTableComponentState::getAllColumnWidths(int count) const {
    QList<double> out;
    for (int c = 0; c < count; ++c) out << getColumnWidth(c);
    return out;
}

double QVTableComponentState::getRowHeight(int row) const {
    if (const auto& o = sizing_->rowHeightsOverride(); o && row >= 0 && row < o->size()) return o->at(row);
    if (!node_) return 36;
    return storedSize(node_->tableMetadata(), table::metakey::kRowHeights, row, 28.0, 500.0).value_or(36);
}

QList<double> QVTableComponentState::getAllRowHeights(int count) const {
    QList<double> out;
    for (int r = 0; r < count; ++r) out << getRowHeight(r);
    return out;
}

bool QVTableComponentState::hasStoredOrOverrideWidths() const {
    return sizing_->columnWidthsOverride() || (node_ && metaList(node_->tableMetadata(), table::metakey::kColumnWidths));
}

bool QVTableComponentState::hasStoredOrOverrideHeights() const {
    return sizing_->rowHeightsOverride() || (node_ && metaList(node_->tableMetadata(), table::metakey::kRowHeights));
}

QFont QVTableComponentState::cellFont(int row, bool boldHeader) const {
    QFont f;
    if (!fontFamily_.isEmpty()) f.setFamily(fontFamily_);
    f.setPixelSize(std::max(1, int(std::lround(fontSize_))));
    if (row == 0 && boldHeader) f.setWeight(QFont::DemiBold);
    return f;
}

double QVTableComponentState::cellTextHeight(const QString& text, const QFont& font, const QString& fontKey,
                                             double width) const {
    QHash<QString, double>& byText = textHeights_[{fontKey, width}];
    if (const auto it = byText.constFind(text); it != byText.cend()) return *it;
    // Bounded: texts of edits long gone are let go together.
    if (textHeightCount_ > 50000) {
        textHeights_.clear();
        textHeightCount_ = 0;
        return cellTextHeight(text, font, fontKey, width);
    }
    const double h = textHeight(text, font, width);
    byText.insert(text, h);
    ++textHeightCount_;
    return h;
}

QList<double> QVTableComponentState::automaticRowHeights() const {
    QList<double> out;
    out.reserve(rows());
    for (int r = 0; r < rows(); ++r) {
        const QFont font = cellFont(r);
        const QString fontKey = font.key();
        double h = 44;
        for (int c = 0; c < cols(); ++c) {
            const QString text = table::cellFormulaText(node_->cellAt(r, c));
            const bool image = node_->cellImageAt(r, c).has_value();
            double cellH = 44;
            if (!text.isEmpty()) {
                const double th = cellTextHeight(text, font, fontKey, getColumnWidth(c) - 24) + 20;
                cellH = image ? 124 + th + 20 : th;
            } else if (image) {
                cellH = 124;
            }
            h = std::max(h, cellH);
        }
        out << std::clamp(h, 44.0, 150.0);
    }
    return out;
}

double QVTableComponentState::calculateAutoFitWidth(int col, const QFont& font) const {
    const QFontMetricsF fm(font);
    double w = 60;
    for (int r = 0; r < rows(); ++r) {
        const QString text = table::cellFormulaText(node_->cellAt(r, col));
        if (text.isEmpty()) continue;
        w = std::max(w, fm.horizontalAdvance(text.section(QLatin1Char('\n'), 0, 0)) + 24);
    }
    w = std::max(w, fm.horizontalAdvance(table::TableFormulaEvaluator::columnLabel(col)) + 24);
    return std::clamp(w, 60.0, 600.0);
}

double QVTableComponentState::calculateAutoFitHeight(int row, const QFont& font) const {
    double h = 28;
    for (int c = 0; c < cols(); ++c) {
        const QString text = table::cellFormulaText(node_->cellAt(row, c));
        const bool image = node_->cellImageAt(row, c).has_value();
        double cellH = image ? 108 : 28;
        if (!text.isEmpty()) cellH = textHeight(text, font, getColumnWidth(c) - 24) + 20 + (image ? 108 : 0);
        h = std::max(h, cellH);
    }
    return std::clamp(h, 28.0, 150.0);
}

// ---- Layout --------------------------------------------------------------------

double QVTableComponentState::layout(double width) {
    Layout l;
    const double layoutWidth = std::isfinite(width) && width > 0 ? width : 0;
    const double compWidth = std::isfinite(params_.availableWidth) && params_.availableWidth > 0 ? params_.availableWidth : 0;
    double scopeWidth = 0;
    if (params_.viewportScope) {
        if (auto s = params_.viewportScope(); s && std::isfinite(s->viewportWidth) && s->viewportWidth > 0)
            scopeWidth = s->viewportWidth;
    }
    double w = layoutWidth;
    if (w <= 0) w = compWidth;
    if (w <= 0) w = scopeWidth;
    if (w <= 0) w = measuredViewportWidth_;
    if (w <= 0) w = env_->screenWidth();
    if (compWidth <= 0 && scopeWidth <= 0 && measuredViewportWidth_ <= 0) scheduleMeasureEditorViewportWidth();
    availableWidth_ = w;
    l.width = w;

    if (!sizing_->frameWidth() && node_) {
        if (auto fw = table::TableMetadata(node_->tableMetadata()).frameWidth(); fw && *fw > 0) sizing_->adoptStoredFrameWidth(*fw);
    }

    const int r = rows();
    const int c = cols();
    const double g = frameInset();
    l.inset = g;
    l.margin = frameMargin();
    l.rowHeaderW = kRowHeaderW();
    l.colHeaderH = kColHeaderH();
    l.headersShown = headersShown();
    refreshActivity();

    // Frame width and place.
    const bool stored = hasStoredOrOverrideWidths();
    double sumCols = 0;
    for (int i = 0; i < c; ++i) sumCols += getColumnWidth(i);
    const double wc = l.rowHeaderW + sumCols + 2 * g;
    const QVTableFrameAlign frameAlign = sizing_->frameAlign();
    const QVTableWidthMode widthMode = sizing_->widthMode();
    const std::optional<double>& frameWidth = sizing_->frameWidth();
    const bool hug = wc < w && (stored || frameAlign != QVTableFrameAlign::left);
    const bool shrink = widthMode == QVTableWidthMode::fitContent && !frameWidth;
    double frameW;
    if (hug) frameW = std::clamp(wc, 60.0, std::max(60.0, w));
    else if (shrink) frameW = std::clamp(wc, 60.0, 20000.0);
    else if (frameWidth) frameW = std::clamp(*frameWidth, std::min(w, 360.0), 20000.0);
    else frameW = w;
    const double gw = stored ? sumCols : std::max(0.0, frameW - 2 * g - l.rowHeaderW);
    double leftOffset = 0;
    if (frameAlign == QVTableFrameAlign::center) leftOffset = (w - gw) / 2;
    else if (frameAlign == QVTableFrameAlign::right) leftOffset = w - gw;
    l.rightAligned = frameAlign == QVTableFrameAlign::right;
    if (l.rightAligned) frameW = std::clamp(frameW - g, 60.0, std::max(60.0, w));
    l.frameLeft = frameAlign == QVTableFrameAlign::left ? 0 : std::clamp(leftOffset - l.rowHeaderW - g, 0.0, w);
    l.frameWidth = frameW;

    // Grid area.
    double gridAreaW = frameW - g - (l.rightAligned ? 0 : g);
    double d = gridAreaW - l.rowHeaderW;
    if (d <= 0) d = std::max(0.0, gridAreaW);
    l.gridViewportWidth = d;
    if (r >= 1 && c >= 1) {
        // Row heights.
        QList<double> heights;
        QList<double> tops;
        if (r > kVirtualRowsAbove && cachedRowHeights_ && cachedRowTops_ && rowCacheState_ == 1 &&
            cachedRowHeights_->size() == r) {
            heights = *cachedRowHeights_;
            tops = *cachedRowTops_;
        } else {
            heights = hasStoredOrOverrideHeights() ? getAllRowHeights(r) : automaticRowHeights();
            tops.reserve(r + 1);
            double y = 0;
            tops << 0;
            for (double h : heights) tops << (y += h);
            if (r > kVirtualRowsAbove) {
                cachedRowHeights_ = heights;
                cachedRowTops_ = tops;
                rowCacheState_ = 1;
            }
        }
        // Column widths.
        QList<double> widths;
        if (stored) {
            widths = getAllColumnWidths(c);
        } else {
            const double each = widthMode == QVTableWidthMode::fitWindow ? std::max(d / c, 140.0) : 140.0;
            for (int i = 0; i < c; ++i) widths << each;
        }
        double total = 0;
        for (double x : widths) total += x;
        l.columnWidths = widths;
        l.rowHeights = heights;
        l.rowTops = tops;
        l.totalColumnWidth = total;
        l.overflow = total > d + 0.5;
        l.contentWidth = (widthMode == QVTableWidthMode::fitWindow && !l.overflow) ? std::max(d, total) : total;
        if (r > kVirtualRowsAbove) {
            auto [first, last] = computeVisibleRowRange(tops, r);
            l.firstRow = first;
            l.lastRow = last;
        } else {
            l.firstRow = 0;
            l.lastRow = r - 1;
        }
        layoutColumnWidths_ = widths;
        layoutRowHeights_ = heights;
        avgColumnWidth_ = total / c;
        tableWidth_ = total;
    } else {
        layoutColumnWidths_.clear();
        layoutRowHeights_.clear();
        tableWidth_ = 0;
    }
    hitRowHeight_ = 44;
    gridAvailableWidth_ = d;
    minTableWidth_ = 140.0 * c;

    const double gap = 6;
    const double gridH = l.rowTops.isEmpty() ? 0 : l.rowTops.last();
    const double contentH = (r >= 1 && c >= 1) ? gap + l.colHeaderH + gridH : 0;
    l.gridOrigin = QPointF(l.frameLeft + g + l.rowHeaderW, l.margin + g + gap + l.colHeaderH);
    double h = (r >= 1 && c >= 1) ? 2 * l.margin + 2 * g + contentH : 0;
    if (auto t = typography(); t && h > 0) h = snapBlockToRuleUnit(h, *t);
    l.height = h;
    l.frameHandleShown = (sizing_->frameResizing() || (nodeSelected_ && !cellEditor_->inlineEditing())) && r >= 1 && c >= 1;
    if (l.frameHandleShown) {
        const double free = std::max(0.0, frameW - 2 * g - l.rowHeaderW - (l.contentWidth > 0 ? std::min(l.contentWidth, d) : 0));
        const double right = l.frameLeft + frameW - g - free;
        l.frameHandleRect = QRectF(right - 8, l.margin + g, 16, contentH);
    }
    hOffset_ = std::clamp(hOffset_, 0.0, std::max(0.0, l.overflow ? l.totalColumnWidth - d : 0.0));
    layout_ = l;
    return h;
}

std::pair<int, int> QVTableComponentState::visibleRowRangeFor(const QList<double>& rowTops, int rowCount, double top,
                                                              double bottom, int activeRow,
                                                              const QList<table::MergedRegion>& regions) {
    if (rowCount <= 0) return {0, -1};
    auto lastNotAbove = [&](double y) {
        // Tops of the rows only (not the total at the end).
        auto begin = rowTops.begin();
        auto end = rowTops.begin() + std::min<qsizetype>(rowCount, rowTops.size());
        auto it = std::upper_bound(begin, end, y);
        return std::max(0, int(it - begin) - 1);
    };
    int first = lastNotAbove(top) - kRowMargin;
    int last = lastNotAbove(bottom) + kRowMargin;
    if (activeRow >= 0 && activeRow < rowCount) {
        first = std::min(first, activeRow);
        last = std::max(last, activeRow);
    }
    first = std::clamp(first, 0, rowCount - 1);
    last = std::clamp(last, 0, rowCount - 1);
    for (const auto& region : regions) {
        if (region.endRow >= first && region.startRow <= last) {
            first = std::min(first, region.startRow);
            last = std::max(last, region.endRow);
        }
    }
    return {std::clamp(first, 0, rowCount - 1), std::clamp(last, 0, rowCount - 1)};
}

std::pair<int, int> QVTableComponentState::computeVisibleRowRange(const QList<double>& rowTops, int rowCount) const {
    auto* s = env_->verticalScrollable();
    const auto origin = env_->gridOriginInScrollable();
    if (!s || !s->laidOut() || !origin) return {0, rowCount - 1};
    const double top = -origin->y();
    const double bottom = top + s->viewportHeight();
    QList<table::MergedRegion> regions;
    if (node_) {
        // The list's own order; a region's end row defaults to its start row.
        const Json& meta = node_->tableMetadata();
        if (meta.is_object()) {
            auto it = meta.find(table::metakey::kMergedCells);
            if (it != meta.end() && it->is_array()) {
                for (const Json& e : *it) {
                    if (!e.is_object()) continue;
                    auto num = [&](const char* k) -> std::optional<int> {
                        auto f = e.find(k);
                        if (f == e.end() || !f->is_number()) return std::nullopt;
                        return int(std::trunc(f->get<double>()));
                    };
                    const int sr = num("startRow").value_or(0);
                    regions << table::MergedRegion{sr, 0, num("endRow").value_or(sr), 0};
                }
            }
        }
    }
    return visibleRowRangeFor(rowTops, rowCount, top, bottom, selection_->activeRow_, regions);
}

void QVTableComponentState::attachVirtualScrollListener() {
    auto* s = env_->verticalScrollable();
    if (!s || virtualScrollAttached_) return;
    virtualScrollAttached_ = true;
    scrollConnection_ = s->onScrolled(this, [this] {
        if (!mounted_ || virtualRebuildScheduled_) return;
        virtualRebuildScheduled_ = true;
        env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock()) return;
            virtualRebuildScheduled_ = false;
            if (mounted_) env_->rebuild();
        });
    });
}

void QVTableComponentState::detachVirtualScrollListener() {
    QObject::disconnect(scrollConnection_);
    virtualScrollAttached_ = false;
}

void QVTableComponentState::scheduleMeasureEditorViewportWidth() {
    if (!mounted_ || viewportMeasureScheduled_) return;
    viewportMeasureScheduled_ = true;
    env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        viewportMeasureScheduled_ = false;
        auto* s = env_->verticalScrollable();
        if (!s || !mounted_) return;
        const double w = s->viewportWidth();
        if (std::isfinite(w) && w > 0 && std::abs(w - measuredViewportWidth_) >= 0.5) {
            measuredViewportWidth_ = w;
            setState();
        }
    });
}

// ---- What the parts see ------------------------------------------------------------

void QVTableComponentState::moveRowTo(int from, int to) { commands_->moveRowTo(from, to); }

void QVTableComponentState::moveColumnTo(int from, int to) { commands_->moveColumnTo(from, to); }

bool QVTableComponentState::editingInline() const { return cellEditor_->inlineEditing(); }

QVTableCell QVTableComponentState::editedCell() const {
    return QVTableCell{cellEditor_->editingRow().value_or(selection_->activeRow_),
                       cellEditor_->editingCol().value_or(selection_->activeCol_)};
}

const QString& QVTableComponentState::editText() const { return cellEditor_->text(); }

int QVTableComponentState::editCaret() const { return cellEditor_->inlineSelectionBase(); }

void QVTableComponentState::setEditBuffer(const QString& text, int caret) { cellEditor_->setBuffer(text, caret); }

void QVTableComponentState::focusCellEditor() { cellEditor_->focusCellEditor(); }

void QVTableComponentState::commitCellEdit() { cellEditor_->commitInlineCellEdit(); }

void QVTableComponentState::selectRect(QVTableCell anchor, QVTableCell active) {
    selection_->rangeAnchorRow_ = anchor.row;
    selection_->rangeAnchorCol_ = anchor.col;
    selection_->activeRow_ = active.row;
    selection_->activeCol_ = active.col;
    setState();
}
