#pragma once
// Steps of a window nobody uses: with a note open and the editor or a text
// field focused, the window stops drawing once the caret or the field's
// cursor stands still, and nothing hidden runs an animation.
#include "e2e_driver.h"
#include "e2e_steps_notes.h"

#include "widgets/common/text_cursor_rest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

namespace e2e::idle {

// Leaves the pointer over `focused`, waits for the window to stop drawing
// (the carets move only for a while after the last input) and fails naming
// what still draws.
inline QCoro::Task<void> restsWithFocusOn(Driver& d, QQuickItem* focused) {
    Driver::check(focused && focused->hasActiveFocus(),
                  QStringLiteral("%1 does not have the focus").arg(focused ? focused->objectName() : QString()));
    // Swapped on the render thread under a threaded render loop.
    auto frames = std::make_shared<std::atomic<int>>(0);
    const auto counting = QObject::connect(d.window(), &QQuickWindow::frameSwapped, d.window(),
                                           [frames] { ++*frames; }, Qt::DirectConnection);
    const QPointF over(focused->width() / 2, std::min(40.0, focused->height() / 2));
    QTest::mouseMove(d.window(), focused->mapToScene(over).toPoint());
    QElapsedTimer since;
    since.start();
    const qint64 limit = caret_rest::kMovesFor.count() + 8000;
    int quietFor = 0;
    int last = frames->load();
    while (quietFor < 2000 && since.elapsed() < limit) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        const int now = frames->load();
        quietFor = now == last ? quietFor + 100 : 0;
        last = now;
    }
    QObject::disconnect(counting);
    // A running animation draws every frame: name those nobody can see.
    const QStringList hidden = quick_items::hiddenAnimations(d.window()->contentItem());
    Driver::check(hidden.isEmpty(), QStringLiteral("hidden items animate: ") + hidden.join(QStringLiteral(", ")));
    Driver::check(quietFor >= 2000, QStringLiteral("the window still draws %1 s after the last input (%2 frames)")
                                        .arg(since.elapsed() / 1000)
                                        .arg(frames->load()));
    std::printf("rested after %lld ms, %d frames\n", static_cast<long long>(since.elapsed() - quietFor), frames->load());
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
