#include "app/home_page/home_page_state.h"

#include "app/home_page/home_page_fired_reminders.h"
#include "app/home_page/home_page_screens.h"
#include "app/home_page/home_page_vault.h"
#include "app/home_page/home_page_warm_up.h"
#include "app/home_page/launch_unlock/launch_unlock_request.h"
#include "app/home_page/reminders/home_page_reminders.h"
#include "app/home_page/quit_dialog.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "core/templates/template_manager.h"
#include "core/update/update_service.h"
#include "core/vault/demo_vault_installer.h"
#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/notifications/notification_service.h"
#include "services/save_manager/save_manager.h"
#include "utils/coro.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <utility>

HomePageState::HomePageState(NotesApp& app, Services services, QObject* parent)
    : QObject(parent), app_(app), services_(std::move(services)) {
    if (!services_.timers) services_.timers = TimerSource::system();
    if (!services_.clock) services_.clock = Clock::system();
    if (!services_.demoVaultAvailable) {
        services_.demoVaultAvailable = [] { return DemoVaultInstaller::instance().isAvailable(); };
    }
    const QDate today = services_.clock->nowLocal().date();
    calendarMonth_ = QDate(today.year(), today.month(), 1);
    lastActivity_ = services_.clock->nowLocal();
    quitDialog_ = new QuitDialogController(this);
    snack_ = new PageSnack(services_.timers, this);
    screens_ = new HomePageScreens(*this, [this] { return screen(); }, this);
    // Queued, after the views have followed the screen, or they would drop it.
    connect(this, &HomePageState::screenChanged, screens_, &HomePageScreens::dropMainViewOnceShown, Qt::QueuedConnection);
    connect(this, &HomePageState::screenChanged, screens_, &HomePageScreens::runVaultWindowWaiters);
    firedReminders_ = new HomePageFiredReminders(
        *this,
        [this](QList<FiredReminderCard> cards) {
            if (HomePageReminders* reminders = part<HomePageReminders>()) reminders->floatingPanel()->setEntries(std::move(cards));
        },
        this);
    warmUp_ = new HomePageWarmUp(*this, this);
    createParts();
}

HomePageState::~HomePageState() {
    if (mounted_) dispose();
    *alive_ = false;
}

// ---- Parts ----------------------------------------------------------------------

QObject* HomePageState::part(const QString& name) const {
    for (HomePagePart* p : parts_) {
        if (p->objectName() == name) return p;
    }
    return nullptr;
}

void HomePageState::addPart(HomePagePart* part) {
    part->setParent(this);
    parts_.push_back(part);
}

// ---- Screens --------------------------------------------------------------------

QString HomePageState::screen() const {
    if (launchUnlock_) return QStringLiteral("unlock");
    if (!vaultFolder_) return QStringLiteral("gate");
    // The switching splash lives on the gate.
    if (const HomePageVault* vault = part<HomePageVault>();
        vault && vault->vaultSwitching() && !vault->switchingVaultLabel().isEmpty()) {
        return QStringLiteral("gate");
    }
    return QStringLiteral("main");
}

void HomePageState::whenVaultWindowShown(QObject* receiver, std::function<void()> then) {
    screens_->whenVaultWindowShown(receiver, std::move(then));
}

void HomePageState::setScreenView(const QString& screen, const QUrl& view) {
    screens_->setScreenView(screen, view);
    Q_EMIT screenChanged();
}

void HomePageState::setVaultFolder(std::optional<QString> folder) {
    if (folder == vaultFolder_) return;
    vaultFolder_ = std::move(folder);
    Q_EMIT vaultFolderChanged();
    Q_EMIT screenChanged();
}

AppExitGuard& HomePageState::appExitGuard() {
    if (!appExitGuard_) {
        std::weak_ptr<bool> alive = alive_;
        appExitGuard_ = std::make_unique<AppExitGuard>(
            [this, alive]() -> QCoro::Task<std::optional<bool>> {
                if (alive.expired()) co_return std::optional<bool>(true);
                co_return co_await confirmQuitDialog();
            },
            [this, alive]() -> QCoro::Task<void> {
                if (alive.expired()) co_return;
                co_await flushBeforeExit();
            });
    }
    return *appExitGuard_;
}

// ---- initState ------------------------------------------------------------------

void HomePageState::runInitStep(HomeInitStep step) {
    for (HomePagePart* p : parts_) p->initStep(step);
}

void HomePageState::runFrameStep(HomeFrameStep step) {
    for (HomePagePart* p : parts_) p->firstFrameStep(step);
}

void HomePageState::runDisposeStep(HomeDisposeStep step) {
    for (HomePagePart* p : parts_) p->disposeStep(step);
}

void HomePageState::initState() {
    if (initialised_) return;
    initialised_ = true;
    mounted_ = true;
    std::weak_ptr<bool> alive = alive_;

    // 1. Whether the example vault can be installed; the gates enable its
    // button only while it can. A window that is drawn asks after its first
    // frame, which has no such button: the asset's read started a pool
    // thread beside the frame, and its answer resumed this thread before it.
    if (awaitsFirstFrame())
        demoVaultCheckHeld_ = true;
    else
        checkDemoVault();
    runInitStep(HomeInitStep::demoVault);

    // 2. The page's settings are the root's.
    pageSettings_ = app_.settings();
    runInitStep(HomeInitStep::pageSettings);

    // 3.–5. Animations, navigation and menus belong to the layout and library parts.
    runInitStep(HomeInitStep::paneControllers);
    runInitStep(HomeInitStep::navigation);
    runInitStep(HomeInitStep::menuCallbacks);

    // 6. The page's save scheduler.
    SaveManager::Options saveOptions;
    saveOptions.debounce = std::chrono::milliseconds(800);
    saveOptions.minGap = std::chrono::milliseconds(2000);
    saveOptions.timers = services_.timers;
    saveOptions.clock = services_.clock;
    saveMgr_ = std::make_unique<SaveManager>(saveOptions);
    runInitStep(HomeInitStep::saveScheduler);

    // 7. After the first frame: window registry clean-up, then the launch.
    // 8. Notification taps and in-app reminders reach the page.
    NotificationService::instance().setHandlers(
        [this, alive](const QString& payload) {
            if (alive.expired() || !mounted_) return;
            if (HomePageReminders* reminders = part<HomePageReminders>()) reminders->handleNotificationClick(payload);
        },
        [this, alive](const InAppReminderArrival& arrival) {
            if (!alive.expired()) firedReminders_->onInAppReminder(arrival);
        });
    firedReminders_->applyNotificationSettings();
    runInitStep(HomeInitStep::notifications);

    // 9. The Markdown source controller belongs to the editor parts.
    runInitStep(HomeInitStep::markdownEditor);

    // 10. Lifecycle of the application.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lifecycleConnection_ = connect(gui, &QGuiApplication::applicationStateChanged, this,
                                       [this](Qt::ApplicationState s) { onApplicationStateChanged(int(s)); });
    }
    runInitStep(HomeInitStep::bindingObserver);

    // 11. The close button is held back by the window (MainWindow.qml) and
    // comes to onWindowClose.
    runInitStep(HomeInitStep::windowManager);

    // 12. The update check, 5 s later while mounted.
    updateCheck_ = services_.timers->startSingleShot(std::chrono::seconds(5), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(updateCheck_);
        if (mounted_) UpdateService::instance().checkForUpdate();
    });
    runInitStep(HomeInitStep::updateCheck);

    // 13. Title and body field listeners come with the editor fields.
    runInitStep(HomeInitStep::fieldListeners);

    // 14. Periodic autosave; the auto-lock watch belongs to the vault part.
    ensurePeriodicAutosave();
    runInitStep(HomeInitStep::periodicTimers);

    // 15. The global key handler.
    runInitStep(HomeInitStep::keyHandler);

    // 16., 17. and 20. run after the first frame.
    // 18. Window messages.
    WindowMessageBus& bus = WindowMessageBus::instance();
    bus.startListening();
    busConnection_ = connect(&bus, &WindowMessageBus::received, this, [this](const WindowMessage& m) {
        for (HomePagePart* p : parts_) p->windowMessage(m);
    });
    runInitStep(HomeInitStep::windowBus);

    // 19. Method calls from sub-windows.
    runInitStep(HomeInitStep::windowCalls);
}

void HomePageState::pageReady() {
    if (framesRun_ || !initialised_) return;
    framesRun_ = true;
    std::weak_ptr<bool> alive = alive_;
    // In the order they were registered; each checks the page is still there.
    QTimer::singleShot(0, this, [this, alive] {
        if (alive.expired() || !mounted_) return;
        // A window that is drawn cleans the registry after its first frame:
        // the cleanup's threads and file writes (a first start creates the
        // file) ran beside the launch and the frame, on the cores they need.
        if (!awaitsFirstFrame()) {
            registryCleaned_ = true;
            runFrameStep(HomeFrameStep::windowRegistryCleanup);
        }
        launchStep();
        if (!mounted_) return;
        launched_ = true;
        if (!holdForFrame_ || frameDrawn_) runStepsAfterTheLaunch();
    });
}

void HomePageState::firstFrameDrawn() {
    if (frameDrawn_) return;
    frameDrawn_ = true;
    screens_->firstFrameDrawn();
    if (launched_ && mounted_) runStepsAfterTheLaunch();
}

void HomePageState::runStepsAfterTheLaunch() {
    if (afterLaunchRun_) return;
    afterLaunchRun_ = true;
    if (std::exchange(demoVaultCheckHeld_, false)) checkDemoVault();
    if (!std::exchange(registryCleaned_, true)) runFrameStep(HomeFrameStep::windowRegistryCleanup);
    if (!mounted_) return;
    templateStartUp();
    if (!mounted_) return;
    warmUp_->runHeavyInit();
    runFrameStep(HomeFrameStep::heavyInit);
    if (!mounted_) return;
    runFrameStep(HomeFrameStep::globalCommands);
}

void HomePageState::templateStartUp() { startTemplates(); }

QCoro::Task<void> HomePageState::startTemplates() {
    std::weak_ptr<bool> alive = alive_;
    try {
        // The vault's own folder is read beside this one, after it (the kinds part).
        auto dir = TemplateManager::instance().initPersistentTemplateDir();
        co_await std::move(dir);
    } catch (...) {
        qWarning().noquote() << "[HomePage] template start-up failed:" << failureMessage(std::current_exception());
    }
    if (alive.expired() || !mounted_) co_return;
    runFrameStep(HomeFrameStep::templates);
}

QCoro::Task<void> HomePageState::checkDemoVault() {
    std::weak_ptr<bool> alive = alive_;
    bool available = false;
    try {
        auto ask = services_.demoVaultAvailable;
        auto asking = ask();
        available = co_await std::move(asking);
    } catch (...) {
        co_return;
    }
    if (alive.expired() || !mounted_ || available == demoVaultAvailable_) co_return;
    demoVaultAvailable_ = available;
    Q_EMIT demoVaultAvailableChanged();
}

// ---- Settings -------------------------------------------------------------------

void HomePageState::showSnack(const QString& text, std::optional<std::chrono::milliseconds> duration) {
    if (!mounted_) return;
    snack_->show(text, duration);
}

void HomePageState::showSnack(SnackMessage message, std::optional<std::chrono::milliseconds> duration) {
    if (!mounted_) return;
    snack_->show(std::move(message), duration);
}

void HomePageState::didUpdateWidget(const AppSettings& previous) {
    // Called once per new settings value of the root (its every change).
    const AppSettings& next = app_.settings();
    if (next.npCachePolicy == QLatin1String("none") && previous.npCachePolicy != QLatin1String("none")) {
        maskProtectedNotes();
    }
    pageSettings_ = next;
    firedReminders_->applyNotificationSettings();
    for (HomePagePart* p : parts_) p->settingsChanged(previous);
    Q_EMIT rebuildRequested();
}

void HomePageState::maskProtectedNotes() {
    // A note password may no longer outlive its use: every other protected
    // note must be unlocked anew.
    for (const std::shared_ptr<NoteEntry>& entry : listedNotes_) {
        if (!entry || !entry->meta().hasNp || entry == currentNote_) continue;
        const QString id = entry->id();
        entry->mask();
        FileService::instance().clearSessionCache(id);
        NoteService::instance().clearPrimaryJsonCache(id);
    }
}

QCoro::Task<void> HomePageState::saveAppSettings() {
    AppSettings settings = pageSettings_;
    settings.themeMode = app_.themeModeText();
    try {
        co_await app_.settingsStore().saveApp(std::move(settings));
    } catch (...) {
        qWarning().noquote() << "[HomePage] settings could not be saved:" << failureMessage(std::current_exception());
    }
}

// ---- dispose --------------------------------------------------------------------

void HomePageState::dispose() {
    if (disposed_) return;
    disposed_ = true;
    screens_->dropWaiters();

    runDisposeStep(HomeDisposeStep::tabPreview);

    // 2. Pending note documents and private temporary files.
    NoteService::instance().flushAllPrimaryJson();
    SecureTempManager::instance().cleanupAll();
    runDisposeStep(HomeDisposeStep::flushAndTempFiles);

    runDisposeStep(HomeDisposeStep::agentApi);

    // 4. The page's timers.
    saveDebounce_.reset();
    periodicAutosave_.reset();
    updateCheck_.reset();
    runDisposeStep(HomeDisposeStep::timers);

    runDisposeStep(HomeDisposeStep::paneControllers);

    // 6. Reminders no longer reach the page.
    NotificationService::instance().clearHandlers();
    runDisposeStep(HomeDisposeStep::reminders);

    runDisposeStep(HomeDisposeStep::windowManagerAndFields);

    // 8. No more lifecycle events.
    disconnect(lifecycleConnection_);
    runDisposeStep(HomeDisposeStep::observers);

    // 9. What the repository queued is written before the scheduler lets go
    // of it; dropping it would lose the last change of an index or note.
    if (saveMgr_) {
        if (saveMgr_->hasWork()) {
            try {
                const coro::Bounded outcome =
                    coro::waitFor(coro::awaitWithin(saveMgr_->flushAll(), services_.timers, kExitFlushLimit));
                if (outcome != coro::Bounded::finished) qWarning() << "[HomePage] save scheduler not flushed at dispose";
            } catch (...) {
                qWarning().noquote() << "[HomePage] save scheduler flush failed:" << failureMessage(std::current_exception());
            }
        }
        saveMgr_->dispose();
    }
    runDisposeStep(HomeDisposeStep::saveScheduler);

    runDisposeStep(HomeDisposeStep::controllers);
    runDisposeStep(HomeDisposeStep::backupSyncAndClipboard);
    runDisposeStep(HomeDisposeStep::explorerAndEmbeddings);

    // 13. Window messages.
    disconnect(busConnection_);
    WindowMessageBus::instance().stopListening();
    runDisposeStep(HomeDisposeStep::subscriptions);

    runDisposeStep(HomeDisposeStep::windowRegistry);
    runDisposeStep(HomeDisposeStep::tickers);

    if (launchUnlock_) {
        launchUnlock_->cancel();
        launchUnlock_->deleteLater();
        launchUnlock_ = nullptr;
    }
    mounted_ = false;
}
