#pragma once
#include "utils/clock.h"

#include <QtCore/QtGlobal>

#include <optional>

// When a tap or press was made: by the input system's time (an event's
// timestamp) when it has one, so that two made close together pair however
// late a busy view gets to them; else by the clock. The two kinds of time
// never compare, and a time of 0 is one made up without a time.
struct TapTime {
    qint64 ms = 0;
    bool byInput = false;

    static TapTime of(std::optional<qint64> inputMs, const Clock& clock) {
        const bool input = inputMs && *inputMs > 0;
        return {input ? *inputMs : clock.nowMs(), input};
    }
    static TapTime of(qint64 inputMs, qint64 clockNowMs) {
        return inputMs > 0 ? TapTime{inputMs, true} : TapTime{clockNowMs, false};
    }
    // Milliseconds from `earlier` to this; none when they do not compare or
    // time ran back.
    std::optional<qint64> since(const TapTime& earlier) const {
        if (byInput != earlier.byInput || ms < earlier.ms) return std::nullopt;
        return ms - earlier.ms;
    }
};
