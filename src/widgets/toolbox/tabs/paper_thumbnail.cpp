#include "widgets/toolbox/tabs/paper_thumbnail.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

PaperThumbnailShapes tabPaperShapes(const QString& key, QSizeF size, bool showLines, bool showTextLines) {
    const double w = size.width();
    const double h = size.height();
    PaperThumbnailShapes s;
    auto thin = [&](QPointF a, QPointF b) { s.strokes << PaperThumbnailShapes::Stroke{{a, b}, 0.7}; };
    auto bold = [&](QPointF a, QPointF b) { s.strokes << PaperThumbnailShapes::Stroke{{a, b}, 1.0}; };
    if (key == QLatin1String("line")) {
        if (showLines) {
            for (int i = 1; i <= 5; ++i) thin({0, h * i / 6}, {w, h * i / 6});
        }
    } else if (key == QLatin1String("grid")) {
        for (int i = 1; i <= 4; ++i) bold({w * i / 5, 0}, {w * i / 5, h});
        for (int i = 1; i <= 5; ++i) bold({0, h * i / 6}, {w, h * i / 6});
    } else if (key == QLatin1String("dotgrid")) {
        for (int i = 1; i <= 4; ++i) {
            for (int j = 1; j <= 5; ++j) s.dots << QPointF(w * i / 5, h * j / 6);
        }
    } else if (key == QLatin1String("cornell")) {
        bold({0.28 * w, 0}, {0.28 * w, 0.82 * h});
        thin({0, 0.82 * h}, {w, 0.82 * h});
        for (int i = 1; i <= 5; ++i) thin({0.28 * w + 2, 0.82 * h * i / 6}, {w, 0.82 * h * i / 6});
    } else if (key == QLatin1String("todo")) {
        const double box = 0.1 * w;
        for (int i = 1; i <= 5; ++i) {
            const double y = h * i / 6;
            s.boxes << QRectF(0.06 * w, y - box / 2, box, box);
            thin({0.06 * w + box + 4, y}, {0.9 * w, y});
        }
    }
    if (showTextLines && key != QLatin1String("blank")) {
        s.strokes << PaperThumbnailShapes::Stroke{{{0.12 * w, 0.13 * h}, {0.72 * w, 0.13 * h}}, 2.2, 0.38, true};
        const double ys[] = {0.29, 0.46, 0.63};
        const double ends[] = {0.88, 0.70, 0.82};
        for (int i = 0; i < 3; ++i) {
            s.strokes << PaperThumbnailShapes::Stroke{{{0.12 * w, ys[i] * h}, {ends[i] * w, ys[i] * h}}, 1.4, 0.22, true};
        }
    }
    return s;
}

PaperThumbnailShapes dialogPaperShapes(const QString& key, QSizeF size) {
    const double w = size.width();
    const double h = size.height();
    PaperThumbnailShapes s;
    s.dotRadius = 1.2;
    auto line = [&](QPointF a, QPointF b, double width = 1.0, double opacity = 1.0) {
        s.strokes << PaperThumbnailShapes::Stroke{{a, b}, width, opacity};
    };
    if (key == QLatin1String("line")) {
        for (double y = h / 4; y < h; y += h / 4) line({0, y}, {w, y});
    } else if (key == QLatin1String("grid")) {
        const double a = w / 4;
        for (double x = a; x < w; x += a) line({x, 0}, {x, h});
        for (double y = a; y < h; y += a) line({0, y}, {w, y});
    } else if (key == QLatin1String("dotgrid")) {
        const double a = w / 4;
        for (double x = a / 2; x < w; x += a) {
            for (double y = a / 2; y < h; y += a) s.dots << QPointF(x, y);
        }
    } else if (key == QLatin1String("cornell")) {
        line({0.25 * w, 0}, {0.25 * w, h});
        line({0, 0.2 * h}, {w, 0.2 * h}, 0.5);
    } else if (key == QLatin1String("todo")) {
        line({8, 0}, {8, h}, 1.0, 0.5);
        for (int i = 1; i <= 3; ++i) {
            if (h * i / 4 < h) line({13, h * i / 4}, {w, h * i / 4});
        }
    }
    return s;
}

PaperThumbnail::PaperThumbnail(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &PaperThumbnail::lookChanged, this, [this] { update(); });
}

void PaperThumbnail::paint(QPainter* p) {
    const QSizeF size(width(), height());
    const PaperThumbnailShapes s =
        dialogStyle_ ? dialogPaperShapes(paperStyle_, size) : tabPaperShapes(paperStyle_, size, showLines_, showTextLines_);
    // The tab draws its pattern faint; the dialog in the colour it is given.
    QColor pattern = lineColor_;
    if (!dialogStyle_) pattern.setAlphaF(0.45f);
    p->setRenderHint(QPainter::Antialiasing);
    for (const PaperThumbnailShapes::Stroke& st : s.strokes) {
        QColor c = st.ink ? inkColor_ : pattern;
        c.setAlphaF(float(c.alphaF() * st.opacity));
        QPen pen(c, st.width);
        pen.setCapStyle(st.ink ? Qt::RoundCap : Qt::FlatCap);
        p->setPen(pen);
        p->drawLine(st.line);
    }
    p->setPen(Qt::NoPen);
    p->setBrush(pattern);
    for (const QPointF& d : s.dots) p->drawEllipse(d, s.dotRadius, s.dotRadius);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(pattern, 0.7));
    for (const QRectF& r : s.boxes) p->drawRoundedRect(r, 1.5, 1.5);
}
