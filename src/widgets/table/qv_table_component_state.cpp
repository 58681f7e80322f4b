#include "widgets/table/qv_table_component_state.h"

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

namespace detail_qv_table_component_state {

constexpr int kVirtualRowsAbove = 30;
constexpr int kRowMargin = 5;
constexpr double kEdgeZone = 36;
constexpr double kEdgeSpeed = 18;
constexpr double kDragThreshold = 4;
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
      timers_(params_.timers ? params_.timers : TimerSource::system()) {
    connect(this, &QVTableComponentState::menuRequested, this, &QVTableComponentState::onMenuRequested);
    if (editor_) {
        selectionConnection_ = connect(&editor_->composer(), &docedit::DocumentComposer::selectionChanged, this,
                                       [this] { onDocumentSelectionChanged(); });
        nodeSelected_ = selectionOnTable();
    }
    const QString id = nodeId();
    auto saved = savedActiveCells().find(id);
    if (saved != savedActiveCells().end()) {
        activeRow_ = std::clamp(saved->row, 0, std::max(0, rows() - 1));
        activeCol_ = std::clamp(saved->col, 0, std::max(0, cols() - 1));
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
            if (!env_->tableHasFocus() && !inlineEditing_) env_->requestTableFocus();
        });
    }
}

QVTableComponentState::~QVTableComponentState() {
    *alive_ = false;
    QObject::disconnect(selectionConnection_);
    detachVirtualScrollListener();
    // The host may be gone by now: deactivate() has told it everything.
    chromeHideTimer_.reset();
    autoScrollTimer_.reset();
}

QHash<QString, QVTableCell>& QVTableComponentState::savedActiveCells() {
    static QHash<QString, QVTableCell> cells;
    return cells;
}

std::optional<double>& QVTableComponentState::pendingScrollRestore() {
    static std::optional<double> offset;
    return offset;
}

void QVTableComponentState::setState() {
    if (!mounted_) return;
    Q_EMIT changed();
    env_->rebuild();
}

void QVTableComponentState::deactivate() {
    if (!mounted_) return;
    savedActiveCells().insert(nodeId(), QVTableCell{activeRow_, activeCol_});
    if (inlineEditing_ && host_) {
        host_->setOpenCellCommit(nodeId(), {});
        host_->resumeEditorImeAfterOverlay();
    }
    if (host_ && host_->activeCell && host_->activeCell->tableId == nodeId()) host_->activeCell.reset();
    mounted_ = false;
    chromeHideTimer_.reset();
    autoScrollTimer_.reset();
    detachVirtualScrollListener();
}

void QVTableComponentState::updateNode(const table::TableNodePtr& node) {
    if (!node) return;
    if (node != node_) {
        columnAlignCache_.clear();
        columnWidthsOverride_.reset();
        rowHeightsOverride_.reset();
        cachedRowHeights_.reset();
        cachedRowTops_.reset();
        rowCacheState_ = -1;
    }
    node_ = node;
    if (rows() > kVirtualRowsAbove && !virtualScrollAttached_) attachVirtualScrollListener();
    if (rows() <= kVirtualRowsAbove && virtualScrollAttached_) detachVirtualScrollListener();
    activeRow_ = std::clamp(activeRow_, 0, std::max(0, rows() - 1));
    activeCol_ = std::clamp(activeCol_, 0, std::max(0, cols() - 1));
    if (rangeAnchorRow_ && (*rangeAnchorRow_ < 0 || *rangeAnchorRow_ >= rows())) rangeAnchorRow_.reset();
    if (rangeAnchorCol_ && (*rangeAnchorCol_ < 0 || *rangeAnchorCol_ >= cols())) rangeAnchorCol_.reset();
    if (inlineEditing_) {
        const int r = editingRow_.value_or(activeRow_);
        const int c = editingCol_.value_or(activeCol_);
        if (!node_->contains(r, c)) {
            // The edited cell is gone: nothing to save.
            announceOpenEdit(false);
            inlineEditing_ = false;
            editingRow_.reset();
            editingCol_.reset();
            editingOriginalText_.clear();
            inlineEditText_.clear();
            selBase_ = selExtent_ = -1;
            if (host_) host_->resumeEditorImeAfterOverlay();
            env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock() && mounted_) selectThisNode();
            });
        }
    }
    if (hoverRow_ && *hoverRow_ >= rows()) hoverRow_.reset();
    if (hoverCol_ && *hoverCol_ >= cols()) hoverCol_.reset();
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
    if (columnWidthsOverride_ && col >= 0 && col < columnWidthsOverride_->size()) return columnWidthsOverride_->at(col);
    if (!node_) return 140;
    return storedSize(node_->tableMetadata(), table::metakey::kColumnWidths, col, 60.0, 2000.0).value_or(140);
}

QList<double> QVTableComponentState::getAllColumnWidths(int count) const {
    QList<double> out;
    for (int c = 0; c < count; ++c) out << getColumnWidth(c);
    return out;
}

double QVTableComponentState::getRowHeight(int row) const {
    if (rowHeightsOverride_ && row >= 0 && row < rowHeightsOverride_->size()) return rowHeightsOverride_->at(row);
    if (!node_) return 36;
    return storedSize(node_->tableMetadata(), table::metakey::kRowHeights, row, 28.0, 500.0).value_or(36);
}

QList<double> QVTableComponentState::getAllRowHeights(int count) const {
    QList<double> out;
    for (int r = 0; r < count; ++r) out << getRowHeight(r);
    return out;
}

bool QVTableComponentState::hasStoredOrOverrideWidths() const {
    return columnWidthsOverride_ || (node_ && metaList(node_->tableMetadata(), table::metakey::kColumnWidths));
}

bool QVTableComponentState::hasStoredOrOverrideHeights() const {
    return rowHeightsOverride_ || (node_ && metaList(node_->tableMetadata(), table::metakey::kRowHeights));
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

void QVTableComponentState::setWidthFitContent() {
    QList<double> fitted;
    const QFont font = cellFont(1);
    for (int c = 0; c < cols(); ++c) fitted << calculateAutoFitWidth(c, font);
    widthMode_ = QVTableWidthMode::fitContent;
    columnWidthsOverride_ = fitted;
    setState();
    persistColumnWidths();
}

void QVTableComponentState::autoFitAllRows() {
    QList<double> fitted;
    for (int r = 0; r < rows(); ++r) fitted << calculateAutoFitHeight(r, cellFont(r));
    rowHeightsOverride_ = fitted;
    persistRowHeights();
    setState();
}

void QVTableComponentState::resetTableWidth() {
    widthMode_ = QVTableWidthMode::fitWindow;
    setState();
}

void QVTableComponentState::setFrameAlign(QVTableFrameAlign align) {
    if (align == frameAlign_) return;
    frameAlign_ = align;
    setState();
    if (align != QVTableFrameAlign::left && widthMode_ == QVTableWidthMode::fitWindow && !columnWidthsOverride_) {
        setWidthFitContent();
    } else if (align == QVTableFrameAlign::left && widthMode_ == QVTableWidthMode::fitContent && !frameWidth_) {
        widthMode_ = QVTableWidthMode::fitWindow;
        columnWidthsOverride_.reset();
        setState();
        storeMetadata(table::metakey::kColumnWidths, Json(), false);
    }
}

void QVTableComponentState::storeMetadata(const char* key, Json value, bool markDirty) {
    if (!editor_ || !node_) return;
    editor_->execute(docedit::request<table::QVUpdateTableMetadataRequest>(node_->id(), QString::fromLatin1(key),
                                                                            std::move(value)));
    if (markDirty && host_) host_->markDocumentDirty();
}

void QVTableComponentState::persistColumnWidths() {
    if (!columnWidthsOverride_) return;
    Json list = Json::array();
    for (double w : *columnWidthsOverride_) list.push_back(qint64(std::round(w)));
    storeMetadata(table::metakey::kColumnWidths, std::move(list));
}

void QVTableComponentState::persistRowHeights() {
    if (!rowHeightsOverride_) return;
    Json list = Json::array();
    for (double h : *rowHeightsOverride_) list.push_back(qint64(std::round(h)));
    storeMetadata(table::metakey::kRowHeights, std::move(list));
}

void QVTableComponentState::persistFrameWidth() {
    storeMetadata(table::metakey::kFrameWidth, frameWidth_ ? Json(qint64(std::round(*frameWidth_))) : Json());
}

void QVTableComponentState::columnResizeStart(int col) {
    resizingCol_ = col;
    if (!columnWidthsOverride_) columnWidthsOverride_ = layoutColumnWidths_;
    setState();
}

void QVTableComponentState::columnResizeUpdate(int col, double dx) {
    if (resizingCol_ != col || !columnWidthsOverride_ || col < 0 || col >= columnWidthsOverride_->size()) return;
    (*columnWidthsOverride_)[col] = std::clamp((*columnWidthsOverride_)[col] + dx, 60.0, 800.0);
    setState();
}

void QVTableComponentState::columnResizeEnd(int col) {
    if (resizingCol_ != col) return;
    persistColumnWidths();
    resizingCol_ = -1;
    setState();
}

void QVTableComponentState::columnResizeDoubleTap(int col) {
    const double w = calculateAutoFitWidth(col, cellFont(1));
    if (!columnWidthsOverride_) columnWidthsOverride_ = layoutColumnWidths_;
    if (col >= 0 && col < columnWidthsOverride_->size()) (*columnWidthsOverride_)[col] = w;
    setState();
    persistColumnWidths();
}

void QVTableComponentState::rowResizeStart(int row) {
    resizingRow_ = row;
    if (!rowHeightsOverride_) rowHeightsOverride_ = getAllRowHeights(rows());
    setState();
}

void QVTableComponentState::rowResizeUpdate(int row, double dy) {
    if (resizingRow_ != row || !rowHeightsOverride_ || row < 0 || row >= rowHeightsOverride_->size()) return;
    (*rowHeightsOverride_)[row] = std::clamp((*rowHeightsOverride_)[row] + dy, 28.0, 500.0);
    setState();
}

void QVTableComponentState::rowResizeEnd(int row) {
    if (resizingRow_ != row) return;
    persistRowHeights();
    resizingRow_ = -1;
    setState();
}

void QVTableComponentState::rowResizeDoubleTap(int row) {
    const double h = calculateAutoFitHeight(row, cellFont(1));
    if (!rowHeightsOverride_) rowHeightsOverride_ = getAllRowHeights(rows());
    if (row >= 0 && row < rowHeightsOverride_->size()) (*rowHeightsOverride_)[row] = h;
    setState();
    persistRowHeights();
}

bool QVTableComponentState::tableResizePointerDown(Qt::MouseButtons buttons, const QPointF& global) {
    if (buttons != Qt::LeftButton || cols() < 1) return false;
    resizeDownPosition_ = global;
    const double w = availableWidth_;
    resizeStartWidth_ = frameWidth_ ? *frameWidth_ : (w > 0 ? w : 800.0);
    resizeStartColumnWidths_ =
        layoutColumnWidths_.size() == cols() ? layoutColumnWidths_ : getAllColumnWidths(cols());
    frameResizing_ = true;
    setState();
    return true;
}

void QVTableComponentState::tableResizePointerMove(const QPointF& global) {
    if (!resizeDownPosition_ || !resizeStartWidth_ || !resizeStartColumnWidths_) return;
    const double upper = availableWidth_ > 0 ? availableWidth_ : 20000.0;
    const double start = *resizeStartWidth_;
    const double next = std::clamp(start + (global.x() - resizeDownPosition_->x()), std::min(360.0, upper), upper);
    const double ratio = start > 0 ? next / start : 1.0;
    QList<double> widths;
    for (int c = 0; c < cols(); ++c) {
        widths << (c < resizeStartColumnWidths_->size()
                       ? std::clamp(resizeStartColumnWidths_->at(c) * ratio, 60.0, 2000.0)
                       : 140.0);
    }
    frameWidth_ = next;
    columnWidthsOverride_ = widths;
    setState();
}

void QVTableComponentState::tableResizePointerUp() {
    resizeDownPosition_.reset();
    resizeStartWidth_.reset();
    resizeStartColumnWidths_.reset();
    if (!mounted_) return;
    frameResizing_ = false;
    setState();
    persistColumnWidths();
    persistFrameWidth();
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

    if (!frameWidth_ && node_) {
        if (auto fw = table::TableMetadata(node_->tableMetadata()).frameWidth(); fw && *fw > 0) frameWidth_ = *fw;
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
    const bool hug = wc < w && (stored || frameAlign_ != QVTableFrameAlign::left);
    const bool shrink = widthMode_ == QVTableWidthMode::fitContent && !frameWidth_;
    double frameW;
    if (hug) frameW = std::clamp(wc, 60.0, std::max(60.0, w));
    else if (shrink) frameW = std::clamp(wc, 60.0, 20000.0);
    else if (frameWidth_) frameW = std::clamp(*frameWidth_, std::min(w, 360.0), 20000.0);
    else frameW = w;
    const double gw = stored ? sumCols : std::max(0.0, frameW - 2 * g - l.rowHeaderW);
    double leftOffset = 0;
    if (frameAlign_ == QVTableFrameAlign::center) leftOffset = (w - gw) / 2;
    else if (frameAlign_ == QVTableFrameAlign::right) leftOffset = w - gw;
    l.rightAligned = frameAlign_ == QVTableFrameAlign::right;
    if (l.rightAligned) frameW = std::clamp(frameW - g, 60.0, std::max(60.0, w));
    l.frameLeft = frameAlign_ == QVTableFrameAlign::left ? 0 : std::clamp(leftOffset - l.rowHeaderW - g, 0.0, w);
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
            const double each = widthMode_ == QVTableWidthMode::fitWindow ? std::max(d / c, 140.0) : 140.0;
            for (int i = 0; i < c; ++i) widths << each;
        }
        double total = 0;
        for (double x : widths) total += x;
        l.columnWidths = widths;
        l.rowHeights = heights;
        l.rowTops = tops;
        l.totalColumnWidth = total;
        l.overflow = total > d + 0.5;
        l.contentWidth = (widthMode_ == QVTableWidthMode::fitWindow && !l.overflow) ? std::max(d, total) : total;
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
    l.frameHandleShown = (frameResizing_ || (nodeSelected_ && !inlineEditing_)) && r >= 1 && c >= 1;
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
    return visibleRowRangeFor(rowTops, rowCount, top, bottom, activeRow_, regions);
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

// ---- Activity and header strips ------------------------------------------------

void QVTableComponentState::refreshActivity() {
    if (!mounted_) return;
    if (active()) {
        chromeHideTimer_.reset();
        if (!chromeVisible_) {
            env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.lock() || !mounted_ || chromeVisible_) return;
                chromeVisible_ = true;
                setState();
            });
        }
    } else if (chromeVisible_ && !chromeHideTimer_) {
        chromeHideTimer_ = timers_->startSingleShot(std::chrono::milliseconds(100), [this] {
            auto keep = std::move(chromeHideTimer_);
            if (!mounted_) return;
            if (!active()) {
                chromeVisible_ = false;
                setState();
            }
        });
    }
    // Focus and range go when the selection leaves the table.
    if (!selectionOnTable() && !menuOpen_ && (env_->tableHasFocus() || hasRect())) {
        env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.lock() || !mounted_ || menuOpen_ || selectionOnTable()) return;
            if (env_->tableHasFocus()) env_->releaseTableFocus();
            if (hasRect()) {
                rangeAnchorRow_.reset();
                rangeAnchorCol_.reset();
                setState();
            }
        });
    }
}

bool QVTableComponentState::selectionOnTable() const {
    if (!editor_ || !node_) return false;
    const auto& sel = editor_->composer().selection();
    return sel && (sel->base.nodeId == node_->id() || sel->extent.nodeId == node_->id());
}

void QVTableComponentState::onDocumentSelectionChanged() {
    if (!mounted_) return;
    const bool now = selectionOnTable();
    if (now != nodeSelected_) {
        nodeSelected_ = now;
        setState();
    }
}

// ---- Selection -----------------------------------------------------------------

std::optional<table::MergedRegion> QVTableComponentState::getMergedRegionAt(int row, int col) const {
    if (!node_) return std::nullopt;
    return table::TableMetadata(node_->tableMetadata()).regionAt(row, col);
}

QList<int> QVTableComponentState::selectionBounds() const {
    const int ar = rangeAnchorRow_.value_or(activeRow_);
    const int ac = rangeAnchorCol_.value_or(activeCol_);
    return {std::min(ar, activeRow_), std::max(ar, activeRow_), std::min(ac, activeCol_), std::max(ac, activeCol_)};
}

bool QVTableComponentState::inRect(int row, int col) const {
    if (!hasRect()) return false;
    const auto b = selectionBounds();
    return row >= b[0] && row <= b[1] && col >= b[2] && col <= b[3];
}

void QVTableComponentState::clearRectSelection(bool notify) {
    if (!rangeAnchorRow_ || !rangeAnchorCol_) return;
    rangeAnchorRow_.reset();
    rangeAnchorCol_.reset();
    if (notify) setState();
}

void QVTableComponentState::moveActiveCell(int dRow, int dCol, bool extend, bool wrap) {
    if (rows() < 1 || cols() < 1) return;
    if (mounted_) formulaReferences_.clear();
    if (extend) {
        if (!rangeAnchorRow_) rangeAnchorRow_ = activeRow_;
        if (!rangeAnchorCol_) rangeAnchorCol_ = activeCol_;
    } else {
        clearRectSelection(false);
    }
    int r = activeRow_ + dRow;
    int c = activeCol_ + dCol;
    if (wrap) {
        if (dCol > 0 && c >= cols()) {
            c = 0;
            ++r;
        } else if (dCol < 0 && c < 0) {
            c = cols() - 1;
            --r;
        }
    }
    if (wrap && dCol > 0 && r >= rows()) {
        auto* s = env_->verticalScrollable();
        if (s) pendingScrollRestore() = s->pixels();
        else pendingScrollRestore().reset();
        const int oldRows = rows();
        // Set before the insert: the editor may retire this state while it
        // applies the edit, and the fresh table takes the cell it left.
        activeRow_ = oldRows;
        activeCol_ = 0;
        if (host_) host_->insertRow(oldRows, nodeId());
        return;
    }
    activeRow_ = std::clamp(r, 0, rows() - 1);
    activeCol_ = std::clamp(c, 0, cols() - 1);
    setState();
    notifyActiveCell();
    selectThisNode();
}

int QVTableComponentState::rowFromY(double y) const {
    const auto& tops = layout_.rowTops;
    const int n = int(layout_.rowHeights.size());
    if (n == 0) return 0;
    if (y < 0) return 0;
    for (int i = 0; i < n; ++i) {
        if (y < tops[i + 1]) return i;
    }
    return n - 1;
}

int QVTableComponentState::colFromX(double x) const {
    const auto& widths = layout_.columnWidths;
    double sum = 0;
    for (int j = 0; j < widths.size(); ++j) {
        sum += widths[j];
        if (x < sum) return j;
    }
    return std::max(0, int(widths.size()) - 1);
}

QVTableCell QVTableComponentState::hitTestCell(const QPointF& p) const {
    int row;
    if (!layoutRowHeights_.isEmpty()) {
        const int n = std::min<int>(layoutRowHeights_.size(), rows());
        double sum = 0;
        row = n - 1;
        for (int i = 0; i < n; ++i) {
            sum += layoutRowHeights_[i];
            if (p.y() < sum) {
                row = i;
                break;
            }
        }
    } else {
        row = int(std::floor(p.y() / hitRowHeight_));
    }
    int col;
    if (!layoutColumnWidths_.isEmpty()) {
        const int n = std::min<int>(layoutColumnWidths_.size(), cols());
        double sum = 0;
        col = n - 1;
        for (int j = 0; j < n; ++j) {
            sum += layoutColumnWidths_[j];
            if (p.x() < sum) {
                col = j;
                break;
            }
        }
    } else {
        col = int(std::floor(p.x() / avgColumnWidth_));
    }
    return {std::clamp(row, 0, std::max(0, rows() - 1)), std::clamp(col, 0, std::max(0, cols() - 1))};
}

void QVTableComponentState::selectWholeRow(int row, bool shift, std::optional<QPointF> menu) {
    commitInlineCellEdit();
    if (shift) {
        if (!rangeAnchorRow_) rangeAnchorRow_ = activeRow_;
    } else {
        rangeAnchorRow_ = row;
    }
    rangeAnchorCol_ = cols() - 1;
    activeRow_ = row;
    activeCol_ = 0;
    if (!menu) {
        setState();
        selectThisNode();
        return;
    }
    selectionMadeThisPress_ = true;
    selectThisNode();
    setState();
    Q_EMIT menuRequested(MenuKind::RowHeader, *menu);
}

void QVTableComponentState::selectWholeColumn(int col, bool shift, std::optional<QPointF> menu) {
    commitInlineCellEdit();
    rangeAnchorRow_ = rows() - 1;
    activeRow_ = 0;
    if (shift) {
        if (!rangeAnchorCol_) rangeAnchorCol_ = activeCol_;
    } else {
        rangeAnchorCol_ = col;
    }
    activeCol_ = col;
    if (!menu) {
        setState();
        selectThisNode();
        return;
    }
    selectionMadeThisPress_ = true;
    selectThisNode();
    setState();
    Q_EMIT menuRequested(MenuKind::ColumnHeader, *menu);
}

void QVTableComponentState::selectAll(std::optional<QPointF> menu) {
    commitInlineCellEdit();
    rangeAnchorRow_ = rows() - 1;
    rangeAnchorCol_ = cols() - 1;
    activeRow_ = 0;
    activeCol_ = 0;
    setState();
    if (!menu) {
        selectThisNode();
        return;
    }
    selectionMadeThisPress_ = true;
    selectThisNode();
    Q_EMIT menuRequested(MenuKind::Table, *menu);
}

void QVTableComponentState::scheduleHoverUpdate(std::optional<int> row, std::optional<int> col) {
    if (!mounted_) return;
    pendingHoverRow_ = row;
    pendingHoverCol_ = col;
    if (hoverUpdateScheduled_) return;
    hoverUpdateScheduled_ = true;
    env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) return;
        hoverUpdateScheduled_ = false;
        if (!mounted_) return;
        if (pendingHoverRow_ != hoverRow_ || pendingHoverCol_ != hoverCol_) {
            hoverRow_ = pendingHoverRow_;
            hoverCol_ = pendingHoverCol_;
            setState();
        }
    });
}

void QVTableComponentState::selectThisNode() {
    if (!editor_ || !node_) return;
    editor_->execute(docedit::request<docedit::ChangeSelectionRequest>(
        docedit::DocumentSelection::collapsed({node_->id(), docedit::NodePosition::upstream()}),
        docedit::reason::kUserInteraction));
    if (env_->tableHasFocus() || inlineEditing_) return;
    env_->requestTableFocus();
    env_->postFrame([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock() && mounted_ && !inlineEditing_ && !env_->tableHasFocus()) env_->requestTableFocus();
    });
}

void QVTableComponentState::notifyActiveCell() {
    if (host_) host_->activeCell = table::TableActiveCell{activeRow_, activeCol_, nodeId()};
}

void QVTableComponentState::prepareForStructuralEdit() {
    if (!host_) return;
    host_->suspendEditorImeForOverlay();
    host_->placeCaretAfterTable(nodeId());
}

// ---- Drag auto-scroll ----------------------------------------------------------

double QVTableComponentState::edgeStep(double p, double extent) {
    if (p < kEdgeZone) {
        const double d = std::max(p, 0.0);
        const double k = (kEdgeZone - d) / kEdgeZone;
        return -kEdgeSpeed * k * k;
    }
    if (p > extent - kEdgeZone) {
        const double d = std::max(extent - p, 0.0);
        if (d >= kEdgeZone) return 0;
        const double k = (kEdgeZone - d) / kEdgeZone;
        return kEdgeSpeed * k * k;
    }
    return 0;
}

void QVTableComponentState::startDragAutoScroll() {
    if (autoScrollTimer_) return;
    scheduleAutoScrollTick();
}

void QVTableComponentState::scheduleAutoScrollTick() {
    autoScrollTimer_ = timers_->startSingleShot(std::chrono::milliseconds(16), [this] {
        // The handle is replaced before the tick, so a tick may stop the timer.
        auto keep = std::move(autoScrollTimer_);
        scheduleAutoScrollTick();
        tickDragAutoScroll();
    });
}

void QVTableComponentState::stopDragAutoScroll() {
    autoScrollTimer_.reset();
    lastDragGlobalPosition_.reset();
}

void QVTableComponentState::tickDragAutoScroll() {
    if (!dragPointer_ || !dragSelecting_ || !lastDragGlobalPosition_) return;
    const QPointF global = *lastDragGlobalPosition_;
    bool hScrolled = false;
    if (auto p = env_->globalToHViewport(global); p && layout_.overflow) {
        const double step = edgeStep(p->x(), layout_.gridViewportWidth);
        if (std::abs(step) > 0.01) {
            const double next = std::clamp(hOffset_ + step, 0.0, hMaxExtent());
            if (std::abs(next - hOffset_) > 0.01) {
                hOffset_ = next;
                hScrolled = true;
                setState();
            }
        }
    }
    if (auto* s = env_->verticalScrollable(); s && s->laidOut()) {
        const QPointF p = s->fromGlobal(global);
        const double step = edgeStep(p.y(), s->viewportHeight());
        if (std::abs(step) > 0.01) {
            const double target = std::clamp(s->pixels() + step, s->minExtent(), std::max(s->minExtent(), s->maxExtent()));
            if (std::abs(target - s->pixels()) > 0.01) {
                s->jumpTo(target);
                updateActiveCellFromGlobalPosition(global);
                return;
            }
        }
    }
    if (hScrolled) updateActiveCellFromGlobalPosition(global);
}

void QVTableComponentState::updateActiveCellFromGlobalPosition(const QPointF& global) {
    const auto g = env_->globalToGrid(global);
    if (!g || avgColumnWidth_ <= 0 || hitRowHeight_ <= 0 || rows() < 1 || cols() < 1) return;
    const int r = std::clamp(int(std::floor(g->y() / hitRowHeight_)), 0, rows() - 1);
    const int c = std::clamp(int(std::floor(g->x() / avgColumnWidth_)), 0, cols() - 1);
    if (r != activeRow_ || c != activeCol_) {
        activeRow_ = r;
        activeCol_ = c;
        setState();
    }
}

double QVTableComponentState::hMaxExtent() const {
    return layout_.overflow ? std::max(0.0, layout_.totalColumnWidth - layout_.gridViewportWidth) : 0.0;
}

void QVTableComponentState::setHOffset(double x) {
    const double next = std::clamp(x, 0.0, hMaxExtent());
    if (next == hOffset_) return;
    hOffset_ = next;
    setState();
}

// ---- Keys ----------------------------------------------------------------------

bool QVTableComponentState::onTableKeyEvent(int key, Qt::KeyboardModifiers mods, const QString& text, bool keyDown) {
    if (!keyDown) return false;
    if (!selectionOnTable()) return false;
    const bool shift = mods & Qt::ShiftModifier;
    const bool mod = mods & (Qt::ControlModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Escape:
        clearRectSelection(true);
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
        beginInlineCellEdit(activeRow_, activeCol_, false);
        return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        clearSelectedCells();
        return true;
    default:
        break;
    }
    if (mod) {
        switch (key) {
        case Qt::Key_C:
            copySelectionToClipboard();
            return true;
        case Qt::Key_V:
            pasteFromClipboard();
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
                addRowAfterActive();
                return true;
            }
            break;
        case Qt::Key_Minus:
            if (!shift) {
                if (rows() > 1) removeActiveRow();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (inlineEditing_) return false;
    if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127) {
        beginTypingEdit(text);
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
        beginInlineCellEdit(activeRow_, activeCol_, false);
        break;
    case K::Copy:
        copySelectionToClipboard();
        break;
    case K::Paste:
        pasteFromClipboard();
        break;
    case K::ClearCells:
        clearSelectedCells();
        break;
    case K::ClearSelection:
        clearRectSelection(true);
        break;
    case K::DuplicateRow:
        duplicateActiveRow();
        break;
    }
}



void QVTableComponentState::copySelectionToClipboard() {
    if (!node_) return;
    table::TableCellSelection sel;
    sel.activeRow = activeRow_;
    sel.activeCol = activeCol_;
    if (hasRect()) sel.anchor = std::make_pair(*rangeAnchorRow_, *rangeAnchorCol_);
    QList<std::pair<int, int>> picked;
    for (const auto& c : multiSelectedCells_) picked << std::make_pair(c.row, c.col);
    std::sort(picked.begin(), picked.end());
    sel.picked = picked;
    table::copyCellsToClipboard(*node_, sel);
}

void QVTableComponentState::pasteFromClipboard() {
    if (!host_ || !node_) return;
    std::weak_ptr<bool> alive = alive_;
    table::pasteFromClipboard(
        *host_, [this, alive] { return alive.lock() ? node_ : table::TableNodePtr(); }, activeRow_, activeCol_,
        [this, alive] { return bool(alive.lock()) && mounted_; });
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
    const bool onEdited = inlineEditing_ && editingRow_ == row && editingCol_ == col;
    if (inlineEditing_ && !fillHandlePressed_ && !autoFillActive_ && !onEdited) {
        // Pointing at a cell while a formula waits for an operand writes its reference.
        if (inlineEditText_.startsWith(QLatin1Char('=')) && shouldInsertCellRef()) {
            const int before = selBase_ < 0 ? int(inlineEditText_.size()) : selBase_;
            insertCellReference(row, col);
            formulaRefInsertOffset_ = before;
            formulaRefDragging_ = true;
            formulaRefStartRow_ = formulaRefEndRow_ = row;
            formulaRefStartCol_ = formulaRefEndCol_ = col;
            formulaReferences_ = formula_aids::parseFormulaReferences(inlineEditText_, rows(), cols());
            setState();
            return;
        }
        commitInlineCellEdit();
    }
    if (fillHandlePressed_ || autoFillActive_ || onEdited) return;
    if (button != Qt::LeftButton) return;
    dragPointer_ = true;
    dragStartLocal_ = gridPos;
    dragStartRow_ = row;
    dragStartCol_ = col;
    dragSelecting_ = false;
    lastDragGlobalPosition_ = global;
    startDragAutoScroll();
}

void QVTableComponentState::gridPointerMove(const QPointF& gridPos, const QPointF& global) {
    if (formulaRefDragging_) {
        const int r = rowFromY(gridPos.y());
        const int c = colFromX(gridPos.x());
        if (r != formulaRefEndRow_ || c != formulaRefEndCol_) {
            formulaRefEndRow_ = r;
            formulaRefEndCol_ = c;
            updateFormulaDragRange(r, c);
        }
        return;
    }
    if (!dragPointer_ || !dragStartLocal_) return;
    lastDragGlobalPosition_ = global;
    if (!dragSelecting_) {
        const QPointF d = gridPos - *dragStartLocal_;
        if (std::abs(d.x()) < kDragThreshold && std::abs(d.y()) < kDragThreshold) return;
        rangeAnchorRow_ = dragStartRow_;
        rangeAnchorCol_ = dragStartCol_;
        activeRow_ = dragStartRow_.value_or(0);
        activeCol_ = dragStartCol_.value_or(0);
        dragSelecting_ = true;
        selectionMadeThisPress_ = true;
        setState();
        selectThisNode();
    }
    const int r = rowFromY(gridPos.y());
    const int c = colFromX(gridPos.x());
    if (r != activeRow_ || c != activeCol_) {
        activeRow_ = r;
        activeCol_ = c;
        setState();
    }
}

void QVTableComponentState::gridPointerUp(const QPointF&) {
    if (formulaRefDragging_) {
        endFormulaRefDrag();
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
        if (inlineEditing_ && editingRow_ == row && editingCol_ == col) {
            Q_EMIT menuRequested(MenuKind::CellInlineEditing, global);
            return;
        }
        commitInlineCellEdit();
        const auto b = selectionBounds();
        const bool inside = row >= b[0] && row <= b[1] && col >= b[2] && col <= b[3];
        if (!inside || !hasRect()) {
            clearRectSelection(false);
            activeRow_ = row;
            activeCol_ = col;
            setState();
        }
        openCellMenu(activeRow_, activeCol_, global);
        return;
    }
    if (dragPointer_) {
        dragPointer_ = false;
        dragStartLocal_.reset();
        dragStartRow_.reset();
        dragStartCol_.reset();
        const bool was = dragSelecting_;
        dragSelecting_ = false;
        stopDragAutoScroll();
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
        scheduleHoverUpdate(std::nullopt, std::nullopt);
        return;
    }
    if (inlineEditing_ || dragSelecting_ || hasRect()) return;
    scheduleHoverUpdate(rowFromY(gridPos->y()), colFromX(gridPos->x()));
}

// The menus set menuOpen_ while they are shown.
void QVTableComponentState::openCellMenu(int, int, const QPointF& global) {
    selectThisNode();
    Q_EMIT menuRequested(MenuKind::Cell, global);
}

void QVTableComponentState::cellTap(int row, int col, Qt::KeyboardModifiers mods) {
    if (mods & Qt::ControlModifier) {
        commitInlineCellEdit();
        clearRectSelection(false);
        const QVTableCell cell{row, col};
        if (multiSelectedCells_.contains(cell)) multiSelectedCells_.remove(cell);
        else multiSelectedCells_.insert(cell);
        activeRow_ = row;
        activeCol_ = col;
        setState();
        selectThisNode();
        return;
    }
    if (!multiSelectedCells_.isEmpty()) {
        multiSelectedCells_.clear();
        setState();
    }
    if (inlineEditing_ && editingRow_ == row && editingCol_ == col) return;
    if (inlineEditing_ && inlineEditText_.startsWith(QLatin1Char('='))) {
        if (shouldInsertCellRef()) insertCellReference(row, col);
        return;
    }
    commitInlineCellEdit();
    activeRow_ = row;
    activeCol_ = col;
    clearRectSelection(false);
    setState();
    notifyActiveCell();
    selectThisNode();
    beginInlineCellEdit(row, col, true);
}

void QVTableComponentState::coveredCellTap(int row, int col, bool doubleTap) {
    auto region = getMergedRegionAt(row, col);
    if (!region) return;
    if (inlineEditing_ && editingRow_ == region->startRow && editingCol_ == region->startCol && !doubleTap) return;
    commitInlineCellEdit();
    beginInlineCellEdit(region->startRow, region->startCol, doubleTap);
}

void QVTableComponentState::cellLongPress(int row, int col, const QPointF& global) {
    commitInlineCellEdit();
    if (!(inRect(row, col))) {
        clearRectSelection(false);
        activeRow_ = row;
        activeCol_ = col;
        setState();
    }
    openCellMenu(row, col, global);
}

void QVTableComponentState::frameSecondaryDown() { secondaryPressPending_ = true; }

void QVTableComponentState::frameSecondaryUp(const QPointF& global) {
    if (!secondaryPressPending_) return;
    secondaryPressPending_ = false;
    if (!selectionMadeThisPress_) {
        if (inlineEditing_) {
            Q_EMIT menuRequested(MenuKind::CellInlineEditing, global);
        } else {
            selectThisNode();
            Q_EMIT menuRequested(MenuKind::Table, global);
        }
    }
    selectionMadeThisPress_ = false;
}

void QVTableComponentState::frameTap() {
    if (!inlineEditing_) selectThisNode();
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
