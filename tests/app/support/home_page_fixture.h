#pragma once
// The application and page services most home-page tests start from.
#include "app/home_page/home_page_state.h"
#include "app/notes_app.h"
#include "app/window_control.h"
#include "core/app_settings/settings_service.h"
#include "support/coro.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace shell_test {

// A light-themed app over the test's own settings and timers, its settings loaded.
inline std::unique_ptr<NotesApp> loadedApp(SettingsService& settings, const std::shared_ptr<ManualTimerSource>& timers) {
    NotesApp::Options o;
    o.settings = &settings;
    o.timers = timers;
    o.systemPrefersDark = [] { return false; };
    auto app = std::make_unique<NotesApp>(o);
    runSync(app->loadAppSettings());
    return app;
}

// The page's services on the test's timers and window, with no example vault to offer.
inline HomePageState::Services pageServices(const std::shared_ptr<ManualTimerSource>& timers, WindowControl* window) {
    HomePageState::Services s;
    s.timers = timers;
    s.clock = timers->clock();
    s.window = window;
    s.demoVaultAvailable = []() -> QCoro::Task<bool> { co_return false; };
    return s;
}

}  // namespace shell_test
