#pragma once
// Doubles of what the shell reaches outside itself, and a settings file of
// its own for every test.
#include "app/notes_app.h"
#include "support/event_wait.h"
#include "app/window_control.h"
#include "core/app_settings/settings_service.h"
#include "core/window_manager/window_message_bus.h"
#include "platform/keychain.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/system_notification_scheduler.h"
#include "utils/json.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <functional>
#include <memory>

namespace shell_test {

// Runs the event loop until `done` holds; false after `maxMs` of real time.
inline bool pumpUntil(const std::function<bool()>& done, int maxMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > maxMs) return false;
        processEventsOrSleep();
    }
    return true;
}

inline void pump(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class FakeWindow : public WindowControl {
public:
    QStringList calls;
    bool visible = true;
    int widthPx = 1200;
    void showAndFocus() override {
        calls << "show";
        visible = true;
    }
    void hide() override {
        calls << "hide";
        visible = false;
    }
    void destroy() override { calls << "destroy"; }
    bool isVisible() const override { return visible; }
    int width() const override { return widthPx; }
    // The frame a test moved the window to, and the page's listener it calls.
    std::optional<QRect> movedTo;
    std::function<void()> frameListener;
    std::optional<QRect> frame() const override { return movedTo; }
    void setFrameListener(std::function<void()> listener) override { frameListener = std::move(listener); }
    void moveTo(const QRect& frame) {
        movedTo = frame;
        if (frameListener) frameListener();
    }
};

class RecordingBus : public WindowMessageBus {
public:
    QStringList sent;
    // Broadcasts wait for release(), as one waits for the bus file's lock.
    bool hold = false;
    RecordingBus() { WindowMessageBus::setInstanceForTests(this); }
    ~RecordingBus() override { WindowMessageBus::setInstanceForTests(nullptr); }
    // Recorded only: the test's bus writes no file.
    QCoro::Task<std::optional<WindowMessage>> broadcast(WindowMessage message) override {
        sent << message.type + "@" + QString::number(message.fromWindowId);
        Q_EMIT broadcasted(message);
        if (hold) {
            if (!gate_) {
                gate_ = std::make_shared<QPromise<void>>();
                gate_->start();
            }
            auto keep = gate_;
            QFuture<void> open = keep->future();
            co_await open;
        }
        co_return message;
    }
    void release() {
        if (gate_) gate_->finish();
    }

private:
    std::shared_ptr<QPromise<void>> gate_;
};

// An ink store whose flush the test holds open (or never ends).
class HeldInkStore : public InkStrokeStore {
public:
    int flushes = 0;
    bool hold = false;
    std::shared_ptr<QPromise<void>> gate;
    HeldInkStore() { InkStrokeStore::setInstanceForTests(this); }
    ~HeldInkStore() override { InkStrokeStore::setInstanceForTests(nullptr); }
    QCoro::Task<void> flushAll() override {
        ++flushes;
        if (!hold) co_return;
        if (!gate) {
            gate = std::make_shared<QPromise<void>>();
            gate->start();
        }
        auto keep = gate;
        QFuture<void> open = keep->future();
        co_await open;
    }
    void release() {
        if (gate) gate->finish();
    }
};

class RecordingScheduler : public SystemNotificationScheduler {
public:
    QStringList reasons;
    RecordingScheduler() { SystemNotificationScheduler::setInstanceForTests(this); }
    ~RecordingScheduler() override { SystemNotificationScheduler::setInstanceForTests(nullptr); }
    QCoro::Task<void> rebuildSchedule(QString reason) override {
        reasons << reason;
        co_return;
    }
};

// A settings file of the test's own, with an in-memory keychain.
class SettingsFile {
public:
    SettingsFile() : store(dir.filePath(QStringLiteral("app_settings.json"))) {
        Keychain::setInstance(std::make_unique<MemoryKeychain>());
    }
    // An app that went with saves in flight resumes them once their writes
    // return to this thread; they end here, not in the next test, whose
    // keychain and files they would otherwise reach.
    ~SettingsFile() {
        QEventLoop loop;
        for (int pass = 0; pass < 100; ++pass) {
            store.waitForIdle();
            if (!loop.processEvents()) break;
        }
    }
    void write(const Json& all) {
        QFile f(store.filePath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(json::dump(all));
    }
    Json read() const {
        QFile f(store.filePath());
        if (!f.open(QIODevice::ReadOnly)) return Json::object();
        return json::parseObject(f.readAll()).value_or(Json::object());
    }

    QTemporaryDir dir;
    SettingsService store;
};

}  // namespace shell_test
