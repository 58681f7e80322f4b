#include "ui/tag_center/views/tag_tree_view.h"

#include "core/tags/tag_service.h"
#include "services/signal_service/signal_service.h"
#include "ui/tag_center/tag_center_page.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "ui/tag_center/widgets/inference_evidence_dialog.h"
#include "ui/tag_center/widgets/tag_context_menu.h"
#include "ui/tag_center/widgets/tag_drop.h"
#include "utils/bilingual.h"

namespace tessik::detail_tag_tree_view {

std::optional<InferredEdge> edgeTo(const TagGraph& graph, const QString& tagId, const QString& parentId) {
    for (const InferredEdge& e : graph.getInferredEdges(tagId)) {
        if (e.parentId == parentId) return e;
    }
    return std::nullopt;
}

}  // namespace tessik::detail_tag_tree_view

namespace dttv = tessik::detail_tag_tree_view;

TagTreeViewState::TagTreeViewState(QObject* parent) : QObject(parent), model_(new TagTreeRows(this)) {
    // First among the listeners, so every reader after it builds afresh.
    connect(this, &TagTreeViewState::rowsChanged, this, [this] {
        rows_.reset();
        model_->apply(builtRows());
    });
}

void TagTreeViewState::pageRowsChanged() {
    rows_.reset();
    if (changePending_) return;
    changePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(this, [this, alive] {
        if (alive.expired()) return;
        changePending_ = false;
        Q_EMIT rowsChanged();
    }, Qt::QueuedConnection);
}

TagTreeViewState::~TagTreeViewState() { *alive_ = false; }

TagCenterPage* TagTreeViewState::page() const { return page_; }

void TagTreeViewState::setPage(TagCenterPage* page) {
    if (page == page_) return;
    disconnect(pageRows_);
    page_ = page;
    // The page rebuilds its views on its own changes and the store's events.
    if (page_) pageRows_ = connect(page_, &TagCenterPage::rowsChanged, this, &TagTreeViewState::pageRowsChanged);
    if (page_) {
        connect(page_, &TagCenterPage::reviewRequested, this, [this] { setReviewMode(true); });
    }
    Q_EMIT pageChanged();
    Q_EMIT rowsChanged();
}

TagServiceV2& TagTreeViewState::store() const {
    if (store_) return *store_;
    if (page_ && page_->storeForViews()) return *page_->storeForViews();
    return TagServiceV2::instance();
}

QString TagTreeViewState::layout() const {
    if (page_ && !page_->searchQuery().isEmpty()) return QStringLiteral("search");
    return store().graph().getRoots().isEmpty() ? QStringLiteral("empty") : QStringLiteral("tree");
}

QString TagTreeViewState::reviewCountText() const {
    const int n = store().pendingInferredCount();
    return bilingual(QStringLiteral("%1 inferred suggestions to review").arg(n), QStringLiteral("有 %1 条推断建议可审阅").arg(n));
}

QVariant TagTreeViewState::tagRow(const QString& tagId, int depth, bool hasChildren, bool expanded,
                                  const std::optional<QString>& treeParentId) const {
    const TagServiceV2& s = store();
    const TagGraph& graph = s.graph();
    const TagNodePtr node = s.getTag(tagId);
    const bool dark = page_ ? page_->theme()->dark() : false;
    TagTreeRow row;
    row.tagId = tagId;
    row.name = node->name;
    row.style = s.getStyle(tagId);
    row.tint = row.style.getPrimaryColor(dark ? Brightness::dark : Brightness::light);
    row.depth = depth;
    row.hasChildren = hasChildren;
    row.expanded = expanded;
    row.treeParentId = treeParentId.value_or(QString());
    const bool manual = treeParentId && node->parents.contains(*treeParentId);
    const bool inferred = treeParentId && !manual;
    row.relation = manual ? QStringLiteral("manual") : inferred ? QStringLiteral("inferred") : QString();
    row.selected = page_ && page_->selectedTagId() == tagId;
    if (reviewMode_ && inferred) {
        if (const std::optional<InferredEdge> e = dttv::edgeTo(graph, tagId, *treeParentId)) {
            row.evidence = QString::number(qRound(e->contain * 100)) + QStringLiteral("%");
        }
    }
    row.reviewButtons = reviewMode_ && inferred;
    row.childCount = hasChildren ? int(graph.getEffectiveChildren(tagId).size()) : 0;
    const int others = int(node->parents.size()) - 1;
    if (others > 0) {
        row.membershipBadge = bilingual(QStringLiteral("(+%1)").arg(others), QStringLiteral("（+%1）").arg(others));
        const QString ids = node->parents.join(QStringLiteral(", "));
        row.membershipTooltip = bilingual(QStringLiteral("View all memberships: %1").arg(ids), QStringLiteral("查看所有所属: %1").arg(ids));
    }
    return QVariant::fromValue(std::move(row));
}

void TagTreeViewState::appendNode(QVariantList& out, const QString& tagId, int depth,
                                  const std::optional<QString>& treeParentId) const {
    if (!store().getTag(tagId)) return;
    const QStringList children = store().graph().getEffectiveChildren(tagId);
    const bool expanded = expanded_.contains(tagId);
    out << tagRow(tagId, depth, !children.isEmpty(), expanded, treeParentId);
    // Only opened tags are walked: a collapsed subtree costs nothing.
    if (!expanded) return;
    for (const QString& child : children) appendNode(out, child, depth + 1, tagId);
}

const QVariantList& TagTreeViewState::builtRows() const {
    if (!rows_) rows_ = buildRows();
    return *rows_;
}

QVariantList TagTreeViewState::rows() const {
    QVariantList out;
    out.reserve(builtRows().size());
    for (const QVariant& row : builtRows()) out << TagTreeRows::mapOf(row);
    return out;
}

QVariantList TagTreeViewState::buildRows() const {
    QVariantList out;
    const QString form = layout();
    if (form == QLatin1String("empty")) return out;
    const TagGraph& graph = store().graph();
    if (form == QLatin1String("search")) {
        const QString query = page_->searchQuery().toLower();
        for (const TagNodePtr& n : graph.nodes()) {
            if (n->name.toLower().contains(query)) out << tagRow(n->tagId, 0, false, false, std::nullopt);
        }
        return out;
    }
    if (reviewMode_) {
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("reviewHeader")}};
    } else if (store().pendingInferredCount() > 0) {
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("banner")}};
    }
    out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("rootZone")}};
    for (const QString& root : graph.getRoots()) appendNode(out, root, 0, std::nullopt);
    out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("create")}};
    return out;
}

void TagTreeViewState::toggleExpanded(const QString& tagId) {
    if (!expanded_.remove(tagId)) expanded_.insert(tagId);
    Q_EMIT rowsChanged();
}

void TagTreeViewState::setReviewMode(bool on) {
    if (on == reviewMode_) return;
    reviewMode_ = on;
    Q_EMIT rowsChanged();
}

void TagTreeViewState::selectTag(const QString& tagId) {
    if (page_) page_->selectTag(tagId);
}

void TagTreeViewState::createTag() {
    if (page_) page_->askCreate();
}

void TagTreeViewState::refresh() {
    // The page's rebuild tells the view.
    if (page_) {
        page_->refreshFromView();
    } else {
        Q_EMIT rowsChanged();
    }
}

void TagTreeViewState::track(QCoro::Task<void> task) {
    ++running_;
    std::weak_ptr<bool> alive = alive_;
    task.then([this, alive] {
        if (!alive.expired()) --running_;
    });
}

tag_center::TagActionContext TagTreeViewState::context() const {
    tag_center::TagActionContext c;
    c.store = &const_cast<TagServiceV2&>(store());
    std::weak_ptr<bool> alive = alive_;
    QPointer<TagCenterPage> page = page_;
    c.mountedTest = [alive] { return !alive.expired(); };
    c.snack = [alive, page](const QString& text, bool error, int ms) {
        if (!alive.expired() && page) page->showSnack(text, error, ms);
    };
    return c;
}

bool TagTreeViewState::accepts(const QString& draggedId, const QString& rowTagId, bool ctrlHeld) const {
    if (draggedId.isEmpty() || !store().getTag(rowTagId)) return false;
    return tag_center::rowAcceptsTag(store(), draggedId, rowTagId, ctrlHeld);
}

QCoro::Task<void> TagTreeViewState::dropTask(QString draggedId, std::optional<QString> targetId, bool appendMode) {
    std::weak_ptr<bool> alive = alive_;
    std::function<void()> onDone = [this, alive] {
        if (!alive.expired()) refresh();
    };
    auto dropping = tag_center::handleTagDrop(context(), draggedId, targetId, onDone, appendMode);
    co_await std::move(dropping);
}

void TagTreeViewState::drop(const QString& draggedId, const QString& targetId, bool appendMode) {
    track(dropTask(draggedId, targetId, appendMode));
}

void TagTreeViewState::dropToRoot(const QString& draggedId) { track(dropTask(draggedId, std::nullopt, false)); }

void TagTreeViewState::showContextMenu(const QString& tagId, QQuickItem* view, QPointF globalPosition) {
    if (!page_) return;
    tag_center::TagMenuFlags flags;
    flags.showManageTags = false;
    std::weak_ptr<bool> alive = alive_;
    QPointer<TagCenterPage> page = page_;
    QPointer<QQuickItem> host = view;
    const DialogTheme* theme = page_->theme();
    tag_center::showTagContextMenu(view, globalPosition, true, tagId, flags, theme->onSurface(), theme->surface(),
                                   [this, alive, page, host](std::optional<tag_center::TagContextResult> result) {
        if (!result || alive.expired() || !page) return;
        if (result->action == tag_center::TagContextAction::viewInferenceDetails) {
            setReviewMode(true);
            return;
        }
        track(page->runMenuAction(host, *result));
    });
}

QCoro::Task<void> TagTreeViewState::confirmTask(QString tagId, QString parentId) {
    std::weak_ptr<bool> alive = alive_;
    auto confirming = store().confirmInferredEdge(tagId, parentId);
    co_await std::move(confirming);
    if (alive.expired()) co_return;
    refresh();
    SignalService::instance().post(SignalType::saved, bilingual(QStringLiteral("Confirm as Manual: %1 → %2").arg(tagId, parentId),
                                                                QStringLiteral("确认为手动: %1 → %2").arg(tagId, parentId)));
}

QCoro::Task<void> TagTreeViewState::rejectTask(QString tagId, QString parentId) {
    std::weak_ptr<bool> alive = alive_;
    auto blocking = store().blockInferredEdge(tagId, parentId);
    co_await std::move(blocking);
    if (alive.expired()) co_return;
    refresh();
    SignalService::instance().post(SignalType::info, bilingual(QStringLiteral("Reject: %1 → %2").arg(tagId, parentId),
                                                               QStringLiteral("拒绝: %1 → %2").arg(tagId, parentId)));
}

void TagTreeViewState::confirm(const QString& tagId, const QString& parentId) { track(confirmTask(tagId, parentId)); }

void TagTreeViewState::reject(const QString& tagId, const QString& parentId) { track(rejectTask(tagId, parentId)); }

void TagTreeViewState::showEvidence(const QString& tagId, const QString& parentId, QQuickItem* view) {
    track(evidenceTask(view, tagId, parentId));
}

QCoro::Task<void> TagTreeViewState::evidenceTask(QPointer<QQuickItem> view, QString tagId, QString parentId) {
    const std::optional<InferredEdge> edge = dttv::edgeTo(store().graph(), tagId, parentId);
    if (!edge) co_return;
    std::weak_ptr<bool> alive = alive_;
    auto asking = showInferenceEvidenceDialog(view, tagId, *edge, parentId);
    const std::optional<InferenceAction> action = co_await std::move(asking);
    if (alive.expired() || !action) co_return;
    if (*action == InferenceAction::confirm) {
        auto confirming = confirmTask(tagId, parentId);
        co_await std::move(confirming);
    } else {
        auto rejecting = rejectTask(tagId, parentId);
        co_await std::move(rejecting);
    }
}

QVariantList TagTreeViewState::memberships(const QString& tagId) const {
    QVariantList out;
    const TagNodePtr node = store().getTag(tagId);
    if (!node) return out;
    const bool dark = page_ ? page_->theme()->dark() : false;
    for (int i = 0; i < node->parents.size(); ++i) {
        const QString& id = node->parents.at(i);
        const TagNodePtr parent = store().getTag(id);
        out << QVariantMap{{QStringLiteral("tagId"), id},
                           {QStringLiteral("name"), parent ? parent->name : id},
                           {QStringLiteral("color"), store().getStyle(id).getPrimaryColor(dark ? Brightness::dark : Brightness::light)},
                           {QStringLiteral("primary"), i == 0},
                           {QStringLiteral("canSetPrimary"), reviewMode_ && i > 0}};
    }
    return out;
}

QString TagTreeViewState::membershipsTitle(const QString& tagId) const {
    const TagNodePtr node = store().getTag(tagId);
    const QString name = node ? node->name : tagId;
    return name + QStringLiteral(" ") + bilingual(QStringLiteral("View all memberships"), QStringLiteral("查看所有所属"));
}

QCoro::Task<void> TagTreeViewState::setPrimaryTask(QString tagId, QString parentId) {
    std::weak_ptr<bool> alive = alive_;
    TagGraph& graph = store().graph();
    const TagNodePtr node = graph.getNode(tagId);
    if (!node || !node->parents.contains(parentId)) co_return;
    graph.removeParent(tagId, parentId);
    graph.addParent(tagId, parentId);
    auto saving = store().saveStyles();
    co_await std::move(saving);
    if (alive.expired()) co_return;
    refresh();
    SignalService::instance().post(SignalType::saved, bilingual(QStringLiteral("Set as Primary: %1 → %2").arg(parentId, tagId),
                                                                QStringLiteral("设为主父: %1 → %2").arg(parentId, tagId)));
}

void TagTreeViewState::setPrimaryParent(const QString& tagId, const QString& parentId) {
    track(setPrimaryTask(tagId, parentId));
}
