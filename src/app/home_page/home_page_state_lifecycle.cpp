// Going to the background and coming back: everything is written out when
// the application stops being in front, since it may not come back.
#include "app/home_page/home_page_state.h"

#include "core/background_flush_bridge/background_flush_bridge.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "services/note_creation_service/note_creation_service.h"
#include "services/note_service/note_service.h"
#include "services/notifications/notification_service.h"
#include "services/notifications/system_notification_scheduler.h"
#include "services/save_manager/save_manager.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

void HomePageState::onApplicationStateChanged(int state) {
    switch (static_cast<Qt::ApplicationState>(state)) {
    case Qt::ApplicationActive: didChangeAppLifecycleState(AppLifecycle::resumed); break;
    case Qt::ApplicationInactive: didChangeAppLifecycleState(AppLifecycle::inactive); break;
    case Qt::ApplicationHidden: didChangeAppLifecycleState(AppLifecycle::hidden); break;
    case Qt::ApplicationSuspended: didChangeAppLifecycleState(AppLifecycle::paused); break;
    }
}

void HomePageState::didChangeAppLifecycleState(AppLifecycle state) {
    switch (state) {
    case AppLifecycle::inactive:
    case AppLifecycle::paused:
    case AppLifecycle::detached:
        if (mounted_ && dirty_) save(true);
        flushAllActiveEditorDrafts();
        flushOnBackgroundThenSignal();
        break;
    case AppLifecycle::resumed:
        SystemNotificationScheduler::instance().rebuildSchedule(QStringLiteral("app_resumed"));
        break;
    case AppLifecycle::hidden:
        break;
    }
    // The navigation preferences are saved by the library part here.
    for (HomePagePart* p : parts_) p->lifecycleChanged(state);
}

QCoro::Task<void> HomePageState::flushOnBackgroundThenSignal() {
    std::vector<QCoro::Task<void>> writes;
    writes.push_back(NoteCreationService::instance().awaitInflightPersists());
    if (saveMgr_) writes.push_back(saveMgr_->flushAll());
    writes.push_back(NoteService::instance().flushAllPrimaryJson());
    writes.push_back(InkStrokeStore::instance().flushAll());
    for (HomePagePart* p : parts_) {
        for (auto& w : p->pendingWrites()) writes.push_back(std::move(w));
    }
    try {
        co_await coro::whenAll(std::move(writes));
    } catch (...) {
        qWarning().noquote() << "[HomePage] background flush failed:" << failureMessage(std::current_exception());
    }
    co_await BackgroundFlushBridge::instance().notifyFlushComplete();
}
