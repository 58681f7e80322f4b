#pragma once
// The process entry. Every window of the application is a run of this
// program: the launch arguments pick a sub-window, anything else starts the
// main window (one per user).
#include "app/window_control.h"

#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class FrameCountFile;
class HomePageState;
class NotesApp;
class QQmlApplicationEngine;
class QQuickWindow;
class MainWindowRun;

namespace app_entry {

// Called once the main window is built, before the event loop runs (a
// driver that walks the real window in-process hooks in here).
using StartedHook = std::function<void(MainWindowRun&)>;

// The whole program: `main` calls this.
int mainImpl(int argc, char** argv, const StartedHook& onStarted = {});

// After a run finished: waits for the work its tear-down left on the pools
// and resumes the tasks waiting for it, while the run is still there.
void finishPendingWork();

// The process-wide set-up every window shares (input-method filter, caret
// bridge, licences); needs the application object.
void prepareProcess();

}  // namespace app_entry

// The main window built and running in this process: the root application,
// the page and the window. `mainImpl` makes one; tools and tests that drive
// the real window in-process make their own.
class MainWindowRun : public QObject {
    Q_OBJECT

public:
    struct Options {
        // The screen's logical size; the primary screen's when none.
        std::optional<QSizeF> screenSize;
    };

    explicit MainWindowRun(Options options = {}, QObject* parent = nullptr);
    ~MainWindowRun() override;

    // Builds the root application, the page and the window (still hidden)
    // and starts loading the settings. False when the window's QML failed.
    bool start();
    // Tears the page down in its order (after the event loop ended).
    void finish();
    // The display is gone and the process ends from inside the event loop:
    // frees the window's engine, which nothing else on that road frees. The
    // page stays: its tear-down waits on an event loop.
    void releaseEngine();

    NotesApp& app() const { return *app_; }
    HomePageState& page() const { return *page_; }
    QQuickWindow* window() const { return control_.window(); }
    QQmlApplicationEngine& engine() const { return *engine_; }
    WindowControl& windowControl() { return control_; }

    // The platform asks to quit: ends the application unless the user
    // cancels. `mayAsk` false: no dialog can be shown.
    void requestAppExit(bool mayAsk);

private:
    void precompileMainViews();

    Options options_;
    QuickWindowControl control_;
    // Outlives the window it listens to.
    std::unique_ptr<FrameCountFile> frames_;
    std::unique_ptr<NotesApp> app_;
    std::unique_ptr<HomePageState> page_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    // The main frame's files compiling in engine_, which they must not outlive.
    std::unique_ptr<QObject> mainViews_;
    bool frameShown_ = false;
    bool mainFrameAhead_ = false;
    bool finished_ = false;
};
