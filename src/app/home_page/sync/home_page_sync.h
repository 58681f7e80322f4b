#pragma once
// Sync on the home page outside the vault center: what the controller calls
// back (block merges, the refresh after a round, a password changed on
// another device, a newer cloud name), the conflict marks of the library and
// their dialogs, and cloning a vault from the cloud.
#include "app/home_page/home_page_part.h"
#include "app/home_page/sync/home_page_sync_peers.h"
#include "core/sync/sync_activity_log.h"
#include "core/sync/sync_engine_context.h"
#include "core/sync/webdav_client.h"
#include "core/unlock_throttle/unlock_throttle.h"
#include "ui/sync/cloud_sync_wizard.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;
class SyncController;
class UnlockThrottle;
struct ConflictRecord;

// The answer of a result dialog with "OK", or "Cancel" / "Continue anyway".
enum class SyncResultChoice { ok, cancel, proceed };

class HomePageSync : public HomePagePart {
    Q_OBJECT
public:
    // The views, replaceable so tests see what would be shown.
    struct Views {
        std::function<QCoro::Task<std::optional<CloudSyncWizardResult>>(QString parentDir, std::optional<QString> password,
                                                                        std::optional<QString> url,
                                                                        std::optional<QString> user, bool skip)>
            wizard;
        // A result dialog; `withContinue` offers "Cancel" and "Continue anyway".
        std::function<QCoro::Task<SyncResultChoice>(QString title, QString text, bool withContinue)> resultDialog;
        // The unlock form checked by `validate`; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QString vaultName, ThrottleState throttle,
                                                          std::optional<QString> hint,
                                                          std::function<QCoro::Task<std::optional<QString>>(QString)> validate)>
            askPassword;
        std::function<QCoro::Task<std::optional<bool>>(ConflictRecord)> compare;
        // A remote client for the clone (the WebDAV client of the vaults folder by default).
        std::function<std::shared_ptr<WebDavClient>(QString rootUrl, QString user, QString password)> cloneClient;
        UnlockThrottle* throttle = nullptr;
    };

    HomePageSync(HomePageContext& context, std::unique_ptr<HomePageSyncPeers> peers);
    ~HomePageSync() override;
    void setViews(Views views) { views_ = std::move(views); }

    static SyncActivityType classifySyncMessage(const QString& message);
    // A change made here: the vault's sync pushes it 8 s after the last one.
    void pushSoon();

    // ---- What the controller calls ---------------------------------------------
    QCoro::Task<std::optional<BlockMergeOutcome>> handleBlockLevelMerge(QString relativePath, QString localFile,
                                                                        QString remoteFile, std::optional<QString> baseFile);
    QCoro::Task<void> afterSync();
    QCoro::Task<bool> onMkJsonChanged(QByteArray remoteMkJson);
    QCoro::Task<QString> localMkFingerprint();
    QCoro::Task<void> onCloudNamePulled(QString name, QDateTime updatedAt);
    // The vault password, checked against the open vault's index.
    QCoro::Task<std::optional<QString>> askMasterPasswordDialog();
    // Sets the three callbacks that follow the controller's construction.
    void wire(SyncController& controller);
    // A round's activity: the notes it downloaded or merged, whose open
    // panes reload after the round.
    void noteSyncMessage(const QString& message);
    // Around the round's replacement of a note document (relative path).
    QCoro::Task<void> beforeNoteReplaced(QString relativePath);
    QCoro::Task<void> afterNoteReplaced(QString relativePath);
    const QSet<QString>& replacedNotes() const { return replacedNotes_; }
    int autoMergedCount() const { return autoMergedCount_; }

    // ---- Conflicts ---------------------------------------------------------------
    Q_INVOKABLE bool hasConflict(const QString& file) const;
    Q_INVOKABLE void showConflictFor(const QString& file);
    QCoro::Task<void> showConflictForNote(QString file);
    QCoro::Task<void> refreshConflictPaths();
    Q_INVOKABLE void openConflictManager();
    QCoro::Task<void> openConflictManagerFromSignalsBar();
    const QSet<QString>& shownConflictPaths() const { return shownConflicts_; }

    // ---- Clone from the cloud ----------------------------------------------------
    Q_INVOKABLE void syncFromCloud();
    QCoro::Task<void> openCloudSyncWizard(QString parentDir, bool skipCredentials = false);
    QCoro::Task<void> handleCloudSyncResult(CloudSyncWizardResult result);
    // Only a folder that was new or empty is cleaned.
    static QCoro::Task<void> cleanupWizardArtifacts(QString folder, bool safeToClean);
    // Whether a folder holds nothing but the system's own entries.
    static bool onlySystemEntries(const QString& folder);

Q_SIGNALS:
    void conflictsChanged();

private:
    SyncController* controller() const;
    std::shared_ptr<EncryptedRepo> repo() const;
    QQuickItem* dialogContext() const;
    QCoro::Task<SyncResultChoice> resultDialog(QString title, QString text, bool withContinue = false);
    QCoro::Task<std::optional<QString>> askPassword(QString vaultName, ThrottleState throttle, std::optional<QString> hint,
                                                    std::function<QCoro::Task<std::optional<QString>>(QString)> validate);
    UnlockThrottle& throttle() const;
    void setShownConflicts(QSet<QString> paths);
    // Around a round's replacement of a note: the version replaced, kept in
    // the note's history; then the draft copy, whose typing the note never
    // received becomes a conflict copy, removed.
    QCoro::Task<void> keepReplacedVersion(QString id);
    QCoro::Task<void> keepDraftTyping(QString relativePath, QString id);
    QString titleOfNote(const QString& id) const;
    // What the comparison asks for a protected note's password.
    std::function<QCoro::Task<std::optional<QString>>(QString, bool)> notePasswordOf();

    Views views_;
    int autoMergedCount_ = 0;
    QSet<QString> shownConflicts_;
    QSet<QString> replacedNotes_;
    QSet<QString> adoptedInRound_;  // open panes already showing what the round wrote
    QSet<QString> attachmentsReplaced_;  // notes whose attachments the round brought
    QHash<QString, Json> replacedDocs_;  // note id -> its document before the round's replacement
    std::unique_ptr<HomePageSyncPeers> peers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
