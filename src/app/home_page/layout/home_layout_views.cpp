// The layout's views of topics, the calendar and the tag tree, the tag and
// topic views, the focus stack and the day's welcome panel.
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/library/note_tiles.h"
#include "app/notes_app.h"
#include "core/library/library_search.h"
#include "core/library/tag_tree.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "services/notifications/reminder_store.h"
#include "ui/topic/create_topic_dialog.h"
#include "ui/topic/topic_discovery_dialog.h"
#include "utils/bilingual.h"
#include "utils/json.h"
#include "widgets/dialogs/year_month_dialog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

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
                         {s.calFilterNotes, s.calFilterReminders, s.calFilterDueDates, peers_->offersQuickReminder(), calendarLunar_,
                          calendarUsHolidays_},
                         ctx);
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

void HomeLayout::calendarOpenYearMonth(QQuickItem* at) {
    QCoro::connect(runYearMonthDialog(at), this, [] {});
}

QCoro::Task<void> HomeLayout::runYearMonthDialog(QQuickItem* at) {
    if (!calendarMonth_.isValid()) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QDate today = QDateTime::fromMSecsSinceEpoch(context().services().clock->nowMs(), Qt::LocalTime).date();
    const std::optional<YearMonthChoice> choice = co_await YearMonthDialog::show(at, calendarMonth_, today);
    if (alive.expired() || !choice) co_return;
    calendarShowChoice(*choice);
}

bool HomeLayout::calendarOffersReminders() const { return peers_->offersQuickReminder(); }

void HomeLayout::calendarRemindOnDay(const QString& iso) {
    const QDate day = QDate::fromString(iso, Qt::ISODate);
    if (!day.isValid()) return;
    peers_->openQuickReminder(QDateTime(day, QTime(9, 0)));
}

void HomeLayout::calendarReminderAction(int index, const QString& action) {
    const QList<CalReminderItem> items = calendar_.data().remindersByDay.value(calendar_.data().shownKey);
    if (index < 0 || index >= items.size()) return;
    peers_->calendarReminderAction(items[index], action);
}

void HomeLayout::calendarShowChoice(const YearMonthChoice& choice) {
    calendarMonth_ = choice.month;
    calendarSelected_ = choice.selected;
    refreshLists();
}

void HomeLayout::calendarToggleLabels(const QString& name) {
    if (name == QLatin1String("lunar")) calendarLunar_ = !calendarLunar_;
    else if (name == QLatin1String("usHolidays")) calendarUsHolidays_ = !calendarUsHolidays_;
    else return;
    refreshLists();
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

