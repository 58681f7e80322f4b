#include "ui/sidebar/multi_select_hint.h"

MultiSelectHint::MultiSelectHint(TimerSource& timers, QObject* parent) : QObject(parent) {
    // The handles die with this object, so a toolbar gone takes its timers along.
    fade_ = timers.startSingleShot(kFadeAt, [this] {
        hintOpacity_ = 0.0;
        Q_EMIT changed();
    });
    remove_ = timers.startSingleShot(kRemoveAt, [this] {
        showHint_ = false;
        Q_EMIT changed();
    });
}
