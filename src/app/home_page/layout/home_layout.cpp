#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/mobile_bars.h"

#include "core/library/overdue_counts.h"
#include "services/notifications/reminder_store.h"
#include "ui/sidebar/signals_bar.h"
#include "ui/topic/create_topic_dialog.h"
#include "ui/topic/topic_discovery_dialog.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_context.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "app/notes_app.h"
#include "core/app_settings/settings_service.h"
#include "core/derived/derived_service.h"
#include "core/library/icon_colors.h"
#include "core/library/library_search.h"
#include "core/library/date_tree.h"
#include "core/library/tag_tree.h"
#include "core/ai/topic/ai_topic_service.h"
#include "core/tags/tag_service.h"
#include "utils/bilingual.h"
#include "models/note_model.h"
#include "utils/errors.h"
#include "utils/json_variant.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>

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
      keyboard_({[this] { return peers_->activeEditor(); }, [this] { return narrowLayout_; },
                 [this] { return focusMode_; }, [this]() -> TimerSource& { return *this->context().services().timers; }}) {
    const auto toggle = [this](const QString& tag, bool selected) { toggleFilterTag(tag, selected); };
    tagFacets_.setToggleHandler(toggle);
    tagFacets_.setSnackSink([this](const QString& text) { this->context().showSnack(text); });
    tagUsage_.setToggleHandler(toggle);
    const auto open = [this](const std::shared_ptr<NoteEntry>& n) { openNote(n->file()); };
    tagUsage_.setNoteHandler(open);
    welcome_.setOpenHandler(open);
    welcome_.setCollapseHandler([this] { collapseWelcomePanel(); });
    wireFocusStack();
    topicTimeline_.setOpenHandler(open);
    TopicBoardModel::Callbacks board;
    board.onTagSelected = [this](const QString& tag) {
        explorer_->setTagFilter(tag.isEmpty() ? QStringList() : QStringList{tag});
        refreshLists();
    };
    board.onClassify = [this](const QString& noteId, TopicRole role) {
        auto [classification, map] = AiTopicService::instance().setUserOverride(noteId, role);
        for (const auto& n : this->context().listedNotes()) {
            if (n->id() != noteId) continue;
            n->meta().aiTopic = map;
            n->markDirty();
        }
    };
    board.onOpen = open;
    board.onFailure = [this](const QString& message) { this->context().showSnack(message); };
    topicBoard_.setCallbacks(std::move(board));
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
        if (tagTree_.rowCount() > 0 || listView() == layout_rules::ListView::tagTreeOfDimension) scheduleRefresh();
    });
    tagTree_.setStyleLookup([](const QString& id) {
        const TagStyle style = TagServiceV2::instance().getStyle(id);
        return json::toVariant(style.toJson()).toMap();
    });
    context.setScreenView(QStringLiteral("main"), QUrl(QString::fromLatin1(dhl::kMainFrame)));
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
    const bool toolboxWasOpen = toolboxOpen_;
    const NavDimension dimension = layout_rules::dimensionOf(item);
    if (item == activity_ && dimension == navDimension_) {
        setSidebarCollapsed(!sidebarCollapsed_);
    } else {
        activity_ = item;
        quickFilterExpanded_ = false;
        setExplorerSubView(ExplorerSubView::main);
        setSidebarCollapsed(false);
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
    if (mode == ListMode::dateTree) dateGroups_.clear();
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
    if (activity_ != ActivityItem::library) {
        activity_ = ActivityItem::library;
        Q_EMIT navigationChanged();
    }
    setExplorerSubView(ExplorerSubView::filter);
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
    setSidebarCollapsed(false);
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
    if (narrowLayout_ && !sidebarCollapsed_) setSidebarCollapsed(true);
    explorer_->newNoteFlow();
}

void HomeLayout::openNote(const QString& file) {
    std::shared_ptr<NoteEntry> hit;
    for (const auto& n : context().listedNotes()) {
        if (n->file() == file) {
            hit = n;
            break;
        }
    }
    if (!hit) return;
    // Before the first frame the width is unknown, not narrow.
    if (layout_rules::collapsesOnOpen(narrowLayout_, frameWidth_ > 0 ? frameWidth_ : layout_rules::kCollapseOnOpenBelow)) {
        setSidebarCollapsed(true);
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
    in.focusStackCollapsed = focusStackCollapsed_;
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
    focusStackCollapsed_ = focusStackCollapsed;
    setListTopInsetInputsChanged();
}

void HomeLayout::measuredWelcomeFocusHeight(double height) {
    if (!layout_rules::measuredHeightChanged(welcomeFocusHeight_, height)) return;
    welcomeFocusHeight_ = height;
    setListTopInsetInputsChanged();
}

// ---- Lists -------------------------------------------------------------------

QList<std::shared_ptr<NoteEntry>> HomeLayout::baseNotes() const {
    if (!vaultOpen()) return {};
    return explorer_->narrowed(false);
}

QList<std::shared_ptr<NoteEntry>> HomeLayout::shownNotes() const {
    if (!vaultOpen()) return {};
    return explorer_->narrowed(true);
}

QList<std::shared_ptr<NoteEntry>> HomeLayout::pinnedNotes() const {
    QList<std::shared_ptr<NoteEntry>> out = baseNotes();
    out.removeIf([](const auto& n) { return !n->pinned(); });
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a->meta().updatedMs.value_or(0) > b->meta().updatedMs.value_or(0);
    });
    return out;
}

QStringList HomeLayout::shownNoteFiles() const {
    QStringList files;
    const auto rowsOf = [&files](const auto& model) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (const auto note = model.noteAt(row)) files << note->file();
        }
    };
    switch (listView()) {
    case layout_rules::ListView::titles: rowsOf(titles_); break;
    case layout_rules::ListView::flat: rowsOf(flat_); break;
    case layout_rules::ListView::dateTree: rowsOf(dateTree_); break;
    case layout_rules::ListView::cardGrid:
        for (int row = 0; row < cards_.rowCount(); ++row) files << cards_.fileAt(row);
        break;
    default:
        for (const auto& n : explorer_->displayedNotes()) files << n->file();
        break;
    }
    return files;
}

QList<std::shared_ptr<NoteEntry>> HomeLayout::titleOrder(QList<std::shared_ptr<NoteEntry>> notes) const {
    library::NoteScore score;
    if (const QString query = explorer_->query(); !query.isEmpty()) {
        score = [this, query](const NoteEntry& n) { return explorer_->searchScore(n, query); };
    }
    return library::sortedBy(std::move(notes), explorer_->sortBy(), score);
}

QList<std::shared_ptr<NoteEntry>> HomeLayout::boardOrder(QList<std::shared_ptr<NoteEntry>> notes) const {
    const QString query = explorer_->query();
    QHash<const NoteEntry*, double> scores;
    if (!query.isEmpty()) {
        for (const auto& n : notes) scores.insert(n.get(), explorer_->searchScore(*n, query));
    }
    std::stable_sort(notes.begin(), notes.end(), [&](const auto& a, const auto& b) {
        const double sa = scores.value(a.get()), sb = scores.value(b.get());
        if (sa != sb) return sa > sb;
        if (a->pinned() != b->pinned()) return a->pinned();
        return a->meta().updatedMs.value_or(0) > b->meta().updatedMs.value_or(0);
    });
    return notes;
}

bool HomeLayout::flatPinnedOnlyEmpty() const {
    if (!explorer_->pinnedOnly()) return false;
    const auto view = listView();
    if (view == layout_rules::ListView::dateTree) return dateTree_.rowCount() == 0;
    return view == layout_rules::ListView::flat && flat_.rowCount() == 0;
}

void HomeLayout::toggleDateGroup(const QString& key) {
    dateGroups_[key] = !dateGroups_.value(key, false);
    refreshLists();
}

void HomeLayout::togglePinnedCardCollapsed() {
    pinnedCard_.collapsed = !pinnedCard_.collapsed;
    if (pinnedCard_.collapsed) pinnedCard_.expanded = false;
    refreshLists();
}

void HomeLayout::togglePinnedCardExpanded() {
    pinnedCard_.expanded = !pinnedCard_.expanded;
    refreshLists();
}

void HomeLayout::scheduleRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (alive.expired() || !refreshQueued_) return;
            refreshLists();
        },
        Qt::QueuedConnection);
}

note_tiles::Context HomeLayout::tileContext() const {
    note_tiles::Context ctx;
    ctx.searchText = explorer_->searchText();
    ctx.query = explorer_->query();
    const auto current = context().currentNote();
    ctx.currentFile = current ? current->file() : QString();
    ctx.hits = explorer_->searchHits();
    ctx.semantic = explorer_->semanticResults();
    ctx.semanticAvailable = explorer_->semanticAvailable();
    ctx.chinese = context().app().isChinese();
    ctx.highlightColor = context().app().highlightColor().name();
    ctx.now = context().services().clock->nowLocal();
    if (peers_->libraryTagLists()) {
        ctx.multiSelect = peers_->libraryMultiSelect();
        ctx.selectedFiles = peers_->librarySelectedFiles();
        ctx.flashFiles = peers_->libraryFlashFiles();
    }
    ctx.dark = context().app().isDark();
    ctx.hasConflict = [p = peers_.get()](const QString& file) { return p->hasSyncConflict(file); };
    // Override, the vault's hint, kind theme, then the setting.
    ctx.paperHexOf = [p = peers_.get(), c = &context()](const NoteEntry& note) {
        if (std::optional<QString> hex = p->notePaperHex(note)) return *hex;
        return library::resolveNotePaperHex(note.meta(), std::nullopt, c->pageSettings());
    };
    ctx.indexText = [](const QString& id) -> std::optional<QString> {
        const DerivedService& derived = DerivedService::instance();
        if (!derived.isInitialized()) return std::nullopt;
        if (auto entry = derived.getSearchEntry(id)) return entry->plainText;
        return std::nullopt;
    };
    return ctx;
}

bool HomeLayout::sectionedSearch() const {
    return explorer_->semanticAvailable() && explorer_->hasQuery() &&
           (!explorer_->keywordHitIds().isEmpty() || !explorer_->semanticResults().isEmpty());
}

void HomeLayout::followCurrentNote() {
    const auto current = context().currentNote();
    if ((current ? current->file() : QString()) != markedCurrentFile_) scheduleRefresh();
}

void HomeLayout::updateSignalsBar(const QList<std::shared_ptr<NoteEntry>>& shown) {
    QList<qint64> standalone;
    const ReminderStore& store = ReminderStore::instance();
    if (store.loadedForVault()) {
        for (const StandaloneReminder& r : store.listPending()) standalone << r.startMs;
    }
    const library::OverdueCounts counts = library::overdueCounts(shown, standalone, context().services().clock->nowMs());
    signalsBar_ = {{QStringLiteral("noteCount"), int(shown.size())},
                   {QStringLiteral("reminderCount"), counts.total()},
                   {QStringLiteral("summary"), signals_bar::summary(int(shown.size()), counts.total())},
                   {QStringLiteral("tooltip"), signals_bar::bellTooltip(counts)}};
}

bool HomeLayout::searchStatusLeadsToLibrary() const {
    return !(activity_ == ActivityItem::library && listMode_ == ListMode::titles);
}

void HomeLayout::jumpToLibraryTitlesList() {
    activity_ = ActivityItem::library;
    quickFilterExpanded_ = false;
    setExplorerSubView(ExplorerSubView::main);
    navDimension_ = NavDimension::all;
    listMode_ = ListMode::titles;
    viewPrefs_.insert(NavDimension::all, ListMode::titles);
    setSidebarCollapsed(false);
    Q_EMIT navigationChanged();
    setListTopInsetInputsChanged();
    scheduleRefresh();
    saveNavPrefs();
}

void HomeLayout::openSyncSection() {
    peers_->openVaultCenter(QStringLiteral("sync"));
}

void HomeLayout::openSyncConflicts() {
    if (peers_->openSyncConflictManager()) return;
    context().showSnack(bilingual(QStringLiteral("No conflicts to resolve"), QStringLiteral("没有待解决的冲突")));
}

void HomeLayout::openAgenda() {
    activity_ = ActivityItem::calendar;
    setExplorerSubView(ExplorerSubView::main);
    switchToDimension(NavDimension::time);
    switchToListMode(ListMode::agenda);
    Q_EMIT navigationChanged();
    setListTopInsetInputsChanged();
    saveNavPrefs();
}

void HomeLayout::refreshLists() {
    refreshQueued_ = false;
    const note_tiles::Context ctx = tileContext();
    markedCurrentFile_ = ctx.currentFile;
    const auto view = listView();
    // The notes the list shows, in no order yet: the bar counts them. The
    // search and filters run once for them and the focus stack's counts.
    const QList<std::shared_ptr<NoteEntry>> searched = explorer_->filtered();
    const QList<std::shared_ptr<NoteEntry>> listed =
        vaultOpen() ? explorer_->narrowedFrom(searched, true) : QList<std::shared_ptr<NoteEntry>>();
    if (view == layout_rules::ListView::titles) {
        auto shown = titleOrder(listed);
        if (sectionedSearch()) {
            titles_.setSections(std::move(shown), explorer_->keywordHitIds(), ctx);
        } else {
            titles_.setNotes(std::move(shown), ctx);
        }
        flat_.setContent({}, {}, {});
    } else if (view == layout_rules::ListView::flat) {
        titles_.setNotes({}, ctx);
        const auto pinned = pinnedNotes();
        const auto& shown = listed;
        if (explorer_->pinnedOnly()) {
            flat_.setContent(pinned, {}, dateGroups_, ctx, pinnedCard_);
        } else {
            QHash<QString, int> at;
            QList<FlatListModel::Group> groups;
            for (const auto& n : shown) {
                if (n->pinned()) continue;
                const QString key = layout_rules::dateKey(n->meta().createdMs, n->meta().updatedMs);
                auto it = at.find(key);
                if (it == at.end()) {
                    it = at.insert(key, int(groups.size()));
                    groups.append({key, {}});
                }
                groups[*it].notes.append(n);
            }
            std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.key > b.key; });
            for (auto& g : groups) {
                // A day seen for the first time starts closed.
                if (!dateGroups_.contains(g.key)) dateGroups_.insert(g.key, false);
                // Pinned notes are in the pinned block, so this is score, then sort.
                g.notes = titleOrder(g.notes);
            }
            flat_.setContent(pinned, std::move(groups), dateGroups_, ctx, pinnedCard_);
        }
    } else if (view == layout_rules::ListView::cardGrid) {
        titles_.setNotes({}, ctx);
        flat_.setContent({}, {}, {});
        cards_.setContent(titleOrder(listed), ctx.currentFile, ctx.multiSelect ? ctx.selectedFiles : QSet<QString>(),
                          ctx.now);
    } else {
        titles_.setNotes({}, ctx);
        flat_.setContent({}, {}, {});
    }
    if (view == layout_rules::ListView::dateTree) {
        // Pinned-only lists only pinned notes: their card would repeat the tree.
        const auto pinned = explorer_->pinnedOnly() ? QList<std::shared_ptr<NoteEntry>>() : pinnedNotes();
        std::function<double(const NoteEntry&)> score;
        if (const QString query = explorer_->query(); !query.isEmpty()) {
            score = [this, query](const NoteEntry& n) { return explorer_->searchScore(n, query); };
        }
        dateTree_.setContent(pinned, library::date_tree::build(listed, dateTreeExpanded_, score), ctx, pinnedCard_);
    } else if (dateTree_.rowCount() > 0) {
        dateTree_.setContent({}, {}, ctx);
    }
    topicTags_.clear();
    if (view == layout_rules::ListView::titles && navDimension_ == NavDimension::topics) {
        const QStringList selected = explorer_->tagFilter();
        for (const QString& name : library::date_tree::topTags(titles_.notes())) {
            topicTags_.append(QVariantMap{{QStringLiteral("name"), name},
                                          {QStringLiteral("selected"), selected == QStringList{name}}});
        }
    }
    if (view == layout_rules::ListView::tagTreeOfDimension || view == layout_rules::ListView::tagTree) {
        refreshTagTree(ctx);
    } else if (tagTree_.rowCount() > 0) {
        tagTree_.setTree({}, true, ctx);
    }
    if (view == layout_rules::ListView::calendar) refreshCalendar(ctx);
    refreshTagAndTopicViews(view, ctx, searched);
    updateSignalsBar(listed);
    searchStatus_ = sectionedSearch() ? layout_rules::searchStatusText(int(explorer_->keywordHitIds().size()),
                                                                       int(explorer_->semanticResults().size()))
                                      : QString();
    if (view != layout_rules::ListView::cardGrid) {
        // Leaving the grid drops its previews; coming back loads them anew.
        cards_.setContent({}, {}, {}, {});
        cards_.clearPreviews();
    }
    Q_EMIT listsChanged();
}

// ---- Date tree and topics bar ---------------------------------------------------

void HomeLayout::toggleDateTreeRow(const QString& key) {
    dateTreeExpanded_[key] = !dateTreeExpanded_.value(key, false);
    refreshLists();
}

void HomeLayout::toggleTopicTag(const QString& name, bool selected) {
    QStringList tags = explorer_->tagFilter();
    if (selected && !tags.contains(name)) tags.append(name);
    if (!selected) tags.removeAll(name);
    explorer_->setTagFilter(tags);
    refreshLists();
}

// ---- Narrow layout's bottom bar ----------------------------------------------------

void HomeLayout::navTap(const QString& item) {
    const std::optional<ActivityItem> a = activityItemFromName(item);
    if (!a) return;
    const bool toolboxWasOpen = toolboxOpen_;
    const auto closeToolbox = [&] {
        if (toolboxWasOpen && toggleToolbox_) toggleToolbox_();
    };
    if (mobile_bars::navTap(*a, activity_, sidebarCollapsed_) == mobile_bars::NavTap::collapse) {
        setSidebarCollapsed(true);
        saveNavPrefs();
        closeToolbox();
        return;
    }
    if (*a != activity_) {
        activity_ = *a;
        quickFilterExpanded_ = false;
        setExplorerSubView(ExplorerSubView::main);
        switchToDimension(layout_rules::dimensionOf(*a));
        Q_EMIT navigationChanged();
        setListTopInsetInputsChanged();
    }
    setSidebarCollapsed(false);
    if (focusMode_) setFocusMode(false);
    saveNavPrefs();
    closeToolbox();
}

bool HomeLayout::mobileItemSelected(const QString& item, const QString& current, bool collapsed) const {
    const auto a = activityItemFromName(item);
    const auto c = activityItemFromName(current);
    return a && c && mobile_bars::itemSelected(*a, *c, collapsed);
}

bool HomeLayout::mobileAccessoryShown(bool collapsed, const QString& current, int listed) const {
    const auto c = activityItemFromName(current);
    return c && mobile_bars::accessoryShown(collapsed, *c, listed);
}

double HomeLayout::mobileBarHeight(bool accessory) const { return mobile_bars::bottomBarHeight(accessory); }

// ---- Topics --------------------------------------------------------------------

QCoro::Task<int> HomeLayout::applyDiscoveredTopic(QString tag, QStringList noteIds) {
    auto adding = peers_->addTagToNotes(std::move(tag), std::move(noteIds));
    co_return co_await std::move(adding);
}

void HomeLayout::newTopicChosen(const QString& text) {
    if (const std::optional<QString> snack = layout_rules::newTopicSnack(text)) context().showSnack(*snack);
}

void HomeLayout::newTopic(QQuickItem* context) {
    std::weak_ptr<bool> alive = alive_;
    auto ask = [](HomeLayout* self, std::weak_ptr<bool> alive, QPointer<QQuickItem> at) -> QCoro::Task<void> {
        const std::optional<QString> name = co_await showCreateTopicDialog(at.data());
        if (alive.expired() || !name || !self->context().isMounted()) co_return;
        self->newTopicChosen(*name);
    };
    QCoro::connect(ask(this, alive, QPointer<QQuickItem>(context)), this, [] {});
}

void HomeLayout::discoverTopics(QQuickItem* context) {
    std::weak_ptr<bool> alive = alive_;
    auto apply = [this, alive](const QString& tag, const QStringList& noteIds) {
        if (alive.expired()) return;
        QCoro::connect(applyDiscoveredTopic(tag, noteIds), this, [](int) {});
    };
    QCoro::connect(showTopicDiscoveryDialog(context, topicBoard_.notes(), std::move(apply)), this, [] {});
}

// ---- Calendar ------------------------------------------------------------------

void HomeLayout::refreshCalendar(const note_tiles::Context& ctx) {
    const qint64 nowMs = context().services().clock->nowMs();
    if (!calendarMonth_.isValid()) {
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime).date();
        calendarMonth_ = QDate(today.year(), today.month(), 1);
    }
    explorer_calendar::Inputs in;
    in.month = calendarMonth_;
    in.selectedDay = calendarSelected_;
    in.nowMs = nowMs;
    in.baseNotes = baseNotes();
    in.allNotes = context().listedNotes();
    if (const ReminderStore& store = ReminderStore::instance(); store.loadedForVault()) in.standalone = store.listPending();
    if (const QString query = explorer_->query(); !query.isEmpty()) {
        in.score = [this, query](const NoteEntry& n) { return explorer_->searchScore(n, query); };
    }
    const AppSettings& s = context().pageSettings();
    calendar_.setContent(explorer_calendar::build(in), calendarMonth_,
                         {s.calFilterNotes, s.calFilterReminders, s.calFilterDueDates, false}, ctx);
}

void HomeLayout::calendarStepMonth(int delta) {
    if (!calendarMonth_.isValid()) return;
    calendarMonth_ = calendarMonth_.addMonths(delta);
    calendarSelected_.reset();
    refreshLists();
}

void HomeLayout::calendarSelectDay(const QString& iso) {
    const QDate day = QDate::fromString(iso, Qt::ISODate);
    if (!day.isValid()) return;
    calendarSelected_ = day;
    refreshLists();
}

void HomeLayout::calendarToggleFilter(const QString& name) {
    AppSettings settings = context().pageSettings();
    if (name == QLatin1String("notes")) settings.calFilterNotes = !settings.calFilterNotes;
    else if (name == QLatin1String("reminders")) settings.calFilterReminders = !settings.calFilterReminders;
    else if (name == QLatin1String("dueDates")) settings.calFilterDueDates = !settings.calFilterDueDates;
    else return;
    context().setPageSettings(settings);
    refreshLists();
    context().saveAppSettings();
}

// ---- Tag tree ----------------------------------------------------------------

void HomeLayout::refreshTagTree(const note_tiles::Context& ctx) {
    if (tagTreeHeld_) {
        tagTreeStale_ = true;
        return;
    }
    library::tag_tree::Inputs in;
    in.notes = shownNotes();
    in.useGraph = tagTreeGraphForm();
    in.graph = &TagServiceV2::instance().graph();
    in.sortMode = tagSortMode();
    in.chinese = ctx.chinese;
    tagTree_.setTree(library::tag_tree::build(in, tagTreeExpanded_), in.useGraph, ctx);
}

void HomeLayout::holdTagTree(bool hold) {
    tagTreeHeld_ = hold;
    if (hold || !tagTreeStale_) return;
    tagTreeStale_ = false;
    refreshLists();
}

void HomeLayout::toggleTagNode(const QString& key) {
    tagTreeExpanded_[key] = !tagTreeExpanded_.value(key, false);
    refreshLists();
}

void HomeLayout::expandTagTreeToLevel(int level) {
    library::tag_tree::expandToLevel(tagTreeExpanded_, tagTree_.tree().depthMap, level);
    refreshLists();
}

QString HomeLayout::tagSortMode() const { return context().pageSettings().tagSortMode; }

void HomeLayout::setTagSortMode(const QString& mode) {
    if (mode == tagSortMode()) return;
    AppSettings settings = context().pageSettings();
    settings.tagSortMode = mode;
    context().setPageSettings(settings);
    Q_EMIT tagSortModeChanged();
    refreshLists();
    context().saveAppSettings();
}

void HomeLayout::showCustomTagOrder() {
    if (tagSortMode() == QLatin1String("custom")) return;
    AppSettings settings = context().pageSettings();
    settings.tagSortMode = QStringLiteral("custom");
    context().setPageSettings(settings);
    Q_EMIT tagSortModeChanged();
}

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

// ---- Tag and topic views, welcome panel ------------------------------------------

void HomeLayout::toggleFilterTag(const QString& tag, bool selected) {
    QStringList tags = explorer_->tagFilter();
    if (selected) {
        if (!tags.contains(tag)) tags.append(tag);
        TagServiceV2::instance().recordTagUsage(tag);
    } else {
        tags.removeAll(tag);
    }
    explorer_->setTagFilter(tags);
    refreshLists();
}

void HomeLayout::clearTagFilter() {
    explorer_->setTagFilter({});
    refreshLists();
}

void HomeLayout::refreshTagAndTopicViews(layout_rules::ListView view, const note_tiles::Context& ctx,
                                         const QList<std::shared_ptr<NoteEntry>>& searched) {
    using V = layout_rules::ListView;
    // A view left behind starts afresh the next time it is shown.
    if (view != lastView_) {
        if (lastView_ == V::tagUsage) tagUsage_.reset();
        if (lastView_ == V::topicBoard) topicBoard_.reset();
        if (lastView_ == V::topicTimeline) topicTimeline_.reset();
        lastView_ = view;
    }
    const Brightness brightness = ctx.dark ? Brightness::dark : Brightness::light;
    tagsEmpty_ = false;
    tagFilterResults_.clear();
    if (view == V::tagFacet || view == V::tagUsage) {
        const auto shown = shownNotes();
        OrderedMap<QString, int> counts = tag_facets::tagCounts(shown);
        tagsEmpty_ = counts.isEmpty();
        const QStringList filter = explorer_->tagFilter();
        const QSet<QString> selected(filter.begin(), filter.end());
        if (view == V::tagFacet) tagFacets_.setContent(std::move(counts), selected, brightness);
        else tagUsage_.setContent(std::move(counts), shown, selected, ctx.now, brightness);
        if (!filter.isEmpty()) {
            QSet<QString> lower;
            for (const QString& t : filter) lower.insert(t.toLower());
            auto matching = shown;
            matching.removeIf([&](const auto& n) {
                const QStringList tags = n->meta().tags();
                return std::none_of(tags.begin(), tags.end(), [&](const QString& t) { return lower.contains(t.toLower()); });
            });
            std::stable_sort(matching.begin(), matching.end(),
                             [](const auto& a, const auto& b) { return a->updatedMs() > b->updatedMs(); });
            // The library's note tile, without a search snippet.
            note_tiles::Context plain = ctx;
            plain.searchText.clear();
            plain.query.clear();
            plain.hits = {};
            plain.semantic.clear();
            QVariantList rows;
            for (const auto& n : matching) {
                const note_tiles::Tile tile = note_tiles::build(*n, plain, note_tiles::Kind::note);
                const QVariantList chips = tile_roles::tagChips(tile, *n);
                rows << QVariantMap{{QStringLiteral("file"), n->file()},
                                    {QStringLiteral("title"), n->title().isEmpty()
                                                                  ? bilingual(QStringLiteral("(Untitled)"), QStringLiteral("(无标题)"))
                                                                  : n->title()},
                                    {QStringLiteral("icon"), tile.icon},
                                    {QStringLiteral("chips"), chips},
                                    {QStringLiteral("tagOverflow"), tile.tagOverflow},
                                    {QStringLiteral("timeText"), tile.timeText},
                                    {QStringLiteral("pinned"), tile.pinned},
                                    {QStringLiteral("locked"), tile.locked},
                                    {QStringLiteral("completed"), tile.completed},
                                    {QStringLiteral("current"), tile.current}};
            }
            tagFilterResults_ = {{QStringLiteral("count"),
                                  QString::number(matching.size()) + bilingual(QStringLiteral(" notes"), QStringLiteral(" 篇"))},
                                 {QStringLiteral("notes"), rows}};
        }
    } else if (view == V::topicBoard || view == V::topicTimeline) {
        const auto shown = view == V::topicBoard ? boardOrder(shownNotes()) : titleOrder(shownNotes());
        if (view == V::topicBoard) {
            topicBoard_.setContent(shown, explorer_->tagFilter(), ctx.now, brightness);
        } else {
            const auto index = topic_board::topicIndex(shown);
            const QString topic = topic_board::currentTopic(index, explorer_->tagFilter());
            topicTimeline_.setContent(topic, index.isEmpty() ? shown : topic_board::notesOf(index, topic), ctx.now);
        }
    }
    if (welcomeShown()) {
        auto counted = searched;
        if (!explorer_->showHidden()) counted.removeIf([](const auto& n) { return n->meta().hidden; });
        welcome_.setContent(counted, ctx.now);
    } else if (activity_ == ActivityItem::library) {
        refreshFocusStack(ctx.now, searched);
    }
}

void HomeLayout::refreshFocusStack(const QDateTime& now, QList<std::shared_ptr<NoteEntry>> searched) {
    // Counted before the focus and tag filters, so the counts stay while
    // the user moves between the groups.
    focus_stack::Summary summary = focus_stack::summaryOf(searched, now, explorer_->showHidden());
    FocusStackModel::Content content;
    content.counts = summary.counts;
    content.focus = explorer_->filters().focusFilter;
    content.quickFiltersExpanded = quickFilterExpanded_;
    content.collapsed = focusStackCollapsed_;
    content.activeFilterCount = focus_stack::activeFilterCount(explorer_->filters());
    content.recent = std::move(summary.recent);
    focusStack_.setContent(std::move(content));
}

void HomeLayout::wireFocusStack() {
    const auto openFilters = [this] {
        if (activity_ != ActivityItem::library) {
            activity_ = ActivityItem::library;
            Q_EMIT navigationChanged();
        }
        setExplorerSubView(ExplorerSubView::filter);
    };
    FocusStackModel::Handlers h;
    h.focus = [this](library::FocusFilter focus) { explorer_->setFocusFilter(focus); };
    h.toggleQuickFilters = [this] {
        quickFilterExpanded_ = !quickFilterExpanded_;
        saveNavPrefs();
        scheduleRefresh();
    };
    h.toggleCollapsed = [this] {
        focusStackCollapsed_ = !focusStackCollapsed_;
        focusStackCollapsedSet_ = true;
        setWelcomeFocus(context().pageSettings().enableWelcomePanel, welcomeShown_, focusStackCollapsed_);
        saveNavPrefs();
        scheduleRefresh();
    };
    h.clearFilters = [this] {
        library::LibraryFilters f = explorer_->filters();
        f.dateRange.reset();
        f.selectedTags.clear();
        f.kindFilter.reset();
        f.showHidden = false;
        f.pinnedOnly = false;
        f.lockedFilter.reset();
        explorer_->setFilters(std::move(f));
    };
    h.openFilters = openFilters;
    h.quickToday = [this, openFilters] {
        explorer_->setDayRange(context().services().clock->nowLocal().date());
        openFilters();
    };
    h.quickMonth = [this, openFilters] {
        explorer_->setThisMonth();
        openFilters();
    };
    h.open = [this](const std::shared_ptr<NoteEntry>& n) { openNote(n->file()); };
    focusStack_.setHandlers(std::move(h));
}

void HomeLayout::showWelcomePanel(bool shown) {
    if (shown == welcomeShown_) return;
    welcomeShown_ = shown;
    setWelcomeFocus(context().pageSettings().enableWelcomePanel, shown, focusStackCollapsed_);
    if (shown) {
        refreshLists();
        welcome_.shown(context().app().settingsStore());
    } else {
        welcomeCollapse_.reset();
        welcome_.hidden();
        // The focus stack takes the panel's place.
        scheduleRefresh();
    }
    Q_EMIT welcomeShownChanged();
}

bool HomeLayout::welcomeShown() const { return welcomeShown_ && context().pageSettings().enableWelcomePanel; }

void HomeLayout::settingsChanged(const AppSettings& previous) {
    const bool enabled = context().pageSettings().enableWelcomePanel;
    if (enabled == previous.enableWelcomePanel) return;
    setWelcomeFocus(enabled, welcomeShown_, focusStackCollapsed_);
    Q_EMIT welcomeShownChanged();
    scheduleRefresh();
}

void HomeLayout::collapseWelcomePanel() {
    welcomeCollapse_.reset();
    showWelcomePanel(false);
}

void HomeLayout::armWelcomeTimers(bool collapse) {
    std::weak_ptr<bool> alive = alive_;
    TimerSource& timers = *context().services().timers;
    if (collapse) {
        welcomeCollapse_ = timers.startSingleShot(std::chrono::seconds(300), [this, alive] {
            if (alive.expired()) return;
            auto keep = std::move(welcomeCollapse_);
            showWelcomePanel(false);
        });
    }
    // The day's first look comes at the next local midnight; no polling in between.
    const QDateTime now = context().services().clock->nowLocal();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    const qint64 wait = std::max<qint64>(1000, now.msecsTo(midnight) + 1000);
    dayCheck_ = timers.startSingleShot(std::chrono::milliseconds(wait), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(dayCheck_);
        const QString today = context().services().clock->nowLocal().date().toString(Qt::ISODate);
        if (json::str(navPrefs_, "lastWelcomePanelDate") != today) {
            navPrefs_["lastWelcomePanelDate"] = today.toStdString();
            saveNavPrefs();
            showWelcomePanel(true);
            armWelcomeTimers(true);
        } else {
            armWelcomeTimers(false);
        }
    });
}

// ---- Frame -------------------------------------------------------------------

void HomeLayout::setSidebarCollapsed(bool collapsed) {
    if (collapsed == sidebarCollapsed_) return;
    sidebarCollapsed_ = collapsed;
    Q_EMIT sidebarCollapsedChanged();
}

void HomeLayout::toggleSidebar() {
    setSidebarCollapsed(!sidebarCollapsed_);
    if (!sidebarCollapsed_ && focusMode_) setFocusMode(false);
    saveNavPrefs();
}

void HomeLayout::frameLaidOut(double width) {
    frameWidth_ = width;
    const bool narrow = !layout_rules::isWide(width);
    if (narrow == narrowLayout_) return;
    narrowLayout_ = narrow;
    // A switch to the narrow frame starts with the editor pane in front.
    if (narrow && !sidebarCollapsed_) setSidebarCollapsed(true);
    Q_EMIT narrowLayoutChanged();
    // The list pane covering the editor ends focus mode.
    if (narrow && !sidebarCollapsed_ && focusMode_) setFocusMode(false);
}

void HomeLayout::setSidebarWidth(double width) {
    const double clamped = layout_rules::clampSidebarWidth(width);
    if (clamped == sidebarWidth_) return;
    sidebarWidth_ = clamped;
    Q_EMIT sidebarWidthChanged();
}

void HomeLayout::sidebarDragUpdate(double dx) { setSidebarWidth(sidebarWidth_ + dx); }

void HomeLayout::sidebarDragEnd() { saveNavPrefs(); }

void HomeLayout::setFocusMode(bool on) {
    if (on == focusMode_) return;
    focusMode_ = on;
    Q_EMIT focusModeChanged();
}

void HomeLayout::toggleFocusMode() {
    if (focusMode_) {
        setFocusMode(false);
        if (savedSidebarCollapsed_) setSidebarCollapsed(*savedSidebarCollapsed_);
        savedSidebarCollapsed_.reset();
    } else {
        savedSidebarCollapsed_ = sidebarCollapsed_;
        setSidebarCollapsed(true);
        setFocusMode(true);
    }
}

bool HomeLayout::listPaneReleased(double value, double velocity) {
    if (layout_rules::listPaneStaysOpen(value, velocity)) return true;
    setSidebarCollapsed(true);
    return false;
}

bool HomeLayout::edgeSwipeEnded(bool leftEdge, bool rightEdge, double velocity, double value) {
    switch (layout_rules::edgeSwipeEnd(leftEdge, rightEdge, velocity, value)) {
    case layout_rules::SwipeEnd::openList:
        setSidebarCollapsed(false);
        if (focusMode_) setFocusMode(false);
        return true;
    case layout_rules::SwipeEnd::toggleToolbox:
        if (toggleToolbox_) toggleToolbox_();
        return false;
    case layout_rules::SwipeEnd::closeList:
        return false;
    }
    return false;
}

// ---- Preferences ---------------------------------------------------------------

Json HomeLayout::navPrefsJson() const {
    Json prefs = navPrefs_.is_object() ? navPrefs_ : Json::object();
    prefs["lastDimension"] = navDimensionName(navDimension_).toStdString();
    prefs["lastActivity"] = activityItemName(activity_).toStdString();
    Json views = Json::object();
    for (NavDimension d : {NavDimension::all, NavDimension::time, NavDimension::tags, NavDimension::topics}) {
        if (d == navDimension_) {
            views[navDimensionName(d).toStdString()] = listModeName(listMode_).toStdString();
        } else if (viewPrefs_.contains(d)) {
            views[navDimensionName(d).toStdString()] = listModeName(viewPrefs_.value(d)).toStdString();
        }
    }
    prefs["viewPrefs"] = views;
    if (focusStackCollapsedSet_) prefs["focusStackCollapsed"] = focusStackCollapsed_;
    prefs["quickFilterExpanded"] = quickFilterExpanded_;
    prefs["searchBarHidden"] = searchBarHidden_;
    prefs["sidebarCollapsed"] = sidebarCollapsed_;
    prefs["sidebarWidth"] = sidebarWidth_;
    prefs["toolboxOpen"] = toolboxOpen_;
    const EditorPaneState* active = peers_->activeEditor();
    prefs["toolboxTab"] = active ? active->toolboxTabIndex() : restoredToolboxTab_.value_or(int(context().pageSettings().toolboxLastTab));
    return prefs;
}

void HomeLayout::recordToolboxOpen(bool open) {
    if (toolboxOpen_ == open) return;
    toolboxOpen_ = open;
    saveNavPrefs();
}

void HomeLayout::markToolboxSwipeHintShown() {
    toolboxSwipeHintPending_ = false;
    if (!navPrefs_.is_object()) navPrefs_ = Json::object();
    navPrefs_["toolboxSwipeHintShown"] = true;
    saveNavPrefs();
}

void HomeLayout::afterLibraryScan() {
    if (!reopenToolbox_) return;
    reopenToolbox_ = false;
    EditorPaneState* active = peers_->activeEditor();
    if (!active) return;
    // The pane may have been made before the preferences were read.
    active->toolbox()->switchTab(restoredToolboxTab_.value_or(int(context().pageSettings().toolboxLastTab)));
    active->openToolbox();
}

void HomeLayout::applyNavPrefs(const Json& prefs) {
    if (!prefs.is_object()) return;
    // Keys of other concerns (the toolbox's) stay for the next save.
    navPrefs_ = prefs;
    library::NavState s;
    s.activeActivity = activity_;
    s.navDimension = navDimension_;
    s.listMode = listMode_;
    for (auto it = viewPrefs_.cbegin(); it != viewPrefs_.cend(); ++it) s.setViewPref(it.key(), it.value());
    s.quickFilterExpanded = quickFilterExpanded_;
    s.focusStackCollapsed = focusStackCollapsed_;
    s.searchBarHidden = searchBarHidden_;
    s.sidebarCollapsed = sidebarCollapsed_;
    s.sidebarWidth = sidebarWidth_;
    const QString today = context().services().clock->nowLocal().date().toString(Qt::ISODate);
    const bool welcomeEnabled = context().pageSettings().enableWelcomePanel;
    const library::NavLoadEffects effects = library::loadNavPrefs(prefs, s, today, welcomeEnabled);
    if (s.lastWelcomePanelDate) navPrefs_["lastWelcomePanelDate"] = s.lastWelcomePanelDate->toStdString();
    activity_ = s.activeActivity;
    navDimension_ = s.navDimension;
    viewPrefs_.clear();
    for (const auto& [d, m] : s.viewPrefs) viewPrefs_.insert(d, m);
    listMode_ = s.listMode;
    quickFilterExpanded_ = s.quickFilterExpanded;
    focusStackCollapsed_ = s.focusStackCollapsed;
    focusStackCollapsedSet_ = s.focusStackCollapsedSet;
    searchBarHidden_ = s.searchBarHidden;
    sidebarCollapsed_ = s.sidebarCollapsed;
    sidebarWidth_ = layout_rules::clampSidebarWidth(s.sidebarWidth);
    // The panes made from now on start on the stored tab.
    if (const auto it = prefs.find("toolboxTab"); it != prefs.end() && it->is_number()) {
        AppSettings next = context().pageSettings();
        next.toolboxLastTab = s.toolboxLastTab;
        context().setPageSettings(next);
        restoredToolboxTab_ = s.toolboxLastTab;
    }
    toolboxOpen_ = s.reopenToolbox;
    reopenToolbox_ = s.reopenToolbox;
    toolboxSwipeHintPending_ = s.toolboxSwipeHintPending;
    Q_EMIT navigationChanged();
    Q_EMIT searchBarHiddenChanged();
    Q_EMIT sidebarCollapsedChanged();
    Q_EMIT sidebarWidthChanged();
    setListTopInsetInputsChanged();
    scheduleRefresh();
    // Saved after the first frame when read before it: the launch's own
    // read of the settings file queues behind a write, and its syncs.
    if (effects.saveNow) {
        if (context().awaitsFirstFrame())
            stampSavePending_ = true;
        else
            saveNavPrefs();
    }
    if (s.welcomePanelExpanded) showWelcomePanel(true);
    if (effects.startWelcomeCollapse || effects.startCrossDayCheck) armWelcomeTimers(effects.startWelcomeCollapse);
}

QCoro::Task<void> HomeLayout::loadNavPrefs() {
    std::weak_ptr<bool> alive = alive_;
    SettingsService& store = context().app().settingsStore();
    // Whether the day's welcome shows is the user's setting: the preferences
    // are applied once the settings are in, which a launch reads meanwhile.
    QFuture<void> settingsLoaded = context().app().whenLoaded();
    Json ui;
    try {
        ui = co_await store.loadUiAndEditor();
    } catch (...) {
        qWarning().noquote() << "[HomeLayout] navigation preferences could not be read:"
                             << failureMessage(std::current_exception());
        co_return;
    }
    co_await settingsLoaded;
    if (alive.expired() || !ui.is_object()) co_return;
    // A first start has no preferences yet, and still greets the day.
    auto it = ui.find("navPrefs");
    applyNavPrefs(it != ui.end() && it->is_object() ? *it : Json::object());
}

QCoro::Task<void> HomeLayout::saveNavPrefs() {
    SettingsService& store = context().app().settingsStore();
    Json changed = Json::object();
    changed["navPrefs"] = navPrefsJson();
    navPrefs_ = changed["navPrefs"];
    try {
        co_await store.saveUiAndEditor(std::move(changed));
    } catch (...) {
        qWarning().noquote() << "[HomeLayout] navigation preferences could not be saved:"
                             << failureMessage(std::current_exception());
    }
}

void HomeLayout::initStep(HomeInitStep step) {
    if (step != HomeInitStep::navigation) return;
    navDimension_ = NavDimension::all;
    listMode_ = ListMode::titles;
    loadNavPrefs();
}

void HomeLayout::firstFrameStep(HomeFrameStep step) {
    if (step != HomeFrameStep::heavyInit || !std::exchange(stampSavePending_, false)) return;
    saveNavPrefs();
}

void HomeLayout::disposeStep(HomeDisposeStep step) {
    if (step != HomeDisposeStep::timers) return;
    searchDebounce_.reset();
    semanticDebounce_.reset();
    welcomeCollapse_.reset();
    dayCheck_.reset();
}
