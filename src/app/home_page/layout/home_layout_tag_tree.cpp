#include "app/home_page/layout/home_layout_tag_tree.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/layout/home_layout_context.h"
#include "core/library/tag_tree.h"
#include "core/tags/tag_service.h"
#include "utils/json_variant.h"

HomeLayoutTagTree::HomeLayoutTagTree(HomeLayoutContext& context) : context_(context) {
    tagTree_.setStyleLookup([](const QString& id) {
        const TagStyle style = TagServiceV2::instance().getStyle(id);
        return json::toVariant(style.toJson()).toMap();
    });
}

bool HomeLayoutTagTree::tagTreeGraphForm() const {
    return context_.listView() == layout_rules::ListView::tagTreeOfDimension;
}

void HomeLayoutTagTree::refreshTagTree(const note_tiles::Context& ctx) {
    if (tagTreeHeld_) {
        tagTreeStale_ = true;
        return;
    }
    library::tag_tree::Inputs in;
    in.notes = context_.shownNotes();
    in.useGraph = tagTreeGraphForm();
    in.graph = &TagServiceV2::instance().graph();
    in.sortMode = tagSortMode();
    in.chinese = ctx.chinese;
    tagTree_.setTree(library::tag_tree::build(in, tagTreeExpanded_), in.useGraph, ctx);
}

void HomeLayoutTagTree::holdTagTree(bool hold) {
    tagTreeHeld_ = hold;
    if (hold || !tagTreeStale_) return;
    tagTreeStale_ = false;
    context_.refreshLists();
}

void HomeLayoutTagTree::toggleTagNode(const QString& key) {
    tagTreeExpanded_[key] = !tagTreeExpanded_.value(key, false);
    context_.refreshLists();
}

void HomeLayoutTagTree::expandTagTreeToLevel(int level) {
    library::tag_tree::expandToLevel(tagTreeExpanded_, tagTree_.tree().depthMap, level);
    context_.refreshLists();
}

QString HomeLayoutTagTree::tagSortMode() const { return context_.page().pageSettings().tagSortMode; }

void HomeLayoutTagTree::setTagSortMode(const QString& mode) {
    if (mode == tagSortMode()) return;
    HomePageContext& page = context_.page();
    AppSettings settings = page.pageSettings();
    settings.tagSortMode = mode;
    page.setPageSettings(settings);
    Q_EMIT tagSortModeChanged();
    context_.refreshLists();
    page.saveAppSettings();
}

void HomeLayoutTagTree::showCustomTagOrder() {
    if (tagSortMode() == QLatin1String("custom")) return;
    HomePageContext& page = context_.page();
    AppSettings settings = page.pageSettings();
    settings.tagSortMode = QStringLiteral("custom");
    page.setPageSettings(settings);
    Q_EMIT tagSortModeChanged();
}
