#pragma once
// The tag center: the management dialog of the open vault's tags over the
// home page. It owns the state its views share (search, current tag,
// multi-selection, view mode), the list view's own selection and sort, the
// questions it draws over itself (rename, delete, create, memberships) and
// its snack bar; every change goes through the tag store, whose updates it
// follows while open. Works, and is tested, without a window.
#include "core/tags/tag_events.h"
#include "core/tags/tagged_note.h"
#include "ui/tag_center/dialogs/batch_ai_tag_dialog.h"
#include "ui/tag_center/dialogs/tag_merge_wizard.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "ui/tag_center/widgets/tag_context_menu.h"
#include "utils/ordered_map.h"
#include "widgets/dialogs/dialog_host.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <optional>

class TagServiceV2;

class TagCenterPage : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through TagCenterPage::showAsDialog")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QVariantList viewModes READ viewModes CONSTANT)
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY viewChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY viewChanged)
    Q_PROPERTY(QString selectedTagId READ selectedTagId NOTIFY viewChanged)
    Q_PROPERTY(QStringList selectedTagIds READ selectedTagIds NOTIFY viewChanged)
    Q_PROPERTY(int totalTagCount READ totalTagCount NOTIFY statsChanged)
    Q_PROPERTY(int orphanTagCount READ orphanTagCount NOTIFY statsChanged)
    Q_PROPERTY(QVariantList recentTags READ recentTags NOTIFY statsChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY layoutChanged)
    Q_PROPERTY(double insetH READ insetH NOTIFY layoutChanged)
    Q_PROPERTY(double insetV READ insetV NOTIFY layoutChanged)
    Q_PROPERTY(double offsetX READ offsetX NOTIFY offsetChanged)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY offsetChanged)
    Q_PROPERTY(QVariantList listRows READ listRows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList cardRows READ cardRows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList cloudRows READ cloudRows NOTIFY rowsChanged)
    Q_PROPERTY(bool hasTags READ hasTags NOTIFY rowsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY rowsChanged)
    Q_PROPERTY(QString listSort READ listSort NOTIFY rowsChanged)
    Q_PROPERTY(bool listAscending READ listAscending NOTIFY rowsChanged)
    Q_PROPERTY(QStringList listSelected READ listSelected NOTIFY rowsChanged)
    Q_PROPERTY(bool listAllChecked READ listAllChecked NOTIFY rowsChanged)
    // The question drawn over the page: "", "rename", "delete", "create",
    // "batchDelete", "listBatchDelete", "membership".
    Q_PROPERTY(QString prompt READ prompt NOTIFY promptChanged)
    Q_PROPERTY(QString promptTitle READ promptTitle NOTIFY promptChanged)
    Q_PROPERTY(QString promptText READ promptText NOTIFY promptChanged)
    Q_PROPERTY(QString promptValue READ promptValue NOTIFY promptChanged)
    // The tag a question is about (the rename field starts with its id).
    Q_PROPERTY(QString promptTagId READ promptTagId NOTIFY promptChanged)
    Q_PROPERTY(QVariantList membershipChosen READ membershipChosen NOTIFY promptChanged)
    Q_PROPERTY(QVariantList membershipCandidates READ membershipCandidates NOTIFY promptChanged)
    Q_PROPERTY(QString snackText READ snackText NOTIFY snackChanged)
    Q_PROPERTY(bool snackError READ snackError NOTIFY snackChanged)
    Q_PROPERTY(bool hasNotes READ hasNotes CONSTANT)
public:
    // Screens wider than this get the wide insets.
    static constexpr double kWideAbove = 800;
    static constexpr double kCompactBelow = 600;
    static constexpr double kStripHeight = 22;

    // `notes` null: no note counts.
    explicit TagCenterPage(std::optional<QList<TaggedNote>> notes, TagServiceV2* store = nullptr,
                           QObject* parent = nullptr);
    // Hears each batch of AI tags applied while the page is open.
    using BatchApplied = std::function<void(std::shared_ptr<KnowledgeApplyTransaction>)>;
    ~TagCenterPage() override;

    // Opens over the window of `context`; the tag id a view asked to show
    // the notes of, or none when closed any other way.
    static QCoro::Task<std::optional<QString>> showAsDialog(QQuickItem* context,
                                                            std::optional<QList<TaggedNote>> notes,
                                                            BatchApplied onBatchApplied = {});

    std::optional<QString> result() const { return result_; }
    bool chinese() const;
    QVariantList viewModes() const;
    QString viewMode() const { return viewMode_; }
    QString searchQuery() const { return searchQuery_; }
    QString selectedTagId() const { return selectedTagId_; }
    QStringList selectedTagIds() const { return selectedTagIds_; }
    int totalTagCount() const { return totalTagCount_; }
    int orphanTagCount() const { return orphanTagCount_; }
    QVariantList recentTags() const;
    const OrderedMap<QString, int>& noteCounts() const { return noteCounts_; }
    bool compact() const;
    double insetH() const;
    double insetV() const;
    double offsetX() const { return offsetX_; }
    double offsetY() const { return offsetY_; }
    QVariantList listRows() const;
    QVariantList cardRows() const;
    QVariantList cloudRows() const;
    bool hasTags() const;
    QString emptyText() const;
    QString listSort() const;
    bool listAscending() const { return listAscending_; }
    QStringList listSelected() const { return listSelected_; }
    bool listAllChecked() const;
    QString prompt() const { return prompt_; }
    QString promptTitle() const;
    QString promptText() const;
    QString promptValue() const { return promptValue_; }
    QString promptTagId() const { return promptTagId_; }
    QVariantList membershipChosen() const;
    QVariantList membershipCandidates() const;
    QString snackText() const { return snack_; }
    bool snackError() const { return snackError_; }
    bool hasNotes() const { return notes_.has_value(); }

    // ---- Page state ----
    Q_INVOKABLE void setViewMode(const QString& mode);
    Q_INVOKABLE void setSearchQuery(const QString& text);
    Q_INVOKABLE void selectTag(const QString& tagId);
    Q_INVOKABLE void toggleSelection(const QString& tagId, bool selected);
    Q_INVOKABLE void clearSelection();
    // A view asked for a tag's notes: closes with it.
    Q_INVOKABLE void filterNotes(const QString& tagId);
    Q_INVOKABLE void close();
    // Key-down on the page; true when taken.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    void escapePressed() override;
    // A card's name field is open: Escape ends it instead of the page's own.
    Q_INVOKABLE void setInlineEditing(bool editing) { inlineEditing_ = editing; }

    // A view changed the store: statistics, note counts and rows afresh.
    void refreshFromView();
    // The store given at construction (tests), or null for the vault's.
    TagServiceV2* storeForViews() const { return store_; }

    // ---- Shell ----
    Q_INVOKABLE void updateOffset(double dx, double dy);
    Q_INVOKABLE void recenter();

    // ---- Tag operations (not awaited by the views) ----
    Q_INVOKABLE void askRename(const QString& tagId);
    // Marks the tag used, opens its style editor and rebuilds when it closes.
    Q_INVOKABLE void showStyleEditor(const QString& tagId);
    Q_INVOKABLE void askDelete();
    Q_INVOKABLE void askCreate();
    Q_INVOKABLE void askBatchDelete();
    Q_INVOKABLE void renameFromCard(const QString& tagId, const QString& newName);
    // The open question's answers: submit with the field's text, or cancel.
    Q_INVOKABLE bool submitPrompt(const QString& text);
    Q_INVOKABLE void createPicked(const QString& tagId);
    Q_INVOKABLE void cancelPrompt();
    // `view` hosts the menu and its questions and must outlive them: the
    // pane, not the row, which a refresh builds again while the menu is open.
    Q_INVOKABLE void showTagMenu(const QString& tagId, QQuickItem* view, QPointF globalPosition);
    // A menu action whose questions open over `view` (awaited by tests).
    QCoro::Task<void> runMenuAction(QPointer<QQuickItem> view, tag_center::TagContextResult result);
    tag_center::TagContextCallbacks menuCallbacks();
    // Tests answer the menu's questions and drive its pause.
    void setMenuPrompts(tag_center::TagActionPrompts prompts) { menuPrompts_ = std::move(prompts); }
    void setTimersForTests(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }

    // ---- List view ----
    Q_INVOKABLE void sortListBy(const QString& column);
    Q_INVOKABLE void toggleListRow(const QString& tagId);
    Q_INVOKABLE void toggleListAll();
    Q_INVOKABLE void clearListSelection();
    Q_INVOKABLE void askListBatchDelete();
    Q_INVOKABLE void openMembership(const QString& tagId);
    Q_INVOKABLE void openBatchMembership();
    Q_INVOKABLE void toggleMembership(const QString& tagId, bool checked);
    Q_INVOKABLE void clearMemberships();

    // The tasks behind the questions, awaited by tests.
    QCoro::Task<void> rename(QString oldId, QString newText);
    QCoro::Task<void> deleteSelected();
    QCoro::Task<void> batchDelete(QStringList ids, bool fromList);
    QCoro::Task<void> createTag(QString text);
    QCoro::Task<void> applyMembership(QStringList targets, QStringList chosen, bool batch);
    // Tag operations still running.
    bool busy() const { return runningCount_ > 0; }

    void showSnack(const QString& text, bool error = false, int ms = 2500);

    // ---- Tools ----
    Q_INVOKABLE void openMergeWizard();
    Q_INVOKABLE void openRecycleBin();
    Q_INVOKABLE void openImportExport();
    Q_INVOKABLE void openAnalytics();
    Q_INVOKABLE void openBatchAiTags();
    // The untagged notes to the batch AI dialog; a batch applied refreshes
    // the page and is handed on (awaited by tests).
    QCoro::Task<void> showBatchAiTagRecommendDialog();
    using BatchRunner = std::function<QCoro::Task<BatchAiTagResult>(QList<TaggedNote>)>;
    void setBatchRunnerForTests(BatchRunner runner) { batchRunner_ = std::move(runner); }
    void setBatchApplied(BatchApplied onApplied) { batchApplied_ = std::move(onApplied); }
    QCoro::Task<void> showRecycleBin();
    // The wizard over the page; its result refreshes the page and is reported.
    QCoro::Task<void> showMergeWizard(std::optional<QStringList> preselected);
    // Tests answer the wizard in place of its dialog.
    using MergeRunner = std::function<QCoro::Task<std::optional<TagMergeResult>>(std::optional<QStringList>,
                                                                                        QList<TaggedNote>)>;
    void setMergeRunnerForTests(MergeRunner runner) { mergeRunner_ = std::move(runner); }

Q_SIGNALS:
    void viewChanged();
    void statsChanged();
    void offsetChanged();
    void rowsChanged();
    void promptChanged();
    void snackChanged();
    // The search field is to take the keyboard (Control+F).
    void focusSearch();
    void inlineEditCancelled();
    // "View Inference Details" was chosen: the tree goes into review.
    void reviewRequested();

private:
    void loadStatistics();
    void loadNoteCounts();
    void rebuild() { Q_EMIT rowsChanged(); }
    void openPrompt(const QString& kind, const QString& tagId = QString(), const QString& value = QString());
    void track(QCoro::Task<void> task);
    QCoro::Task<void> styleEditorTask(QString tagId);
    TagServiceV2& store() const;

    TagServiceV2* store_;
    std::optional<QList<TaggedNote>> notes_;
    std::optional<QString> result_;
    QString viewMode_;
    QString searchQuery_;
    QString selectedTagId_;
    QStringList selectedTagIds_;
    int totalTagCount_ = 0;
    int orphanTagCount_ = 0;
    OrderedMap<QString, int> noteCounts_;
    double offsetX_ = 0;
    double offsetY_ = 0;
    tag_center_views::SortOption listSort_ = tag_center_views::SortOption::name;
    bool listAscending_ = true;
    QStringList listSelected_;
    QString prompt_;
    QString promptTagId_;
    QString promptValue_;
    QStringList membershipTargets_;
    QStringList membershipChosen_;
    QString snack_;
    bool snackError_ = false;
    quint64 snackSerial_ = 0;
    int runningCount_ = 0;
    bool inlineEditing_ = false;
    QMetaObject::Connection updates_;
    tag_center::TagActionPrompts menuPrompts_;
    std::shared_ptr<TimerSource> timers_;
    MergeRunner mergeRunner_;
    BatchRunner batchRunner_;
    BatchApplied batchApplied_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
