#pragma once
// Tag analytics over the tag center's notes: the overview cards, the ranked
// lists and the orphan tags, each deletable after a question.
#include "core/tags/tag_analytics.h"
#include "core/tags/tagged_note.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <optional>

class TagServiceV2;

class TagAnalyticsState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagAnalyticsDialog::show")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantList orphans READ orphans NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
public:
    using Confirm = std::function<QCoro::Task<bool>(ConfirmDialogOptions)>;

    TagAnalyticsState(std::optional<QList<TaggedNote>> notes, TagServiceV2* store = nullptr, QObject* parent = nullptr);
    ~TagAnalyticsState() override;

    bool chinese() const;
    const TagAnalyticsSummary& summary() const { return summary_; }
    QVariantList cards() const;
    QVariantList sections() const;
    QVariantList orphans() const;
    QString snackText() const { return snack_; }
    bool result() const { return true; }
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    Q_INVOKABLE void refresh() { computeAnalytics(); }
    Q_INVOKABLE void deleteOrphan(const QString& tagId);
    Q_INVOKABLE void close() { finish(); }
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }

    void computeAnalytics();
    QCoro::Task<void> deleteOrphanTag(QString tagId, QString name);

Q_SIGNALS:
    void changed();
    void snackChanged();

private:
    TagServiceV2& store() const;
    QVariantMap row(const TagStats& t, int rank, const QString& detail) const;

    std::optional<QList<TaggedNote>> notes_;
    TagServiceV2* store_;
    TagAnalyticsSummary summary_;
    Confirm confirm_;
    QString snack_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace TagAnalyticsDialog {
QCoro::Task<void> show(QQuickItem* context, std::optional<QList<TaggedNote>> notes);
}
