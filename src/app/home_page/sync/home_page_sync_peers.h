#pragma once
// What the sync part asks of the other parts of the page: the controller the
// vault center owns, the open vault, the library's scan, the tabs' mounted
// editors and the layout's tiles. The page answers (home_page_parts.cpp);
// each call on a missing part is a no-op.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EditorPaneState;
class EncryptedRepo;
class QQuickItem;
class SyncController;

class HomePageSyncPeers {
public:
    virtual ~HomePageSyncPeers() = default;

    // Null until the vault center made one.
    virtual SyncController* syncController() const = 0;

    // ---- Vault ------------------------------------------------------------------
    virtual bool hasVault() const = 0;
    virtual std::shared_ptr<EncryptedRepo> repo() const = 0;
    // Where the sync's dialogs open; null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    virtual QString vaultsRoot() const = 0;
    // Only with the vault part (ask hasVault()).
    virtual void setSessionPassword(const QString& vaultPath, const QString& password) = 0;
    virtual QCoro::Task<bool> reinitForVault(QString folder, bool silent) = 0;
    virtual void clearSessionPasswordFor(const QString& vaultPath) = 0;
    // The open vault's label file was written here.
    virtual void vaultLabelWritten() = 0;
    // A protected note's password, remembered or asked for (askAgain skips the
    // remembered one); none when not given or without the password part.
    virtual QCoro::Task<std::optional<QString>> notePassword(QString noteId, bool askAgain) = 0;

    // ---- Library, tabs, layout ------------------------------------------------------
    virtual QCoro::Task<void> scanLibrary() = 0;
    // The editor pane that shows the note now; null when none does.
    virtual EditorPaneState* findMountedEditorState(const QString& noteId) const = 0;
    virtual void refreshLayoutTiles() = 0;
};
