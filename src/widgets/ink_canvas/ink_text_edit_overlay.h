#pragma once
// What a drawing shows while one of its text boxes is edited: the edit field
// (InkTextEditField.qml) placed, scaled and turned with the box, and above
// it the painted handles with their tether, the inline text toolbar, the
// font panel with its search field (InkFontSearchField.qml) and the text
// menu. Every press on them stays inside the edit; presses elsewhere fall
// through to the drawing, whose tap commits it. The state is the surface's
// (core/ink/ink_canvas_text_edit.h); this lays it out, paints it and feeds
// it pointer and field changes. Everything is in canvas units under the
// drawing's view matrix.
#include "core/ink/ink_canvas_text_edit.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQuick/QQuickPaintedItem>

#include <optional>

class CanvasInkRenderer;
class InkCanvasSurface;

class InkTextEditOverlay : public QQuickPaintedItem {
    Q_OBJECT
public:
    // A control of the toolbar, the panel or the menu, in canvas units.
    struct Control {
        QString id;
        QRectF rect;
        bool enabled = true;
    };

    InkTextEditOverlay(CanvasInkRenderer* canvas, InkCanvasSurface& surface, QQuickItem* layer);
    ~InkTextEditOverlay() override;

    // Follows the surface: makes or drops the field and the search field,
    // places them and paints again.
    void sync();
    // The toolbar's buttons: "font", "minus", "size", "plus", "bold",
    // "italic", "alignLeft", "alignCenter", "alignRight".
    QList<Control> toolbarControls() const;
    // The font panel's rows as shown (scrolled, clipped to the list), ids
    // "default" or "font:<family>".
    QList<Control> fontRows() const;
    // "cut", "copy", "paste", "selectAll".
    QList<Control> menuRows() const;
    // The item map's parts, in the drawing's item coordinates.
    QVariantList itemMapParts() const;
    QQuickItem* field() const { return field_; }

    void paint(QPainter* painter) override;
    bool contains(const QPointF& point) const override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void hoverMoveEvent(QHoverEvent* e) override;

private Q_SLOTS:
    void fieldEdited();
    void commitRequested();
    void cancelRequested();
    void searchEdited(const QString& text);

private:
    QQuickItem* make(const QByteArray& source, const char* name);
    void dropField();
    void dropSearch();
    void placeField();
    void placeSearch();
    // A press at a point in item coordinates; true when it was ours.
    bool press(const QPointF& local, bool primary, bool secondary);
    void moveTo(const QPointF& local);
    void release();
    void runControl(const QString& id);
    std::optional<QPointF> toCanvas(const QPointF& local) const;
    QRectF listRect() const;
    double listContentHeight() const;
    QSizeF canvasSize() const;
    QColor paper() const;
    QColor ink() const;
    QColor accent() const;
    void focusField();

    CanvasInkRenderer* canvas_;
    InkCanvasSurface& s_;
    QPointer<QQuickItem> holder_;
    QPointer<QQuickItem> field_;
    QPointer<QQuickItem> searchRoot_;
    QPointer<QQuickItem> search_;
    qint64 fieldFor_ = -1;
    // Writing the surface's text into the field: its change signals are ours.
    bool pushing_ = false;
    std::optional<QPointF> dragLast_;
    std::optional<QString> pressedControl_;
    double fontScroll_ = 0;
};
