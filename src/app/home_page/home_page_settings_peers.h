#pragma once
// What the settings ask of the other parts of the page: the vault's dialog
// host, recovery key and label, the note passwords, the help, the vault
// center, the tag center, the layout, the explorer's semantic index and the
// Agent API. The page answers (home_page_parts.cpp); each call on a missing
// part is a no-op.
#include "app/home_page/home_page_agent_api_peers.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

class QQuickItem;

class HomePageSettingsPeers {
public:
    virtual ~HomePageSettingsPeers() = default;

    // ---- Vault ------------------------------------------------------------------
    // Where the settings' dialogs open; null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    virtual bool vaultHasRecoveryKey() const = 0;
    // The user said the vault's recovery key was kept.
    virtual bool vaultRecoveryKeyConfirmed() const = 0;
    virtual QCoro::Task<void> setupRecoveryKey() = 0;
    // Empty without a vault part.
    virtual QString vaultLabel() const = 0;

    // ---- Note passwords ---------------------------------------------------------
    virtual void lockAllNotes() = 0;
    virtual bool anyNotePasswordCached() const = 0;

    // ---- Windows and centers ----------------------------------------------------
    virtual void openUserGuide() = 0;
    virtual void openShortcutSheet() = 0;
    virtual void openLicenses() = 0;
    virtual void openVaultCenter() = 0;
    virtual void openTagCenter() = 0;
    virtual bool narrowLayout() const = 0;

    // The notes embedded again; 0 without the explorer.
    virtual QCoro::Task<int> rebuildSemanticIndex() = 0;
    // The Agent API follows the saved settings as `how` says; false when
    // there is no such part (nothing was done).
    virtual QCoro::Task<bool> applyAgentApiSettings(AgentApiApply how) = 0;
};
