#pragma once
// Adds tags to and takes tags off every note of a multi-selection at once.
// Additions and removals are written as one batch of the organizer's kind,
// which the dialog hands back for the page's undo. One dialog at every
// width; below 600 it takes the whole width.
#include "core/knowledge/knowledge_applicator.h"
#include "core/knowledge/knowledge_transaction.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>

class EncryptedRepo;
class NoteEntry;
class TagServiceV2;

struct BatchTagServices {
    std::function<std::shared_ptr<EncryptedRepo>()> repo;  // empty: the open vault
    TagServiceV2* tags = nullptr;                           // none: the shared store
    std::shared_ptr<TimerSource> timers = TimerSource::system();
};

class BatchTagDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showBatchTagDialog")
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QStringList addTags READ addTags NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    Q_PROPERTY(QVariantList removeRows READ removeRows NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canUndoWritten READ canUndoWritten NOTIFY changed)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
public:
    using Notes = QList<std::shared_ptr<NoteEntry>>;
    using FindNote = KnowledgeApplicator::FindNote;

    BatchTagDialogState(Notes notes, FindNote findNote, BatchTagServices services = {}, QObject* parent = nullptr);
    ~BatchTagDialogState() override;

    QVariantMap texts() const;
    QStringList addTags() const { return add_; }
    // Live tag names holding the typed text (any case), not yet to be added.
    QStringList options() const;
    // {key, title, subtitle, checked}, most notes first.
    QVariantList removeRows() const;
    bool busy() const { return busy_; }
    bool canApply() const { return !busy_ && (!add_.isEmpty() || !remove_.isEmpty()); }
    QString errorText() const { return error_; }
    bool canUndoWritten() const { return !busy_ && written_ && written_->canUndo(); }
    // Three quarters of the window, within 300 and 520.
    static double contentHeightFor(double windowHeight);
    double contentHeight() const { return contentHeightFor(windowHeight()); }

    Q_INVOKABLE void setQuery(const QString& text);
    // An option chosen: added, and the field emptied.
    Q_INVOKABLE void pick(const QString& name);
    // Enter: the trimmed text is added, a name no tag has yet included.
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void unadd(const QString& name);
    Q_INVOKABLE void toggleRemove(const QString& key);
    Q_INVOKABLE void apply();
    // After an error part-way: takes back what was written before it.
    Q_INVOKABLE void undoWritten();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }

    QCoro::Task<void> runApply();
    QCoro::Task<void> runUndoWritten();
    std::shared_ptr<KnowledgeApplyTransaction> result() const { return result_; }

Q_SIGNALS:
    void changed();
    // The field is to be emptied (an option picked, a name entered).
    void queryCleared();

private:
    TagServiceV2& tags() const;
    KnowledgeApplicator makeApplicator() const;

    Notes notes_;
    FindNote findNote_;
    BatchTagServices services_;
    // Tag key (the name a note shows) to the number of selected notes with it, in first-seen order.
    QList<QPair<QString, int>> counts_;
    QStringList add_;
    QStringList remove_;
    QString query_;
    bool busy_ = false;
    QString error_;
    // Written before an error: offered for undo, and handed back on closing.
    std::shared_ptr<KnowledgeApplyTransaction> written_;
    std::shared_ptr<KnowledgeApplyTransaction> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The applied batch, or none when the dialog was cancelled with nothing written.
QCoro::Task<std::shared_ptr<KnowledgeApplyTransaction>> showBatchTagDialog(QQuickItem* context,
                                                                           BatchTagDialogState::FindNote findNote,
                                                                           QList<std::shared_ptr<NoteEntry>> notes);
