#pragma once
// The rules of the compact title bar a scrolled note shows at its top.
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class MiniHeader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // Luminance below 0.5 is dark paper.
    Q_INVOKABLE static bool isDarkPaper(const QColor& paper);
    // An empty title reads "Untitled Note".
    Q_INVOKABLE static QString displayTitle(const QString& title);
    // What a screen reader says: "Click to scroll to top: <title>".
    Q_INVOKABLE static QString accessibleName(const QString& title);
    Q_INVOKABLE static QString text(const QString& which);
};
