#pragma once
// Page margins of print and export: four sides in millimetres, and the
// margin presets in points.
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class PrintMargin;

struct PageMargins {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;

    static PageMargins uniform(double mm) { return {mm, mm, mm, mm}; }
    // The preset's points on every side, in millimetres.
    static PageMargins fromPrintMargin(PrintMargin preset);

    // The largest and smallest side differ by less than 0.05 mm.
    bool isUniform() const;
    double mean() const { return (top + right + bottom + left) / 4; }
    PageMargins copyWith(std::optional<double> top, std::optional<double> right, std::optional<double> bottom,
                         std::optional<double> left) const;
    Json toJson() const;
    bool operator==(const PageMargins&) const = default;
};

class PrintMargin {
public:
    enum Value { none, narrow, standard, wide };
    constexpr PrintMargin(Value v = standard) : value_(v) {}
    constexpr operator Value() const { return value_; }

    static const QList<PrintMargin>& values();
    double points() const;
    double millimetres() const { return points() * 25.4 / 72; }
    QString localizedLabel() const;
    // The member's name, as option files write it.
    QString name() const;

private:
    Value value_;
};

// The preset whose uniform margin the four sides give (within 0.05 mm, the
// first of none, narrow, standard, wide); none when they differ or match none.
std::optional<PrintMargin> matchPrintMargin(const PageMargins& margins);
