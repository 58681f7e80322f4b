#pragma once
// The main window's layout around an open vault: the activity, the sidebar
// (width, collapsed, narrow panes), the explorer column (sub-view, search bar,
// header tabs) and the list area's collections and view. Views bind to this
// part and change it only through its operations.
#include "app/home_page/explorer/explorer_types.h"
#include "app/home_page/home_page_part.h"
#include "app/home_page/layout/explorer_list_models.h"
#include "app/home_page/layout/home_layout_peers.h"
#include "app/home_page/layout/keyboard_bars.h"
#include "app/home_page/layout/mobile_canvas_bar.h"
#include "app/home_page/layout/date_tree_model.h"
#include "app/home_page/layout/explorer_calendar.h"
#include "app/home_page/layout/layout_rules.h"
#include "app/home_page/layout/tag_tree_model.h"
#include "ui/sidebar/activity_item.h"
#include "ui/sidebar/views/note_card_grid.h"
#include "ui/sidebar/views/tag_facet_view.h"
#include "ui/sidebar/views/tag_usage_view.h"
#include "ui/sidebar/views/focus_stack.h"
#include "ui/sidebar/views/welcome_panel.h"
#include "ui/topic/topic_board.h"
#include "ui/topic/topic_timeline.h"
#include "utils/json.h"
#include "utils/timer_source.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class ExplorerState;
class QQuickItem;
struct YearMonthChoice;

class HomeLayout : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_PROPERTY(QString activity READ activityName NOTIFY navigationChanged)
    Q_PROPERTY(bool graphAvailable READ graphAvailable NOTIFY navigationChanged)
    Q_PROPERTY(QString navDimension READ navDimensionText NOTIFY navigationChanged)
    Q_PROPERTY(QString listMode READ listModeText NOTIFY navigationChanged)
    Q_PROPERTY(QString listView READ listViewName NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList headerModes READ headerModes NOTIFY navigationChanged)
    Q_PROPERTY(bool sortShown READ sortShown NOTIFY navigationChanged)
    Q_PROPERTY(QString explorerSubView READ explorerSubViewName NOTIFY explorerSubViewChanged)
    Q_PROPERTY(bool searchBarHidden READ searchBarHidden NOTIFY searchBarHiddenChanged)
    Q_PROPERTY(bool sidebarCollapsed READ sidebarCollapsed NOTIFY sidebarCollapsedChanged)
    Q_PROPERTY(bool narrowLayout READ narrowLayout NOTIFY narrowLayoutChanged)
    // The reminder card whose action row is open below 635 px (the agenda's
    // and the calendar's cards share it); empty for none.
    Q_PROPERTY(QString expandedReminderKey READ expandedReminderKey WRITE setExpandedReminderKey NOTIFY expandedReminderKeyChanged)
    Q_PROPERTY(double sidebarWidth READ sidebarWidth NOTIFY sidebarWidthChanged)
    Q_PROPERTY(bool focusMode READ focusMode NOTIFY focusModeChanged)
    Q_PROPERTY(double listTopInset READ listTopInset NOTIFY listTopInsetChanged)
    Q_PROPERTY(bool vaultOpen READ vaultOpen NOTIFY navigationChanged)
    Q_PROPERTY(bool toolboxAvailable READ toolboxAvailable NOTIFY navigationChanged)
    Q_PROPERTY(int searchMatches READ searchMatches NOTIFY searchMatchesChanged)
    Q_PROPERTY(QString searchCounter READ searchCounter NOTIFY searchMatchesChanged)
    Q_PROPERTY(QObject* explorer READ explorerObject CONSTANT)
    Q_PROPERTY(TitlesListModel* titles READ titles CONSTANT)
    Q_PROPERTY(FlatListModel* flat READ flat CONSTANT)
    Q_PROPERTY(NoteCardGridModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool flatPinnedOnlyEmpty READ flatPinnedOnlyEmpty NOTIFY listsChanged)
    Q_PROPERTY(TagTreeModel* tagTree READ tagTree CONSTANT)
    Q_PROPERTY(DateTreeModel* dateTree READ dateTree CONSTANT)
    Q_PROPERTY(ExplorerCalendarModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(QVariantList topicTags READ topicTags NOTIFY listsChanged)
    Q_PROPERTY(QString tagSortMode READ tagSortMode NOTIFY tagSortModeChanged)
    Q_PROPERTY(QVariantList tagSubViews READ tagSubViews NOTIFY navigationChanged)
    Q_PROPERTY(QVariantMap signalsBar READ signalsBar NOTIFY listsChanged)
    // The search's status line; empty when it is not shown.
    Q_PROPERTY(QString searchStatus READ searchStatus NOTIFY listsChanged)
    // Away from the library's titles list the line leads back to it.
    Q_PROPERTY(bool searchStatusLeadsToLibrary READ searchStatusLeadsToLibrary NOTIFY listsChanged)
    Q_PROPERTY(TagFacetViewModel* tagFacets READ tagFacets CONSTANT)
    Q_PROPERTY(TagUsageViewModel* tagUsage READ tagUsage CONSTANT)
    Q_PROPERTY(TopicBoardModel* topicBoard READ topicBoard CONSTANT)
    Q_PROPERTY(TopicTimelineModel* topicTimeline READ topicTimeline CONSTANT)
    Q_PROPERTY(WelcomePanelModel* welcome READ welcome CONSTANT)
    Q_PROPERTY(FocusStackModel* focusStack READ focusStack CONSTANT)
    Q_PROPERTY(bool welcomeShown READ welcomeShown NOTIFY welcomeShownChanged)
    Q_PROPERTY(bool tagsEmpty READ tagsEmpty NOTIFY listsChanged)
    Q_PROPERTY(QVariantMap tagFilterResults READ tagFilterResults NOTIFY listsChanged)
    Q_PROPERTY(QVariantMap tagFilterCard READ tagFilterCard NOTIFY listsChanged)
    Q_PROPERTY(KeyboardBars* keyboard READ keyboard CONSTANT)
    Q_PROPERTY(MobileCanvasBar* canvasBar READ canvasBar CONSTANT)

public:
    // The rows again, for marks no other state covers (sync conflicts).
    void refreshTiles() { scheduleRefresh(); }
    // The explorer is the layout's: its lists start from the explorer's searched notes.
    HomeLayout(HomePageContext& context, ExplorerState& explorer, std::unique_ptr<HomeLayoutPeers> peers);
    ~HomeLayout() override;

    static constexpr std::chrono::milliseconds kSearchDebounce{200};
    static constexpr std::chrono::milliseconds kSemanticDebounce{500};

    // ---- Navigation ----------------------------------------------------------
    ActivityItem activity() const { return activity_; }
    QString activityName() const { return activityItemName(activity_); }
    NavDimension navDimension() const { return navDimension_; }
    QString navDimensionText() const { return navDimensionName(navDimension_); }
    ListMode listMode() const { return listMode_; }
    QString listModeText() const { return listModeName(listMode_); }
    TagSubView tagSubView() const { return tagSubView_; }
    ExplorerSubView explorerSubView() const { return explorerSubView_; }
    QString explorerSubViewName() const;
    // The view the list area shows: "gate", "titles", "flat", "cardGrid",
    // "dateTree" or "tagTree" (views not built yet fall back to the titles list).
    layout_rules::ListView listView() const;
    QString listViewName() const;
    // The name of the view the list area shows once a vault is open, as
    // listViewName gives it; for the views compiled while one opens.
    QString openListViewName() const;
    QVariantList headerModes() const;
    bool sortShown() const { return layout_rules::sortButtonShown(listMode_); }
    bool vaultOpen() const;

    // The activity bar's choice. Graph goes to the graph page and changes
    // nothing here; re-choosing the current activity of the current dimension
    // toggles the sidebar.
    Q_INVOKABLE void selectActivity(const QString& item);
    void selectActivity(ActivityItem item);
    // Graph is offered only once a graph page can be opened.
    void setOpenGraphView(std::function<void()> open) {
        openGraphView_ = std::move(open);
        Q_EMIT navigationChanged();
    }
    bool graphAvailable() const { return bool(openGraphView_); }
    void switchToDimension(NavDimension dimension);
    Q_INVOKABLE void switchToListMode(const QString& mode);
    void switchToListMode(ListMode mode);

    // ---- Explorer column -----------------------------------------------------
    // Escape in the explorer: clears the search, else leaves the filter view,
    // else nothing. Says what it did: "search", "filter" or "".
    Q_INVOKABLE QString exitExplorerFilter();
    Q_INVOKABLE void toggleFilterView();
    Q_INVOKABLE void closeFilterView();
    bool searchBarHidden() const { return searchBarHidden_; }
    Q_INVOKABLE void toggleSearchBar();
    // The search field takes the keys, the bar shown first when hidden.
    void focusSearch();
    // The library of all notes with its search bar, the sidebar open, and
    // the keys in the search field.
    void openSearchActivity();
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void clearSearch();
    int searchMatches() const { return searchMatches_; }
    QString searchCounter() const { return layout_rules::searchCounterText(searchMatches_); }
    // New Note: on a narrow screen the editor pane comes to the front first.
    Q_INVOKABLE void newNote();
    Q_INVOKABLE void openNote(const QString& file);
    void setOpenNoteFlow(std::function<void(std::shared_ptr<NoteEntry>)> open) { openNoteFlow_ = std::move(open); }

    double listTopInset() const;
    void setWelcomeFocus(bool panelEnabled, bool panelExpanded, bool focusStackCollapsed);
    Q_INVOKABLE void measuredWelcomeFocusHeight(double height);
    double welcomeFocusHeight() const { return welcomeFocusHeight_; }

    // ---- Lists ---------------------------------------------------------------
    TitlesListModel* titles() { return &titles_; }
    FlatListModel* flat() { return &flat_; }
    NoteCardGridModel* cards() { return &cards_; }
    ExplorerState& explorer() const { return *explorer_; }
    QObject* explorerObject() const;
    // Base, shown and pinned notes of the current search and filters.
    QList<std::shared_ptr<NoteEntry>> baseNotes() const;
    QList<std::shared_ptr<NoteEntry>> shownNotes() const;
    QList<std::shared_ptr<NoteEntry>> pinnedNotes() const;
    // The note rows of the list shown, top to bottom, as drawn (pinned
    // first where the view puts them first): a Shift range runs over these.
    QStringList shownNoteFiles() const;
    // Shown notes in title order (search score, pinned, the user's sort).
    QList<std::shared_ptr<NoteEntry>> titleOrder(QList<std::shared_ptr<NoteEntry>> notes) const;
    // The topic board's order: search score, pinned first, newest update.
    QList<std::shared_ptr<NoteEntry>> boardOrder(QList<std::shared_ptr<NoteEntry>> notes) const;
    Q_INVOKABLE void toggleDateGroup(const QString& key);
    // The pinned card's show/hide button (hiding also folds it) and its footer.
    Q_INVOKABLE void togglePinnedCardCollapsed();
    Q_INVOKABLE void togglePinnedCardExpanded();
    FlatListModel::PinnedCard pinnedCard() const { return pinnedCard_; }
    const QHash<QString, bool>& dateGroupExpansion() const { return dateGroups_; }
    bool flatPinnedOnlyEmpty() const;
    // The signals bar over the displayed notes: noteCount (0: no bar),
    // reminderCount, summary and the bell's tooltip.
    QVariantMap signalsBar() const { return signalsBar_; }
    QString searchStatus() const { return searchStatus_; }
    bool searchStatusLeadsToLibrary() const;
    // The library's titles list of all notes, with the sidebar open.
    Q_INVOKABLE void jumpToLibraryTitlesList();
    // The signals bar's sync dot: the vault center's sync section, or the
    // conflict manager while conflicts wait.
    Q_INVOKABLE void openSyncSection();
    Q_INVOKABLE void openSyncConflicts();
    // The bell: the calendar's agenda, remembered for the time dimension.
    Q_INVOKABLE void openAgenda();
    // Recomputes the collections and the list models now.
    Q_INVOKABLE void refreshLists();
    // The current note may have changed: its row is marked anew.
    void followCurrentNote();
    // What the rows need of the explorer, the current note and the theme.
    note_tiles::Context tileContext() const;
    // A combined keyword and semantic search lists its two sections.
    bool sectionedSearch() const;
    // Scroll positions kept by key ("titles_list", "flat_list") for as long
    // as the page lives, so they survive rebuilds and view switches.
    Q_INVOKABLE void storeScrollOffset(const QString& key, double offset) { scrollOffsets_.insert(key, offset); }
    // The stored offset, or undefined.
    Q_INVOKABLE QVariant storedScrollOffset(const QString& key) const {
        auto it = scrollOffsets_.constFind(key);
        return it == scrollOffsets_.constEnd() ? QVariant() : QVariant(*it);
    }

    // ---- Date tree and topics bar ------------------------------------------------
    DateTreeModel* dateTree() { return &dateTree_; }
    const QHash<QString, bool>& dateTreeExpansion() const { return dateTreeExpanded_; }
    Q_INVOKABLE void toggleDateTreeRow(const QString& key);
    // The topics bar over the titles list in the topics dimension:
    // {name, selected} per top tag; empty for no bar.
    QVariantList topicTags() const { return topicTags_; }
    // A chip toggled: the tag joins or leaves the explorer's tag filter.
    Q_INVOKABLE void toggleTopicTag(const QString& name, bool selected);

    // ---- Narrow layout's bottom bar ------------------------------------------------
    // A bottom bar tap: the item with the list in front, or, on the current
    // item with the list in front, the editor.
    Q_INVOKABLE void navTap(const QString& item);
    // Bound with the values they read, so bindings follow them.
    Q_INVOKABLE bool mobileItemSelected(const QString& item, const QString& current, bool collapsed) const;
    Q_INVOKABLE bool mobileAccessoryShown(bool collapsed, const QString& current, int listed) const;
    Q_INVOKABLE double mobileBarHeight(bool accessory) const;
    bool toolboxAvailable() const { return bool(toggleToolbox_); }
    Q_INVOKABLE void toggleToolbox() { if (toggleToolbox_) toggleToolbox_(); }
    // The formatting bar over the on-screen keyboard and its sheets.
    KeyboardBars* keyboard() { return &keyboard_; }
    // The canvas mode holder and the bar it shows in place of the keyboard bar.
    MobileCanvasBar* canvasBar() { return &canvasBar_; }

    // ---- Topics ------------------------------------------------------------------
    // A discovered topic: the tag joins every listed note of the ids that
    // lacks it, in the index and the stored documents; how many changed.
    QCoro::Task<int> applyDiscoveredTopic(QString tag, QStringList noteIds);
    // "Create Topic"'s answer: a snack for a name, nothing for a blank one.
    void newTopicChosen(const QString& text);
    // The board's plus button: the dialog over `context`, then its answer.
    Q_INVOKABLE void newTopic(QQuickItem* context);
    // The board's compass: "Discover Topics" over the board's notes; a
    // cluster applied there becomes a tag on its notes.
    Q_INVOKABLE void discoverTopics(QQuickItem* context);

    // ---- Calendar ----------------------------------------------------------------
    ExplorerCalendarModel* calendar() { return &calendar_; }
    QDate calendarMonth() const { return calendarMonth_; }
    std::optional<QDate> calendarSelectedDay() const { return calendarSelected_; }
    // The arrows: the month before or after, no day chosen.
    Q_INVOKABLE void calendarStepMonth(int delta);
    // A tap on a cell ("YYYY-MM-DD"); the month shown stays.
    Q_INVOKABLE void calendarSelectDay(const QString& iso);
    // "notes", "reminders" or "dueDates": flipped and saved with the settings.
    Q_INVOKABLE void calendarToggleFilter(const QString& name);
    // "lunar" or "usHolidays": the cells' sub-labels, kept while the page lives.
    Q_INVOKABLE void calendarToggleLabels(const QString& name);
    // The year and month dialog over `context`; a choice shows its month and selects its day.
    Q_INVOKABLE void calendarOpenYearMonth(QQuickItem* at);
    // The cell menu's "Remind me on this day..." and the day panel's
    // "+ Set reminder on this day": the quick reminder dialog at 09:00.
    Q_INVOKABLE bool calendarOffersReminders() const;
    Q_INVOKABLE void calendarRemindOnDay(const QString& iso);
    // The shown day's reminder card at `index`: "dismiss", "reschedule" or a snooze choice.
    Q_INVOKABLE void calendarReminderAction(int index, const QString& action);
    QCoro::Task<void> runYearMonthDialog(QQuickItem* at);
    void calendarShowChoice(const YearMonthChoice& choice);

    // ---- Tag tree --------------------------------------------------------------
    TagTreeModel* tagTree() { return &tagTree_; }
    // The graph form in the tags dimension, the path form in the tag-tree
    // list mode of the others.
    bool tagTreeGraphForm() const { return listView() == layout_rules::ListView::tagTreeOfDimension; }
    // Node key to expanded, for as long as the page lives.
    QHash<QString, bool>& tagTreeExpanded() { return tagTreeExpanded_; }
    // A tap on a node with content.
    Q_INVOKABLE void toggleTagNode(const QString& key);
    // While a row of the tree is dragged its rows stay as they are: a rebuild
    // would take the dragged row from under the pointer. Let go, the tree
    // catches up.
    Q_INVOKABLE void holdTagTree(bool hold);
    // The expand-level menu's choice: 0, 1..5 or 999.
    Q_INVOKABLE void expandTagTreeToLevel(int level);
    QString tagSortMode() const;
    // The sort button: the page's settings change and are saved at once.
    Q_INVOKABLE void setTagSortMode(const QString& mode);
    // A reorder by drag: the page's settings copy switches to the custom
    // order (the file is written with the next settings save).
    void showCustomTagOrder();
    // The tags dimension's sub-view tabs: hierarchy, category, frequent.
    QVariantList tagSubViews() const;
    Q_INVOKABLE void setTagSubView(const QString& name);

    // ---- Tag and topic views, welcome panel ---------------------------------------
    TagFacetViewModel* tagFacets() { return &tagFacets_; }
    TagUsageViewModel* tagUsage() { return &tagUsage_; }
    TopicBoardModel* topicBoard() { return &topicBoard_; }
    TopicTimelineModel* topicTimeline() { return &topicTimeline_; }
    WelcomePanelModel* welcome() { return &welcome_; }
    FocusStackModel* focusStack() { return &focusStack_; }
    // No listed note has a tag: the tag views give way to a notice.
    bool tagsEmpty() const { return tagsEmpty_; }
    // Under the tag views while tags are filtered: {count, label, notes:
    // [{file, title}]}; empty without a tag filter.
    QVariantMap tagFilterResults() const { return tagFilterResults_; }
    Q_INVOKABLE void clearTagFilter();
    // A tag view's chip: the tag joins the filter (one use recorded) or leaves it.
    void toggleFilterTag(const QString& tag, bool selected);
    // The filter panel's tag card: {chips: [coloured chips], more: N (names
    // past the six), moreTooltip, active}; no chips without tags.
    QVariantMap tagFilterCard() const;
    // A card chip: the exact name joins or leaves the filter (no use recorded).
    Q_INVOKABLE void toggleCardTag(const QString& name);
    // The card's "more" chip: the sheet over `context`; its Apply replaces
    // the whole tag filter. Nothing opens with six names or fewer.
    Q_INVOKABLE void openAllTagsSheet(QQuickItem* context);
    QCoro::Task<void> runAllTagsSheet(QQuickItem* context);
    using AllTagsSheet =
        std::function<QCoro::Task<std::optional<QStringList>>(QStringList candidates, QStringList selection)>;
    void setAllTagsSheetForTests(AllTagsSheet sheet) { allTagsSheet_ = std::move(sheet); }
    // Tags, hierarchy, the filter emptied, and of the graph tree only the
    // tag and its effective ancestors open. Not saved.
    void navigateToTagInHierarchy(const QString& tagId);
    // The day's welcome takes the focus area's place while the setting allows it.
    bool welcomeShown() const;
    Q_INVOKABLE void collapseWelcomePanel();

    // ---- Frame ---------------------------------------------------------------
    bool sidebarCollapsed() const { return sidebarCollapsed_; }
    Q_INVOKABLE void setSidebarCollapsed(bool collapsed);
    // The collapse toggle over the editor area; expanding ends focus mode.
    Q_INVOKABLE void toggleSidebar();
    bool narrowLayout() const { return narrowLayout_; }
    QString expandedReminderKey() const { return expandedReminderKey_; }
    void setExpandedReminderKey(const QString& key) {
        if (key == expandedReminderKey_) return;
        expandedReminderKey_ = key;
        Q_EMIT expandedReminderKeyChanged();
    }
    // After a frame of the given width: the narrow flag follows, and turning
    // narrow brings the editor pane to the front.
    Q_INVOKABLE void frameLaidOut(double width);
    // The width of the last frame laid out; 0 before the first.
    double frameWidth() const { return frameWidth_; }
    double sidebarWidth() const { return sidebarWidth_; }
    // The agenda's edit mode: the sidebar takes the window's width (240 to
    // 800) and, after it, the width it had before, whatever it was set to
    // meanwhile.
    void widenSidebarForEditing();
    void restoreSidebarAfterEditing();
    Q_INVOKABLE void sidebarDragUpdate(double dx);
    Q_INVOKABLE void sidebarDragEnd();
    bool focusMode() const { return focusMode_; }
    Q_INVOKABLE void toggleFocusMode();
    // The narrow list pane let go at `value` (0..1) with `velocity` px/s;
    // answers whether it stays open.
    Q_INVOKABLE bool listPaneReleased(double value, double velocity);
    // An edge swipe over the editor pane ended; answers whether the list
    // pane opens.
    Q_INVOKABLE bool edgeSwipeEnded(bool leftEdge, bool rightEdge, double velocity, double value);
    void setToggleToolbox(std::function<void()> toggle) { toggleToolbox_ = std::move(toggle); }

    // Helpers for the views.
    Q_INVOKABLE bool isWide(double width) const { return layout_rules::isWide(width); }
    Q_INVOKABLE bool headerCompact(double width) const { return layout_rules::headerCompact(width); }
    Q_INVOKABLE double filterPanelMaxHeight(double available) const {
        return layout_rules::filterPanelMaxHeight(available);
    }
    Q_INVOKABLE double scrimOpacity(double value) const { return layout_rules::scrimOpacity(value); }
    Q_INVOKABLE bool leftEdgeSwipeStart(double x) const { return layout_rules::leftEdgeSwipeStart(x); }
    Q_INVOKABLE bool rightEdgeSwipeStart(double x, double width) const {
        return layout_rules::rightEdgeSwipeStart(x, width, false);
    }

    // ---- Preferences ---------------------------------------------------------
    QCoro::Task<void> loadNavPrefs();
    // Writes "navPrefs" (not awaited by callers; failures are only logged).
    QCoro::Task<void> saveNavPrefs();
    Json navPrefsJson() const;
    void applyNavPrefs(const Json& prefs);
    // An editor's toolbox opened or closed: recorded, and saved when it changed.
    void recordToolboxOpen(bool open);
    // The navigation preferences were read without "toolboxSwipeHintShown".
    bool toolboxSwipeHintPending() const { return toolboxSwipeHintPending_; }
    // Records the hint as shown and saves the preferences at once.
    void markToolboxSwipeHintShown();
    bool toolboxOpen() const { return toolboxOpen_; }
    // The toolbox tab the preferences held, once read.
    std::optional<int> restoredToolboxTab() const { return restoredToolboxTab_; }
    // The first library scan finished: a toolbox left open is opened again.
    void afterLibraryScan();

    void initStep(HomeInitStep step) override;
    void firstFrameStep(HomeFrameStep step) override;
    void disposeStep(HomeDisposeStep step) override;
    void settingsChanged(const AppSettings& previous) override;

Q_SIGNALS:
    void navigationChanged();
    void explorerSubViewChanged();
    void searchBarHiddenChanged();
    // The search bar's field should take the keyboard focus.
    void searchFocusRequested();
    void sidebarCollapsedChanged();
    void narrowLayoutChanged();
    void expandedReminderKeyChanged();
    void sidebarWidthChanged();
    void focusModeChanged();
    void listTopInsetChanged();
    void searchMatchesChanged();
    void tagSortModeChanged();
    void listsChanged();
    // Escape took the keyboard focus off the search field.
    void searchFocusDropped();
    void welcomeShownChanged();

private:
    QHash<QString, double> scrollOffsets_;
    QVariantMap signalsBar_;
    QString searchStatus_;
    void updateSignalsBar(const QList<std::shared_ptr<NoteEntry>>& shown);
    FlatListModel::PinnedCard pinnedCard_;
    void setExplorerSubView(ExplorerSubView view);
    void setListTopInsetInputsChanged();
    void updateSearchMatches();
    void scheduleRefresh();
    void setSidebarWidth(double width);
    void setFocusMode(bool on);

    ExplorerState* explorer_;
    std::unique_ptr<HomeLayoutPeers> peers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    ActivityItem activity_ = ActivityItem::library;
    NavDimension navDimension_ = NavDimension::all;
    ListMode listMode_ = ListMode::titles;
    QMap<NavDimension, ListMode> viewPrefs_;
    TagSubView tagSubView_ = TagSubView::hierarchy;
    ExplorerSubView explorerSubView_ = ExplorerSubView::main;
    bool searchBarHidden_ = false;
    bool quickFilterExpanded_ = true;
    bool focusStackCollapsed_ = true;
    // Stored from the user's first fold or unfold on.
    bool focusStackCollapsedSet_ = false;
    bool welcomePanelEnabled_ = false;
    bool welcomePanelExpanded_ = false;
    double welcomeFocusHeight_ = 0.0;
    double lastInset_ = 64.0;

    bool sidebarCollapsed_ = false;
    bool narrowLayout_ = false;
    QString expandedReminderKey_;
    bool toolboxSwipeHintPending_ = false;
    double sidebarWidth_ = 380.0;
    std::optional<double> widthBeforeEditing_;
    double frameWidth_ = 0.0;
    bool focusMode_ = false;
    std::optional<bool> savedSidebarCollapsed_;

    int searchMatches_ = 0;
    QHash<QString, bool> dateGroups_;
    TitlesListModel titles_;
    FlatListModel flat_;
    NoteCardGridModel cards_;
    TagTreeModel tagTree_;
    DateTreeModel dateTree_;
    QHash<QString, bool> dateTreeExpanded_;
    QVariantList topicTags_;
    ExplorerCalendarModel calendar_;
    QDate calendarMonth_;
    std::optional<QDate> calendarSelected_;
    bool calendarLunar_ = false;
    bool calendarUsHolidays_ = false;
    void refreshCalendar(const note_tiles::Context& ctx);
    QHash<QString, bool> tagTreeExpanded_;
    bool tagTreeHeld_ = false;
    bool tagTreeStale_ = false;
    void refreshTagTree(const note_tiles::Context& ctx);
    std::unique_ptr<TimerSource::Handle> searchDebounce_;
    std::unique_ptr<TimerSource::Handle> semanticDebounce_;
    bool refreshQueued_ = false;
    QString markedCurrentFile_;
    // What "navPrefs" held, so keys of other concerns are written back as read.
    Json navPrefs_ = Json::object();
    bool toolboxOpen_ = false;
    bool reopenToolbox_ = false;
    // The tab read back; the page's settings may be replaced after the read.
    std::optional<int> restoredToolboxTab_;

    TagFacetViewModel tagFacets_;
    TagUsageViewModel tagUsage_;
    TopicBoardModel topicBoard_;
    TopicTimelineModel topicTimeline_;
    WelcomePanelModel welcome_;
    FocusStackModel focusStack_;
    void wireFocusStack();
    void refreshFocusStack(const QDateTime& now, QList<std::shared_ptr<NoteEntry>> searched);
    bool tagsEmpty_ = false;
    QVariantMap tagFilterResults_;
    AllTagsSheet allTagsSheet_;
    layout_rules::ListView lastView_ = layout_rules::ListView::titles;
    // `searched` is the explorer's filtered() list of this refresh.
    void refreshTagAndTopicViews(layout_rules::ListView view, const note_tiles::Context& ctx,
                                 const QList<std::shared_ptr<NoteEntry>>& searched);
    bool welcomeShown_ = false;
    // The day's welcome stamp, read before the first frame and saved after it.
    bool stampSavePending_ = false;
    void showWelcomePanel(bool shown);
    void armWelcomeTimers(bool collapse);
    std::unique_ptr<TimerSource::Handle> welcomeCollapse_;
    std::unique_ptr<TimerSource::Handle> dayCheck_;
    std::function<void()> openGraphView_;
    std::function<void(std::shared_ptr<NoteEntry>)> openNoteFlow_;
    std::function<void()> toggleToolbox_;
    MobileCanvasBar canvasBar_;
    KeyboardBars keyboard_;
};
