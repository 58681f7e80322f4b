#pragma once
// The core of what a table does on screen, kept apart from the item that
// draws it: its lifetime, the layout of the grid, hit tests, the keys and
// pointer routes, the header strips' visibility and the cells' looks. Each
// feature is a part that sees the core through QVTableContext (the cursor
// model, the cell editor, the commands and menus, sizing, formulas, the fill
// handle, header drags). The item (QVTableGridItem) paints what the last
// layout worked out and hands every pointer and key event here.
#include "core/editor/editor_typography.h"
#include "core/table/qv_table_node.h"
#include "core/table/table_metadata.h"
#include "utils/timer_source.h"
#include "widgets/table/qv_table_context.h"
#include "widgets/table/qv_table_types.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace docedit {
class Editor;
}
namespace table {
class QVTableEditHost;
}
// The table's parts; their users include their headers.
class QVTableAutoFill;
class QVTableCellEditor;
class QVTableCommands;
class QVTableFormulaEditing;
class QVTableHeaderDrags;
class QVTableMenuPresenter;
class QVTableSelection;
class QVTableSizing;

class QVTableComponentState : public QObject, public QVTableContext {
    Q_OBJECT
public:
    struct Params {
        table::TableNodePtr node;
        docedit::Editor* editor = nullptr;
        table::QVTableEditHost* host = nullptr;
        QString fontFamily;
        double fontSize = 16;
        QColor textColor = Qt::black;
        double availableWidth = 0;
        std::function<std::optional<EditorTypography>()> typography;
        std::function<std::optional<EditorViewportScope>()> viewportScope;
        std::shared_ptr<TimerSource> timers;
    };

    QVTableComponentState(Params params, QVTableStateEnvironment* env, QObject* parent = nullptr);
    ~QVTableComponentState() override;

    // ---- Lifecycle ----
    // A new node of the same table (every edit replaces it).
    void updateNode(const table::TableNodePtr& node);
    // The component leaves the view: the active cell is kept for the next state of this table.
    void deactivate();
    bool mounted() const override { return mounted_; }
    const table::TableNodePtr& node() const override { return node_; }
    QString nodeId() const { return node_ ? node_->id() : QString(); }
    int rows() const { return node_ ? node_->rowCount() : 0; }
    int cols() const { return node_ ? node_->colCount() : 0; }

    // Process-wide: active cells of deactivated tables and a scroll offset to restore.
    static QHash<QString, QVTableCell>& savedActiveCells();
    static std::optional<double>& pendingScrollRestore();

    // ---- Metrics ----
    static double headerFontSizeFor(double fontSize);
    static double colHeaderHeightFor(double fontSize);
    static double rowHeaderWidthFor(double fontSize, int rowCount);
    double kHeaderFontSize() const { return headerFontSizeFor(fontSize_); }
    double kColHeaderH() const { return colHeaderHeightFor(fontSize_); }
    double kRowHeaderW() const { return rowHeaderWidthFor(fontSize_, rows()); }
    double frameInset() const;
    double frameMargin() const;
    static QString columnLabelLocal(int column);

    // ---- Layout (one build) ----
    using Layout = QVTableLayout;
    // Works out every size for the width the editor gives; records what hit tests read.
    double layout(double width);
    std::pair<int, int> computeVisibleRowRange(const QList<double>& rowTops, int rowCount) const;
    static std::pair<int, int> visibleRowRangeFor(const QList<double>& rowTops, int rowCount, double top,
                                                  double bottom, int activeRow,
                                                  const QList<table::MergedRegion>& regions);

    // ---- Sizing ----
    double getColumnWidth(int col) const;
    QList<double> getAllColumnWidths(int count) const override;
    double getRowHeight(int row) const;
    QList<double> getAllRowHeights(int count) const override;
    bool hasStoredOrOverrideWidths() const;
    bool hasStoredOrOverrideHeights() const;
    QList<double> automaticRowHeights() const;
    // A cell text's wrapped height, remembered by font, width and text: an
    // edit changes one cell, and every row's height is asked again.
    double cellTextHeight(const QString& text, const QFont& font, const QString& fontKey, double width) const;
    QFont cellFont(int row, bool boldHeader = true) const override;
    double calculateAutoFitWidth(int col, const QFont& font) const override;
    double calculateAutoFitHeight(int row, const QFont& font) const override;
    // The sizes set on the table and their drags.
    QVTableSizing& sizing() const override { return *sizing_; }

    // ---- Selection ----
    // The active cell, the rectangle, the hovered cell and drag selecting.
    QVTableSelection& selection() const override { return *selection_; }
    std::optional<table::MergedRegion> getMergedRegionAt(int row, int col) const override;
    void moveActiveCell(int dRow, int dCol, bool extend, bool wrap) override;
    int rowFromY(double y) const;
    int colFromX(double x) const;
    QVTableCell hitTestCell(const QPointF& local) const;
    void selectWholeRow(int row, bool shift, std::optional<QPointF> menuGlobalPosition = std::nullopt);
    void selectWholeColumn(int col, bool shift, std::optional<QPointF> menuGlobalPosition = std::nullopt);
    void selectAll(std::optional<QPointF> menuGlobalPosition = std::nullopt);
    void selectThisNode() override;
    void notifyActiveCell() override;
    bool nodeSelected() const { return nodeSelected_; }
    bool selectionOnTable() const;

    // ---- Keys ----
    // Layer A; true when consumed.
    bool onTableKeyEvent(int key, Qt::KeyboardModifiers mods, const QString& text, bool keyDown = true);
    // Layer B: the exact combinations of the shortcut map.
    static std::optional<QVTableIntent> shortcutIntentFor(int key, Qt::KeyboardModifiers mods);
    void invokeIntent(const QVTableIntent& intent);

    // ---- Pointer routes (grid coordinates for the grid, global for menus) ----
    void gridPointerDown(const QPointF& gridPos, const QPointF& global, Qt::MouseButton button,
                         Qt::KeyboardModifiers mods);
    void gridPointerMove(const QPointF& gridPos, const QPointF& global);
    void gridPointerUp(const QPointF& gridPos);
    void gridPointerCancel();
    void gridHover(std::optional<QPointF> gridPos);
    // Taps after the release.
    void cellTap(int row, int col, Qt::KeyboardModifiers mods);
    void coveredCellTap(int row, int col, bool doubleTap);
    void cellLongPress(int row, int col, const QPointF& global);
    void frameSecondaryDown();
    void frameSecondaryUp(const QPointF& global);
    void frameTap();
    // A horizontal wheel over the scroll area; true when claimed.
    bool wheel(const QPointF& angleDeltaPx, Qt::KeyboardModifiers mods);
    void toggleTickBox(int row, int col);

    // ---- Cell editing ----
    // The field a cell is edited in.
    QVTableCellEditor& cellEditor() const override { return *cellEditor_; }

    // ---- Menus and structural operations ----
    // How the menus are shown, and what they hold and do.
    QVTableMenuPresenter& menus() const override { return *menus_; }
    QVTableCommands& commands() const { return *commands_; }
    void setColumnAlign(int col, QVColumnAlign align) override;
    void moveRowTo(int from, int to) override;
    void moveColumnTo(int from, int to) override;

    // ---- Cell looks ----
    std::optional<QColor> getCellColor(int row, int col) const;
    std::optional<QColor> getCellFontColor(int row, int col) const;
    std::optional<double> getCellFontSize(int row, int col) const;
    QVColumnAlign getColumnAlign(int col) const override;
    QVColumnAlign getCellOrColumnAlign(int row, int col) const;
    QColor headerFillFor(bool selected) const;
    // The text a cell shows (formula results), and whether it is a formula with a result.
    QString shownText(int row, int col, bool* formula = nullptr, bool* hasResult = nullptr) const;
    static std::vector<QVCellTextRun> richCellTextRuns(const QString& text);
    static bool hasMarkup(const QString& shown);
    // "[ ]", "[x]" forms: ticked or not, and the label.
    static std::optional<std::pair<bool, QString>> tickBox(const QString& shown);
    static bool wantsTooltip(const QString& shown, bool formula);
    QColor ink(double opacity) const override;
    QColor textColor() const { return textColor_; }
    double fontSize() const { return fontSize_; }
    QString fontFamily() const { return fontFamily_; }
    std::optional<EditorTypography> typography() const { return params_.typography ? params_.typography() : std::nullopt; }
    table::QVTableEditHost* host() const override { return host_; }
    const std::shared_ptr<TimerSource>& timers() const override { return timers_; }
    // The tooltip a cell shows after the pointer rests on it: the formula of a
    // formula cell, else a long or multi-line text; none otherwise.
    std::optional<QString> tooltipFor(int row, int col) const;

    // ---- Parts ----
    QVTableAutoFill& autoFill() const override { return *autoFill_; }
    QVTableFormulaEditing& formulas() const override { return *formulas_; }
    QVTableHeaderDrags& headerDrags() const { return *headerDrags_; }
    // QVTableContext
    QVTableStateEnvironment& environment() const override { return *env_; }
    QVTableCell editedCell() const override;
    bool editingInline() const override;
    const QString& editText() const override;
    int editCaret() const override;
    void setEditBuffer(const QString& text, int caret) override;
    void focusCellEditor() override;
    void commitCellEdit() override;
    QVTableCell cellAt(const QPointF& gridPos) const override { return hitTestCell(gridPos); }
    QSizeF averageCellSize() const override { return QSizeF(avgColumnWidth_, hitRowHeight_); }
    const Layout& lastLayout() const override { return layout_; }
    void selectRect(QVTableCell anchor, QVTableCell active) override;
    void partChanged() override { setState(); }
    docedit::Editor* editor() const override { return editor_; }
    const QList<double>& laidOutColumnWidths() const override { return layoutColumnWidths_; }
    double availableWidth() const override { return availableWidth_; }

    // ---- Header strips ----
    bool headersShown() const { return active() || chromeVisible_; }
    bool active() const;
    void refreshActivity();

    // Horizontal scroll of the columns.
    double hOffset() const override { return hOffset_; }
    double hMaxExtent() const override;
    void setHOffset(double x) override;

    // A menu asked for; the commands part shows it.
    enum class MenuKind { Cell, CellInlineEditing, Table, RowHeader, ColumnHeader };
    Q_ENUM(MenuKind)

    // Fields named after what they hold; the grid item reads them to paint.
    bool nodeSelected_ = false;
    bool chromeVisible_ = false;
    bool selectionMadeThisPress_ = false;
    bool secondaryPressPending_ = false;
    std::optional<QPointF> pressPosition_;
    std::optional<int> pressRow_;
    std::optional<int> pressCol_;
    std::optional<QPointF> dragStartLocal_;
    std::optional<int> dragStartRow_;
    std::optional<int> dragStartCol_;
    QHash<int, QVColumnAlign> columnAlignCache_;
    double availableWidth_ = 0;
    double measuredViewportWidth_ = 0;
    bool viewportMeasureScheduled_ = false;
    double gridAvailableWidth_ = 0;
    double minTableWidth_ = 0;
    double tableWidth_ = 0;
    double avgColumnWidth_ = 1;
    double hitRowHeight_ = 40;
    QList<double> layoutColumnWidths_;
    QList<double> layoutRowHeights_;
    std::optional<QList<double>> cachedRowHeights_;
    mutable std::map<std::pair<QString, double>, QHash<QString, double>> textHeights_;
    mutable qsizetype textHeightCount_ = 0;
    std::optional<QList<double>> cachedRowTops_;
    int rowCacheState_ = -1;
    bool virtualScrollAttached_ = false;
    bool virtualRebuildScheduled_ = false;

Q_SIGNALS:
    void menuRequested(QVTableComponentState::MenuKind kind, QPointF globalPosition);
    void changed();

private:
    void setState();  // a state change: lay out and repaint
    bool mountedNow() const { return mounted_; }
    void onDocumentSelectionChanged();
    void attachVirtualScrollListener();
    void detachVirtualScrollListener();
    void scheduleMeasureEditorViewportWidth();
    void openCellMenu(int row, int col, const QPointF& global);
    void onMenuRequested(MenuKind kind, QPointF global);

    Params params_;
    QVTableStateEnvironment* env_;
    table::TableNodePtr node_;
    docedit::Editor* editor_;
    table::QVTableEditHost* host_;
    QString fontFamily_;
    double fontSize_;
    QColor textColor_;
    std::shared_ptr<TimerSource> timers_;
    bool mounted_ = true;
    Layout layout_;
    double hOffset_ = 0;
    std::unique_ptr<TimerSource::Handle> chromeHideTimer_;
    QMetaObject::Connection selectionConnection_;
    QMetaObject::Connection scrollConnection_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    const std::unique_ptr<QVTableSelection> selection_;
    const std::unique_ptr<QVTableCellEditor> cellEditor_;
    const std::unique_ptr<QVTableAutoFill> autoFill_;
    const std::unique_ptr<QVTableFormulaEditing> formulas_;
    const std::unique_ptr<QVTableHeaderDrags> headerDrags_;
    const std::unique_ptr<QVTableSizing> sizing_;
    const std::unique_ptr<QVTableMenuPresenter> menus_;
    const std::unique_ptr<QVTableCommands> commands_;
};
