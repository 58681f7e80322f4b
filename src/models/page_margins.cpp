#include "models/page_margins.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <cmath>

PageMargins PageMargins::fromPrintMargin(PrintMargin preset) { return uniform(preset.millimetres()); }

std::optional<PrintMargin> matchPrintMargin(const PageMargins& m) {
    if (!m.isUniform()) return std::nullopt;
    const double mm = m.mean();
    for (PrintMargin p : PrintMargin::values()) {
        if (std::abs(p.millimetres() - mm) < 0.05) return p;
    }
    return std::nullopt;
}

bool PageMargins::isUniform() const {
    const auto [lo, hi] = std::minmax({top, right, bottom, left});
    return hi - lo < 0.05;
}

PageMargins PageMargins::copyWith(std::optional<double> t, std::optional<double> r, std::optional<double> b,
                                  std::optional<double> l) const {
    return {t.value_or(top), r.value_or(right), b.value_or(bottom), l.value_or(left)};
}

Json PageMargins::toJson() const {
    Json j = Json::object();
    j["topMm"] = top;
    j["rightMm"] = right;
    j["bottomMm"] = bottom;
    j["leftMm"] = left;
    return j;
}

const QList<PrintMargin>& PrintMargin::values() {
    static const QList<PrintMargin> all = {none, narrow, standard, wide};
    return all;
}

double PrintMargin::points() const {
    switch (value_) {
    case none: return 0;
    case narrow: return 36;
    case standard: return 72;
    case wide: return 108;
    }
    return 72;
}

QString PrintMargin::localizedLabel() const {
    switch (value_) {
    case none: return bilingual(QStringLiteral("None"), QStringLiteral("无边距"));
    case narrow: return bilingual(QStringLiteral("Narrow"), QStringLiteral("窄"));
    case standard: return bilingual(QStringLiteral("Standard"), QStringLiteral("标准"));
    case wide: return bilingual(QStringLiteral("Wide"), QStringLiteral("宽"));
    }
    return {};
}

QString PrintMargin::name() const {
    switch (value_) {
    case none: return QStringLiteral("none");
    case narrow: return QStringLiteral("narrow");
    case standard: return QStringLiteral("standard");
    case wide: return QStringLiteral("wide");
    }
    return QStringLiteral("standard");
}
