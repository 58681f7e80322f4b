#pragma once
// The batch AI tag recommendations of the tag center: the first 20 untagged
// notes are asked one after another, their recommended tags shown as chips
// to tick, and the ticked ones written to the notes through the store's
// addition hook (index once, then the listed notes and their documents),
// creating the tags that do not exist. The batch can be taken back for five
// minutes through the transaction it leaves.
#include "core/knowledge/knowledge_transaction.h"
#include "core/tags/tag_recommendation.h"
#include "core/tags/tagged_note.h"
#include "utils/ordered_map.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <memory>

class AiService;
class TagServiceV2;

struct BatchAiTagResult {
    bool applied = false;
    // Tags added to notes, as the snack bar counts them.
    int count = 0;
    // What an undo takes back; null when nothing was written.
    std::shared_ptr<KnowledgeApplyTransaction> transaction;
    // Apply closed the dialog (not the cross or a dismissal).
    bool closedByApply = false;
};

class BatchAiTagRecommendDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through BatchAiTagRecommendDialog::show")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    Q_PROPERTY(QString applyProgress READ applyProgress NOTIFY changed)
public:
    static constexpr int kMaxNotes = 20;
    static constexpr int kMaxContent = 2000;

    // Starts asking at once (not awaited); `settled()` tells when it ended.
    BatchAiTagRecommendDialogState(QList<TaggedNote> notes, TagServiceV2* store = nullptr, AiService* ai = nullptr,
                                   std::shared_ptr<TimerSource> timers = TimerSource::system(), QObject* parent = nullptr);
    ~BatchAiTagRecommendDialogState() override;

    bool chinese() const;
    bool loading() const { return loading_; }
    QString error() const { return error_.value_or(QString()); }
    int processedCount() const { return processedCount_; }
    int askedCount() const;
    QString progressText() const;
    QString emptyText() const;
    QVariantList rows() const;
    const OrderedMap<QString, QList<TagRecommendation>>& recommendations() const { return recommendations_; }
    QStringList selectedFor(const QString& noteId) const { return selected_.value(noteId); }
    bool canApply() const;
    bool applying() const { return applying_; }
    QString applyProgress() const;
    BatchAiTagResult result() const { return result_; }

    Q_INVOKABLE void acceptTag(const QString& noteId, const QString& tagId);
    Q_INVOKABLE void rejectTag(const QString& noteId, const QString& tagId);
    Q_INVOKABLE void setTicked(const QString& noteId, const QString& tagId, bool on);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void close() { finish(); }
    void escapePressed() override { finish(); }

    // The tasks behind loading and Apply, awaited by tests.
    QCoro::Task<void> fetchRecommendations();
    QCoro::Task<void> applyAll();
    // Loading has ended (at once when it already has).
    QCoro::Task<void> settled();

Q_SIGNALS:
    void changed();
    void loadingEnded();
    // A write failed; `message` is in the interface language.
    void failed(const QString& message);

private:
    TagServiceV2& store() const;
    const TaggedNote* noteById(const QString& noteId) const;

    QList<TaggedNote> notes_;
    TagServiceV2* store_;
    AiService* ai_;
    std::shared_ptr<TimerSource> timers_;
    bool loading_ = true;
    std::optional<QString> error_;
    int processedCount_ = 0;
    OrderedMap<QString, QList<TagRecommendation>> recommendations_;
    OrderedMap<QString, QStringList> selected_;
    bool applying_ = false;
    int written_ = 0;
    int writing_ = 0;
    BatchAiTagResult result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace BatchAiTagRecommendDialog {
// Modal over the window of `context`; not applied when dismissed.
QCoro::Task<BatchAiTagResult> show(QQuickItem* context, QList<TaggedNote> notes,
                                   std::shared_ptr<TimerSource> timers = TimerSource::system());
}
