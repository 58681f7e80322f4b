// The layout's lists: the notes they start from and their orders, the list
// models' refresh, the signals bar and the search's status line.
#include "app/home_page/layout/home_layout.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout_calendar.h"
#include "app/home_page/layout/home_layout_frame.h"
#include "app/home_page/layout/home_layout_tag_tree.h"
#include "app/home_page/layout/home_layout_tag_views.h"
#include "app/home_page/layout/home_layout_welcome.h"
#include "app/notes_app.h"
#include "core/derived/derived_service.h"
#include "core/library/date_tree.h"
#include "core/library/icon_colors.h"
#include "core/library/library_search.h"
#include "core/library/overdue_counts.h"
#include "models/note_model.h"
#include "services/notifications/reminder_store.h"
#include "ui/sidebar/signals_bar.h"
#include "utils/bilingual.h"

#include <QtCore/QMetaObject>

#include <algorithm>
#include <utility>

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
    welcome_->setQuickFilterExpanded(false);
    setExplorerSubView(ExplorerSubView::main);
    navDimension_ = NavDimension::all;
    listMode_ = ListMode::titles;
    viewPrefs_.insert(NavDimension::all, ListMode::titles);
    frame_->setSidebarCollapsed(false);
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
        tagTree_->refreshTagTree(ctx);
    } else if (tagTree_->tagTree()->rowCount() > 0) {
        tagTree_->tagTree()->setTree({}, true, ctx);
    }
    if (view == layout_rules::ListView::calendar) calendar_->refreshCalendar(ctx);
    tagViews_->refreshViews(view, ctx);
    welcome_->refreshWelcome(ctx.now, searched);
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

QVariant HomeLayout::storedScrollOffset(const QString& key) const {
    auto it = scrollOffsets_.constFind(key);
    return it == scrollOffsets_.constEnd() ? QVariant() : QVariant(*it);
}
