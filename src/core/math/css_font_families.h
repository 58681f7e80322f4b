#pragma once
// A CSS font-family list as Qt font families. Inline: the formula engine's
// module, which links none of our libraries, measures with the same fonts
// the drawing uses.
#include <QtCore/QString>
#include <QtCore/QStringList>

inline QStringList cssFontFamilies(const QString& css) {
    QStringList out;
    for (QString f : css.split(u',', Qt::SkipEmptyParts)) {
        f = f.trimmed();
        if (f.size() >= 2 && (f.front() == u'"' || f.front() == u'\'') && f.back() == f.front()) f = f.mid(1, f.size() - 2);
        if (!f.isEmpty()) out << f;
    }
    if (out.isEmpty()) out << QStringLiteral("serif");
    return out;
}
