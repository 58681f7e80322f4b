#pragma once
// The merge wizard: three steps (sources with near-duplicate detection, the
// target, confirmation) that fold tags into one across the tag center's
// notes. The notes change through the store's merge hook (index once, then
// the listed notes and their documents); sources go to the recycle bin.
#include "core/tags/tagged_note.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <memory>
#include <optional>

class TagServiceV2;

struct TagMergeResult {
    int notesUpdated = 0;
    QString targetTag;
    // Sources the store would not delete (some of their notes could not be changed).
    QStringList notDeleted;
};

class TagMergeWizardState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagMergeWizard::show")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(bool canProceed READ canProceed NOTIFY changed)
    Q_PROPERTY(QVariantList tagRows READ tagRows NOTIFY changed)
    Q_PROPERTY(QVariantList targetSourceRows READ targetSourceRows NOTIFY changed)
    Q_PROPERTY(QVariantList targetOtherRows READ targetOtherRows NOTIFY changed)
    Q_PROPERTY(QVariantList confirmSources READ confirmSources NOTIFY changed)
    Q_PROPERTY(QStringList sourceTags READ sourceTags NOTIFY changed)
    Q_PROPERTY(QString targetTag READ targetTag NOTIFY changed)
    Q_PROPERTY(QVariantMap targetStyle READ targetStyle NOTIFY changed)
    Q_PROPERTY(int affectedCount READ affectedCount NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QString duplicatesHeader READ duplicatesHeader NOTIFY changed)
    Q_PROPERTY(QStringList duplicateLines READ duplicateLines NOTIFY changed)
    Q_PROPERTY(bool deleteSources READ deleteSources WRITE setDeleteSources NOTIFY changed)
    Q_PROPERTY(bool merging READ merging NOTIFY changed)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool snackError READ snackError NOTIFY snackChanged)
public:
    TagMergeWizardState(QList<TaggedNote> notes, std::optional<QStringList> preselected, TagServiceV2* store = nullptr,
                        QObject* parent = nullptr);
    ~TagMergeWizardState() override;

    bool chinese() const;
    int step() const { return step_; }
    bool canProceed() const;
    QVariantList tagRows() const;
    QVariantList targetSourceRows() const;
    QVariantList targetOtherRows() const;
    QVariantList confirmSources() const;
    QStringList sourceTags() const { return sources_; }
    QString targetTag() const { return target_.value_or(QString()); }
    QVariantMap targetStyle() const;
    int affectedCount() const { return int(affected_.size()); }
    QStringList affectedPaths() const { return affected_; }
    int sourceNoteCount(const QString& tagId) const { return sourceCounts_.value(tagId, 0); }
    QString summary() const;
    QString duplicatesHeader() const;
    QStringList duplicateLines() const;
    std::optional<QList<QStringList>> duplicateGroups() const { return duplicates_; }
    bool deleteSources() const { return deleteSources_; }
    void setDeleteSources(bool on);
    bool merging() const { return merging_; }
    QString snackText() const { return snack_; }
    bool snackError() const { return snackError_; }
    std::optional<TagMergeResult> result() const { return result_; }

    Q_INVOKABLE void toggleSource(const QString& tagId);
    Q_INVOKABLE void toggleTarget(const QString& tagId);
    Q_INVOKABLE void detectDuplicates();
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void close() { finish(); }
    Q_INVOKABLE void execute();
    void escapePressed() override { finish(); }
    void outsideTapped() override { finish(); }
    // The merge behind Execute Merge (awaited by tests).
    QCoro::Task<void> executeMerge();

Q_SIGNALS:
    void changed();
    void snackChanged();

private:
    TagServiceV2& store() const;
    QStringList liveIdsSorted() const;
    void updateAffectedNotes();
    QVariantMap chipRow(const QString& id, bool selected, double tint) const;
    void showSnack(const QString& text, bool error);

    QList<TaggedNote> notes_;
    TagServiceV2* store_;
    int step_ = 0;
    QStringList sources_;
    std::optional<QString> target_;
    bool deleteSources_ = true;
    bool merging_ = false;
    QStringList affected_;
    QHash<QString, int> sourceCounts_;
    std::optional<QList<QStringList>> duplicates_;
    std::optional<TagMergeResult> result_;
    QString snack_;
    bool snackError_ = false;
    quint64 snackSerial_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace TagMergeWizard {
QCoro::Task<std::optional<TagMergeResult>> show(QQuickItem* context, std::optional<QStringList> preselected,
                                                QList<TaggedNote> notes);
}
