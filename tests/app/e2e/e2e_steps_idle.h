#pragma once
// Steps of a window nobody uses: with a note open and the editor or a text
// field focused, the window stops drawing once the caret or the field's
// cursor stands still, and nothing hidden runs an animation.
#include "e2e_driver.h"
#include "e2e_steps_notes.h"

#include "widgets/common/text_cursor_rest.h"

#include <QtCore/QMetaEnum>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace e2e::idle {

// The window's frames and the last input the application itself saw (the
// events its carets rest after), on one clock. Frames are swapped on the
// render thread under a threaded render loop, hence the shared, locked times.
class IdleWatch : public QObject {
public:
    explicit IdleWatch(QQuickWindow* window) {
        times_->clock.start();
        QCoreApplication::instance()->installEventFilter(this);
        counting_ = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [times = times_] {
                const std::lock_guard<std::mutex> lock(times->mutex);
                times->frames.push_back(times->clock.elapsed());
            },
            Qt::DirectConnection);
    }
    ~IdleWatch() override {
        QObject::disconnect(counting_);
        QCoreApplication::instance()->removeEventFilter(this);
    }

    qint64 now() const { return times_->clock.elapsed(); }
    // -1 before any input.
    qint64 lastInputMs() const { return lastInputMs_; }
    QEvent::Type lastInputType() const { return lastInputType_; }
    std::vector<qint64> frames() const {
        const std::lock_guard<std::mutex> lock(times_->mutex);
        return times_->frames;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (caret_rest::isUserInput(event->type())) {
            lastInputMs_ = now();
            lastInputType_ = event->type();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Times {
        QElapsedTimer clock;
        std::mutex mutex;
        std::vector<qint64> frames;
    };
    std::shared_ptr<Times> times_ = std::make_shared<Times>();
    QMetaObject::Connection counting_;
    qint64 lastInputMs_ = -1;
    QEvent::Type lastInputType_ = QEvent::None;
};

// Leaves the pointer over `focused`, waits for the window to stop drawing
// (the carets move only for a while after the last input) and fails naming
// what still draws.
inline QCoro::Task<void> restsWithFocusOn(Driver& d, QQuickItem* focused) {
    Driver::check(focused && focused->hasActiveFocus(),
                  QStringLiteral("%1 does not have the focus").arg(focused ? focused->objectName() : QString()));
    IdleWatch watch(d.window());
    const QPointF over(focused->width() / 2, std::min(40.0, focused->height() / 2));
    QTest::mouseMove(d.window(), focused->mapToScene(over).toPoint());
    // The driver's last input. The limit runs from the application's own
    // last one when that came later (an input taken in late starts the
    // carets' nine seconds anew), up to twice the limit from the driver's.
    const qint64 moved = watch.now();
    constexpr qint64 limit = caret_rest::kMovesFor.count() + 8000;
    const auto deadline = [&watch, moved] {
        return std::min(std::max(watch.lastInputMs(), moved) + limit, moved + 2 * limit);
    };
    // Quiet once two seconds passed without a frame and the event loop saw
    // five turns of them: on a loaded machine its turns come seconds late
    // (at 100 ms a turn the quiet took longer than the limit to add up), and
    // a timer due while the process was held up fires at the first turn
    // after, its frame coming before the next.
    qint64 quietFor = 0;
    int quietTurns = 0;
    size_t last = watch.frames().size();
    // Quiet at the deadline but short of its turns: a starved process, not a
    // drawing one (a frame resets the quiet and ends the wait).
    const auto starvedButQuiet = [&] { return quietFor >= 2000 && watch.now() < moved + 4 * limit; };
    while (watch.now() < deadline() || starvedButQuiet()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        const std::vector<qint64> now = watch.frames();
        quietTurns = now.size() == last ? quietTurns + 1 : 0;
        last = now.size();
        quietFor = watch.now() - std::max(now.empty() ? moved : now.back(), moved);
        if (quietFor >= 2000 && quietTurns >= 5) break;
    }
    const std::vector<qint64> frames = watch.frames();
    const qint64 input = std::max(watch.lastInputMs(), moved);
    // A running animation draws every frame: name those nobody can see.
    const QStringList hidden = quick_items::hiddenAnimations(d.window()->contentItem());
    Driver::check(hidden.isEmpty(), QStringLiteral("hidden items animate: ") + hidden.join(QStringLiteral(", ")));
    if (quietFor < 2000 || quietTurns < 5) {
        // The frames after the carets' nine seconds: a blink every half
        // second, something else, or none (the event loop held up).
        QStringList late;
        for (qint64 f : frames) {
            if (f - input > caret_rest::kMovesFor.count()) late << QString::number((f - input) / 1000.0, 'f', 1);
        }
        const QString after = late.isEmpty() ? QStringLiteral("none")
                                             : QStringLiteral("at ") + late.join(QStringLiteral(", ")) + QStringLiteral(" s");
        QString inputs;
        if (input > moved) {
            const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(watch.lastInputType());
            inputs = QStringLiteral("; the application's last input (%1) came %2 s after the driver's")
                         .arg(QLatin1String(type))
                         .arg((input - moved) / 1000.0, 0, 'f', 1);
        }
        throw StepFailed(QStringLiteral("the window still draws %1 s after the last input (%2 frames; after %3 s: %4%5)")
                             .arg((watch.now() - input) / 1000)
                             .arg(frames.size())
                             .arg(caret_rest::kMovesFor.count() / 1000)
                             .arg(after)
                             .arg(inputs)
                             .toStdString());
    }
    const qint64 lastFrame = frames.empty() ? input : frames.back();
    std::printf("rested %lld ms after the last input, %zu frames\n", static_cast<long long>(lastFrame - input),
                frames.size());
    Driver::check(focused->hasActiveFocus(), focused->objectName() + QStringLiteral(" lost the focus"));
}

// With a note open, the editor focused and the pointer resting over its
// text, the caret breathes for a while and then stands.
inline QCoro::Task<void> windowRests(Driver& d) {
    EditorPaneState* pane = notes::activePane(d);
    Driver::check(pane && pane->isLoaded(), QStringLiteral("no open note"));
    co_await restsWithFocusOn(d, d.item(QStringLiteral("paneEditor")));
}

// The library's search field left focused: its cursor blinks for a while,
// then stands.
inline QCoro::Task<void> searchFieldRests(Driver& d) {
    d.click(QStringLiteral("explorerSearchField"));
    // Bound before the co_await (e2e_driver.h, waitShown).
    auto focused = d.waitUntil(
        [&d] {
            QQuickItem* field = d.item(QStringLiteral("explorerSearchField"));
            return field && field->hasActiveFocus();
        },
        QStringLiteral("the search field to take the focus"), 5000);
    co_await std::move(focused);
    co_await restsWithFocusOn(d, d.item(QStringLiteral("explorerSearchField")));
}

inline void addSteps(std::map<QString, Step>& table) {
    table[QStringLiteral("window_rests")] = windowRests;
    table[QStringLiteral("search_field_rests")] = searchFieldRests;
}

}  // namespace e2e::idle
