#pragma once
// The stored versions of one note, grouped by day: each compared line by
// line with the note's current stored content, and restored, pinned or
// deleted. Compact below 600 logical pixels: the list, or one version's
// comparison with a back button.
#include "core/diff_utils/diff_utils.h"
#include "core/history/note_history_service.h"
#include "utils/clock.h"
#include "utils/json.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

struct HistoryViewerInputs {
    QString vaultPath;
    QString noteId;
    QString noteTitle;
    // The pane's restore; a failure keeps the dialog open.
    std::function<QCoro::Task<void>(Json)> onRestore;
};

struct HistoryViewerDeps {
    // The installed store when null.
    NoteHistoryService* history = nullptr;
    // The note's stored main document (vault or trash), none when missing.
    std::function<QCoro::Task<std::optional<Json>>(QString noteId)> readCurrent;
    // True when the user confirms; the confirm dialog over the viewer by default.
    std::function<QCoro::Task<bool>(ConfirmDialogOptions)> confirm;
    // A message after the dialog closed (the host's snack bar).
    std::function<void(QString)> showMessage;
    std::shared_ptr<const Clock> clock;
};

class HistoryViewerDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through HistoryViewerDialog::show")
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool showBack READ showBack NOTIFY changed)
    Q_PROPERTY(bool showList READ showList NOTIFY changed)
    Q_PROPERTY(bool showComparison READ showComparison NOTIFY changed)
    Q_PROPERTY(bool bottomBarVisible READ bottomBarVisible NOTIFY changed)
    // Headings and entries in list order: {kind: "heading", label} or
    // {kind: "entry", filename, time, subtitle, important, selected}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString selectedFilename READ selectedFilename NOTIFY changed)
    Q_PROPERTY(bool selectedImportant READ selectedImportant NOTIFY changed)
    // "none", "loading", "diff" or "unavailable".
    Q_PROPERTY(QString comparison READ comparison NOTIFY changed)
    Q_PROPERTY(QString comparingLabel READ comparingLabel NOTIFY changed)
    // {kind: "added"|"removed"|"unchanged", text} with its prefix.
    Q_PROPERTY(QVariantList diffLines READ diffLines NOTIFY changed)
    Q_PROPERTY(int added READ added NOTIFY changed)
    Q_PROPERTY(int removed READ removed NOTIFY changed)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY changed)
    Q_PROPERTY(double dragX READ dragX NOTIFY changed)
    Q_PROPERTY(double dragY READ dragY NOTIFY changed)
public:
    HistoryViewerDialogState(HistoryViewerInputs inputs, HistoryViewerDeps deps, DialogColors colors,
                             QObject* parent = nullptr);
    ~HistoryViewerDialogState() override;

    QVariantMap texts() const { return texts_; }
    bool loading() const { return loading_; }
    QString error() const { return error_.value_or(QString()); }
    bool compact() const { return !wide(); }
    int entryCount() const { return history_ ? int(history_->snapshots.size()) : 0; }
    QString headerTitle() const;
    QString countText() const;
    bool showBack() const { return compact() && selected_.has_value(); }
    bool showList() const { return !compact() || !selected_; }
    bool showComparison() const { return !compact() || selected_.has_value(); }
    bool bottomBarVisible() const { return !loading_ && !error_ && entryCount() > 0 && (!compact() || selected_); }
    QVariantList rows() const;
    QString selectedFilename() const { return selected_ ? selected_->filename : QString(); }
    bool selectedImportant() const { return selected_ && selected_->important; }
    QString comparison() const;
    QString comparingLabel() const;
    QVariantList diffLines() const { return diffView_; }
    int added() const { return stats_.added; }
    int removed() const { return stats_.removed; }
    bool canRestore() const { return selected_ && selectedContent_ && !busy_; }
    bool busy() const { return busy_; }
    QString snackText() const { return snackText_; }
    double dragX() const { return dragX_; }
    double dragY() const { return dragY_; }
    const std::optional<HistoryMeta>& history() const { return history_; }

    // Runs when the dialog opens and on Retry.
    QCoro::Task<void> load();
    QCoro::Task<void> select(QString filename);
    QCoro::Task<void> restore();
    QCoro::Task<void> toggleImportant();
    QCoro::Task<void> deleteSelected();

    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectEntry(const QString& filename);
    Q_INVOKABLE void back();
    Q_INVOKABLE void restoreSelected();
    Q_INVOKABLE void toggleSelectedImportant();
    Q_INVOKABLE void deleteSelectedEntry();
    Q_INVOKABLE void dragBy(double dx, double dy);
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

    // "Today", "Yesterday", the weekday within a week, else "Mar 7" / "3月7日".
    static QString formatDateKey(const QDateTime& entry, const QDateTime& now);
    static QString formatDateTime(const QDateTime& t);
    static QString triggerLabel(const QString& trigger);
    static QString formatSize(qint64 bytes);

Q_SIGNALS:
    void changed();

private:
    void recomputeDiff();
    void showFailure(const QString& text);
    // One change of the store with the buttons held: false when it failed
    // (the failure shown) or the dialog went meanwhile.
    QCoro::Task<bool> runBusy(std::function<QCoro::Task<void>()> work);

    HistoryViewerInputs inputs_;
    HistoryViewerDeps deps_;
    QVariantMap texts_;
    std::optional<HistoryMeta> history_;
    bool loading_ = true;
    std::optional<QString> error_;
    std::optional<SnapshotMeta> selected_;
    std::optional<Json> selectedContent_;
    bool snapshotLoading_ = false;
    std::optional<Json> currentContent_;
    QVariantList diffView_;
    DiffStats stats_;
    bool busy_ = false;
    QString snackText_;
    double dragX_ = 0;
    double dragY_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace HistoryViewerDialog {
// Over a black barrier at 18 %; completes when the dialog closes.
QCoro::Task<void> show(QQuickItem* context, HistoryViewerInputs inputs, HistoryViewerDeps deps = {});
}
