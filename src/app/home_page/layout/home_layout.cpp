// The layout's navigation and explorer column, the owners' wiring and the page's steps.
#include "app/home_page/layout/home_layout.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout_calendar.h"
#include "app/home_page/layout/home_layout_context.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/home_page/layout/home_layout_tag_tree.h"
#include "app/home_page/layout/home_layout_tag_views.h"
#include "app/home_page/layout/home_layout_welcome.h"
#include "app/home_page/layout/mobile_bars.h"
#include "app/notes_app.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"

#include <QtCore/QUrl>

#include <algorithm>
#include <utility>

namespace tessik::detail_home_layout {

const char* const kMainFrame = "qrc:/qt/qml/Tessik/app/home_page/layout/MainFrame.qml";

}  // namespace tessik::detail_home_layout

namespace dhl = tessik::detail_home_layout;

HomeLayout::HomeLayout(HomePageContext& context, ExplorerState& explorer, std::unique_ptr<HomeLayoutPeers> peers)
    : HomePagePart(context, QStringLiteral("layout")),
      explorer_(&explorer),
      peers_(std::move(peers)),
      ownersContext_(std::make_unique<HomeLayoutContext>(*this)),
      frame_(std::make_unique<HomeLayoutFrame>(*ownersContext_)),
      prefs_(std::make_unique<HomeLayoutPrefs>(*ownersContext_)),
      calendar_(std::make_unique<HomeLayoutCalendar>(*ownersContext_)),
      tagTree_(std::make_unique<HomeLayoutTagTree>(*ownersContext_)),
      tagViews_(std::make_unique<HomeLayoutTagViews>(*ownersContext_)),
      welcome_(std::make_unique<HomeLayoutWelcome>(*ownersContext_)),
      canvasBar_([this] { return peers_->activeEditor(); }),
      keyboard_({[this] { return peers_->activeEditor(); }, [this] { return frame_->narrowLayout(); },
                 [this] { return frame_->focusMode(); }, [this]() -> TimerSource& { return *this->context().services().timers; },
                 [this] { return canvasBar_.held(); }}) {
    // The tag views' card and results follow each refresh of the lists.
    connect(this, &HomeLayout::listsChanged, tagViews_.get(), &HomeLayoutTagViews::listsChanged);
    wireExplorer();
    context.whenVaultFolderChanges(this, [this] {
        Q_EMIT navigationChanged();
        scheduleRefresh();
    });
    context.whenListedNotesChange(this, [this] {
        updateSearchMatches();
        scheduleRefresh();
    });
    // What changed in place (an entry's fields, the index's text, the
    // settings) is drawn by building the rows again, once for a burst.
    context.whenRebuildRequested(this, [this] { scheduleRefresh(); });
    // The greeting, the moment and the views' own texts are made in the language in force.
    connect(&context.app(), &NotesApp::localeChanged, this, &HomeLayout::scheduleRefresh);
    peers_->whenLibrarySelectionChanges(this, [this] { scheduleRefresh(); });
    // The tag store's edits reach the tree through the rebuilt tag lists.
    peers_->whenLibraryTagListsChange(this, [this] {
        if (tagTree_->tagTree()->rowCount() > 0 || listView() == layout_rules::ListView::tagTreeOfDimension) scheduleRefresh();
    });
    context.setScreenView(QStringLiteral("main"), QUrl(QString::fromLatin1(dhl::kMainFrame)));
}

void HomeLayout::wireExplorer() {
    connect(explorer_, &ExplorerState::searchTextChanged, this, [this] {
        updateSearchMatches();
        // The list refilters once typing pauses.
        std::weak_ptr<bool> alive = alive_;
        searchDebounce_ = this->context().services().timers->startSingleShot(kSearchDebounce, [this, alive] {
            if (alive.expired()) return;
            auto keep = std::move(searchDebounce_);
            refreshLists();
            // The semantic search waits a little longer than the keyword one.
            if (!explorer_->semanticAvailable()) return;
            semanticDebounce_ = this->context().services().timers->startSingleShot(kSemanticDebounce, [this, alive] {
                if (alive.expired()) return;
                auto keepSemantic = std::move(semanticDebounce_);
                explorer_->executeSemanticSearch();
            });
        });
    });
    connect(explorer_, &ExplorerState::filtersChanged, this, &HomeLayout::scheduleRefresh);
    connect(explorer_, &ExplorerState::searchHitsChanged, this, [this] {
        updateSearchMatches();
        scheduleRefresh();
    });
    connect(explorer_, &ExplorerState::sortChanged, this, &HomeLayout::scheduleRefresh);
    connect(explorer_, &ExplorerState::semanticChanged, this, [this] {
        updateSearchMatches();
        scheduleRefresh();
    });
}

HomeLayout::~HomeLayout() { *alive_ = false; }

QObject* HomeLayout::explorerObject() const { return explorer_; }

// ---- Navigation --------------------------------------------------------------

QString HomeLayout::explorerSubViewName() const {
    return explorerSubView_ == ExplorerSubView::filter ? QStringLiteral("filter") : QStringLiteral("main");
}

bool HomeLayout::vaultOpen() const { return context().vaultFolder().has_value(); }

layout_rules::ListView HomeLayout::listView() const {
    const auto view = layout_rules::chooseListView(vaultOpen(), listMode_, navDimension_, tagSubView_);
    return layout_rules::shownListView(view);
}

namespace {

QString listViewText(layout_rules::ListView view) {
    switch (view) {
    case layout_rules::ListView::vaultGate: return QStringLiteral("gate");
    case layout_rules::ListView::flat: return QStringLiteral("flat");
    case layout_rules::ListView::cardGrid: return QStringLiteral("cardGrid");
    case layout_rules::ListView::dateTree: return QStringLiteral("dateTree");
    case layout_rules::ListView::tagTreeOfDimension:
    case layout_rules::ListView::tagTree: return QStringLiteral("tagTree");
    case layout_rules::ListView::tagFacet: return QStringLiteral("tagFacet");
    case layout_rules::ListView::tagUsage: return QStringLiteral("tagUsage");
    case layout_rules::ListView::topicBoard: return QStringLiteral("topicBoard");
    case layout_rules::ListView::topicTimeline: return QStringLiteral("topicTimeline");
    case layout_rules::ListView::calendar: return QStringLiteral("calendar");
    case layout_rules::ListView::agenda: return QStringLiteral("agenda");
    default: return QStringLiteral("titles");
    }
}

}  // namespace

QString HomeLayout::listViewName() const { return listViewText(listView()); }

QString HomeLayout::openListViewName() const {
    return listViewText(layout_rules::shownListView(layout_rules::chooseListView(true, listMode_, navDimension_, tagSubView_)));
}

QVariantList HomeLayout::headerModes() const {
    QVariantList out;
    for (ListMode mode : layout_rules::allowedModesFor(navDimension_)) {
        // Modes whose view is not built are not offered.
        const auto view = layout_rules::chooseListView(true, mode, navDimension_, tagSubView_);
        if (layout_rules::shownListView(view) == layout_rules::ListView::titles && view != layout_rules::ListView::titles) continue;
        const layout_rules::ListModeLook look = layout_rules::iconAndLabelForListMode(mode);
        out.append(QVariantMap{{QStringLiteral("mode"), listModeName(mode)},
                               {QStringLiteral("label"), look.label},
                               {QStringLiteral("icon"), look.icon},
                               {QStringLiteral("selected"), mode == listMode_}});
    }
    return out;
}

void HomeLayout::selectActivity(const QString& item) {
    if (auto a = activityItemFromName(item)) selectActivity(*a);
}

void HomeLayout::selectActivity(ActivityItem item) {
    if (item == ActivityItem::graph) {
        if (openGraphView_) openGraphView_();
        return;
    }
    const bool toolboxWasOpen = prefs_->toolboxOpen();
    const NavDimension dimension = layout_rules::dimensionOf(item);
    if (item == activity_ && dimension == navDimension_) {
        frame_->setSidebarCollapsed(!frame_->sidebarCollapsed());
    } else {
        activity_ = item;
        welcome_->setQuickFilterExpanded(false);
        setExplorerSubView(ExplorerSubView::main);
        frame_->setSidebarCollapsed(false);
        switchToDimension(dimension);
        Q_EMIT navigationChanged();
        setListTopInsetInputsChanged();
    }
    saveNavPrefs();
    if (toolboxWasOpen && toggleToolbox_) toggleToolbox_();
}

void HomeLayout::switchToDimension(NavDimension dimension) {
    if (dimension == navDimension_) return;
    navDimension_ = dimension;
    listMode_ = viewPrefs_.value(dimension, layout_rules::defaultModeFor(dimension));
    Q_EMIT navigationChanged();
    scheduleRefresh();
    saveNavPrefs();
}

void HomeLayout::switchToListMode(const QString& mode) {
    if (auto m = listModeFromName(mode)) switchToListMode(*m);
}

void HomeLayout::switchToListMode(ListMode mode) {
    if (mode == listMode_) return;
    if (mode == ListMode::dateTree) {
        dateGroups_.clear();
        // Chosen again, the tree starts closed.
        dateTreeExpanded_.clear();
    }
    listMode_ = mode;
    viewPrefs_.insert(navDimension_, mode);
    Q_EMIT navigationChanged();
    scheduleRefresh();
    saveNavPrefs();
}

// ---- Explorer column -----------------------------------------------------------

void HomeLayout::setExplorerSubView(ExplorerSubView view) {
    if (view == explorerSubView_) return;
    explorerSubView_ = view;
    Q_EMIT explorerSubViewChanged();
    setListTopInsetInputsChanged();
}

QString HomeLayout::exitExplorerFilter() {
    if (!explorer_->searchText().isEmpty()) {
        clearSearch();
        Q_EMIT searchFocusDropped();
        return QStringLiteral("search");
    }
    if (explorerSubView_ == ExplorerSubView::filter) {
        setExplorerSubView(ExplorerSubView::main);
        return QStringLiteral("filter");
    }
    return QString();
}

void HomeLayout::toggleFilterView() {
    if (explorerSubView_ == ExplorerSubView::filter) {
        setExplorerSubView(ExplorerSubView::main);
        return;
    }
    // The filters act on the library; dimension and list mode stay.
    ownersContext_->openFilterView();
}

void HomeLayout::closeFilterView() { setExplorerSubView(ExplorerSubView::main); }

void HomeLayout::toggleSearchBar() {
    searchBarHidden_ = !searchBarHidden_;
    if (searchBarHidden_ && !explorer_->searchText().isEmpty()) clearSearch();
    Q_EMIT searchBarHiddenChanged();
    setListTopInsetInputsChanged();
    saveNavPrefs();
}

void HomeLayout::focusSearch() {
    if (searchBarHidden_) {
        searchBarHidden_ = false;
        Q_EMIT searchBarHiddenChanged();
        setListTopInsetInputsChanged();
        saveNavPrefs();
    }
    Q_EMIT searchFocusRequested();
}

void HomeLayout::openSearchActivity() {
    const bool moved = activity_ != ActivityItem::library;
    activity_ = ActivityItem::library;
    setExplorerSubView(ExplorerSubView::main);
    frame_->setSidebarCollapsed(false);
    if (searchBarHidden_) {
        searchBarHidden_ = false;
        Q_EMIT searchBarHiddenChanged();
    }
    if (moved) Q_EMIT navigationChanged();
    setListTopInsetInputsChanged();
    switchToDimension(NavDimension::all);
    Q_EMIT searchFocusRequested();
    saveNavPrefs();
}

void HomeLayout::setSearchText(const QString& text) { explorer_->setSearchText(text); }

void HomeLayout::clearSearch() {
    explorer_->clearSearch();
    // The list refilters at once rather than after the debounce.
    searchDebounce_.reset();
    semanticDebounce_.reset();
    refreshLists();
}

void HomeLayout::updateSearchMatches() {
    const int matches = explorer_->searchText().isEmpty() ? 0 : int(explorer_->filtered().size());
    if (matches == searchMatches_) return;
    searchMatches_ = matches;
    Q_EMIT searchMatchesChanged();
}

void HomeLayout::newNote() {
    if (frame_->narrowLayout() && !frame_->sidebarCollapsed()) frame_->setSidebarCollapsed(true);
    explorer_->newNoteFlow();
}

void HomeLayout::openNote(const QString& file) {
    std::shared_ptr<NoteEntry> hit;
    for (const auto& n : context().listedNotes()) {
        if (n->isFile(file)) {
            hit = n;
            break;
        }
    }
    if (!hit) return;
    // Before the first frame the width is unknown, not narrow.
    const double width = frame_->frameWidth();
    if (layout_rules::collapsesOnOpen(frame_->narrowLayout(), width > 0 ? width : layout_rules::kCollapseOnOpenBelow)) {
        frame_->setSidebarCollapsed(true);
    }
    if (openNoteFlow_) openNoteFlow_(hit);
}

double HomeLayout::listTopInset() const {
    layout_rules::TopInsetInputs in;
    in.activity = activity_;
    in.subView = explorerSubView_;
    in.searchBarHidden = searchBarHidden_;
    in.welcomePanelEnabled = welcomePanelEnabled_;
    in.welcomePanelExpanded = welcomePanelExpanded_;
    in.focusStackCollapsed = welcome_->focusStackCollapsed();
    in.measuredAreaHeight = welcomeFocusHeight_;
    return layout_rules::listTopInset(in);
}

void HomeLayout::setListTopInsetInputsChanged() {
    const double inset = listTopInset();
    if (inset == lastInset_) return;
    lastInset_ = inset;
    Q_EMIT listTopInsetChanged();
}

void HomeLayout::setWelcomeFocus(bool panelEnabled, bool panelExpanded, bool focusStackCollapsed) {
    welcomePanelEnabled_ = panelEnabled;
    welcomePanelExpanded_ = panelExpanded;
    welcome_->setFocusStackCollapsed(focusStackCollapsed);
    setListTopInsetInputsChanged();
}

void HomeLayout::measuredWelcomeFocusHeight(double height) {
    if (!layout_rules::measuredHeightChanged(welcomeFocusHeight_, height)) return;
    welcomeFocusHeight_ = height;
    setListTopInsetInputsChanged();
}

// ---- Narrow layout's bottom bar ----------------------------------------------------

void HomeLayout::navTap(const QString& item) {
    const std::optional<ActivityItem> a = activityItemFromName(item);
    if (!a) return;
    const bool toolboxWasOpen = prefs_->toolboxOpen();
    const auto closeToolbox = [&] {
        if (toolboxWasOpen && toggleToolbox_) toggleToolbox_();
    };
    if (mobile_bars::navTap(*a, activity_, frame_->sidebarCollapsed()) == mobile_bars::NavTap::collapse) {
        frame_->setSidebarCollapsed(true);
        saveNavPrefs();
        closeToolbox();
        return;
    }
    if (*a != activity_) {
        activity_ = *a;
        welcome_->setQuickFilterExpanded(false);
        setExplorerSubView(ExplorerSubView::main);
        switchToDimension(layout_rules::dimensionOf(*a));
        Q_EMIT navigationChanged();
        setListTopInsetInputsChanged();
    }
    frame_->setSidebarCollapsed(false);
    if (frame_->focusMode()) frame_->setFocusMode(false);
    saveNavPrefs();
    closeToolbox();
}

// ---- Tags dimension ---------------------------------------------------------------

QVariantList HomeLayout::tagSubViews() const {
    if (navDimension_ != NavDimension::tags) return {};
    const bool zh = context().app().isChinese();
    struct Tab {
        TagSubView view;
        const char* name;
        const char* en;
        const char* zh;
        const char* icon;
    };
    const Tab tabs[] = {{TagSubView::hierarchy, "hierarchy", "Hierarchy", "层级", "account_tree"},
                        {TagSubView::facet, "facet", "Category", "分类", "category"},
                        {TagSubView::usage, "usage", "Frequent", "常用", "insights"}};
    QVariantList out;
    for (const Tab& t : tabs) {
        out << QVariantMap{{QStringLiteral("subView"), QString::fromLatin1(t.name)},
                           {QStringLiteral("label"), QString::fromUtf8(zh ? t.zh : t.en)},
                           {QStringLiteral("icon"), QString::fromLatin1(t.icon)},
                           {QStringLiteral("selected"), tagSubView_ == t.view}};
    }
    return out;
}

void HomeLayout::setTagSubView(const QString& name) {
    TagSubView next = TagSubView::hierarchy;
    if (name == QLatin1String("facet")) next = TagSubView::facet;
    else if (name == QLatin1String("usage")) next = TagSubView::usage;
    else if (name != QLatin1String("hierarchy")) return;
    if (next == tagSubView_) return;
    tagSubView_ = next;
    Q_EMIT navigationChanged();
    refreshLists();
}

void HomeLayout::navigateToTagInHierarchy(const QString& tagId) {
    explorer_->setTagFilter({});
    activity_ = ActivityItem::tags;
    if (navDimension_ != NavDimension::tags) {
        navDimension_ = NavDimension::tags;
        listMode_ = viewPrefs_.value(navDimension_, layout_rules::defaultModeFor(navDimension_));
    }
    tagSubView_ = TagSubView::hierarchy;
    setExplorerSubView(ExplorerSubView::main);
    frame_->setSidebarCollapsed(false);
    // Only the revealed branch stays open; the path tree keeps its own state.
    QHash<QString, bool>& expanded = tagTree_->tagTreeExpanded();
    expanded.removeIf([](const auto& it) { return it.key().startsWith(QLatin1String("taggraph:")); });
    expanded[QStringLiteral("taggraph:") + tagId] = true;
    for (const QString& id : TagServiceV2::instance().graph().getEffectiveAncestors(tagId)) {
        expanded[QStringLiteral("taggraph:") + id] = true;
    }
    Q_EMIT navigationChanged();
    setListTopInsetInputsChanged();
    refreshLists();
}

// ---- The page's steps ---------------------------------------------------------------

void HomeLayout::setOpenGraphView(std::function<void()> open) {
    openGraphView_ = std::move(open);
    Q_EMIT navigationChanged();
}

void HomeLayout::saveNavPrefs() { prefs_->saveNavPrefs(); }

void HomeLayout::initStep(HomeInitStep step) {
    if (step != HomeInitStep::navigation) return;
    navDimension_ = NavDimension::all;
    listMode_ = ListMode::titles;
    prefs_->loadNavPrefs();
}

void HomeLayout::firstFrameStep(HomeFrameStep step) {
    if (step == HomeFrameStep::heavyInit) prefs_->saveHeldStamp();
}

void HomeLayout::disposeStep(HomeDisposeStep step) {
    if (step != HomeDisposeStep::timers) return;
    searchDebounce_.reset();
    semanticDebounce_.reset();
    welcome_->stopTimers();
}

void HomeLayout::settingsChanged(const AppSettings& previous) { welcome_->settingsChanged(previous); }
