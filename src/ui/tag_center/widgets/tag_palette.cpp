#include "ui/tag_center/widgets/tag_palette.h"

#include "ui/tag_center/dialogs/tag_style_editor.h"

#include "models/tag_clock.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/tag_center_page.h"
#include "ui/tag_center/widgets/tag_action_dialog.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "utils/bilingual.h"

#include <algorithm>

TagPaletteState::TagPaletteState(QList<TagPaletteItem> items, QObject* parent)
    : DialogController(DialogTheme::current(), parent), all_(std::move(items)) {
    filtered_ = filterItems(all_, QString());
}

bool TagPaletteState::chinese() const { return interfaceIsChinese(); }

QList<TagPaletteItem> TagPaletteState::buildItems(const TagServiceV2& store, bool withTags) {
    QList<TagPaletteItem> out;
    TagPaletteItem center;
    center.id = QStringLiteral("action:open_center");
    center.title = bilingual(QStringLiteral("Tag Management Center"), QStringLiteral("标签管理中心"));
    center.subtitle = bilingual(QStringLiteral("Tree"), QStringLiteral("树状"));
    center.icon = QStringLiteral("hub");
    center.action = TagPaletteAction::openTagCenter;
    TagPaletteItem create;
    create.id = QStringLiteral("action:create_tag");
    create.title = bilingual(QStringLiteral("New Tag"), QStringLiteral("新建标签"));
    create.icon = QStringLiteral("add");
    create.action = TagPaletteAction::createTag;
    out << center << create;
    if (!withTags) return out;
    QList<TagNodePtr> tags = store.graph().nodes();
    // Code-unit order: capitals before lower case.
    std::stable_sort(tags.begin(), tags.end(), [](const TagNodePtr& a, const TagNodePtr& b) { return a->name < b->name; });
    for (const TagNodePtr& n : tags) {
        TagPaletteItem item;
        item.id = QStringLiteral("tag:") + n->tagId;
        item.title = n->name;
        if (!n->parents.isEmpty()) item.subtitle = QStringLiteral("→ ") + n->parents.join(QStringLiteral(", "));
        item.icon = QStringLiteral("label");
        item.action = TagPaletteAction::editStyle;
        item.tagId = n->tagId;
        out << item;
    }
    return out;
}

QList<TagPaletteItem> TagPaletteState::filterItems(const QList<TagPaletteItem>& items, const QString& query) {
    if (query.isEmpty()) return items;
    const QString q = query.toLower();
    QList<TagPaletteItem> out;
    for (const TagPaletteItem& i : items) {
        if (i.title.toLower().contains(q) || (i.subtitle && i.subtitle->toLower().contains(q))) out << i;
    }
    return out;
}

QVariantList TagPaletteState::itemMaps() const {
    QVariantList out;
    const TagServiceV2& store = TagServiceV2::instance();
    for (int i = 0; i < filtered_.size(); ++i) {
        const TagPaletteItem& it = filtered_.at(i);
        QVariantMap m{{QStringLiteral("id"), it.id},
                      {QStringLiteral("title"), it.title},
                      {QStringLiteral("subtitle"), it.subtitle.value_or(QString())},
                      {QStringLiteral("icon"), it.icon},
                      {QStringLiteral("fixed"), it.id.startsWith(QLatin1String("action:"))},
                      {QStringLiteral("selected"), i == selected_}};
        if (it.tagId) m.insert(QStringLiteral("style"), tag_center_views::styleMap(store, *it.tagId));
        out << m;
    }
    return out;
}

void TagPaletteState::setQuery(const QString& text) {
    query_ = text;
    selected_ = 0;
    filtered_ = filterItems(all_, query_);
    Q_EMIT changed();
}

bool TagPaletteState::handleKey(int key) {
    const int count = int(filtered_.size());
    switch (key) {
    case Qt::Key_Down:
        if (count > 0) selected_ = (selected_ + 1) % count;
        Q_EMIT changed();
        return true;
    case Qt::Key_Up:
        if (count > 0) selected_ = (selected_ - 1 + count) % count;
        Q_EMIT changed();
        return true;
    case Qt::Key_Return:
        if (count > 0) choose(selected_);
        return true;
    case Qt::Key_Escape: finish(); return true;
    default: return false;
    }
}

void TagPaletteState::choose(int index) {
    if (index < 0 || index >= filtered_.size()) return;
    result_ = filtered_.at(index);
    finish();
}

namespace TagPalette {

QCoro::Task<void> execute(QQuickItem* context, TagPaletteItem item, std::function<QCoro::Task<void>()> openTagCenter) {
    QPointer<QQuickItem> ctx = context;
    switch (item.action) {
    case TagPaletteAction::openTagCenter:
        if (openTagCenter) {
            auto opening = openTagCenter();
            co_await std::move(opening);
        } else {
            auto showing = TagCenterPage::showAsDialog(ctx, std::nullopt);
            co_await std::move(showing);
        }
        co_return;
    case TagPaletteAction::createTag: {
        auto asking = tag_action_dialogs::askNewTag(ctx, std::nullopt, true);
        const std::optional<QString> name = co_await std::move(asking);
        if (!name || name->isEmpty()) co_return;
        TagServiceV2& store = TagServiceV2::instance();
        if (!store.graph().tagIds().contains(*name)) {
            TagNode node(*name, *name);
            node.createdAt = tag_clock::nowMs();
            store.graph().addTag(node);
            auto saving = store.saveStyles();
            co_await std::move(saving);
        }
        // New or already there, the tag's look is set next.
        if (!ctx) co_return;
        auto styling = TagStyleEditor::show(ctx, *name);
        co_await std::move(styling);
        co_return;
    }
    case TagPaletteAction::editStyle: {
        if (!item.tagId || !ctx) co_return;
        auto styling = TagStyleEditor::show(ctx, *item.tagId);
        co_await std::move(styling);
        co_return;
    }
    }
}

QCoro::Task<void> show(QQuickItem* context, std::function<QCoro::Task<void>()> openTagCenter) {
    QPointer<QQuickItem> ctx = context;
    auto* state = new TagPaletteState(TagPaletteState::buildItems(TagServiceV2::instance(), true));
    DialogPresentation how;
    how.dismissOnOutsideTap = true;
    auto showing = runDialog<std::optional<TagPaletteItem>>(ctx, state, QStringLiteral("ui/tag_center/widgets/TagPaletteDialog.qml"),
                                                          how, std::nullopt);
    const std::optional<TagPaletteItem> chosen = co_await std::move(showing);
    if (!chosen || !ctx) co_return;
    auto executing = execute(ctx, *chosen, std::move(openTagCenter));
    co_await std::move(executing);
}

}  // namespace TagPalette
