#pragma once
// What the vault glue asks of the page beyond the shared context (the vault
// folder it sets, the launch unlock, the save scheduler, the window) and of
// the other parts (the library's scan, the tabs it forgets, the sync, the
// note passwords, the agent API, the window frame). The page answers
// (home_page_parts.cpp); each call on a missing part is a no-op.
#include "app/home_page/launch_unlock/launch_unlock_request.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

class SyncController;

class HomePageVaultPeers {
public:
    virtual ~HomePageVaultPeers() = default;

    // ---- The page ----------------------------------------------------------
    virtual void setVaultFolder(std::optional<QString> folder) = 0;
    virtual bool isDirty() const = 0;
    // The page's save scheduler writes everything it holds.
    virtual QCoro::Task<void> flushSaveScheduler() = 0;
    virtual void showWindow() = 0;
    virtual QCoro::Task<std::optional<QString>> requestLaunchPassword(LaunchUnlockInputs inputs) = 0;
    // The launch unlock form, when one is shown, answers "cancelled".
    virtual void cancelLaunchUnlock() = 0;
    virtual QString snackText() const = 0;
    // The page's screen follows the vault's state.
    virtual void screenMayHaveChanged() = 0;
    // The key of the vault in `folder` is about to be derived, after which
    // the main frame shows.
    virtual void vaultKeyAhead(const QString& folder) = 0;
    // The opening was refused: nothing made for it stays.
    virtual void vaultOpeningRefused() = 0;

    // ---- Other parts -------------------------------------------------------
    // The library lists the vault's notes and reopens what was open.
    virtual QCoro::Task<void> scanLibrary() = 0;
    // The derived index alone (a lock keeps the reminders and embeddings).
    virtual QCoro::Task<void> closeDerivedIndex() = 0;
    virtual QCoro::Task<void> closeDerivedServices() = 0;
    // The reminder services follow the vault: bound after its first scan,
    // let go before a switch.
    virtual QCoro::Task<void> bindReminders(QString folder, bool encrypted, bool switching) = 0;
    virtual QCoro::Task<void> unbindReminders() = 0;
    // Every tab and pane goes (the vault closes).
    virtual void forgetTabs() = 0;
    virtual void lockAllNotes() = 0;
    virtual void applyAgentApiSettings() = 0;
    virtual QCoro::Task<void> restoreWindowLayout() = 0;
    // The sync of the vault, when one runs.
    virtual SyncController* syncController() const = 0;
    // The sync controller takes the vault soon (started, not awaited).
    virtual void configureSyncSoon() = 0;
    // The cloud wizard that clones a vault from a remote.
    virtual void syncFromCloud() = 0;
};
