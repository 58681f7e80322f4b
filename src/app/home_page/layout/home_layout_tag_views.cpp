// The tag and topic views, the topics' dialogs, and the tag filter's card
// and sheet in the filter panel.
#include "app/home_page/layout/home_layout_tag_views.h"

#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/explorer_list_models.h"
#include "app/home_page/layout/home_layout_context.h"
#include "app/home_page/layout/home_layout_peers.h"
#include "app/home_page/layout/tag_filter_section.h"
#include "core/ai/topic/ai_topic_service.h"
#include "core/library/tag_lists.h"
#include "core/tags/tag_service.h"
#include "models/note_model.h"
#include "theme/color_scheme.h"
#include "ui/topic/create_topic_dialog.h"
#include "ui/topic/topic_discovery_dialog.h"
#include "utils/bilingual.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <memory>
#include <utility>

namespace tfs = tag_filter_section;

HomeLayoutTagViews::HomeLayoutTagViews(HomeLayoutContext& context) : context_(context) {
    const auto toggle = [this](const QString& tag, bool selected) { toggleFilterTag(tag, selected); };
    tagFacets_.setToggleHandler(toggle);
    tagFacets_.setSnackSink([this](const QString& text) { context_.page().showSnack(text); });
    tagUsage_.setToggleHandler(toggle);
    const auto open = [this](const std::shared_ptr<NoteEntry>& n) { context_.openNote(n->file()); };
    tagUsage_.setNoteHandler(open);
    topicTimeline_.setOpenHandler(open);
    TopicBoardModel::Callbacks board;
    board.onTagSelected = [this](const QString& tag) {
        context_.explorer().setTagFilter(tag.isEmpty() ? QStringList() : QStringList{tag});
        context_.refreshLists();
    };
    board.onClassify = [this](const QString& noteId, TopicRole role) {
        auto [classification, map] = AiTopicService::instance().setUserOverride(noteId, role);
        for (const auto& n : context_.page().listedNotes()) {
            if (n->id() != noteId) continue;
            n->meta().aiTopic = map;
            n->markDirty();
        }
    };
    board.onOpen = open;
    board.onFailure = [this](const QString& message) { context_.page().showSnack(message); };
    topicBoard_.setCallbacks(std::move(board));
}

// ---- Topics --------------------------------------------------------------------

QCoro::Task<int> HomeLayoutTagViews::applyDiscoveredTopic(QString tag, QStringList noteIds) {
    auto adding = context_.peers().addTagToNotes(std::move(tag), std::move(noteIds));
    co_return co_await std::move(adding);
}

void HomeLayoutTagViews::newTopicChosen(const QString& text) {
    if (const std::optional<QString> snack = layout_rules::newTopicSnack(text)) context_.page().showSnack(*snack);
}

void HomeLayoutTagViews::newTopic(QQuickItem* context) {
    std::weak_ptr<bool> alive = context_.alive();
    auto ask = [](HomeLayoutTagViews* self, std::weak_ptr<bool> alive, QPointer<QQuickItem> at) -> QCoro::Task<void> {
        const std::optional<QString> name = co_await showCreateTopicDialog(at.data());
        if (alive.expired() || !name || !self->context_.page().isMounted()) co_return;
        self->newTopicChosen(*name);
    };
    QCoro::connect(ask(this, alive, QPointer<QQuickItem>(context)), this, [] {});
}

void HomeLayoutTagViews::discoverTopics(QQuickItem* context) {
    std::weak_ptr<bool> alive = context_.alive();
    auto apply = [this, alive](const QString& tag, const QStringList& noteIds) {
        if (alive.expired()) return;
        QCoro::connect(applyDiscoveredTopic(tag, noteIds), this, [](int) {});
    };
    QCoro::connect(showTopicDiscoveryDialog(context, topicBoard_.notes(), std::move(apply)), this, [] {});
}

// ---- The tag filter --------------------------------------------------------------

void HomeLayoutTagViews::toggleFilterTag(const QString& tag, bool selected) {
    ExplorerState& explorer = context_.explorer();
    QStringList tags = explorer.tagFilter();
    if (selected) {
        if (!tags.contains(tag)) tags.append(tag);
        TagServiceV2::instance().recordTagUsage(tag);
    } else {
        tags.removeAll(tag);
    }
    explorer.setTagFilter(tags);
    context_.refreshLists();
}

void HomeLayoutTagViews::clearTagFilter() {
    context_.explorer().setTagFilter({});
    context_.refreshLists();
}

QVariantMap HomeLayoutTagViews::tagFilterCard() const {
    const library::TagLists* lists = context_.peers().libraryTagLists();
    const QStringList all = lists ? lists->allTags : QStringList();
    const QHash<QString, int> freq = lists ? lists->tagFreq : QHash<QString, int>();
    const QStringList filter = context_.explorer().tagFilter();
    QVariantList chips;
    for (const QString& t : tfs::cardTags(all, freq)) {
        chips << tfs::coloredTagChip(t, true, {.selected = filter.size() == 1 && filter.first() == t});
    }
    const int more = std::max<int>(0, int(all.size()) - tfs::kCardChips);
    const QString n = QString::number(more);
    return {{QStringLiteral("chips"), chips},
            {QStringLiteral("more"), more},
            {QStringLiteral("moreTooltip"), bilingual(QStringLiteral("More tags (") + n + QStringLiteral(")"),
                                                      QStringLiteral("更多标签（") + n + QStringLiteral("）"))},
            {QStringLiteral("active"), !filter.isEmpty()}};
}

void HomeLayoutTagViews::toggleCardTag(const QString& name) {
    ExplorerState& explorer = context_.explorer();
    QStringList tags = explorer.tagFilter();
    if (!tags.removeAll(name)) tags << name;
    explorer.setTagFilter(tags);
    context_.refreshLists();
}

void HomeLayoutTagViews::openAllTagsSheet(QQuickItem* context) {
    QCoro::connect(runAllTagsSheet(context), this, [] {});
}

QCoro::Task<void> HomeLayoutTagViews::runAllTagsSheet(QQuickItem* context) {
    const library::TagLists* lists = context_.peers().libraryTagLists();
    if (!lists) co_return;
    const QStringList candidates = tfs::sheetCandidates(lists->allTags, lists->tagFreq);
    if (candidates.isEmpty()) co_return;
    std::weak_ptr<bool> alive = context_.alive();
    QPointer<QQuickItem> at(context);
    std::optional<QStringList> chosen;
    if (allTagsSheet_) {
        chosen = co_await allTagsSheet_(candidates, context_.explorer().tagFilter());
    } else {
        chosen = co_await showAllTagsSheet(at.data(), candidates, context_.explorer().tagFilter());
    }
    if (alive.expired() || !chosen) co_return;
    context_.explorer().setTagFilter(*chosen);
    context_.refreshLists();
}

// ---- The views -------------------------------------------------------------------

void HomeLayoutTagViews::refreshViews(layout_rules::ListView view, const note_tiles::Context& ctx) {
    using V = layout_rules::ListView;
    // A view left behind starts afresh the next time it is shown.
    if (view != lastView_) {
        if (lastView_ == V::tagUsage) tagUsage_.reset();
        if (lastView_ == V::topicBoard) topicBoard_.reset();
        if (lastView_ == V::topicTimeline) topicTimeline_.reset();
        lastView_ = view;
    }
    const Brightness brightness = ctx.dark ? Brightness::dark : Brightness::light;
    ExplorerState& explorer = context_.explorer();
    tagsEmpty_ = false;
    tagFilterResults_.clear();
    if (view == V::tagFacet || view == V::tagUsage) {
        const auto shown = context_.shownNotes();
        OrderedMap<QString, int> counts = tag_facets::tagCounts(shown);
        tagsEmpty_ = counts.isEmpty();
        const QStringList filter = explorer.tagFilter();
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
        const auto shown =
            view == V::topicBoard ? context_.boardOrder(context_.shownNotes()) : context_.titleOrder(context_.shownNotes());
        if (view == V::topicBoard) {
            topicBoard_.setContent(shown, explorer.tagFilter(), ctx.now, brightness);
        } else {
            const auto index = topic_board::topicIndex(shown);
            const QString topic = topic_board::currentTopic(index, explorer.tagFilter());
            topicTimeline_.setContent(topic, index.isEmpty() ? shown : topic_board::notesOf(index, topic), ctx.now);
        }
    }
}
