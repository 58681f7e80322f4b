#pragma once
// The small painted paper patterns of the style editors: the Style tab's
// cards and presets, and the Page Settings dialog's pattern grid, which
// spaces its pattern by the thumbnail's width instead.
#include <QtCore/QLineF>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

struct PaperThumbnailShapes {
    struct Stroke {
        QLineF line;
        double width = 0.7;
        double opacity = 1;  // of the stroke's colour
        bool ink = false;    // the text-line sketch, in the ink colour
    };
    QList<Stroke> strokes;
    QList<QPointF> dots;
    double dotRadius = 0.8;
    QList<QRectF> boxes;  // check boxes of the "todo" pattern
};

// The Style tab's thumbnail.
PaperThumbnailShapes tabPaperShapes(const QString& paperStyle, QSizeF size, bool showLines, bool showTextLines);
// The dialog's thumbnail.
PaperThumbnailShapes dialogPaperShapes(const QString& paperStyle, QSizeF size);

class PaperThumbnail : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString paperStyle MEMBER paperStyle_ NOTIFY lookChanged)
    Q_PROPERTY(QColor lineColor MEMBER lineColor_ NOTIFY lookChanged)
    Q_PROPERTY(QColor inkColor MEMBER inkColor_ NOTIFY lookChanged)
    Q_PROPERTY(bool showLines MEMBER showLines_ NOTIFY lookChanged)
    Q_PROPERTY(bool showTextLines MEMBER showTextLines_ NOTIFY lookChanged)
    Q_PROPERTY(bool dialogStyle MEMBER dialogStyle_ NOTIFY lookChanged)

public:
    explicit PaperThumbnail(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lookChanged();

private:
    QString paperStyle_;
    QColor lineColor_ = Qt::gray;
    QColor inkColor_ = Qt::black;
    bool showLines_ = false;
    bool showTextLines_ = false;
    bool dialogStyle_ = false;
};
