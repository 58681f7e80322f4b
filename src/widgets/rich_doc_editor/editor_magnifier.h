#pragma once
// The magnifier the touch selection handles show above the finger: a circle
// of 85 × 85, 60.5 above the focal point, with the content under the focal
// point at twice its size. The handles hand it what lies under the point.
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQuick/QQuickPaintedItem>

class EditorMagnifierItem : public QQuickPaintedItem {
    Q_OBJECT
public:
    static constexpr double kDiameter = 85;
    static constexpr double kLiftY = -60.5;
    static constexpr double kMagnification = 2;

    EditorMagnifierItem(const QColor& ink, const QColor& paper, QQuickItem* parent = nullptr);
    // Centres the circle 60.5 above the focal point (parent coordinates).
    void setFocalPoint(const QPointF& point);
    // The content around the focal point, at its own scale; its centre is the focal point.
    void setContent(const QImage& image) { content_ = image; update(); }
    // Show/hide animation progress 0..1; the opacity follows it ease-in-out.
    void setProgress(double progress);
    double progress() const { return progress_; }
    QColor handleColor() const { return ink_; }
    void paint(QPainter* painter) override;

private:
    QColor ink_;
    QColor paper_;
    QImage content_;
    double progress_ = 0;
};
