#pragma once
// The main window's page and the hub of the main window: its lifetime (the
// fixed start-up order, the work after the first frame, new settings, going
// to the background and back, the ordered tear-down), the quit road, and the
// launch unlock. Each other concern of the page is a HomePagePart in files
// of its own (home_page_part.h); this class holds only what every part
// shares; parts see it through HomePageContext (home_page_context.h).
// Its definition is split by concern (home_page_state_*.cpp; the parts in
// their order in home_page_parts.cpp); the screens' views, the reminders
// fired in front and the vault's warm-up are small owners of the page's own.
#include "app/home_page/home_page_context.h"
#include "app/home_page/page_snack.h"
#include "app/home_page/home_page_part.h"
#include "app/home_page/launch_unlock/launch_unlock_request.h"
#include "app/home_page/quit_dialog.h"
#include "core/app_exit_guard/app_exit_guard.h"
#include "core/app_settings/app_settings.h"
#include "models/note_kind.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HomePageFiredReminders;
class HomePageScreens;
class HomePageWarmUp;
class KnowledgeApplyTransaction;
class NoteEntry;
class NotesApp;
class QQmlEngine;
class QThreadPool;
class SaveManager;
class WindowControl;

enum class SaveStatus { idle, saving, saved, error };

class HomePageState : public QObject, public HomePageContext {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application entry")
    Q_MOC_INCLUDE("app/home_page/home_page_screens.h")
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(HomePageScreens* screens READ screens CONSTANT)
    Q_PROPERTY(LaunchUnlockRequest* launchUnlock READ launchUnlock NOTIFY screenChanged)
    Q_PROPERTY(QuitDialogController* quitDialog READ quitDialog CONSTANT)
    Q_PROPERTY(bool dirty READ isDirty NOTIFY dirtyChanged)
    Q_PROPERTY(QString vaultFolder READ vaultFolderText NOTIFY vaultFolderChanged)
    Q_PROPERTY(bool demoVaultAvailable READ demoVaultAvailable NOTIFY demoVaultAvailableChanged)
    Q_PROPERTY(int listedNoteCount READ listedNoteCount NOTIFY listedNotesChanged)
    Q_PROPERTY(PageSnack* snack READ snack CONSTANT)

public:
    using Services = HomePageServices;

    HomePageState(NotesApp& app, Services services, QObject* parent = nullptr);
    ~HomePageState() override;

    NotesApp& app() const override { return app_; }
    QObject* partOwner() override { return this; }
    const Services& services() const override { return services_; }

    // ---- Lifetime ------------------------------------------------------------
    // Runs once: creates the page's objects and registers its listeners.
    void initState();
    // The page's QML is complete ("after the first frame" of the still
    // hidden window): runs the registered after-frame steps once, in order.
    Q_INVOKABLE void pageReady();
    // For a window that is drawn: the steps after the launch (templates,
    // the vault warm-up, the global commands) wait for firstFrameDrawn(),
    // so the first frame does not share the machine with them.
    void holdUntilFirstFrame() { holdForFrame_ = true; }
    void firstFrameDrawn();
    // The root application took new settings (`previous` is what it had).
    void didUpdateWidget(const AppSettings& previous);
    void didChangeAppLifecycleState(AppLifecycle state);
    // Runs once: stops everything in its fixed order.
    void dispose();
    bool isMounted() const override { return mounted_; }
    bool awaitsFirstFrame() const override { return holdForFrame_ && !frameDrawn_; }

    // ---- Fields every part shares --------------------------------------------
    const AppSettings& pageSettings() const override { return pageSettings_; }
    void setPageSettings(const AppSettings& settings) override { pageSettings_ = settings; }
    bool isDirty() const override { return dirty_; }
    void setDirty(bool dirty) override;
    SaveStatus saveStatus() const { return saveStatus_; }
    void setSaveStatus(SaveStatus status) { saveStatus_ = status; }
    std::optional<QString> vaultFolder() const override { return vaultFolder_; }
    QString vaultFolderText() const { return vaultFolder_.value_or(QString()); }
    void setVaultFolder(std::optional<QString> folder);
    void whenVaultFolderChanges(QObject* receiver, std::function<void()> onChange) override {
        connect(this, &HomePageState::vaultFolderChanged, receiver, std::move(onChange));
    }
    void whenListedNotesChange(QObject* receiver, std::function<void()> onChange) override {
        connect(this, &HomePageState::listedNotesChanged, receiver, std::move(onChange));
    }
    void whenRebuildRequested(QObject* receiver, std::function<void()> onRequest) override {
        connect(this, &HomePageState::rebuildRequested, receiver, std::move(onRequest));
    }
    void whenVaultWindowShown(QObject* receiver, std::function<void()> then) override;
    std::shared_ptr<NoteEntry> currentNote() const override { return currentNote_; }
    void setCurrentNote(std::shared_ptr<NoteEntry> note) override { currentNote_ = std::move(note); }
    const QList<std::shared_ptr<NoteEntry>>& listedNotes() const override { return listedNotes_; }
    int listedNoteCount() const { return int(listedNotes_.size()); }
    void setListedNotes(QList<std::shared_ptr<NoteEntry>> notes) override {
        listedNotes_ = std::move(notes);
        Q_EMIT listedNotesChanged();
    }
    void requestRebuild() override { Q_EMIT rebuildRequested(); }
    bool demoVaultAvailable() const { return demoVaultAvailable_; }
    // The page's save scheduler (800 ms, 2 s gap); the vault repository
    // writes its files through it.
    SaveManager& saveMgr() const { return *saveMgr_; }
    // Created on first use.
    AppExitGuard& appExitGuard();
    QDate calendarMonth() const { return calendarMonth_; }
    void setCalendarMonth(QDate month) { calendarMonth_ = month; }
    QDateTime lastActivity() const { return lastActivity_; }
    void setLastActivity(QDateTime when) { lastActivity_ = std::move(when); }

    // ---- Parts ---------------------------------------------------------------
    const std::vector<HomePagePart*>& parts() const { return parts_; }
    template <typename P>
    P* part() const {
        for (HomePagePart* p : parts_) {
            if (auto* hit = qobject_cast<P*>(p)) return hit;
        }
        return nullptr;
    }
    // For QML: the part named `name`, or null.
    Q_INVOKABLE QObject* part(const QString& name) const;
    // Adds a part at the end (tests; the real list is home_page_parts.cpp).
    void addPart(HomePagePart* part);

    // ---- Screens and the page's owners --------------------------------------------
    // "unlock" while a launch unlock waits, "gate" while no vault is open,
    // else "main".
    QString screen() const;
    // The views of the screens, the one shown, the main view made ahead.
    HomePageScreens* screens() const { return screens_; }
    HomePageFiredReminders* firedReminders() const { return firedReminders_; }
    HomePageWarmUp* warmUp() const { return warmUp_; }
    void setScreenView(const QString& screen, const QUrl& view) override;
    // Starts compiling the main frame's files, and the editor area's it loads
    // by name, on the engine's type loader thread; the returned object holds
    // them until dropped (before the engine). The main screen made later in
    // that engine then finds them compiled instead of waiting for them.
    std::unique_ptr<QObject> precompileMainViews(QQmlEngine& engine) const;

    // ---- Saving the current entry ---------------------------------------------
    // Saves the current note's entry through the note store. True only when
    // something was written: a locked note never is, an unchanged snapshot
    // only when forced, and a save while another is written is refused.
    // The status signal reports saving and saved, or the failure with a retry.
    QCoro::Task<bool> save(bool force = false) override;
    // The current note's fingerprint as text; empty without a current note.
    QString snapshotForCompare() const override;
    const QString& lastSavedSnapshot() const { return lastSavedSnapshot_; }
    void setLastSavedSnapshot(QString snapshot) override { lastSavedSnapshot_ = std::move(snapshot); }
    bool saveInFlight() const { return saveInFlight_; }
    // Set while the page writes the title field itself.
    bool suppressDirtyMark() const override { return suppressDirtyMark_; }
    void setSuppressDirtyMark(bool on) override { suppressDirtyMark_ = on; }
    void cancelSaveDebounce() override;
    // Marks the page dirty and restarts the 800 ms save.
    Q_INVOKABLE void markDirtyAndDebounce() override;
    // Restarts the 8 s periodic save.
    void ensurePeriodicAutosave();
    // Every mounted editor pane runs its save chain.
    void flushAllActiveEditorDrafts() override;
    // The current note's pane runs its save chain.
    void flushCurrentEditorIfDirty() override;
    // Saves the entry when it is dirty or its snapshot moved.
    QCoro::Task<void> maybeSaveBeforeSwitch() override;
    // Whether the main window has the note open for editing.
    bool isNoteEditing(const QString& noteId) const;
    // Writes the page settings ("app" only, theme mode from the root).
    QCoro::Task<void> saveAppSettings() override;

    // ---- Background ----------------------------------------------------------
    // Notes being created, the save scheduler, the note store and the ink
    // store, together; then the background flush bridge, in every case.
    QCoro::Task<void> flushOnBackgroundThenSignal();

    // ---- Quitting ------------------------------------------------------------
    // The system or the quit shortcut asks to quit. `mayAsk` false: no
    // dialog can be shown (a session ending without interaction).
    QCoro::Task<ExitResponse> didRequestAppExit(bool mayAsk = true);
    // The close button: the same road, then the window ends.
    QCoro::Task<void> onWindowClose();
    Q_INVOKABLE void requestClose();
    Q_INVOKABLE void requestQuit();
    // Never consumes a system back navigation.
    bool didPopRoute() const { return false; }
    QCoro::Task<std::optional<bool>> confirmQuitDialog();
    // Hides the window, tells the sub-windows, flushes editors, the dirty
    // entry, the note store, the ink store and the save scheduler within 3 s.
    // Never fails.
    QCoro::Task<void> flushBeforeExit();
    QuitDialogController* quitDialog() const { return quitDialog_; }
    // The page's one snack bar; nothing is shown before the page is mounted
    // or after it is disposed.
    PageSnack* snack() const override { return snack_; }
    void showSnack(const QString& text, std::optional<std::chrono::milliseconds> duration = std::nullopt) override;
    void showSnack(SnackMessage message, std::optional<std::chrono::milliseconds> duration = std::nullopt) override;
    // After a batch of organizer changes: how many were applied, and an
    // action that takes them all back while the undo window is open.
    void showUndoSnack(std::shared_ptr<KnowledgeApplyTransaction> transaction);
    // Opens the knowledge organizer over the listed notes; an apply that
    // changed something leaves the undo snack.
    void showKnowledgeOrganizer();
    // The organizer wrote the vault: the open note's title and tags fields
    // show what it holds now, and the list is read again (not awaited).
    void knowledgeApplied();
    static constexpr std::chrono::milliseconds kExitFlushLimit{3000};

    // ---- Launch --------------------------------------------------------------
    void showWindow();
    // Shows the full-screen unlock form until it answers with the password
    // as typed, or with none when the user cancels.
    using LaunchUnlockInputs = ::LaunchUnlockInputs;
    QCoro::Task<std::optional<QString>> requestLaunchPassword(LaunchUnlockInputs inputs);
    LaunchUnlockRequest* launchUnlock() const { return launchUnlock_; }

Q_SIGNALS:
    void screenChanged();
    void dirtyChanged();
    void vaultFolderChanged();
    void demoVaultAvailableChanged();
    void listedNotesChanged();
    // For views that rebuild on state changes no property covers.
    void rebuildRequested();
    // A vault's key is about to be derived: the main frame shows after it.
    void mainFrameAhead();
    // The quit is decided: the window goes and everything is written out.
    void exitStarted();

private:
    void runInitStep(HomeInitStep step);
    void runFrameStep(HomeFrameStep step);
    void runDisposeStep(HomeDisposeStep step);
    void createParts();
    void templateStartUp();
    QCoro::Task<void> startTemplates();
    QCoro::Task<void> checkDemoVault();
    void maskProtectedNotes();
    void launchStep();
    void runStepsAfterTheLaunch();
    void onApplicationStateChanged(int state);

    NotesApp& app_;
    Services services_;
    std::vector<HomePagePart*> parts_;

    bool mounted_ = false;
    bool initialised_ = false;
    bool framesRun_ = false;
    bool holdForFrame_ = false;
    bool frameDrawn_ = false;
    bool launched_ = false;
    bool afterLaunchRun_ = false;
    bool registryCleaned_ = false;
    bool demoVaultCheckHeld_ = false;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    AppSettings pageSettings_;
    bool dirty_ = false;
    // Counts changes, so a save does not clear a change made while it ran.
    quint64 dirtySerial_ = 0;
    QString lastSavedSnapshot_;
    bool saveInFlight_ = false;
    bool suppressDirtyMark_ = false;
    SaveStatus saveStatus_ = SaveStatus::idle;
    std::optional<QString> vaultFolder_;
    std::shared_ptr<NoteEntry> currentNote_;
    QList<std::shared_ptr<NoteEntry>> listedNotes_;
    // Taken as there until its check answers: the welcome screen's buttons are
    // centred, and one appearing late moved them from under a click.
    bool demoVaultAvailable_ = true;
    std::unique_ptr<SaveManager> saveMgr_;
    std::unique_ptr<AppExitGuard> appExitGuard_;
    QDate calendarMonth_;
    QDateTime lastActivity_;

    QuitDialogController* quitDialog_ = nullptr;
    PageSnack* snack_ = nullptr;
    LaunchUnlockRequest* launchUnlock_ = nullptr;
    HomePageScreens* screens_ = nullptr;
    HomePageFiredReminders* firedReminders_ = nullptr;
    HomePageWarmUp* warmUp_ = nullptr;

    std::unique_ptr<TimerSource::Handle> saveDebounce_;
    std::unique_ptr<TimerSource::Handle> periodicAutosave_;
    std::unique_ptr<TimerSource::Handle> updateCheck_;
    QMetaObject::Connection lifecycleConnection_;
    QMetaObject::Connection busConnection_;
};
