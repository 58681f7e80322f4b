#pragma once
// The live item of a table in the editor: paints the frame, the header strips
// and the cells from the state's last layout, and hands every pointer, wheel
// and key event to the state. It is a child of the editor's surface, which
// places it over the table's slot.
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/table/fill_handle_widget.h"
#include "widgets/table/qv_formula_popup_item.h"
#include "widgets/table/qv_table_component_state.h"
#include "widgets/table/table_color_fades.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickPaintedItem>

#include <functional>
#include <map>

class FormulaPainter;
class TableCellImageWidget;


class QVTableGridItem : public QQuickPaintedItem, public QVTableStateEnvironment {
    Q_OBJECT
public:
    QVTableGridItem(QVTableComponentState::Params params, docedit::DocumentEditorItem* view,
                    FormulaPainter* formulas, QQuickItem* parent = nullptr);
    ~QVTableGridItem() override;

    QVTableComponentState* state() const { return state_; }
    docedit::DocumentEditorItem* view() const { return view_; }
    // After-frame work runs on the next turn of the event loop; tests may drain it.
    void runPostFrame();
    int pendingPostFrame() const { return int(postFrame_.size()); }

    // Where things are, in item coordinates (for tests and the pointer routes).
    QRectF cellRect(int row, int col) const;
    QRectF columnHeaderRect(int col) const;
    QRectF rowHeaderRect(int row) const;
    QRectF cornerRect() const;
    QRectF gridViewportRect() const;
    // Rows that were painted by the last paint.
    int paintedRowCount() const { return paintedRows_; }

    void paint(QPainter* painter) override;
    // Image views of the built rows' image cells, placed after each layout.
    void syncImageItems();
    // The function popup follows the state's suggestions.
    void syncFormulaPopup();
    QVFormulaPopupItem* formulaPopup() const { return popup_; }
    // The handle sits on the edited cell's bottom-right corner while a cell is edited.
    void syncFillHandle();
    FillHandleWidget* fillHandle() const { return fillHandle_; }
    // A fill is still easing into a new colour.
    bool fadesRunning() const { return fades_.running(); }
    // Where the raised copy of a dragged header is drawn (under the pointer), and its label.
    QRectF headerDragImageBox(QString* label = nullptr) const;
    // The cell tooltip on screen, when one is shown.
    std::optional<QString> shownTooltip() const;
    // The edited cell's box: the whole region for a merged region's top-left cell.
    QRectF editedCellBox() const;
    // For the item map of a driver outside the process: each laid-out cell's
    // rectangle (item coordinates), its text and whether it is being edited.
    Q_INVOKABLE QVariantList itemMapParts() const;

    // QVTableStateEnvironment
    void rebuild() override;
    void postFrame(std::function<void()> fn) override;
    bool tableHasFocus() const override { return hasActiveFocus(); }
    void requestTableFocus() override;
    void releaseTableFocus() override;
    QVTableScrollable* verticalScrollable() override;
    std::optional<QPointF> gridOriginInScrollable() const override;
    std::optional<QPointF> globalToGrid(const QPointF& global) const override;
    std::optional<QPointF> globalToHViewport(const QPointF& global) const override;
    double screenWidth() const override;
    QQuickItem* overlayContext() override;

Q_SIGNALS:
    // The state asked for a new layout (sizes may have changed).
    void relayoutRequested();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void hoverEnterEvent(QHoverEvent* e) override;
    void hoverMoveEvent(QHoverEvent* e) override;
    void hoverLeaveEvent(QHoverEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    // Cell padding and the tick box's size, shared by hit tests and painting.
    static constexpr double kCellPadX = 12;
    static constexpr double kCellPadY = 10;
    static constexpr double kTickSize = 18;
    enum class Press { None, Frame, Grid, FrameResize, ColumnResize, RowResize, ColumnHeader, RowHeader, Corner, TickBox };
    QPointF toGrid(const QPointF& itemPos) const;
    bool inGrid(const QPointF& itemPos) const;
    void paintCell(QPainter* p, int row, int col, const QRectF& rect, double width, double height) const;
    void paintCellContent(QPainter* p, int row, int col, const QRectF& inner, bool covered) const;
    void paintHeaders(QPainter* p) const;
    QRectF tickBoxRect(int row, int col) const;
    void paintEditingCell(QPainter* p, int row, const QRectF& rect) const;
    // The pointer rests on `cell` (none: it left the cells): the tooltip waits 500 ms, then shows.
    void hoverTooltip(std::optional<QVTableCell> cell);
    void hideTooltip();
    void startLongPress(const QPointF& global);
    void paintHeaderDragImage(QPainter* p) const;

    class Scrollable;
    QVTableComponentState* state_ = nullptr;
    QPointer<docedit::DocumentEditorItem> view_;
    QPointer<FormulaPainter> formulas_;
    std::unique_ptr<Scrollable> scrollable_;
    std::vector<std::function<void()>> postFrame_;
    bool postFrameQueued_ = false;
    Press press_ = Press::None;
    int pressIndex_ = -1;
    QPointF pressItemPos_;
    QPointF lastGlobal_;
    QVTableCell pressCell_;
    bool pressMoved_ = false;
    bool doubleClick_ = false;
    int paintedRows_ = 0;
    QString preedit_;
    QPointer<QVFormulaPopupItem> popup_;
    QPointer<FillHandleWidget> fillHandle_;
    std::optional<QVTableCell> tipCell_;
    std::unique_ptr<TimerSource::Handle> tipTimer_;
    // Cell and header fills ease into new colours; ticked while one is on its way.
    mutable TableColorFades fades_;
    std::unique_ptr<TimerSource::Handle> fadeTick_;
    void scheduleFadeTick();
    QPointer<QQuickPaintedItem> tip_;
    std::unique_ptr<TimerSource::Handle> longPressTimer_;
    std::optional<QPointF> headerDragPos_;
    std::map<std::pair<int, int>, QPointer<TableCellImageWidget>> images_;
};
