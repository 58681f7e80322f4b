#pragma once
// What the vault transfer asks of the other parts of the page: the open vault
// (its dialog host, repository and registry), the tabs that show the notes
// moved, the note passwords and the library's scan. The page answers
// (home_page_parts.cpp); each call on a missing part is a no-op.
#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <memory>

class EditorPaneState;
class EncryptedRepo;
class NoteEntry;
class QQuickItem;
class VaultRegistry;

class HomePageVaultTransferPeers {
public:
    virtual ~HomePageVaultTransferPeers() = default;

    // ---- Vault ------------------------------------------------------------------
    // Where the picker opens; null before the view gave one.
    virtual QQuickItem* dialogHost() const = 0;
    virtual std::shared_ptr<EncryptedRepo> repo() const = 0;
    // Null without the vault part.
    virtual VaultRegistry* vaultRegistry() = 0;

    // ---- Tabs -------------------------------------------------------------------
    virtual bool hasTabs() const = 0;
    // The rest only with tabs (ask hasTabs()), the pane lookup excepted.
    virtual EditorPaneState* findMountedEditorState(const QString& noteId) const = 0;
    virtual bool tabsEnabled() const = 0;
    virtual QList<std::shared_ptr<NoteEntry>> openTabs() const = 0;
    virtual void removeTabsOfMovedNotes(const QSet<QString>& files) = 0;
    virtual QCoro::Task<void> saveTabsSession() = 0;

    // ---- Note passwords, library ------------------------------------------------------
    virtual bool hasNotePasswords() const = 0;
    // Only with the note passwords part (ask hasNotePasswords()).
    virtual QCoro::Task<bool> ensureUnlockedOrSnack(QString purpose) = 0;
    virtual QCoro::Task<void> scanLibrary() = 0;
};
