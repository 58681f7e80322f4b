// The explorer's tag filter as the filter panel's tag card, its sheet of
// further tags, and the reveal of a tag in the sidebar's hierarchy.
#include "app/home_page/explorer/explorer_state.h"
#include "app/home_page/layout/home_layout.h"
#include "app/home_page/layout/tag_filter_section.h"
#include "core/library/tag_lists.h"
#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

#include <QtCore/QPointer>

namespace tfs = tag_filter_section;

QVariantMap HomeLayout::tagFilterCard() const {
    const library::TagLists* lists = peers_->libraryTagLists();
    const QStringList all = lists ? lists->allTags : QStringList();
    const QHash<QString, int> freq = lists ? lists->tagFreq : QHash<QString, int>();
    const QStringList filter = explorer_->tagFilter();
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

void HomeLayout::toggleCardTag(const QString& name) {
    QStringList tags = explorer_->tagFilter();
    if (!tags.removeAll(name)) tags << name;
    explorer_->setTagFilter(tags);
    refreshLists();
}

void HomeLayout::openAllTagsSheet(QQuickItem* context) {
    QCoro::connect(runAllTagsSheet(context), this, [] {});
}

QCoro::Task<void> HomeLayout::runAllTagsSheet(QQuickItem* context) {
    const library::TagLists* lists = peers_->libraryTagLists();
    if (!lists) co_return;
    const QStringList candidates = tfs::sheetCandidates(lists->allTags, lists->tagFreq);
    if (candidates.isEmpty()) co_return;
    std::weak_ptr<bool> alive = alive_;
    QPointer<QQuickItem> at(context);
    std::optional<QStringList> chosen;
    if (allTagsSheet_) {
        chosen = co_await allTagsSheet_(candidates, explorer_->tagFilter());
    } else {
        chosen = co_await showAllTagsSheet(at.data(), candidates, explorer_->tagFilter());
    }
    if (alive.expired() || !chosen) co_return;
    explorer_->setTagFilter(*chosen);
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
    setSidebarCollapsed(false);
    // Only the revealed branch stays open; the path tree keeps its own state.
    tagTreeExpanded_.removeIf([](const auto& it) { return it.key().startsWith(QLatin1String("taggraph:")); });
    tagTreeExpanded_[QStringLiteral("taggraph:") + tagId] = true;
    for (const QString& id : TagServiceV2::instance().graph().getEffectiveAncestors(tagId)) {
        tagTreeExpanded_[QStringLiteral("taggraph:") + id] = true;
    }
    Q_EMIT navigationChanged();
    setListTopInsetInputsChanged();
    refreshLists();
}
