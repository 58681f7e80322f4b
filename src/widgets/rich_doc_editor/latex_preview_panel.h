#pragma once
// The LaTeX preview's panel over the window: title bar with pin and close,
// the typeset formula below. What it shows and where comes from the editor's
// LaTeX preview; it hands pin, close, drag and zoom back to it.
#include <QtCore/QPointer>
#include <QtQuick/QQuickPaintedItem>

#include <optional>

class EditorLatexPreview;
class FormulaPainter;

class LatexPreviewPanelItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    LatexPreviewPanelItem(EditorLatexPreview* preview, FormulaPainter* formulas, QQuickItem* parent);
    // Position, size and contents from the preview, for a window of this size.
    void sync(const QSizeF& window);
    void paint(QPainter* painter) override;

    // In item coordinates.
    QRectF pinButtonRect() const;
    QRectF closeButtonRect() const;
    static constexpr double kTitleHeight = 32;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointer<EditorLatexPreview> preview_;
    FormulaPainter* formulas_;
    QSizeF window_;
    std::optional<QPointF> dragFrom_;
};

// Under an unpinned panel: a press anywhere closes it and goes on to what
// lies below.
class LatexPreviewDismissLayer : public QQuickItem {
    Q_OBJECT
public:
    LatexPreviewDismissLayer(EditorLatexPreview* preview, QQuickItem* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<EditorLatexPreview> preview_;
};
