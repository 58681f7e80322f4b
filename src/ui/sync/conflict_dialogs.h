#pragma once
// The two dialogs of sync conflicts: the manager lists a vault's unresolved
// conflicts, the compare dialog shows one conflict's two versions with their
// line differences and a recommendation. The local version of a conflict is
// its copy at `conflictPath`, the cloud version the file at `originalPath`.
#include "core/diff_utils/diff_utils.h"
#include "core/sync/conflict_records.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;

namespace conflict_view {

struct FileStat {
    qint64 size = 0;
    QDateTime modified;
};
std::optional<FileStat> statOf(const QString& file);
// "512 B", "1.5 KB", "1.0 MB".
QString formatSize(qint64 bytes);
// Local time, "yyyy-MM-dd HH:mm".
QString formatTime(const QDateTime& time);
// A note file's id: the base name less its last extension and a ".json".
QString noteIdOf(const QString& originalPath);
// "90m" is never given: more than 60 s is assumed. "1m", "1h 30m", "2d".
QString humanDuration(qint64 ms, bool chinese);

enum class Side { local, cloud, none };
struct Recommendation {
    Side side = Side::none;
    QString reason;
};
// From the two decoded documents (update times, block counts) and the texts.
Recommendation recommend(const std::optional<Json>& local, const std::optional<Json>& cloud,
                         const std::optional<QString>& localText, const std::optional<QString>& cloudText,
                         bool chinese);

// What resolving needs; the conflicts file of `vaultDir` by default.
struct ConflictOps {
    QString vaultDir;
    std::function<QCoro::Task<QList<ConflictRecord>>()> loadConflicts;
    std::function<QCoro::Task<void>(QString conflictPath)> useConflictVersion;
    std::function<QCoro::Task<void>(QString conflictPath)> resolveConflict;
    static ConflictOps forVault(const QString& vaultDir);
};

}  // namespace conflict_view

struct ConflictCompareDeps {
    // The open vault's repository; none while locked or closed.
    std::function<std::shared_ptr<EncryptedRepo>()> repo;
    // "Use Cloud Version" asks first; yes only for "Confirm".
    std::function<QCoro::Task<bool>()> confirmUseCloud;
    // The password of a note that has one: the one given earlier this session
    // unless `askAgain`, else asked for; none when not given. Without it such
    // a note's versions stay locked.
    std::function<QCoro::Task<std::optional<QString>>(QString noteId, bool askAgain)> notePassword;
    std::shared_ptr<TimerSource> timers;
};

class ConflictCompareDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showConflictCompareDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool raw READ raw NOTIFY changed)
    // The note has a password of its own that was not given: nothing of
    // either version is shown.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString originalPath READ originalPath CONSTANT)
    Q_PROPERTY(QString localStat READ localStat NOTIFY changed)
    Q_PROPERTY(QString cloudStat READ cloudStat NOTIFY changed)
    // "local", "cloud", "none" or "" without a recommendation.
    Q_PROPERTY(QString recommendedSide READ recommendedSide NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(bool bothMissing READ bothMissing NOTIFY changed)
    // [{kind: "added"|"removed"|"same", text}]
    Q_PROPERTY(QVariantList diffLines READ diffLines NOTIFY changed)
    Q_PROPERTY(int added READ added NOTIFY changed)
    Q_PROPERTY(int removed READ removed NOTIFY changed)
    Q_PROPERTY(bool resolving READ resolving NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY changed)
public:
    using Deps = ConflictCompareDeps;
    static constexpr int kPlainCap = 10000;

    ConflictCompareDialogState(ConflictRecord conflict, conflict_view::ConflictOps ops, Deps deps = {},
                               QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    bool loading() const { return loading_; }
    QString error() const { return error_.value_or(QString()); }
    bool raw() const { return raw_; }
    bool locked() const { return locked_; }
    QString heading() const;
    QString originalPath() const { return conflict_.originalPath; }
    QString localStat() const { return statText(localStat_); }
    QString cloudStat() const { return statText(cloudStat_); }
    QString recommendedSide() const;
    QString reason() const { return recommendation_ ? recommendation_->reason : QString(); }
    bool bothMissing() const { return !localText_ && !cloudText_; }
    QVariantList diffLines() const { return diffView_; }
    int added() const { return stats_.added; }
    int removed() const { return stats_.removed; }
    bool resolving() const { return resolving_; }
    QString snackText() const { return snackText_; }
    const std::optional<QString>& localText() const { return localText_; }
    const std::optional<QString>& cloudText() const { return cloudText_; }
    const std::optional<conflict_view::Recommendation>& recommendation() const { return recommendation_; }
    // True when resolved here, false after "Cancel", none after an outside tap.
    std::optional<bool> result() const { return result_; }

    // Runs when the dialog is first shown, and again by unlock().
    QCoro::Task<void> load(bool askAgain = false);
    QCoro::Task<void> keepLocal();
    QCoro::Task<void> useCloud();
    Q_INVOKABLE void keepLocalVersion();
    Q_INVOKABLE void useCloudVersion();
    Q_INVOKABLE void applyRecommendation();
    // Locked: asks for the note's password and loads both versions with it.
    Q_INVOKABLE void unlock();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override;

    // The plain text of a file, cut after kPlainCap characters; none when unreadable.
    static std::optional<QString> readFileText(const QString& file);

Q_SIGNALS:
    void changed();

private:
    static QString statText(const std::optional<conflict_view::FileStat>& stat);
    QCoro::Task<void> loadEncrypted(bool askAgain);
    void loadPlain();
    QCoro::Task<void> saveHistorySnapshot();
    // Runs the chosen resolution after a history snapshot, then closes or says why not.
    QCoro::Task<void> resolve(bool keepLocalCopy);
    void showSnack(const QString& text);

    ConflictRecord conflict_;
    conflict_view::ConflictOps ops_;
    Deps deps_;
    QVariantMap texts_;
    bool loading_ = true;
    bool loadStarted_ = false;
    std::optional<QString> error_;
    bool raw_ = false;
    bool locked_ = false;
    std::optional<QString> title_;
    QString noteId_;
    std::optional<conflict_view::FileStat> localStat_, cloudStat_;
    std::optional<Json> localDoc_, cloudDoc_;
    std::optional<QString> localText_, cloudText_;
    std::optional<conflict_view::Recommendation> recommendation_;
    QVariantList diffView_;
    DiffStats stats_;
    bool resolving_ = false;
    QString snackText_;
    std::unique_ptr<TimerSource::Handle> snackTimer_;
    std::optional<bool> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct ConflictManagerDeps {
    // Opens the compare dialog for one conflict; true when it resolved it.
    std::function<QCoro::Task<std::optional<bool>>(ConflictRecord)> compare;
    std::function<QCoro::Task<bool>()> confirmUseCloud;
    std::shared_ptr<TimerSource> timers;
};

class ConflictManagerDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showConflictManagerDialog")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // [{title, path, time, local: {modified, size}|null, cloud: …}]
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY changed)
public:
    using Deps = ConflictManagerDeps;

    ConflictManagerDialogState(std::function<void()> onResolved, conflict_view::ConflictOps ops,
                               std::function<QString(QString noteId)> titleOf, Deps deps = {},
                               QObject* parent = nullptr);

    QVariantMap texts() const { return texts_; }
    bool loading() const { return loading_; }
    QString error() const { return error_.value_or(QString()); }
    QVariantList items() const;
    const QList<ConflictRecord>& conflicts() const { return conflicts_; }
    bool busy() const { return busy_; }
    QString snackText() const { return snackText_; }
    bool result() const { return true; }

    QCoro::Task<void> reload();
    QCoro::Task<void> keepLocal(int index);
    QCoro::Task<void> useCloud(int index);
    QCoro::Task<void> compare(int index);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void keepLocalAt(int index);
    Q_INVOKABLE void useCloudAt(int index);
    Q_INVOKABLE void compareAt(int index);
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

Q_SIGNALS:
    void changed();

private:
    void showSnack(const QString& text);

    std::function<void()> onResolved_;
    conflict_view::ConflictOps ops_;
    std::function<QString(QString)> titleOf_;
    Deps deps_;
    QVariantMap texts_;
    bool loading_ = true;
    std::optional<QString> error_;
    QList<ConflictRecord> conflicts_;
    QHash<QString, std::pair<std::optional<conflict_view::FileStat>, std::optional<conflict_view::FileStat>>> stats_;
    bool busy_ = false;
    QString snackText_;
    std::unique_ptr<TimerSource::Handle> snackTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// True when resolved there, false after "Cancel", none after a tap outside.
QCoro::Task<std::optional<bool>> showConflictCompareDialog(QQuickItem* context, ConflictRecord conflict,
                                                           conflict_view::ConflictOps ops,
                                                           std::function<std::shared_ptr<EncryptedRepo>()> repo,
                                                           decltype(ConflictCompareDeps::notePassword) notePassword = {});
QCoro::Task<void> showConflictManagerDialog(QQuickItem* context, std::function<void()> onResolved,
                                            conflict_view::ConflictOps ops, std::function<QString(QString)> titleOf,
                                            std::function<std::shared_ptr<EncryptedRepo>()> repo,
                                            decltype(ConflictCompareDeps::notePassword) notePassword = {});
