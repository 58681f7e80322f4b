#include "app/home_page/layout/home_layout_welcome.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout_context.h"
#include "app/home_page/layout/home_layout_prefs.h"
#include "app/notes_app.h"
#include "core/app_settings/app_settings.h"
#include "models/note_model.h"

#include <algorithm>
#include <chrono>

HomeLayoutWelcome::HomeLayoutWelcome(HomeLayoutContext& context) : context_(context) {
    welcome_.setOpenHandler([this](const std::shared_ptr<NoteEntry>& n) { context_.openNote(n->file()); });
    welcome_.setCollapseHandler([this] { collapseWelcomePanel(); });
    wireFocusStack();
}

HomeLayoutWelcome::~HomeLayoutWelcome() = default;

void HomeLayoutWelcome::refreshWelcome(const QDateTime& now, const QList<std::shared_ptr<NoteEntry>>& searched) {
    if (welcomeShown()) {
        auto counted = searched;
        if (!context_.explorer().showHidden()) counted.removeIf([](const auto& n) { return n->meta().hidden; });
        welcome_.setContent(counted, now);
    } else if (context_.activity() == ActivityItem::library) {
        refreshFocusStack(now, searched);
    }
}

void HomeLayoutWelcome::refreshFocusStack(const QDateTime& now, QList<std::shared_ptr<NoteEntry>> searched) {
    ExplorerState& explorer = context_.explorer();
    // Counted before the focus and tag filters, so the counts stay while
    // the user moves between the groups.
    focus_stack::Summary summary = focus_stack::summaryOf(searched, now, explorer.showHidden());
    FocusStackModel::Content content;
    content.counts = summary.counts;
    content.focus = explorer.filters().focusFilter;
    content.quickFiltersExpanded = quickFilterExpanded_;
    content.collapsed = focusStackCollapsed_;
    content.activeFilterCount = focus_stack::activeFilterCount(explorer.filters());
    content.recent = std::move(summary.recent);
    focusStack_.setContent(std::move(content));
}

void HomeLayoutWelcome::wireFocusStack() {
    const auto openFilters = [this] { context_.openFilterView(); };
    FocusStackModel::Handlers h;
    h.focus = [this](library::FocusFilter focus) { context_.explorer().setFocusFilter(focus); };
    h.toggleQuickFilters = [this] {
        quickFilterExpanded_ = !quickFilterExpanded_;
        context_.prefs().saveNavPrefs();
        context_.scheduleRefresh();
    };
    h.toggleCollapsed = [this] {
        focusStackCollapsed_ = !focusStackCollapsed_;
        focusStackCollapsedSet_ = true;
        context_.setWelcomeFocus(context_.page().pageSettings().enableWelcomePanel, welcomeShown_, focusStackCollapsed_);
        context_.prefs().saveNavPrefs();
        context_.scheduleRefresh();
    };
    h.clearFilters = [this] {
        library::LibraryFilters f = context_.explorer().filters();
        f.dateRange.reset();
        f.selectedTags.clear();
        f.kindFilter.reset();
        f.showHidden = false;
        f.pinnedOnly = false;
        f.lockedFilter.reset();
        context_.explorer().setFilters(std::move(f));
    };
    h.openFilters = openFilters;
    h.quickToday = [this, openFilters] {
        context_.explorer().setDayRange(context_.page().services().clock->nowLocal().date());
        openFilters();
    };
    h.quickMonth = [this, openFilters] {
        context_.explorer().setThisMonth();
        openFilters();
    };
    h.open = [this](const std::shared_ptr<NoteEntry>& n) { context_.openNote(n->file()); };
    focusStack_.setHandlers(std::move(h));
}

void HomeLayoutWelcome::showWelcomePanel(bool shown) {
    if (shown == welcomeShown_) return;
    welcomeShown_ = shown;
    HomePageContext& page = context_.page();
    context_.setWelcomeFocus(page.pageSettings().enableWelcomePanel, shown, focusStackCollapsed_);
    if (shown) {
        context_.refreshLists();
        welcome_.shown(page.app().settingsStore());
    } else {
        welcomeCollapse_.reset();
        welcome_.hidden();
        // The focus stack takes the panel's place.
        context_.scheduleRefresh();
    }
    Q_EMIT welcomeShownChanged();
}

bool HomeLayoutWelcome::welcomeShown() const {
    return welcomeShown_ && context_.page().pageSettings().enableWelcomePanel;
}

void HomeLayoutWelcome::settingsChanged(const AppSettings& previous) {
    const bool enabled = context_.page().pageSettings().enableWelcomePanel;
    if (enabled == previous.enableWelcomePanel) return;
    context_.setWelcomeFocus(enabled, welcomeShown_, focusStackCollapsed_);
    Q_EMIT welcomeShownChanged();
    context_.scheduleRefresh();
}

void HomeLayoutWelcome::collapseWelcomePanel() {
    welcomeCollapse_.reset();
    showWelcomePanel(false);
}

void HomeLayoutWelcome::stopTimers() {
    welcomeCollapse_.reset();
    dayCheck_.reset();
}

void HomeLayoutWelcome::armWelcomeTimers(bool collapse) {
    std::weak_ptr<bool> alive = context_.alive();
    HomePageContext& page = context_.page();
    TimerSource& timers = *page.services().timers;
    if (collapse) {
        welcomeCollapse_ = timers.startSingleShot(std::chrono::seconds(300), [this, alive] {
            if (alive.expired()) return;
            auto keep = std::move(welcomeCollapse_);
            showWelcomePanel(false);
        });
    }
    // The day's first look comes at the next local midnight; no polling in between.
    const QDateTime now = page.services().clock->nowLocal();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    const qint64 wait = std::max<qint64>(1000, now.msecsTo(midnight) + 1000);
    dayCheck_ = timers.startSingleShot(std::chrono::milliseconds(wait), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(dayCheck_);
        const QString today = context_.page().services().clock->nowLocal().date().toString(Qt::ISODate);
        if (context_.prefs().stampWelcomeDay(today)) {
            showWelcomePanel(true);
            armWelcomeTimers(true);
        } else {
            armWelcomeTimers(false);
        }
    });
}
