#pragma once
// Which way the paper lies, for print and export alike. The page setup of the
// print document still carries it as text ("portrait", "landscape").
#include <QtCore/QString>

class PrintOrientation {
public:
    enum Value { portrait, landscape };

    constexpr PrintOrientation(Value v = portrait) : value_(v) {}
    constexpr operator Value() const { return value_; }

    // The member's name, as option files and the page setup write it.
    QString name() const { return value_ == landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"); }
    // "landscape" gives landscape, anything else portrait.
    static PrintOrientation fromName(const QString& name) {
        return name == QLatin1String("landscape") ? landscape : portrait;
    }

private:
    Value value_;
};
