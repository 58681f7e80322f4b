#pragma once
// The small schematic cards of the header styles that the page style tab's
// picker shows.
#include "core/blocks/header_style.h"

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqml.h>

class QQmlEngine;
class QQuickItem;

class HeaderStylePreviewBuilder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The card a style id shows: 0 default, 1 minimal, 2 classic, 3 magazine, 4 newspaper, 5 academic.
    Q_INVOKABLE int cardFor(const QString& styleId) const;

    // A card item for C++ callers; owned by the caller.
    static QQuickItem* build(QQmlEngine* engine, const QColor& ink, const QColor& background, HeaderStyle style,
                             double height, double width);
};
