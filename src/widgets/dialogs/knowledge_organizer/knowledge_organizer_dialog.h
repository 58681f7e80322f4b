#pragma once
// The knowledge organizer: the model looks over the listed notes, the user
// reviews what it proposes, and Apply writes the accepted proposals as one
// batch that can be undone for five minutes. A frosted dialog from 600
// logical pixels on, a full page below. This state holds the scan's report
// and every choice made in review; the view only draws it.
#include "core/knowledge/knowledge_engine.h"
#include "core/knowledge/knowledge_maintenance.h"
#include "core/knowledge/knowledge_model.h"
#include "core/knowledge/knowledge_transaction.h"
#include "utils/timer_source.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;
class NoteEntry;
class TagServiceV2;

struct KnowledgeOrganizerServices {
    std::function<KnowledgeSuggestionEngine()> engine;  // empty: the shared AI service and vault
    std::function<std::shared_ptr<EncryptedRepo>()> repo;  // empty: the open vault
    TagServiceV2* tags = nullptr;
    std::shared_ptr<TimerSource> timers = TimerSource::system();
};

class KnowledgeOrganizerState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showKnowledgeOrganizerDialog")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(double dialogWidth READ dialogWidth CONSTANT)
    Q_PROPERTY(double dialogHeight READ dialogHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool applying READ applying NOTIFY changed)
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY changed)
    Q_PROPERTY(QString scanMode READ scanMode NOTIFY changed)
    Q_PROPERTY(QString granularity READ granularity NOTIFY changed)
    Q_PROPERTY(bool allTitles READ allTitles NOTIFY changed)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList noteCards READ noteCards NOTIFY changed)
    Q_PROPERTY(QVariantList taxonomyRows READ taxonomyRows NOTIFY changed)
    Q_PROPERTY(QVariantList resultRows READ resultRows NOTIFY changed)
    Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
    Q_PROPERTY(QVariantList cleanGroups READ cleanGroups NOTIFY changed)
    Q_PROPERTY(bool cleanOpen READ cleanOpen NOTIFY changed)
    Q_PROPERTY(bool canConfirmClean READ canConfirmClean NOTIFY changed)
    Q_PROPERTY(bool confirmDeleteOpen READ confirmDeleteOpen NOTIFY changed)
    Q_PROPERTY(int renamingIndex READ renamingIndex NOTIFY changed)
public:
    using Notes = QList<std::shared_ptr<NoteEntry>>;
    using FindNote = std::function<std::shared_ptr<NoteEntry>(const QString& noteId)>;
    using EngineFactory = std::function<KnowledgeSuggestionEngine()>;
    using RepoSource = std::function<std::shared_ptr<EncryptedRepo>()>;

    using Services = KnowledgeOrganizerServices;

    static constexpr int kTipCount = 5;
    static constexpr std::chrono::seconds kStatusShown{4};

    KnowledgeOrganizerState(Notes notes, FindNote findNote, std::function<void()> onApplied, Services services = {},
                            QObject* parent = nullptr);
    ~KnowledgeOrganizerState() override;

    // 0.8 of the window's height, held between 400 and 680.
    static double dialogHeightFor(double windowHeight);
    bool chinese() const;
    double dialogWidth() const { return 700; }
    double dialogHeight() const { return dialogHeightFor(windowHeight()); }
    bool scanning() const { return scanning_; }
    bool applying() const { return applying_; }
    QString viewMode() const { return viewMode_; }
    QString scanMode() const { return fullRebuild_ ? QStringLiteral("fullRebuild") : QStringLiteral("incremental"); }
    QString granularity() const { return granularity_; }
    bool allTitles() const { return allTitles_; }
    bool hasScanned() const { return hasScanned_; }
    bool hasReport() const { return report_.has_value(); }
    int incompleteCount() const { return incompleteCount_; }
    int tipIndex() const { return tipIndex_; }
    // Every text the view shows that depends on the state, by name.
    QVariantMap texts() const;
    // Below 0: not known yet (the bar runs without an end).
    double progressFraction() const;
    QString statusMessage() const { return statusMessage_.value_or(QString()); }
    bool statusIsError() const { return statusIsError_; }
    QVariantList cards() const;
    QVariantList tiles() const;
    QVariantList noteCards() const;
    QVariantList taxonomyRows() const;
    QVariantList resultRows() const;
    bool canApply() const { return !applying_ && countAllAccepted() > 0; }
    int countAllAccepted() const;
    int totalProposals() const;
    const std::optional<knowledge::KnowledgeReport>& report() const { return report_; }
    std::shared_ptr<KnowledgeApplyTransaction> result() const { return kept_; }
    QVariantList cleanGroups() const;
    bool cleanOpen() const { return cleanGroups_.has_value(); }
    bool canConfirmClean() const { return cleanGroups_.has_value() && !cleanSelected_.isEmpty(); }
    bool confirmDeleteOpen() const { return confirmDelete_; }
    int renamingIndex() const { return renaming_; }
    QStringList cleanSelection() const { return cleanSelected_; }

    Q_INVOKABLE void setScanMode(const QString& mode);
    Q_INVOKABLE void setGranularity(const QString& value);
    Q_INVOKABLE void setAllTitles(bool all);
    Q_INVOKABLE void startScan();
    Q_INVOKABLE void openView(const QString& mode);
    Q_INVOKABLE void back() { setView(QStringLiteral("overview")); }
    // `kind`: "title", "wikilink", "style" or "tag"; status "accepted", "rejected" or "pending".
    Q_INVOKABLE void setStatus(const QString& kind, int index, const QString& status);
    Q_INVOKABLE void toggleChip(int index);
    // The drill-down's or the taxonomy's select-all button.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void toggleNode(int index);
    Q_INVOKABLE void setNodeAccepted(int index, bool accepted);
    Q_INVOKABLE void rejectBranch(int index);
    Q_INVOKABLE void beginRename(int index);
    Q_INVOKABLE void finishRename(const QString& name);
    Q_INVOKABLE void cancelRename();
    Q_INVOKABLE void renameNode(int index, const QString& name);
    Q_INVOKABLE void apply();
    Q_INVOKABLE void rescanRemaining();
    Q_INVOKABLE void close() { finish(); }
    Q_INVOKABLE void dismissStatus();
    Q_INVOKABLE void cleanDuplicates();
    Q_INVOKABLE void setCleanSelected(const QString& tagId, bool selected);
    Q_INVOKABLE void confirmClean();
    Q_INVOKABLE void cancelClean();
    Q_INVOKABLE void deleteAllTags();
    Q_INVOKABLE void confirmDeleteAll();
    Q_INVOKABLE void cancelDeleteAll();
    void escapePressed() override;

    // The tasks behind the buttons, awaited by tests.
    QCoro::Task<void> runScan(bool remainingOnly = false);
    QCoro::Task<void> applyAll();
    QCoro::Task<void> runClean(QStringList selected);
    QCoro::Task<void> runDeleteAll();
    void showStatus(const QString& message, bool isError = false);
    void progressed(int current, int total);

Q_SIGNALS:
    void changed();

private:
    struct ApplyResult {
        int totalChanges = 0;
        int tagChanges = 0;
        int titleChanges = 0;
        int wikiLinkChanges = 0;
        int styleChanges = 0;
        int skipped = 0;
        QStringList remainingNoteIds;
        std::optional<QString> error;
    };
    void setView(const QString& mode);
    KnowledgeSuggestionEngine makeEngine() const;
    TagServiceV2& tags() const;
    RepoSource repoSource() const;
    QString noteTitle(const QString& noteId) const;
    knowledge::KnowledgeSuggestion* suggestion(const QString& kind, int index);
    QList<knowledge::KnowledgeSuggestion*> drillItems();
    QList<const knowledge::KnowledgeSuggestion*> drillItems() const;
    QString overviewKind() const;

    Notes notes_;
    FindNote findNote_;
    std::function<void()> onApplied_;
    Services services_;
    std::optional<knowledge::KnowledgeReport> report_;
    bool scanning_ = false;
    bool applying_ = false;
    int progressCurrent_ = 0;
    int progressTotal_ = 0;
    QString viewMode_ = QStringLiteral("overview");
    bool allTitles_ = false;
    QString granularity_ = QStringLiteral("moderate");
    bool hasScanned_ = false;
    bool fullRebuild_ = false;
    int incompleteCount_ = 0;
    std::optional<ApplyResult> applyResult_;
    int tipIndex_ = 0;
    std::optional<QString> statusMessage_;
    bool statusIsError_ = false;
    std::unique_ptr<TimerSource::Handle> statusTimer_;
    std::shared_ptr<KnowledgeApplyTransaction> kept_;
    std::optional<knowledge::DuplicateGroups> cleanGroups_;
    QStringList cleanSelected_;
    QHash<QString, int> cleanCounts_;
    bool confirmDelete_ = false;
    int renaming_ = -1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Opens the organizer over `context`'s window; answers the transaction of
// its last apply that changed something, or none.
QCoro::Task<std::shared_ptr<KnowledgeApplyTransaction>> showKnowledgeOrganizerDialog(
    QQuickItem* context, QList<std::shared_ptr<NoteEntry>> notes, KnowledgeOrganizerState::FindNote findNote,
    std::function<void()> onApplied);
