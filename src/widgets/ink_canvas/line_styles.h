#pragma once
// A short sample of a ruling style for the style pickers, drawn by the same
// line painter as the paper itself.
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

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
