#include "ui/graph/graph_page.h"

#include "core/tags/tag_graph.h"
#include "core/tags/tag_service.h"
#include "ui/tag_center/views/tag_graph_view.h"
#include "ui/tag_center/widgets/tag_context_menu.h"
#include "utils/bilingual.h"
#include "widgets/frosted_menu.h"

#include <algorithm>

namespace tessik::detail_graph_page {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

QVariantMap row(const QString& label, const QString& value) {
    return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

}  // namespace tessik::detail_graph_page

namespace dgp = tessik::detail_graph_page;

GraphPage::GraphPage(GraphPageSources sources, QObject* parent)
    : DialogController(DialogTheme::current(), parent), sources_(std::move(sources)),
      view_(std::make_unique<GraphViewController>(sources_.clock, sources_.timers)) {
    const TagGraph* tags = sources_.tags && sources_.tags->isLoaded() ? &sources_.tags->graph() : nullptr;
    view_->setSources(sources_.links, tags);
    view_->onOpenNote = [this](const QString& id) { openNote(id); };
    tagState_ = new TagGraphState(sources_.tags, graph_filters::tagNoteCounts(sources_.notes, tags), sources_.timers, this);
    connect(tagState_, &TagGraphState::changed, this, &GraphPage::changed);
    connect(tagState_, &TagGraphState::firstPinned, this, [this] {
        showSnack(bilingual(QStringLiteral("Pinned (right-click to unpin)"), QStringLiteral("已固定（右键取消）")), false, 3000);
    });
    refreshGraph(true);
}

GraphPage::~GraphPage() = default;

QCoro::Task<GraphPageResult> GraphPage::showAsDialog(QQuickItem* context, GraphPageSources sources) {
    auto* page = new GraphPage(std::move(sources));
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0, 0);
    auto showing = runDialog<GraphPageResult>(context, page, QStringLiteral("ui/graph/GraphPage.qml"), how, GraphPageResult{});
    co_return co_await std::move(showing);
}

QObject* GraphPage::tagStateObject() const { return tagState_; }

bool GraphPage::chinese() const { return interfaceIsChinese(); }

QList<GraphNoteInput> GraphPage::filteredNotes() const {
    return graph_filters::filteredNotes(sources_.notes, filters_, sources_.currentNoteId, sources_.egoSlice);
}

void GraphPage::refreshGraph(bool notesChanged) {
    GraphViewInputs in;
    in.notes = filteredNotes();
    in.currentNoteId = sources_.currentNoteId;
    in.hideOrphans = filters_.hideOrphans;
    in.colorMode = settings_.colorMode;
    in.nodeShape = settings_.nodeShape;
    in.edgeBundling = settings_.edgeBundling;
    stats_ = graph_filters::computeStats(in.notes, sources_.links);
    const TagGraph* tags = sources_.tags && sources_.tags->isLoaded() ? &sources_.tags->graph() : nullptr;
    dimmed_ = graph_filters::dimmedNodeIds(in.notes, filters_.selectedTags, tags);
    view_->setInputs(in, notesChanged);
    Q_EMIT changed();
}

GraphPaintInput GraphPage::paintInput() const {
    GraphPaintInput in = view_->paintInput();
    in.dark = theme()->dark();
    in.surface = theme()->surface();
    in.labelMode = settings_.labelMode;
    in.labelMinLinks = settings_.hubThreshold;
    in.edgeStyle = settings_.edgeStyle;
    in.searchQuery = search_.query();
    in.searchMatchIds = search_.matchIds();
    in.activeMatchId = search_.activeMatch();
    in.dimmedNodeIds = dimmed_;
    return in;
}

QString GraphPage::countBadge() const {
    const int all = int(sources_.notes.size());
    if (!filters_.hasFilter()) return QString::number(all);
    return QStringLiteral("%1/%2").arg(filteredNotes().size()).arg(all);
}

QVariantList GraphPage::colorChoices() const {
    QVariantList out;
    const std::pair<const char*, std::pair<const char*, const char*>> choices[] = {
        {"color_uniform", {"Default", "默认"}},
        {"color_by_tag", {"By Tag", "按标签"}},
        {"color_by_degree", {"By Link Count", "按链接数"}},
        {"color_by_age", {"By Created Date", "按创建日期"}},
    };
    for (const auto& [value, text] : choices) {
        out << QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), dgp::tr2(text.first, text.second)}};
    }
    return out;
}

QString GraphPage::searchBadge() const {
    if (search_.query().isEmpty()) return {};
    if (search_.matches().isEmpty()) return dgp::tr2("No matches", "无匹配结果");
    return QStringLiteral("%1/%2").arg(search_.currentIndex() + 1).arg(search_.matches().size());
}

bool GraphPage::tagTree() const { return tagState_->isHierarchy(); }
int GraphPage::tagCount() const { return tagState_->nodeCount(); }

QVariantList GraphPage::statRows() const {
    return {dgp::row(dgp::tr2("Notes", "笔记"), QString::number(stats_.totalNotes)),
            dgp::row(dgp::tr2("Links", "链接"), QString::number(stats_.links)),
            dgp::row(dgp::tr2("Connected", "已关联"), QString::number(stats_.connected)),
            dgp::row(dgp::tr2("Isolated", "孤立"), QString::number(stats_.isolated))};
}

QVariantList GraphPage::hubs() const {
    QVariantList out;
    for (const GraphHubNote& h : stats_.topHubs) out << dgp::row(h.title, QString::number(h.incoming + h.outgoing));
    return out;
}

QString GraphPage::legendTitle() const {
    switch (settings_.colorMode) {
    case NodeColorMode::uniform: return {};
    case NodeColorMode::byTag: return dgp::tr2("Color — Primary Tag", "着色 — 主标签");
    case NodeColorMode::byDegree: return dgp::tr2("Color — Link Density", "着色 — 链接密度");
    case NodeColorMode::byAge: return dgp::tr2("Color — Created Date", "着色 — 创建日期");
    }
    return {};
}

QVariantList GraphPage::legend() const {
    QVariantList out;
    const auto entry = [](const QString& label, const QColor& c) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("color"), c}};
    };
    switch (settings_.colorMode) {
    case NodeColorMode::uniform: break;
    case NodeColorMode::byTag: {
        const QList<GraphTagLegendEntry> tags = graph_filters::tagLegend(filteredNotes());
        const TagGraph* g = sources_.tags && sources_.tags->isLoaded() ? &sources_.tags->graph() : nullptr;
        for (int i = 0; i < std::min<qsizetype>(graph_filters::kLegendTags, tags.size()); ++i) {
            const TagNodePtr node = g ? g->getNode(tags[i].key) : nullptr;
            out << entry(node ? node->name : tags[i].key, tags[i].color);
        }
        if (tags.size() > graph_filters::kLegendTags) out << entry(QStringLiteral("+%1").arg(tags.size() - graph_filters::kLegendTags), QColor());
        break;
    }
    case NodeColorMode::byDegree: {
        const int max = graph_filters::legendMaxDegree(view_->graphData().get());
        for (int t : graph_filters::degreeSamples(graph_filters::degreeTicks(max))) {
            out << entry(QString::number(t), graph_data::degreeColor(t, max));
        }
        break;
    }
    case NodeColorMode::byAge:
        out << entry(dgp::tr2("Earliest", "最早"), graph_data::hslColor(240)) << entry(dgp::tr2("Latest", "最近"), graph_data::hslColor(30));
        break;
    }
    return out;
}

QVariantList GraphPage::tagStatRows() const {
    const TagMapStats& s = tagState_->stats();
    return {dgp::row(dgp::tr2("Total Tags", "标签总数"), QString::number(s.totalTags)),
            dgp::row(dgp::tr2("Root Tags", "根标签"), QString::number(s.rootTags)),
            dgp::row(dgp::tr2("Avg Notes/Tag", "平均笔记数"), QString::number(s.avgNotesPerTag, 'f', 1)),
            dgp::row(dgp::tr2("Max Depth", "最大深度"), QString::number(s.maxDepth))};
}

QString GraphPage::tagHealth() const {
    const TagMapStats& s = tagState_->stats();
    QStringList lines;
    if (!s.orphanTagNames.isEmpty()) {
        lines << QString::number(s.orphanTagNames.size()) + dgp::tr2(" orphan tags", " 个孤儿标签") + QStringLiteral(": ") +
                     tag_map::orphanDetail(s.orphanTagNames);
    }
    if (!s.overloadedTags.isEmpty()) {
        lines << QString::number(s.overloadedTags.size()) + dgp::tr2(" overloaded tags", " 个过载标签") + QStringLiteral(": ") +
                     tag_map::overloadedDetail(s.overloadedTags);
    }
    return lines.join(QLatin1Char('\n'));
}

QVariantList GraphPage::filterTags() const {
    QVariantList out;
    const TagGraph* g = sources_.tags && sources_.tags->isLoaded() ? &sources_.tags->graph() : nullptr;
    const auto add = [&](const QString& key, const QString& label, int depth) {
        out << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("label"), label}, {QStringLiteral("depth"), depth},
                           {QStringLiteral("selected"), filters_.selectedTags.contains(key)}};
    };
    QSet<QString> seen;
    std::function<void(const QString&, int)> walk = [&](const QString& id, int depth) {
        if (seen.contains(id) || depth > 32) return;
        seen.insert(id);
        const TagNodePtr n = g->getNode(id);
        add(id, n ? n->name : id, depth);
        for (const QString& c : g->getEffectiveChildren(id)) walk(c, depth + 1);
    };
    if (g) {
        for (const QString& r : g->getRoots()) walk(r, 0);
    }
    for (const QString& name : graph_filters::availableTags(sources_.notes)) {
        if (!g || !g->getNode(name)) add(name, name, 0);
    }
    return out;
}

QVariantList GraphPage::settingRows() const {
    const auto choice = [](const char* value, const char* en, const char* zh, const QString& current) {
        const QString v = QString::fromLatin1(value);
        return QVariantMap{{QStringLiteral("value"), v}, {QStringLiteral("label"), dgp::tr2(en, zh)},
                           {QStringLiteral("selected"), v == current}};
    };
    const auto rowOf = [](const QString& title, QVariantList choices) {
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("info"), false}, {QStringLiteral("choices"), choices}};
    };
    QVariantList rows;
    if (settings_.nodeShape == GraphNodeShape::pill) {
        rows << QVariantMap{{QStringLiteral("title"), dgp::tr2("Node Label Display", "节点标题显示")},
                            {QStringLiteral("info"), true},
                            {QStringLiteral("subtitle"), dgp::tr2("Titles are embedded in pill nodes — no effect here",
                                                                  "药丸模式标题已内嵌，无需此设置")},
                            {QStringLiteral("choices"), QVariantList()}};
    } else {
        const QString l = settings_.labelValue();
        rows << rowOf(dgp::tr2("Node Label Display", "节点标题显示"),
                      {choice("label_none", "Hide Labels", "隐藏标题", l), choice("label_important", "Hub Nodes Only", "仅枢纽节点", l),
                       choice("label_all", "Show All Labels", "显示全部标题", l)});
        if (settings_.labelMode == LabelMode::important) {
            const QString t = settings_.thresholdValue();
            rows << rowOf(dgp::tr2("Hub Threshold (Links ≥ N)", "枢纽阈值（链接数≥N）"),
                          {choice("threshold_1", "≥ 1 links", "≥ 1 个链接", t), choice("threshold_3", "≥ 3 links", "≥ 3 个链接", t),
                           choice("threshold_5", "≥ 5 links", "≥ 5 个链接", t)});
        }
    }
    const QString c = settings_.colorValue();
    rows << rowOf(dgp::tr2("Color", "颜色"), {choice("color_uniform", "Default", "默认", c), choice("color_by_tag", "By Tag", "按标签", c),
                                             choice("color_by_degree", "By Link Count", "按链接数", c),
                                             choice("color_by_age", "By Created Date", "按创建日期", c)});
    const QString sh = settings_.shapeValue();
    rows << rowOf(dgp::tr2("Node Shape", "节点形状"), {choice("shape_dot", "Dots (sized by links)", "圆点（按链接数缩放）", sh),
                                                     choice("shape_pill", "Pills (uniform · titled)", "药丸（等大·显示标题）", sh)});
    const QString e = settings_.edgeValue();
    rows << rowOf(dgp::tr2("Edge Style", "连线样式"), {choice("edge_follow", "Follow shape", "跟随形状", e),
                                                    choice("edge_straight", "Straight", "直线", e), choice("edge_curved", "Curved", "曲线", e)});
    rows << rowOf(dgp::tr2("Bundle similar edges", "捆绑相近连线"),
                  {QVariantMap{{QStringLiteral("value"), QStringLiteral("edge_bundling")},
                               {QStringLiteral("label"), settings_.edgeBundling ? dgp::tr2("On", "开") : dgp::tr2("Off", "关")},
                               {QStringLiteral("selected"), settings_.edgeBundling}}});
    return rows;
}

void GraphPage::setGraphType(const QString& type) {
    type_ = type == QLatin1String("tags") ? GraphType::tags : GraphType::notes;
    Q_EMIT changed();
}

void GraphPage::applySetting(const QString& value) {
    if (!settings_.apply(value)) return;
    refreshGraph(false);
}

void GraphPage::setViewMode(const QString& mode) {
    const GraphViewMode m = mode == QLatin1String("local") && sources_.currentNoteId ? GraphViewMode::local : GraphViewMode::global;
    if (m == filters_.viewMode) return;
    filters_.viewMode = m;
    refreshGraph(true);
}

void GraphPage::setHideOrphans(bool hide) {
    filters_.hideOrphans = hide;
    refreshGraph(false);
}

void GraphPage::toggleTagFilter(const QString& key) {
    if (filters_.selectedTags.contains(key)) filters_.selectedTags.remove(key);
    else filters_.selectedTags.insert(key);
    refreshGraph(false);
}

void GraphPage::openSearch() {
    search_.open();
    Q_EMIT changed();
    Q_EMIT focusSearch();
}

void GraphPage::closeSearch() {
    search_.close();
    searchText_.clear();
    Q_EMIT changed();
}

void GraphPage::setSearchText(const QString& text) {
    searchText_ = text;
    search_.perform(text, filteredNotes());
    if (const auto first = search_.activeMatch()) view_->centerOnNode(*first);
    Q_EMIT changed();
}

void GraphPage::nextMatch() {
    if (const auto id = search_.next()) view_->centerOnNode(*id);
    Q_EMIT changed();
}

void GraphPage::previousMatch() {
    if (const auto id = search_.previous()) view_->centerOnNode(*id);
    Q_EMIT changed();
}

void GraphPage::resetPins() {
    if (type_ == GraphType::tags) tagState_->resetPins();
    else view_->resetPins();
    Q_EMIT changed();
}

void GraphPage::rebuildIndex() {
    if (sources_.rebuildIndex) sources_.rebuildIndex();
}

void GraphPage::dismissLinkHint() {
    showLinkHint_ = false;
    Q_EMIT changed();
}

void GraphPage::setTagTree(bool tree) {
    tagState_->switchTo(tree ? TagGraphState::Mode::hierarchy : TagGraphState::Mode::force);
    Q_EMIT changed();
}

void GraphPage::refreshTags() { tagState_->refreshLayout(); }

void GraphPage::tagSearch(const QString& text) { tagState_->search(text); }

bool GraphPage::findKey() {
    if (type_ == GraphType::tags) return false;
    if (search_.isOpen()) Q_EMIT focusSearch();
    else openSearch();
    return true;
}

void GraphPage::finishWith(GraphPageResult result) {
    if (!isOpen()) return;
    result_ = std::move(result);
    finish();
}

void GraphPage::requestWhiteboard() {
    GraphPageResult r;
    r.kind = GraphPageResult::Kind::whiteboard;
    r.notes = filteredNotes();
    r.includeIsolated = !filters_.hideOrphans;
    finishWith(std::move(r));
}

void GraphPage::openNote(const QString& noteId) { finishWith({GraphPageResult::Kind::openNote, noteId}); }
void GraphPage::filterByTag(const QString& tagId) { finishWith({GraphPageResult::Kind::filter, tagId}); }
void GraphPage::editTagStyle(const QString& tagId) { finishWith({GraphPageResult::Kind::editStyle, tagId}); }

void GraphPage::showSnack(const QString& text, bool error, int ms) {
    snack_ = text;
    snackError_ = error;
    Q_EMIT snackChanged();
    snackTimer_ = sources_.timers->startSingleShot(std::chrono::milliseconds(ms), [this] {
        snackTimer_.reset();
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

QList<FrostedMenuEntry*> GraphPage::pinMenuEntries(const QString& tagId) const {
    const bool pinned = tagState_->isPinned(tagId);
    auto* pin = new FrostedMenuEntry;
    pin->value = QStringLiteral("toggle_pin");
    pin->label = pinned ? bilingual(QStringLiteral("Unpin"), QStringLiteral("取消固定"))
                        : bilingual(QStringLiteral("Pin position"), QStringLiteral("固定位置"));
    pin->icon = pinned ? QStringLiteral("push_pin_outlined") : QStringLiteral("push_pin");
    auto* more = new FrostedMenuEntry;
    more->value = QStringLiteral("open_tag_menu");
    more->label = bilingual(QStringLiteral("More actions…"), QStringLiteral("更多操作…"));
    more->icon = QStringLiteral("more_horiz");
    return {pin, FrostedMenuEntry::divider(), more};
}

void GraphPage::showTagMenu(const QString& tagId, QPointF globalPosition, QQuickItem* context) {
    if (!context) return;
    if (tagState_->isHierarchy()) {
        showFullTagMenu(tagId, globalPosition, context);
        return;
    }
    FrostedMenuController::Options o;
    o.globalPosition = globalPosition;
    QPointer<GraphPage> self = this;
    QPointer<QQuickItem> item = context;
    showFrostedMenu(context, pinMenuEntries(tagId), theme()->onSurface(), theme()->surface(), o,
                    [self, item, tagId, globalPosition](const QVariant& value) {
                        if (!self || !item) return;
                        if (value == QStringLiteral("toggle_pin")) self->tagState_->togglePin(tagId);
                        else if (value == QStringLiteral("open_tag_menu")) self->showFullTagMenu(tagId, globalPosition, item);
                    });
}

void GraphPage::showFullTagMenu(const QString& tagId, QPointF globalPosition, QQuickItem* context) {
    using namespace tag_center;
    if (!context || !sources_.tags || !sources_.tags->isLoaded() || sources_.tags != &TagServiceV2::instance()) return;
    TagMenuFlags flags;
    flags.showManageTags = false;
    QPointer<GraphPage> self = this;
    QPointer<QQuickItem> item = context;
    std::shared_ptr<TimerSource> timers = sources_.timers;
    showTagContextMenu(context, globalPosition, true, tagId, flags, theme()->onSurface(), theme()->surface(),
                       [self, item, timers](std::optional<TagContextResult> chosen) {
                           if (!self || !chosen || !item) return;
                           TagActionContext ctx;
                           ctx.item = item;
                           ctx.store = &TagServiceV2::instance();
                           ctx.timers = timers;
                           // Failures of the tag's actions are said on the page.
                           ctx.snack = [self](const QString& text, bool error, int ms) {
                               if (self) self->showSnack(text, error, ms);
                           };
                           TagContextCallbacks callbacks;
                           callbacks.onEditStyle = [self](QString id) {
                               if (self) self->editTagStyle(id);
                           };
                           callbacks.onFilterNotes = [self](QString id) {
                               if (self) self->filterByTag(id);
                           };
                           callbacks.onRefresh = [self] {
                               if (self) self->refreshTags();
                           };
                           auto running = handleTagContextResult(std::move(ctx), *chosen, std::move(callbacks));
                           Q_UNUSED(running)
                       });
}

void GraphPage::close() { finishWith({}); }

void GraphPage::setLocalDepth(int depth) {
    depth = std::clamp(depth, 1, 3);
    if (depth == filters_.localDepth) return;
    filters_.localDepth = depth;
    refreshGraph(true);
}

QVariantList GraphPage::overflowEntries() const {
    const auto row = [](const char* value, const QString& label, const char* icon, bool checked = false, bool enabled = true) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)}, {QStringLiteral("label"), label},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}, {QStringLiteral("checked"), checked},
                           {QStringLiteral("enabled"), enabled}};
    };
    const QVariantMap divider{{QStringLiteral("divider"), true}};
    const QString search = bilingual(QStringLiteral("Search nodes (Ctrl+F)"), QStringLiteral("搜索节点 (Ctrl+F)"));
    QVariantList out;
    if (type_ == GraphType::tags) {
        out << row("search", search, "search") << row("tag_refresh", bilingual(QStringLiteral("Refresh"), QStringLiteral("刷新")), "refresh")
            << divider
            << row("tag_layout_hierarchy", bilingual(QStringLiteral("Tree"), QStringLiteral("树形")), "account_tree", tagState_->isHierarchy())
            << row("tag_layout_force", bilingual(QStringLiteral("Free"), QStringLiteral("自由")), "bubble_chart", !tagState_->isHierarchy());
        if (tagState_->hasPinnedNodes())
            out << row("tag_reset_pins", bilingual(QStringLiteral("Unpin all"), QStringLiteral("取消全部固定")), "push_pin_outlined");
        return out;
    }
    out << row("search", search, search_.isOpen() ? "search_off" : "search", search_.isOpen())
        << row("reset_view", bilingual(QStringLiteral("Reset View"), QStringLiteral("重置视图")), "center_focus_strong");
    if (sources_.currentNoteId)
        out << row("locate_current", bilingual(QStringLiteral("Locate Current Note"), QStringLiteral("定位当前笔记")), "my_location");
    out << row("generate_canvas", bilingual(QStringLiteral("Generate Knowledge Graph Whiteboard"), QStringLiteral("生成知识图谱白板")), "dashboard")
        << row("rebuild_index", bilingual(QStringLiteral("Rebuild Link Index"), QStringLiteral("重建链接索引")), "sync") << divider;
    if (view_->hasPinnedNodes())
        out << row("notes_reset_positions", bilingual(QStringLiteral("Reset Positions"), QStringLiteral("重置位置")), "push_pin");
    const bool local = filters_.viewMode == GraphViewMode::local;
    out << row("view_global", bilingual(QStringLiteral("Overview"), QStringLiteral("总览")), "public", !local)
        << row("view_local", bilingual(QStringLiteral("Current"), QStringLiteral("当前")), "my_location", local, bool(sources_.currentNoteId));
    if (local) {
        out << QVariantMap{{QStringLiteral("header"), bilingual(QStringLiteral("Levels"), QStringLiteral("层数"))}};
        for (int d = 1; d <= 3; ++d) {
            QVariantMap r = row("", QString::number(d), "", filters_.localDepth == d);
            r[QStringLiteral("value")] = QStringLiteral("depth_%1").arg(d);
            out << r;
        }
    }
    out << divider << row("open_display_settings", bilingual(QStringLiteral("Display Settings"), QStringLiteral("显示设置")), "tune");
    return out;
}

void GraphPage::chooseOverflow(const QString& v) {
    if (v == u"search") {
        if (type_ == GraphType::tags) return;
        if (search_.isOpen()) closeSearch();
        else openSearch();
    } else if (v == u"reset_view") {
        resetView();
    } else if (v == u"locate_current") {
        locateCurrentNote();
    } else if (v == u"rebuild_index") {
        rebuildIndex();
    } else if (v == u"generate_canvas") {
        requestWhiteboard();
    } else if (v == u"tag_layout_hierarchy" || v == u"tag_layout_force") {
        setTagTree(v == u"tag_layout_hierarchy");
    } else if (v == u"tag_reset_pins" || v == u"notes_reset_positions") {
        resetPins();
    } else if (v == u"tag_refresh") {
        refreshTags();
        Q_EMIT changed();
    } else if (v == u"view_global" || v == u"view_local") {
        setViewMode(v.mid(5));
    } else if (v.startsWith(u"depth_")) {
        setLocalDepth(v.mid(6).toInt());
    } else if (type_ == GraphType::notes && !v.isEmpty() && v != u"open_display_settings") {
        applySetting(v);
    }
}

void GraphPage::escapePressed() {
    if (search_.isOpen()) {
        closeSearch();
        return;
    }
    close();
}
