#pragma once
// The recycle bin of deleted tags: restore or delete them one by one or as
// marked rows, or empty the bin; each permanent step is confirmed first.
// Every operation ends with a reload from the store.
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>

class TagServiceV2;

class TagRecycleBinState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagRecycleBin::show")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int markedCount READ markedCount NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
public:
    // The question asked before a permanent step: true to go on.
    using Confirm = std::function<QCoro::Task<bool>(ConfirmDialogOptions)>;

    explicit TagRecycleBinState(TagServiceV2* store = nullptr, QObject* parent = nullptr);
    ~TagRecycleBinState() override;

    // How long ago a tag went: "Just now", "5 m ago", "3 days ago", or its date.
    static QString formatDeletedTime(qint64 deletedAtMs, qint64 nowMs, bool chinese);

    bool chinese() const;
    QVariantList rows() const;
    QStringList ids() const;
    int count() const { return int(deleted_.size()); }
    int markedCount() const { return int(marked_.size()); }
    QStringList marked() const { return marked_; }
    QString snackText() const { return snack_; }
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
    void setNow(std::function<qint64()> now) { now_ = std::move(now); }
    bool result() const { return true; }

    Q_INVOKABLE void toggleMark(const QString& tagId);
    Q_INVOKABLE void restoreOne(const QString& tagId) { run(restoreTag(tagId)); }
    Q_INVOKABLE void restoreMarked() { run(restoreSelected()); }
    Q_INVOKABLE void deleteOne(const QString& tagId) { run(confirmDeletePermanently(tagId)); }
    Q_INVOKABLE void deleteMarked() { run(deleteSelectedPermanently()); }
    Q_INVOKABLE void emptyBin() { run(confirmEmptyRecycleBin()); }
    Q_INVOKABLE void close() { finish(); }
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

    QCoro::Task<void> restoreTag(QString tagId);
    QCoro::Task<void> restoreSelected();
    QCoro::Task<void> confirmDeletePermanently(QString tagId);
    QCoro::Task<void> deleteSelectedPermanently();
    QCoro::Task<void> confirmEmptyRecycleBin();
    void reload();

Q_SIGNALS:
    void changed();
    void snackChanged();

private:
    TagServiceV2& store() const;
    void run(QCoro::Task<void> task);
    QCoro::Task<bool> ask(ConfirmDialogOptions options);
    void showSnack(const QString& text);

    TagServiceV2* store_;
    QList<std::pair<QString, std::optional<qint64>>> deleted_;
    QStringList marked_;
    Confirm confirm_;
    std::function<qint64()> now_;
    QString snack_;
    quint64 snackSerial_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace TagRecycleBin {
QCoro::Task<void> show(QQuickItem* context);
}
