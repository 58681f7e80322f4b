#include "widgets/table/table_color_fades.h"

#include <algorithm>

QColor TableColorFades::shown(const Fade& f) const {
    if (f.elapsedMs >= durationMs_ || durationMs_ <= 0) return f.to;
    const double t = double(f.elapsedMs) / double(durationMs_);
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(f.from.redF(), f.to.redF()), mix(f.from.greenF(), f.to.greenF()),
                            mix(f.from.blueF(), f.to.blueF()), mix(f.from.alphaF(), f.to.alphaF()));
}

QColor TableColorFades::at(quint64 key, const QColor& target) {
    auto it = fades_.find(key);
    if (it == fades_.end()) {
        fades_.emplace(key, Fade{target, target, durationMs_});
        return target;
    }
    Fade& f = it->second;
    if (f.to != target) {
        const bool wasRunning = f.elapsedMs < durationMs_;
        f.from = shown(f);
        f.to = target;
        f.elapsedMs = 0;
        if (!wasRunning) ++running_;
    }
    return shown(f);
}

void TableColorFades::advance(qint64 ms) {
    if (running_ == 0) return;
    for (auto& [key, f] : fades_) {
        if (f.elapsedMs >= durationMs_) continue;
        f.elapsedMs = std::min(durationMs_, f.elapsedMs + ms);
        if (f.elapsedMs >= durationMs_) --running_;
    }
}

void TableColorFades::clear() {
    fades_.clear();
    running_ = 0;
}
