#pragma once
// One concern of the home page (tabs and saving, vaults, the library, the
// layout, …) in files of its own. The page runs its start-up, lifecycle and
// tear-down in one fixed order and calls every part at each step, in the
// order of the parts list (home_page_parts.cpp); a part does what that step
// means for its concern and ignores the rest. A part sees the page through
// HomePageContext and the other parts through its own peers interface.
#include "core/app_settings/app_settings.h"
#include "core/window_manager/window_message_bus.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

#include <vector>

class HomePageContext;

// The steps of initState, in their order.
enum class HomeInitStep {
    demoVault,         // ask whether the example vault can be installed
    pageSettings,      // take the settings input
    paneControllers,   // narrow-layout and tablet overlay animations
    navigation,        // explorer dimension and list mode; load "navPrefs"
    menuCallbacks,     // note menu callbacks
    saveScheduler,     // the page's SaveManager
    notifications,     // notification tap and in-app reminder handlers
    markdownEditor,    // the Markdown source controller
    bindingObserver,   // application lifecycle
    windowManager,     // window events; closing held back
    updateCheck,       // the update check 5 s later
    fieldListeners,    // title and body field listeners
    periodicTimers,    // 8 s autosave, 20 s auto-lock watch
    keyHandler,        // the global key handler
    windowBus,         // window messages
    windowCalls,       // method calls from sub-windows
};

// The after-first-frame steps, in their order.
enum class HomeFrameStep {
    windowRegistryCleanup,
    launch,
    templates,
    heavyInit,
    globalCommands,
};

// The steps of dispose, in their order.
enum class HomeDisposeStep {
    tabPreview,
    flushAndTempFiles,
    agentApi,
    timers,
    paneControllers,
    reminders,
    windowManagerAndFields,
    observers,
    saveScheduler,
    controllers,
    backupSyncAndClipboard,
    explorerAndEmbeddings,
    subscriptions,
    windowRegistry,
    tickers,
};

// Application lifecycle states as the page sees them.
enum class AppLifecycle { resumed, inactive, hidden, paused, detached };

class HomePagePart : public QObject {
    Q_OBJECT

public:
    HomePagePart(HomePageContext& context, const QString& name);
    ~HomePagePart() override;

    HomePageContext& context() const { return context_; }

    virtual void initStep(HomeInitStep step) {}
    virtual void firstFrameStep(HomeFrameStep step) {}
    // The settings input changed (after the page took the new value).
    virtual void settingsChanged(const AppSettings& previous) {}
    virtual void lifecycleChanged(AppLifecycle state) {}
    // Every mounted editor pane of this concern runs its save chain (not
    // awaited by the page).
    virtual void flushEditorDrafts() {}
    // Writes of this concern that the background flush and the quit flush
    // wait for (the latter at most 3 s together with the rest).
    virtual std::vector<QCoro::Task<void>> pendingWrites() { return {}; }
    // A message from another window.
    virtual void windowMessage(const WindowMessage& message) {}
    virtual void disposeStep(HomeDisposeStep step) {}

private:
    HomePageContext& context_;
};
