#pragma once
// Which way the paper lies, for print and export alike. The page setup of the
// print document still carries it as text ("portrait", "landscape").
#include "utils/bilingual.h"

#include <QtCore/QString>

class PrintOrientation {
public:
    enum Value { portrait, landscape };

    constexpr PrintOrientation(Value v = portrait) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // The member's name, as option files and the page setup write it.
    QString name() const { return value_ == landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"); }
    QString localizedLabel() const {
        return value_ == landscape ? bilingual(QStringLiteral("Landscape"), QStringLiteral("横向"))
                                   : bilingual(QStringLiteral("Portrait"), QStringLiteral("纵向"));
    }
    // "landscape" gives landscape, anything else portrait.
    static PrintOrientation fromName(const QString& name) {
        return name == QLatin1String("landscape") ? landscape : portrait;
    }

private:
    Value value_;
};
