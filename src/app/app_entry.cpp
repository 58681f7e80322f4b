#include "app/app_entry.h"

#include "app/app_fonts.h"
#include "app/error_handlers.h"
#include "app/frame_count_file.h"
#include "app/graphics_driver_pin.h"
#include "app/home_page/home_page_screens.h"
#include "app/home_page/home_page_state.h"
#include "app/item_map_writer.h"
#include "app/launch_arguments.h"
#include "app/notes_app.h"
#include "app/raster_fills.h"
#include "app/scene_graph_choice.h"
#include "app/start_heap.h"
#include "app/sub_window_apps.h"
#include "app/display_loss.h"
#include "app/termination_signals.h"
#include "app/window_geometry.h"
#include "config/app_config.h"
#include "core/sticker/material_library_service.h"
#include "core/ai/chat_history/ai_chat_history_service.h"
#include "services/notifications/reminder_store.h"
#include "services/notifications/sealed_vault_file.h"
#include "core/history/note_history_service.h"
#include "core/app_settings/settings_service.h"
#include "core/commands/command_tables.h"
#include "services/diagnostics/diagnostic_log.h"
#include "core/licenses/license_registry.h"
#include "markdown/markdown_converter.h"
#include "foundation/io/process_pools.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "widgets/decorations/decoration_export_pictures.h"
#include "platform/runtime_dir.h"
#include "platform/thread_placement.h"
#include "services/ime_message_filter/ime_message_filter.h"
#include "services/main_window_lock/main_window_lock.h"
#include "services/note_service/note_service.h"
#include "theme/theme_config.h"
#include "utils/coro.h"
#include "utils/errors.h"
#include "utils/platform_utils.h"
#include "widgets/common/text_cursor_rest.h"
#include "widgets/dialogs/quick_folder_picker.h"
#include "ui/user_guide_page/user_guide_sections.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QEventLoop>
#include <QtCore/QLoggingCategory>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QSessionManager>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtCore/QTextStream>
#include <QtQml/QQmlError>
#include <QtQuick/QQuickWindow>

#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "widgets/thumbnails/thumbnail_generator.h"
#include "export/export_service.h"
#include "widgets/canvas/canvas_pre_renderer.h"

#include <vector>

namespace app_entry {

void prepareProcess() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    ImeMessageFilter::install();
    ImePositionBridge::install();
    LicenseRegistry::instance().addLicense(app_licenses::bundledLicenses());
    // The exports draw decorations through the views' painters.
    decoration_export_pictures::install();
    // The note store sits below the settings service, so it is handed the
    // one setting it reads.
    NoteService::instance().setPrimaryJsonEnabledReader([]() -> QCoro::Task<bool> {
        const AppSettings settings = co_await SettingsService::instance().loadApp();
        co_return settings.primaryJsonEnabled;
    });
    // Whiteboards leave an export as pictures drawn by the board's own painter.
    ExportService::instance().setCanvasPreRenderer(&canvas_pre_renderer::preRenderAll);
    // Thumbnails are drawn with the views' painters, which the service below them cannot reach.
    NoteThumbnailService::instance().setRenderer(thumbnail_generator::renderNote);
}

// A start that cannot take the one-window lock, and cannot hand over to a
// window that holds it, cannot run safely: it says why in both languages
// (the interface language is not read yet) and ends with a failure.
int showStartFailure(const QString& message) {
    qWarning().noquote() << "[main]" << message;
    app_fonts::finishFontconfigSetUp();
    QQmlApplicationEngine engine;
    // Only for a driver outside the process: nothing is made otherwise.
    ItemMapWriter::installFromEnvironment(&engine);
    engine.setInitialProperties({{QStringLiteral("message"), message}});
    engine.loadData(R"(
import QtQuick
import QtQuick.Window
Window {
    id: root
    required property string message
    objectName: "startFailureWindow"
    visible: true
    width: 560
    height: 180
    title: "Tessik Notes"
    onClosing: Qt.quit()
    Text {
        objectName: "startFailureText"
        anchors.fill: parent
        anchors.margins: 24
        wrapMode: Text.Wrap
        font.pixelSize: 14
        text: root.message
        focus: true
        Keys.onEscapePressed: Qt.quit()
        Keys.onReturnPressed: Qt.quit()
    }
}
)");
    if (!engine.rootObjects().isEmpty()) QGuiApplication::exec();
    return 1;
}

}  // namespace app_entry

// ---- The main window run ------------------------------------------------------------

MainWindowRun::MainWindowRun(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

MainWindowRun::~MainWindowRun() { finish(); }

bool MainWindowRun::start() {
    // The engine first, with the window's files handed to its type loader at
    // once: the loader compiles them beside the application's and the page's
    // set-up, and the load waited for it less. The engine starts the loader's
    // thread, which should not begin by taking this thread's core.
    const int cpu = thread_placement::currentCpu();
    const std::vector<long> threadsBefore = thread_placement::threadIds();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    const std::vector<long> engineThreads = thread_placement::startedSince(threadsBefore);
    for (const long id : engineThreads) thread_placement::moveOff(id, cpu);
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    connect(engine_.get(), &QQmlEngine::warnings, this, [](const QList<QQmlError>& warnings) {
        for (const QQmlError& w : warnings) DiagnosticLog::instance().record(QStringLiteral("QmlError: ") + w.toString());
    });
    const QUrl windowFile(QStringLiteral("qrc:/qt/qml/Tessik/app/MainWindow.qml"));
    // Compiled while this thread goes on; the load then finds them compiled.
    QObject compiling;
    new QQmlComponent(engine_.get(), windowFile, QQmlComponent::Asynchronous, &compiling);
    app_ = std::make_unique<NotesApp>();
    HomePageState::Services services;
    services.window = &control_;
    page_ = std::make_unique<HomePageState>(*app_, services);
    page_->holdUntilFirstFrame();
    connect(app_.get(), &NotesApp::settingsChanged, page_.get(),
            [this](const AppSettings& previous) { page_->didUpdateWidget(previous); });
    app_->loadAppSettings();
    page_->initState();
    if (const QUrl gate = page_->screens()->viewFor(QStringLiteral("gate")); !gate.isEmpty())
        new QQmlComponent(engine_.get(), gate, QQmlComponent::Asynchronous, &compiling);

    std::optional<QSizeF> screen = options_.screenSize;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!screen && primary) screen = QSizeF(primary->size());
    const QSize size = window_geometry::initialSize(screen);
    QPoint topLeft;
    if (primary) {
        const QRect area = primary->availableGeometry();
        topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    }

    // Editors offer file inserts only once a file dialog is there; the
    // vault center's restore asks for a folder in any session.
    ensureFileOpenDialog();
    ensureFolderPicker();
    engine_->setInitialProperties({
        {QStringLiteral("app"), QVariant::fromValue(app_.get())},
        {QStringLiteral("page"), QVariant::fromValue(page_.get())},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
        {QStringLiteral("x"), topLeft.x()},
        {QStringLiteral("y"), topLeft.y()},
    });
    {
        // This thread waits through the load for the type loader's thread and,
        // at its texts, for the font list read beside it. Left to themselves
        // those two were packed on one core, this one's idle: the loader runs
        // here meanwhile, the font list elsewhere.
        thread_placement::Held held;
        const int loadCpu = thread_placement::currentCpu();
        for (const long id : engineThreads) {
            if (thread_placement::threadName(id) == "QQmlThread") held.keep(id, loadCpu, thread_placement::Where::onlyOn);
        }
        held.keep(app_fonts::fontconfigSetUpThreadId(), loadCpu, thread_placement::Where::awayFrom);
        // The window's texts need fontconfig's set-up.
        app_fonts::finishFontconfigSetUp();
        engine_->load(windowFile);
    }
    const QList<QObject*> roots = engine_->rootObjects();
    auto* window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!window) return false;
    // The window's fills are made in place, not on the pool (app/raster_fills.h):
    // the first frame's behind the launch's work there, every later one's for
    // as long as the window is shown.
    raster_fills::fillInPlaceOn(thread());
    control_.setWindow(window);
    frames_ = FrameCountFile::fromEnvironment(window);
    // Queued: the render loop may emit it off the main thread.
    connect(window, &QQuickWindow::frameSwapped, page_.get(), [page = page_.get()] { page->firstFrameDrawn(); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // The main frame's files compile while a vault's key is derived (the
    // other core idle), not in the library's first frame; and after the first
    // screen's frame, whose files would otherwise wait behind them on the
    // type loader's thread.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            frameShown_ = true;
            start_heap::release();
            if (mainFrameAhead_) precompileMainViews();
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    connect(page_.get(), &HomePageState::mainFrameAhead, this, [this] {
        mainFrameAhead_ = true;
        if (frameShown_) precompileMainViews();
    });
    return true;
}

void MainWindowRun::precompileMainViews() {
    if (engine_ && !finished_ && !mainViews_) mainViews_ = page_->precompileMainViews(*engine_);
}

void MainWindowRun::finish() {
    if (finished_) return;
    finished_ = true;
    raster_fills::release();
    start_heap::release();
    if (page_) page_->dispose();
    // Pictures whose items are gone stay cached, and the window frees that
    // cache only after its render context is invalidated: their textures
    // would then never be freed. Freed here instead, and since the context
    // frees the textures of freed pictures at its next sync only, one more
    // sync follows, into a picture nobody sees.
    if (QQuickWindow* window = control_.window()) {
        window->releaseResources();
        window->grabWindow();
    }
    mainViews_.reset();
    engine_.reset();
}

void MainWindowRun::releaseEngine() {
    if (finished_) return;
    finished_ = true;
    mainViews_.reset();
    engine_.reset();
}

void MainWindowRun::requestAppExit(bool mayAsk) {
    QPointer<MainWindowRun> self = this;
    auto ask = [](QPointer<MainWindowRun> run, bool mayAsk) -> QCoro::Task<void> {
        if (!run) co_return;
        const ExitResponse response = co_await run->page().didRequestAppExit(mayAsk);
        if (run && response == ExitResponse::exit) run->windowControl().destroy();
    };
    ask(self, mayAsk);
}

// ---- mainImpl ---------------------------------------------------------------------------

namespace app_entry {

int mainImpl(int argc, char** argv, const StartedHook& onStarted) {
    // The shipped program prints no debug lines; QT_LOGGING_RULES, read after
    // these rules, turns them back on for a developer.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    configureAllocator();
    start_heap::reserve(6 * 1024 * 1024);
    configureScriptEngine();
    // Before the font set-up's thread: it may set the environment, which a
    // thread's getenv must not meet half moved (a crash at start, 1 in ~100).
    scene_graph_choice::chooseBeforeApplication();
    // Before anything reads the font list, which waits for it; until then it
    // runs beside the application's creation.
    app_fonts::startFontconfigSetUp();
    QGuiApplication application(argc, argv);
    // The font set-up's first part reads the environment; once it is done
    // its thread waits for the list's turn, and what the platform's start
    // needed can be taken back with no reader beside it.
    if (scene_graph_choice::setForPlatformStart()) {
        app_fonts::finishFontconfigSetUp();
        scene_graph_choice::endPlatformStart();
    }
    // Once the application exists: while this load maps and links its
    // libraries it holds the dynamic linker's lock and the address space's,
    // and the font set-up thread's start and the platform plugin's load
    // waited for them (2-3 ms of the main thread).
    Keychain::loadClientLibraryEarly();
    // Every return from here waits for it, before the application goes with
    // its font database.
    struct FontconfigSetUpEnd {
        ~FontconfigSetUpEnd() { app_fonts::endFontconfigSetUp(); }
    } fontconfigSetUpEnd;
    // The application's default family too: the window's first layout asks
    // for its fallbacks as well (a fontconfig sort where it is not installed).
    // The dialogs' family is resolved there as well, for the welcome's theme:
    // each family it tries is an alias look-up in fontconfig.
    app_fonts::readFontListBeside({QVTheme::interfaceFontFamily(), QGuiApplication::font().family()},
                                  [] { (void)QVTheme::displayFontFamily(QVTheme::interfaceFontFamily()); });
    QGuiApplication::setOrganizationName(QStringLiteral("Tessik"));
    QGuiApplication::setApplicationName(QStringLiteral("tessik-notes"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tessik Notes"));
    // The page decides when the application ends (after its final flush).
    QGuiApplication::setQuitOnLastWindowClosed(false);
    display_loss::install();
    // Before the first window is made.
    scene_graph_choice::chooseForDisplay();
    // Text fields left focused stop blinking, in every window of the process.
    TextCursorRest cursorRest;
    prepareProcess();
    // Markdown that outside clients send is read with the app's own syntaxes.
    MarkdownToBlocks::setConverter(&MarkdownConverter::convert);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // The user guide's structure as JSON ("en" or "zh"), for checking its
    // content without a window.
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--dump-user-guide")) {
        const bool chinese = arguments.value(1) == QLatin1String("zh");
        QTextStream(stdout) << QString::fromUtf8(json::dumpPretty(user_guide::structure(chinese))) << Qt::endl;
        return 0;
    }
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("multi_window")) {
        start_heap::release();
        app_fonts::finishFontconfigSetUp();
        error_handlers::install();
        if (const std::optional<SubWindowLaunch> launch = launch_arguments::parseSubWindow(arguments)) {
            if (const sub_window_apps::Runner runner = sub_window_apps::runnerFor(launch->kind)) return runner(*launch);
        }
        qWarning() << "[main] sub-window arguments not usable; starting the main window";
    }

    // One main window per user: a second start brings the first to the front.
    std::unique_ptr<MainWindowLock> lock;
    try {
        lock = std::make_unique<MainWindowLock>(AppPaths::supportDir(), AppRuntimeDir::path());
    } catch (const std::exception& e) {
        qWarning().noquote() << "[main] no private runtime folder:" << e.what();
        lock = std::make_unique<MainWindowLock>(AppPaths::supportDir(), AppPaths::supportDir());
    }
    // A window that is ending (told to quit, its display gone) is waited
    // for, so that a start right after it is not lost.
    const MainWindowLock::Claim claim = lock->claim();
    if (claim == MainWindowLock::Claim::raised) {
        qInfo().noquote() << "[main] Tessik Notes is already running; brought it to the front";
        // The platform opened the graphics driver for this start too.
        graphics_driver_pin::keepLoaded();
        return 0;
    }
    if (claim != MainWindowLock::Claim::acquired) return showStartFailure(lock->refusal(claim));
    // The keychain's probe answers while the window is built; the welcome's
    // notice is its first reader.
    Keychain::installDefault();

    // Answer a second start from the moment the lock is ours: building and
    // showing the window can take seconds on a busy X server, longer than a
    // second start waits. A request before the window exists needs nothing,
    // the launch shows it. The commands exist before the page binds them; a
    // failure leaves those registered so far.
    try {
        initializeOfferedCommands();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[main] initializeOfferedCommands failed: " + QString::fromUtf8(e.what());
    }
    // Declared before the run, so it ends after it: what the run's tear-down
    // handed to deleteLater (its timers) goes while the application is still
    // there, instead of staying unfreed to the end of the process.
    struct DeferredDeletes {
        ~DeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    } deferredDeletes;
    MainWindowRun run;
    lock->listen();
    QObject::connect(lock.get(), &MainWindowLock::raiseRequested, &run, [&run] { run.windowControl().showAndFocus(); });
    // Once this window is going, a second start waits for it to end.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, lock.get(), &MainWindowLock::setEnding);

    error_handlers::install();
    isMacSandbox();
    try {
        AppConfig::init();
    } catch (const std::exception& e) {
        qWarning("[main] AppConfig.init failed: %s", e.what());
    }
    QGuiApplication::setApplicationVersion(AppConfig::version());
    // Before any vault opens: a password change must re-seal the chat sessions,
    // the standalone reminders, the reminder history and the receipts.
    AiChatHistoryService::registerSealedFolder();
    ReminderStore::registerSealedFolder();
    sealed_vault_file::registerSealedFiles();
    // Notes keep their versions from the first save on.
    NoteHistoryService::install(&NoteHistoryService::instance());
    if (!run.start()) return 1;
    QObject::connect(&run.page(), &HomePageState::exitStarted, lock.get(), &MainWindowLock::setEnding);
    // The warmed faces are for text typed later (emoji, CJK); the welcome
    // loads the ones it draws itself, so warming them first only delays it.
    QObject::connect(
        run.window(), &QQuickWindow::frameSwapped, &run,
        [&run] {
            app_fonts::warmUpFonts();
            graphics_driver_pin::keepLoaded();
            // The sticker library opens once, not awaited: its keychain probe
            // waits for the keychain's own start, after the window is up.
            QCoro::connect(MaterialLibraryService::instance().init(), &run, [](bool) {});
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    // The formula engines load when the first formula is asked for: each
    // holds the whole typesetting script, 15 MB or more with its heap, which
    // a vault without formulas never needs.
    // Only for a driver outside the process: nothing is made otherwise.
    ItemMapWriter::installFromEnvironment(&run);

    // The session ending and the system stopping the process take the quit road.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &run, [&run](QSessionManager& manager) {
        const bool mayAsk = manager.allowsInteraction();
        ExitResponse response = ExitResponse::exit;
        try {
            response = coro::waitFor(run.page().didRequestAppExit(mayAsk));
        } catch (...) {
        }
        if (mayAsk) manager.release();
        if (response == ExitResponse::cancel) {
            manager.cancel();
            return;
        }
        QTimer::singleShot(0, &run, [&run] { run.windowControl().destroy(); });
    });
    if (TerminationSignals* termination = TerminationSignals::install()) {
        QObject::connect(termination, &TerminationSignals::terminationRequested, &run,
                         [&run](int) { run.requestAppExit(false); });
    }

    if (onStarted) onStarted(run);
    int code = 0;
    {
        const display_loss::ReleaseOnLoss release([&run] {
            run.releaseEngine();
            app_fonts::releaseFontconfig();
        });
        // The font list was read for the window's texts by now.
        app_fonts::endFontconfigSetUp();
        code = application.exec();
    }
    run.finish();
    finishPendingWork();
    return code;
}

void finishPendingWork() {
    // The tear-down's last file updates (the window registry, the private
    // temporary folders) run on the pools; the process ends after them, not
    // in their middle. The tasks waiting for them are resumed by events the
    // loop that has ended no longer delivers: delivered here, or they stay
    // suspended for ever. A resumed task may queue more work, hence passes.
    // The settings saves of the quit (window state, last vault) run on the
    // settings store's own worker, which no pool drain covers: they land
    // while the application object and the writer's waits still work.
    for (int pass = 0; pass < 3; ++pass) {
        SettingsService::instance().waitForIdle();
        QThreadPool::globalInstance()->waitForDone(10000);
        drainProcessPools();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

}  // namespace app_entry
