#include "app/home_page/explorer/explorer_state.h"
#include "core/library/note_kinds.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "core/ai/embedding/embedding_service.h"
#include "core/derived/derived_service.h"
#include "core/library/library_text.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/search_highlight_dialog.h"
#include "widgets/dialogs/semantic_search_settings_dialog.h"

ExplorerState::ExplorerState(HomePageContext& context, std::unique_ptr<ExplorerPeers> peers)
    : HomePagePart(context, QStringLiteral("explorer")), peers_(std::move(peers)) {
    semanticSearch_ = [](QString text, int maxResults, double threshold) -> QCoro::Task<QList<library::SemanticHit>> {
        auto asking = EmbeddingService::instance().search(text, maxResults, threshold);
        const QList<EmbeddingHit> hits = co_await std::move(asking);
        QList<library::SemanticHit> out;
        for (const EmbeddingHit& h : hits) out.append({h.noteId, h.similarity});
        co_return out;
    };
    // Embeddings come and go with the vault and the AI settings.
    connect(&EmbeddingService::instance(), &EmbeddingService::availabilityChanged, this, [this] {
        if (hasSemanticOverride_) return;
        Q_EMIT semanticAvailableChanged();
        Q_EMIT semanticChanged();
    });
}

ExplorerState::~ExplorerState() { *alive_ = false; }

QString ExplorerState::query() const { return library::normalizedQuery(searchText_); }

void ExplorerState::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    Q_EMIT searchTextChanged();
}

// ---- Filters ---------------------------------------------------------------------

void ExplorerState::setFilters(library::LibraryFilters filters) {
    filters_ = std::move(filters);
    Q_EMIT filtersChanged();
}

void ExplorerState::setPinnedOnly(bool on) {
    if (on == filters_.pinnedOnly) return;
    filters_.pinnedOnly = on;
    Q_EMIT filtersChanged();
}

void ExplorerState::setShowHidden(bool on) {
    if (on == filters_.showHidden) return;
    filters_.showHidden = on;
    Q_EMIT filtersChanged();
}

void ExplorerState::setLockedOnly(bool on) {
    if (on == lockedOnly()) return;
    // Off is "no filter", never "only notes without a password".
    filters_.lockedFilter = on ? std::optional<bool>(true) : std::nullopt;
    Q_EMIT filtersChanged();
}

QString ExplorerState::kindFilterName() const {
    return filters_.kindFilter ? noteKindName(*filters_.kindFilter) : QString();
}

void ExplorerState::setKindFilterName(const QString& kind) {
    const std::optional<NoteKind> next = kind.isEmpty() ? std::nullopt : noteKindFromName(kind);
    if (next == filters_.kindFilter) return;
    filters_.kindFilter = next;
    Q_EMIT filtersChanged();
}

void ExplorerState::setTaskStatusFilter(const QString& status) {
    const std::optional<QString> next = status.isEmpty() ? std::nullopt : std::optional<QString>(status);
    if (next == filters_.taskStatusFilter) return;
    filters_.taskStatusFilter = next;
    Q_EMIT filtersChanged();
}

void ExplorerState::setTaskPriorityFilter(const QString& priority) {
    const std::optional<QString> next = priority.isEmpty() ? std::nullopt : std::optional<QString>(priority);
    if (next == filters_.taskPriorityFilter) return;
    filters_.taskPriorityFilter = next;
    Q_EMIT filtersChanged();
}

QString ExplorerState::dateRangeText() const {
    if (!filters_.dateRange) return QString();
    const auto day = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).date().toString(Qt::ISODate); };
    return day(filters_.dateRange->startMs) + QStringLiteral(" — ") + day(filters_.dateRange->endMs);
}

void ExplorerState::setThisMonth() {
    filters_.dateRange = library::monthRange(context().services().clock->nowLocal().date());
    Q_EMIT filtersChanged();
}

void ExplorerState::setDayRange(const QDate& day) {
    if (!day.isValid()) return;
    filters_.dateRange = library::dayRange(day);
    Q_EMIT filtersChanged();
}

void ExplorerState::setPickedRange(const QDateTime& first, const QDateTime& last) {
    QDate a = first.toLocalTime().date();
    QDate b = last.toLocalTime().date();
    if (!a.isValid() || !b.isValid()) return;
    if (b < a) std::swap(a, b);
    filters_.dateRange = library::daysRange(a, b);
    Q_EMIT filtersChanged();
}

QVariantList ExplorerState::rangePickerStart() const {
    if (filters_.dateRange) {
        return {QDateTime::fromMSecsSinceEpoch(filters_.dateRange->startMs),
                QDateTime::fromMSecsSinceEpoch(filters_.dateRange->endMs)};
    }
    const QDateTime now = nowLocal();
    return {now.addSecs(-518400), now};
}

QDateTime ExplorerState::nowLocal() const { return context().services().clock->nowLocal(); }

void ExplorerState::clearDateRange() {
    if (!filters_.dateRange) return;
    filters_.dateRange.reset();
    Q_EMIT filtersChanged();
}

bool ExplorerState::statusCardShown() const {
    return filters_.kindFilter == NoteKind::task || filters_.taskStatusFilter || filters_.taskPriorityFilter;
}

QStringList ExplorerState::tagFilter() const {
    QStringList out(filters_.selectedTags.begin(), filters_.selectedTags.end());
    out.sort(Qt::CaseInsensitive);
    return out;
}

void ExplorerState::setTagFilter(const QStringList& tags) {
    const QSet<QString> next(tags.begin(), tags.end());
    if (next == filters_.selectedTags) return;
    filters_.selectedTags = next;
    Q_EMIT filtersChanged();
}

void ExplorerState::setFocusFilter(library::FocusFilter focus) {
    if (focus == filters_.focusFilter) return;
    filters_.focusFilter = focus;
    Q_EMIT filtersChanged();
}

void ExplorerState::clearAllFilters() {
    filters_.clearAll();
    Q_EMIT filtersChanged();
    peers_->showTabsSnack(bilingual(QStringLiteral("Filters cleared"), QStringLiteral("已清除筛选")), 2000);
}

void ExplorerState::setSortBy(NoteSortBy sort) {
    if (sort == sortBy_) return;
    sortBy_ = sort;
    Q_EMIT sortChanged();
}

void ExplorerState::setSortByName(const QString& name) {
    if (auto sort = noteSortByFromName(name)) setSortBy(*sort);
}

// ---- Search ------------------------------------------------------------------------

void ExplorerState::settingsChanged(const AppSettings& previous) {
    const AppSettings& s = context().pageSettings();
    const bool reweighed = s.searchWeightTitle != previous.searchWeightTitle || s.searchWeightTag != previous.searchWeightTag ||
                           s.searchWeightBody != previous.searchWeightBody || s.searchWeightPin != previous.searchWeightPin;
    if (reweighed && !query().isEmpty()) Q_EMIT sortChanged();
}

library::SearchWeights ExplorerState::weights() const {
    const AppSettings& s = context().pageSettings();
    return {s.searchWeightTitle, s.searchWeightTag, s.searchWeightBody, s.searchWeightPin};
}

void ExplorerState::forgetSearchHits() {
    hitsQuery_.clear();
    if (!query().isEmpty()) Q_EMIT searchHitsChanged();
}

void ExplorerState::refreshHits(const QString& q) const {
    const DerivedService& derived = DerivedService::instance();
    if (q.isEmpty() || !derived.isInitialized()) {
        hits_.clear();
        hitsQuery_.clear();
        return;
    }
    // The body index is asked once per query, not once per redraw.
    if (q == hitsQuery_) return;
    hits_ = library::hitsById(derived.searchNotes(q));
    hitsQuery_ = q;
}

ExplorerState::NoteList ExplorerState::filtered() const {
    const QString q = query();
    refreshHits(q);
    const NoteList& all = context().listedNotes();
    if (semanticAvailable() && (!semanticResults_.isEmpty() || !q.isEmpty())) {
        return library::filterSemanticMerged(all, q, hits_, semanticResults_, filters_, &keywordHitIds_);
    }
    keywordHitIds_.clear();
    return library::filterKeyword(all, q, hits_, filters_);
}

library::EffectiveKind ExplorerState::kindOf() const {
    // A plain note is filtered by the kind its words suggest.
    const bool chinese = context().app().isChinese();
    return [chinese](const NoteEntry& note) { return library::effectiveKind(note, chinese); };
}

ExplorerState::NoteList ExplorerState::narrowed(bool withPinnedOnly) const { return narrowedFrom(filtered(), withPinnedOnly); }

ExplorerState::NoteList ExplorerState::narrowedFrom(NoteList searched, bool withPinnedOnly) const {
    library::ListInputs in;
    in.query = query();
    in.filters = filters_;
    if (!withPinnedOnly) in.filters.pinnedOnly = false;
    in.nowLocal = context().services().clock->nowLocal();
    in.kindOf = kindOf();
    return library::narrow(searched, in);
}

ExplorerState::NoteList ExplorerState::displayedNotes() const {
    library::ListInputs in;
    in.query = semanticAvailable() ? QString() : query();
    in.filters = filters_;
    in.nowLocal = context().services().clock->nowLocal();
    in.kindOf = kindOf();
    NoteList list = library::narrow(filtered(), in);
    QHash<const NoteEntry*, double> scores;
    if (!in.query.isEmpty()) {
        for (const auto& n : list) scores.insert(n.get(), searchScore(*n, in.query));
    }
    std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
        const double sa = scores.value(a.get()), sb = scores.value(b.get());
        if (sa != sb) return sa > sb;
        return a->meta().updatedMs.value_or(0) > b->meta().updatedMs.value_or(0);
    });
    return list;
}

double ExplorerState::searchScore(const NoteEntry& note, const QString& query) const {
    return library::searchScore(note, query, hits_, weights());
}

bool ExplorerState::compareBySort(const NoteEntry& a, const NoteEntry& b) const {
    return library::compareBySort(a, b, sortBy_) < 0;
}

bool ExplorerState::semanticAvailable() const {
    return hasSemanticOverride_ ? semanticAvailableOverride_ : EmbeddingService::instance().isAvailable();
}

void ExplorerState::setSemanticSearch(SemanticSearch search, bool available) {
    semanticSearch_ = std::move(search);
    semanticAvailableOverride_ = available;
    hasSemanticOverride_ = true;
}

QCoro::Task<void> ExplorerState::executeSemanticSearch() {
    std::weak_ptr<bool> alive = alive_;
    const QString text = searchText_.trimmed();
    if (text.isEmpty() || !semanticAvailable() || !semanticSearch_) {
        semanticSeq_.cancelAll();
        semanticResults_.clear();
        semanticSearching_ = false;
        Q_EMIT semanticChanged();
        co_return;
    }
    const quint64 ticket = semanticSeq_.begin();
    semanticSearching_ = true;
    Q_EMIT semanticChanged();
    const AppSettings s = context().pageSettings();
    QList<library::SemanticHit> hits;
    bool failed = false;
    try {
        auto asking = semanticSearch_(text, int(s.semanticMaxResults), library::semanticThreshold(s.semanticPrecision));
        hits = co_await std::move(asking);
    } catch (...) {
        failed = true;
    }
    if (alive.expired() || !context().isMounted() || !semanticSeq_.isLatest(ticket)) co_return;
    semanticResults_ = failed ? QList<library::SemanticHit>()
                              : library::applySemanticBonus(std::move(hits), text, context().listedNotes(),
                                                            s.semanticTitleBonus, s.semanticBodyBonus);
    semanticSearching_ = false;
    Q_EMIT semanticChanged();
}

void ExplorerState::clearSearch() {
    semanticSeq_.cancelAll();
    const bool hadSemantic = !semanticResults_.isEmpty() || semanticSearching_;
    semanticResults_.clear();
    semanticSearching_ = false;
    setSearchText(QString());
    if (hadSemantic) Q_EMIT semanticChanged();
}

void ExplorerState::setNewNoteFlow(std::function<void()> flow) {
    const bool was = newNoteAvailable();
    newNoteFlow_ = std::move(flow);
    if (was != newNoteAvailable()) Q_EMIT newNoteAvailableChanged();
}

void ExplorerState::newNoteFlow() {
    if (newNoteFlow_) newNoteFlow_();
}

// ---- Semantic search settings -------------------------------------------------

void ExplorerState::openSemanticSettings(QQuickItem* context) {
    const AppSettings& s = HomePagePart::context().pageSettings();
    std::weak_ptr<bool> alive = alive_;
    auto onRebuild = [this, alive] {
        if (alive.lock()) QCoro::connect(rebuildSemanticIndex(), this, [](int) {});
    };
    auto onSave = [this, alive](const QString& precision, int maxResults) {
        if (alive.lock()) QCoro::connect(saveSemanticSettings(precision, maxResults), this, [] {});
    };
    QCoro::connect(SemanticSearchSettingsDialog::show(context, int(s.semanticMaxResults), s.semanticPrecision,
                                                      onRebuild, onSave),
                   this, [] {});
}

void ExplorerState::openSearchWeightedDialog(QQuickItem* context) {
    const AppSettings& s = HomePagePart::context().pageSettings();
    QPointer<NotesApp> app(&HomePagePart::context().app());
    auto onColor = [app](const QColor& color) {
        if (app) app->pickHighlight(color);
    };
    auto onWeights = [app](double title, double tag, double body, double pin) {
        if (app) app->updateWeights(title, tag, body, pin);
    };
    const SearchWeights weights{s.searchWeightTitle, s.searchWeightTag, s.searchWeightBody, s.searchWeightPin};
    QCoro::connect(SearchHighlightDialog::show(context, HomePagePart::context().app().highlightColor(), onColor, onWeights, weights), this,
                   [] {});
}

QCoro::Task<void> ExplorerState::saveSemanticSettings(QString precision, int maxResults) {
    std::weak_ptr<bool> alive = alive_;
    AppSettings s = context().pageSettings();
    s.semanticPrecision = precision;
    s.semanticMaxResults = maxResults;
    context().setPageSettings(s);
    co_await context().saveAppSettings();
    if (!alive.lock()) co_return;
    if (semanticAvailable() && !searchText_.trimmed().isEmpty()) co_await executeSemanticSearch();
}

QCoro::Task<int> ExplorerState::rebuildSemanticIndex() {
    EmbeddingService& embeddings = EmbeddingService::instance();
    if (!embeddings.isAvailable()) co_return 0;
    QList<EmbedNote> notes;
    for (const auto& entry : context().listedNotes()) {
        if (entry) notes << EmbedNote::of(*entry);
    }
    const int made = co_await embeddings.reEmbedAll(std::move(notes));
    co_return made;
}
