#pragma once
// The ruling styles of paper and ink pages: their labels and one line drawn
// in a style, as the style pickers preview them.
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

// Every ruling style key with its label in the interface language.
QHash<QString, QString> getLineStyleLabels();

// One line from `from` to `to`; the key is trimmed, lower-cased and may be a
// Chinese label. "none" draws nothing.
void drawLineByStyle(QPainter* painter, QPointF from, QPointF to, const QColor& color, const QString& lineStyle,
                     double strokeWidth);

// A short sample of a ruling style for the pickers.
class LineStylePreview : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString lineStyle MEMBER lineStyle_ NOTIFY lookChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY lookChanged)

public:
    explicit LineStylePreview(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void lookChanged();

private:
    QString lineStyle_;
    QColor color_ = Qt::black;
};
