#pragma once
// The key hint under the multi-selection toolbar: shown for three seconds
// each time the selection starts, then faded out over half a second.
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MultiSelectHint : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made when a multi-selection starts")
    Q_PROPERTY(double hintOpacity READ hintOpacity NOTIFY changed)
    Q_PROPERTY(bool showHint READ showHint NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kFadeAt{3000};
    static constexpr std::chrono::milliseconds kRemoveAt{3600};

    explicit MultiSelectHint(TimerSource& timers, QObject* parent = nullptr);

    double hintOpacity() const { return hintOpacity_; }
    bool showHint() const { return showHint_; }

Q_SIGNALS:
    void changed();

private:
    double hintOpacity_ = 1.0;
    bool showHint_ = true;
    std::unique_ptr<TimerSource::Handle> fade_;
    std::unique_ptr<TimerSource::Handle> remove_;
};
