#pragma once
// The main window's layout around an open vault: the activity, the explorer
// column (sub-view, search bar, header tabs) and the list area's collections
// and view. Each further concern is an owner of its own that sees the layout
// through HomeLayoutContext: the frame, the calendar, the tag tree, the tag
// and topic views, the welcome panel and the navigation preferences. Views
// bind to this part and its owners and change them only through their
// operations.
#include "app/home_page/explorer/explorer_types.h"
#include "app/home_page/home_page_part.h"
#include "app/home_page/layout/date_tree_model.h"
#include "app/home_page/layout/explorer_list_models.h"
#include "app/home_page/layout/home_layout_peers.h"
#include "app/home_page/layout/keyboard_bars.h"
#include "app/home_page/layout/layout_rules.h"
#include "app/home_page/layout/mobile_canvas_bar.h"
#include "ui/sidebar/activity_item.h"
#include "ui/sidebar/views/note_card_grid.h"
#include "utils/timer_source.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ExplorerState;
class HomeLayoutCalendar;
class HomeLayoutContext;
class HomeLayoutFrame;
class HomeLayoutPrefs;
class HomeLayoutTagTree;
class HomeLayoutTagViews;
class HomeLayoutWelcome;

class HomeLayout : public HomePagePart {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A part of the home page")
    Q_MOC_INCLUDE("app/home_page/layout/home_layout_calendar.h")
    Q_MOC_INCLUDE("app/home_page/layout/home_layout_frame.h")
    Q_MOC_INCLUDE("app/home_page/layout/home_layout_tag_tree.h")
    Q_MOC_INCLUDE("app/home_page/layout/home_layout_tag_views.h")
    Q_MOC_INCLUDE("app/home_page/layout/home_layout_welcome.h")
    Q_PROPERTY(QString activity READ activityName NOTIFY navigationChanged)
    Q_PROPERTY(bool graphAvailable READ graphAvailable NOTIFY navigationChanged)
    Q_PROPERTY(QString navDimension READ navDimensionText NOTIFY navigationChanged)
    Q_PROPERTY(QString listMode READ listModeText NOTIFY navigationChanged)
    Q_PROPERTY(QString listView READ listViewName NOTIFY navigationChanged)
    Q_PROPERTY(QVariantList headerModes READ headerModes NOTIFY navigationChanged)
    Q_PROPERTY(bool sortShown READ sortShown NOTIFY navigationChanged)
    Q_PROPERTY(QString explorerSubView READ explorerSubViewName NOTIFY explorerSubViewChanged)
    Q_PROPERTY(bool searchBarHidden READ searchBarHidden NOTIFY searchBarHiddenChanged)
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
    Q_PROPERTY(DateTreeModel* dateTree READ dateTree CONSTANT)
    Q_PROPERTY(QVariantList topicTags READ topicTags NOTIFY listsChanged)
    Q_PROPERTY(QVariantList tagSubViews READ tagSubViews NOTIFY navigationChanged)
    Q_PROPERTY(QVariantMap signalsBar READ signalsBar NOTIFY listsChanged)
    // The search's status line; empty when it is not shown.
    Q_PROPERTY(QString searchStatus READ searchStatus NOTIFY listsChanged)
    // Away from the library's titles list the line leads back to it.
    Q_PROPERTY(bool searchStatusLeadsToLibrary READ searchStatusLeadsToLibrary NOTIFY listsChanged)
    Q_PROPERTY(KeyboardBars* keyboard READ keyboard CONSTANT)
    Q_PROPERTY(MobileCanvasBar* canvasBar READ canvasBar CONSTANT)
    Q_PROPERTY(HomeLayoutFrame* frame READ frame CONSTANT)
    Q_PROPERTY(HomeLayoutCalendar* calendarView READ calendarView CONSTANT)
    Q_PROPERTY(HomeLayoutTagTree* tagTreeView READ tagTreeView CONSTANT)
    Q_PROPERTY(HomeLayoutTagViews* tagViews READ tagViews CONSTANT)
    Q_PROPERTY(HomeLayoutWelcome* welcomeView READ welcomeView CONSTANT)

public:
    // The explorer is the layout's: its lists start from the explorer's searched notes.
    HomeLayout(HomePageContext& context, ExplorerState& explorer, std::unique_ptr<HomeLayoutPeers> peers);
    ~HomeLayout() override;

    static constexpr std::chrono::milliseconds kSearchDebounce{200};
    static constexpr std::chrono::milliseconds kSemanticDebounce{500};

    // The owners (docs/engineering.md, "The home page layout's owners").
    HomeLayoutFrame* frame() const { return frame_.get(); }
    HomeLayoutCalendar* calendarView() const { return calendar_.get(); }
    HomeLayoutTagTree* tagTreeView() const { return tagTree_.get(); }
    HomeLayoutTagViews* tagViews() const { return tagViews_.get(); }
    HomeLayoutWelcome* welcomeView() const { return welcome_.get(); }
    HomeLayoutPrefs* prefs() const { return prefs_.get(); }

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
    void setOpenGraphView(std::function<void()> open);
    bool graphAvailable() const { return bool(openGraphView_); }
    void switchToDimension(NavDimension dimension);
    Q_INVOKABLE void switchToListMode(const QString& mode);
    void switchToListMode(ListMode mode);
    // The tags dimension's sub-view tabs: hierarchy, category, frequent.
    QVariantList tagSubViews() const;
    Q_INVOKABLE void setTagSubView(const QString& name);
    // Tags, hierarchy, the filter emptied, and of the graph tree only the
    // tag and its effective ancestors open. Not saved.
    void navigateToTagInHierarchy(const QString& tagId);
    // A bottom bar tap in the narrow layout: the item with the list in
    // front, or, on the current item with the list in front, the editor.
    Q_INVOKABLE void navTap(const QString& item);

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
    bool toolboxAvailable() const { return bool(toggleToolbox_); }
    Q_INVOKABLE void toggleToolbox() { if (toggleToolbox_) toggleToolbox_(); }
    void setToggleToolbox(std::function<void()> toggle) { toggleToolbox_ = std::move(toggle); }
    // The formatting bar over the on-screen keyboard and its sheets.
    KeyboardBars* keyboard() { return &keyboard_; }
    // The canvas mode holder and the bar it shows in place of the keyboard bar.
    MobileCanvasBar* canvasBar() { return &canvasBar_; }

    // ---- Lists ---------------------------------------------------------------
    TitlesListModel* titles() { return &titles_; }
    FlatListModel* flat() { return &flat_; }
    NoteCardGridModel* cards() { return &cards_; }
    DateTreeModel* dateTree() { return &dateTree_; }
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
    Q_INVOKABLE void toggleDateTreeRow(const QString& key);
    const QHash<QString, bool>& dateTreeExpansion() const { return dateTreeExpanded_; }
    // The pinned card's show/hide button (hiding also folds it) and its footer.
    Q_INVOKABLE void togglePinnedCardCollapsed();
    Q_INVOKABLE void togglePinnedCardExpanded();
    FlatListModel::PinnedCard pinnedCard() const { return pinnedCard_; }
    const QHash<QString, bool>& dateGroupExpansion() const { return dateGroups_; }
    bool flatPinnedOnlyEmpty() const;
    // The topics bar over the titles list in the topics dimension:
    // {name, selected} per top tag; empty for no bar.
    QVariantList topicTags() const { return topicTags_; }
    // A chip toggled: the tag joins or leaves the explorer's tag filter.
    Q_INVOKABLE void toggleTopicTag(const QString& name, bool selected);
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
    // The rows again, for marks no other state covers (sync conflicts).
    void refreshTiles() { scheduleRefresh(); }
    // The current note may have changed: its row is marked anew.
    void followCurrentNote();
    // What the rows need of the explorer, the current note and the theme.
    note_tiles::Context tileContext() const;
    // A combined keyword and semantic search lists its two sections.
    bool sectionedSearch() const;
    // Scroll positions kept by key ("titles_list", "flat_list") for as long
    // as the page lives, so they survive rebuilds and view switches; the
    // stored offset, or undefined.
    Q_INVOKABLE void storeScrollOffset(const QString& key, double offset) { scrollOffsets_.insert(key, offset); }
    Q_INVOKABLE QVariant storedScrollOffset(const QString& key) const;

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
    void listTopInsetChanged();
    void searchMatchesChanged();
    void listsChanged();
    // Escape took the keyboard focus off the search field.
    void searchFocusDropped();

private:
    friend class HomeLayoutContext;
    void wireExplorer();
    void updateSignalsBar(const QList<std::shared_ptr<NoteEntry>>& shown);
    void setExplorerSubView(ExplorerSubView view);
    void setListTopInsetInputsChanged();
    void updateSearchMatches();
    void scheduleRefresh();
    void saveNavPrefs();

    ExplorerState* explorer_;
    std::unique_ptr<HomeLayoutPeers> peers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<HomeLayoutContext> ownersContext_;

    ActivityItem activity_ = ActivityItem::library;
    NavDimension navDimension_ = NavDimension::all;
    ListMode listMode_ = ListMode::titles;
    QMap<NavDimension, ListMode> viewPrefs_;
    TagSubView tagSubView_ = TagSubView::hierarchy;
    ExplorerSubView explorerSubView_ = ExplorerSubView::main;
    bool searchBarHidden_ = false;
    bool welcomePanelEnabled_ = false;
    bool welcomePanelExpanded_ = false;
    double welcomeFocusHeight_ = 0.0;
    double lastInset_ = 64.0;

    int searchMatches_ = 0;
    QHash<QString, double> scrollOffsets_;
    QVariantMap signalsBar_;
    QString searchStatus_;
    FlatListModel::PinnedCard pinnedCard_;
    QHash<QString, bool> dateGroups_;
    TitlesListModel titles_;
    FlatListModel flat_;
    NoteCardGridModel cards_;
    DateTreeModel dateTree_;
    QHash<QString, bool> dateTreeExpanded_;
    QVariantList topicTags_;
    std::unique_ptr<TimerSource::Handle> searchDebounce_;
    std::unique_ptr<TimerSource::Handle> semanticDebounce_;
    bool refreshQueued_ = false;
    QString markedCurrentFile_;
    std::function<void()> openGraphView_;
    std::function<void(std::shared_ptr<NoteEntry>)> openNoteFlow_;
    std::function<void()> toggleToolbox_;

    std::unique_ptr<HomeLayoutFrame> frame_;
    std::unique_ptr<HomeLayoutPrefs> prefs_;
    std::unique_ptr<HomeLayoutCalendar> calendar_;
    std::unique_ptr<HomeLayoutTagTree> tagTree_;
    std::unique_ptr<HomeLayoutTagViews> tagViews_;
    std::unique_ptr<HomeLayoutWelcome> welcome_;
    MobileCanvasBar canvasBar_;
    KeyboardBars keyboard_;
};
