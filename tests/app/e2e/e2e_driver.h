#pragma once
// Walks the real main window from inside its own process, the way a user
// would: finds items by their object names, clicks, types and presses keys,
// and waits for what the window shows. Each start of the application is a
// new process (first_use_e2e_helper) running the steps named in E2E_STEPS;
// every subsystem adds its steps in a header of its own beside this one and
// lists them in the helper's table.
#include "app/app_entry.h"
#include "app/home_page/home_page_state.h"
#include "app/notes_app.h"
#include "support/quick_items.h"
#include "utils/sanitizer_runtime.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcessEnvironment>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace e2e {

class StepFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Driver;
using Step = std::function<QCoro::Task<void>(Driver&)>;

class Driver {
public:
    explicit Driver(MainWindowRun& run) : run_(run) {}

    MainWindowRun& run() const { return run_; }
    HomePageState& page() const { return run_.page(); }
    NotesApp& app() const { return run_.app(); }
    QQuickWindow* window() const { return run_.window(); }
    static QString env(const char* name) { return qEnvironmentVariable(name); }

    // Fails the step with `why` unless `ok`.
    static void check(bool ok, const QString& why) {
        if (!ok) throw StepFailed(why.toStdString());
    }

    QQuickItem* item(const QString& name) const {
        return window() ? find(window()->contentItem(), name) : nullptr;
    }
    bool shows(const QString& name) const {
        QQuickItem* it = item(name);
        return it && it->isVisible() && it->opacity() > 0;
    }
    // Some item of that name shows (views keep hidden copies of an item).
    bool showsAny(const QString& name) const { return window() && findShown(window()->contentItem(), name); }

    // An instrumented build runs several times slower, and make test runs it
    // at a lower priority beside the journeys: a limit set for the optimised
    // one starved there.
#if defined(TESSIK_SANITIZER_RUNTIME)
    static constexpr int kSlowerBuild = 4;
#else
    static constexpr int kSlowerBuild = 1;
#endif
    // Waits (on the event loop) until `done` holds; fails after `ms` (times
    // kSlowerBuild).
    QCoro::Task<void> waitUntil(std::function<bool()> done, QString what, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms * kSlowerBuild) throw StepFailed(("timed out waiting for " + what).toStdString());
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        }
    }
    QCoro::Task<void> waitShown(QString name, int ms = 30000) {
        // Lambdas are bound before the co_await (a g++ 12 fault destroys
        // lambda temporaries of a co_await expression twice).
        auto waiting = waitUntil([this, name] { return shows(name); }, name + " to show", ms);
        co_await std::move(waiting);
    }

    void click(const QString& name) {
        QQuickItem* it = item(name);
        check(it && it->isVisible(), name + " is not there to click");
        QTest::mouseClick(window(), Qt::LeftButton, {}, settledCentre(name));
    }
    // The centre of an item once a drawn frame shows it there: positioners
    // and layouts place items only when the next frame is prepared, so a
    // click aimed earlier lands on whatever the window showed before. A list
    // may make its delegates anew while the frames pass, so the item is found
    // by name again each round rather than held.
    QPoint settledCentre(const QString& name) {
        auto centre = [this, &name]() -> std::optional<QPoint> {
            QQuickItem* it = item(name);
            if (!it || !it->isVisible()) return std::nullopt;
            return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
        };
        std::optional<QPoint> at = centre();
        for (int round = 0; round < 20; ++round) {
            // Swapped on the render thread under a threaded render loop.
            auto frames = std::make_shared<std::atomic<int>>(0);
            const auto c = QObject::connect(window(), &QQuickWindow::frameSwapped, window(), [frames] { ++*frames; },
                                            Qt::DirectConnection);
            window()->update();
            check(QTest::qWaitFor([frames] { return frames->load() > 0; }, 2000), name + ": no frame was drawn in 2 s");
            QObject::disconnect(c);
            const std::optional<QPoint> now = centre();
            if (now && now == at) return *now;
            at = now;
        }
        check(at.has_value(), name + " went away before it could be clicked");
        return *at;
    }
    void type(const QString& text) {
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(window(), c.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QCoreApplication::sendEvent(window(), &press);
                QCoreApplication::sendEvent(window(), &release);
            }
        }
    }
    // Shortcuts need the window to be the active one, as it is in front of a user.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        if (!window()->isActive()) {
            window()->requestActivate();
            check(QTest::qWaitForWindowActive(window(), 2000), QStringLiteral("the window did not become active"));
        }
        QTest::keyClick(window(), k, mods);
    }

    // Every step listed in E2E_STEPS, in order; the process ends with code 0
    // when they all pass and the application quits, 1 on the first failure.
    QCoro::Task<void> runAll(std::map<QString, Step> table) {
        const QStringList names = env("E2E_STEPS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& name : names) {
            auto it = table.find(name);
            try {
                if (it == table.end()) throw StepFailed("no such step");
                Step step = it->second;
                auto running = step(*this);
                co_await std::move(running);
                std::printf("STEP %s ok\n", qPrintable(name));
                std::fflush(stdout);
            } catch (const std::exception& e) {
                std::printf("STEP %s FAILED: %s\n", qPrintable(name), e.what());
                // What the window showed when the step failed, for whoever reads the failure.
                if (const QString g = env("E2E_FAIL_GRAB"); !g.isEmpty() && window()) window()->grabWindow().save(g);
                std::fflush(stdout);
                std::_Exit(1);
            }
        }
        std::printf("STEPS done\n");
        std::fflush(stdout);
    }

private:
    static bool findShown(QQuickItem* at, const QString& name) {
        if (!at || !at->isVisible() || at->opacity() <= 0) return false;
        if (at->objectName() == name) return true;
        for (QQuickItem* c : at->childItems()) {
            if (findShown(c, name)) return true;
        }
        return false;
    }
    static QQuickItem* find(QQuickItem* at, const QString& name) {
        return quick_items::find(at, name);
    }

    MainWindowRun& run_;
};

}  // namespace e2e
