#pragma once
// The painted layers around the editing surface: the paper with its ruled
// lines below it, the loading card and the toast above it. None of them
// takes pointer input; clicks reach the editor.
#include "widgets/ink_canvas/paper_background.h"

#include <QtQuick/QQuickPaintedItem>

#include <functional>
#include <optional>

class EditorBackdropItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit EditorBackdropItem(QQuickItem* parent = nullptr);
    void setPaper(const PaperBackgroundSpec& paper);
    // None on plain paper that is not a grid.
    void setLines(const std::optional<LinedBackgroundSpec>& lines);
    void paint(QPainter* painter) override;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    PaperBackgroundSpec paper_;
    std::optional<LinedBackgroundSpec> lines_;
};

class EditorLoadingOverlayItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit EditorLoadingOverlayItem(QQuickItem* parent = nullptr);
    void setColors(const QColor& ink, const QColor& paper);
    // The Markdown being loaded, for the size in the title.
    void setLoadingText(const QString& markdown);
    QString title() const;
    QString note() const;
    void paint(QPainter* painter) override;

private:
    QColor ink_ = Qt::black;
    QColor paper_ = Qt::white;
    QString sizeLabel_;
};

class EditorToastItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit EditorToastItem(QQuickItem* parent = nullptr);
    // Fades in over 150 ms; an empty message hides it.
    void show(const QString& message, const QString& icon, const QColor& surface);
    void hide();
    QString message() const { return message_; }
    void paint(QPainter* painter) override;

private:
    QString message_;
    QString icon_;
    QColor surface_ = Qt::white;
};

// The editor's one scroll bar, in the gutter right of the content: 6 thick,
// 10 while hovered or dragged, fully rounded; dragging the thumb scrolls.
class EditorScrollBarItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit EditorScrollBarItem(QQuickItem* parent = nullptr);
    // offset within 0..contentHeight - viewportHeight.
    void setExtent(double offset, double contentHeight, double viewportHeight);
    void setInk(const QColor& ink, bool transparentThumb);
    // The thumb in item coordinates; empty when everything fits.
    QRectF thumbRect() const;
    std::function<void(double offset)> onScroll;
    void paint(QPainter* painter) override;

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool active() const { return hovered_ || dragging_; }
    double offset_ = 0;
    double content_ = 0;
    double viewport_ = 0;
    QColor ink_ = Qt::black;
    bool transparent_ = false;
    bool hovered_ = false;
    bool dragging_ = false;
    double dragStartY_ = 0;
    double dragStartOffset_ = 0;
};
