#include "widgets/tag_quick_popover/tag_quick_popover.h"

#include "core/tags/tag_service.h"
#include "core/tags/tag_style_presets.h"
#include "models/tag_clock.h"
#include "ui/tag_center/views/tag_center_views.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QTimer>

#include <algorithm>

namespace tessik::detail_tag_quick_popover {

QPointer<TagQuickPopoverState>& currentSlot() {
    static QPointer<TagQuickPopoverState> slot;
    return slot;
}

// Saves started by the popover run on; it never waits for the store.
void detach(QCoro::Task<void> task, const char* what) {
    auto guarded = [](QCoro::Task<void> t, const char* label) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[TagPopover]" << label << "failed:" << e.what();
        }
    };
    auto running = guarded(std::move(task), what);
    Q_UNUSED(running)
}

QString parentsTip(const QStringList& parents) {
    return bilingual(QStringLiteral("Parents"), QStringLiteral("所属")) + QStringLiteral(": ") +
           parents.join(QStringLiteral(", "));
}

}  // namespace tessik::detail_tag_quick_popover

namespace dtqp = tessik::detail_tag_quick_popover;

// ---- Placement ----------------------------------------------------------------

TagPopoverPlacement TagPopoverPlacement::place(QPointF pos, QSizeF anchor, QSizeF screen, double topInset,
                                               double bottomInset) {
    TagPopoverPlacement p;
    p.compact = screen.width() < kCompactBelow;
    p.panelWidth = p.compact ? screen.width() - 16 : std::max(280.0, std::min(360.0, screen.width() - 16));
    const double maxHeight = p.compact ? 560 : 440;
    const double bottomLimit = screen.height() - bottomInset - 8;
    const double anchorBottom = pos.y() + anchor.height();
    p.showBelow = anchorBottom + maxHeight < bottomLimit;
    if (p.compact) {
        p.topOffset = topInset + 8;
        p.availableHeight = bottomLimit - (topInset + 8);
    } else if (p.showBelow) {
        p.topOffset = anchorBottom + 6;
        p.availableHeight = bottomLimit - p.topOffset;
    } else {
        p.bottomOffset = screen.height() - pos.y() + 6;
        p.availableHeight = pos.y() - (topInset + 8) - 6;
    }
    p.initialHeight = std::clamp(p.availableHeight, 160.0, maxHeight);
    return p;
}

// ---- State --------------------------------------------------------------------

TagQuickPopoverState::TagQuickPopoverState(Args args, TagServiceV2* store, QObject* parent)
    : DialogController(DialogTheme::forPaper(args.paperColor, args.paperColor.isValid()
                                                                  ? QVgetSubtleInkColor(args.paperColor)
                                                                  : QColor()),
                       parent),
      args_(std::move(args)),
      store_(store) {
    setWindowWidth(args_.screen.width());
    setWindowHeight(args_.screen.height());
    placement_ = TagPopoverPlacement::place(args_.anchorPos, args_.anchorSize, args_.screen);
    for (const TagNodePtr& n : this->store().graph().nodes()) addToIndex(canon(n->tagId));
    for (const QString& t : args_.currentTags) {
        const QString c = canon(t);
        if (c.isEmpty() || selectedSet_.contains(c)) continue;
        selected_ << c;
        selectedSet_.insert(c);
    }
    connect(this, &DialogController::layoutChanged, this, &TagQuickPopoverState::frameChanged);
}

TagQuickPopoverState::~TagQuickPopoverState() = default;

TagServiceV2& TagQuickPopoverState::store() const { return store_ ? *store_ : TagServiceV2::instance(); }

QString TagQuickPopoverState::canon(const QString& id) {
    QString out = id;
    out.remove(QLatin1Char('#'));
    return out.trimmed();
}

bool TagQuickPopoverState::chinese() const { return interfaceIsChinese(); }

void TagQuickPopoverState::addToIndex(const QString& id) {
    if (id.isEmpty()) return;
    const QString key = id.toLower();
    if (tagIndex_.contains(key)) return;
    tagIndex_.insert(key, id);
    allTags_ << id;
}

QStringList TagQuickPopoverState::candidateIds() const {
    if (query_.isEmpty()) return allTags_;
    const QString q = query_.toLower();
    QStringList out;
    for (const QString& t : allTags_) {
        if (t.toLower().contains(q)) out << t;
    }
    return out;
}

bool TagQuickPopoverState::showCreateRow() const {
    if (query_.isEmpty()) return false;
    const QString q = query_.toLower();
    for (const QString& t : candidateIds()) {
        if (t.toLower() == q) return false;
    }
    return true;
}

QVariantMap TagQuickPopoverState::parentInfo(const QString& tagId) const {
    QVariantMap m;
    const TagNodePtr node = store().graph().getNode(tagId);
    const QStringList parents = node ? node->parents : QStringList();
    m.insert(QStringLiteral("firstParent"), parents.value(0));
    m.insert(QStringLiteral("moreParents"), std::max<int>(0, int(parents.size()) - 1));
    m.insert(QStringLiteral("parentsTip"), parents.isEmpty() ? QString() : dtqp::parentsTip(parents));
    m.insert(QStringLiteral("inStore"), bool(node));
    return m;
}

QVariantList TagQuickPopoverState::candidates() const {
    QVariantList out;
    for (const QString& id : candidateIds()) {
        QVariantMap m = parentInfo(id);
        m.insert(QStringLiteral("id"), id);
        m.insert(QStringLiteral("selected"), selectedSet_.contains(id));
        m.insert(QStringLiteral("style"), tag_center_views::styleMap(store(), id));
        out << m;
    }
    return out;
}

QVariantList TagQuickPopoverState::selectedChips() const {
    const bool folded = selected_.size() > 3 && !selectedExpanded_;
    const qsizetype shown = folded ? 2 : selected_.size();
    QVariantList out;
    for (qsizetype i = 0; i < shown; ++i) {
        const QString& id = selected_.at(i);
        QVariantMap m = parentInfo(id);
        m.insert(QStringLiteral("id"), id);
        m.insert(QStringLiteral("index"), int(i));
        m.insert(QStringLiteral("style"), tag_center_views::styleMap(store(), id));
        out << m;
    }
    return out;
}

int TagQuickPopoverState::hiddenSelectedCount() const {
    return selected_.size() > 3 && !selectedExpanded_ ? int(selected_.size()) - 2 : 0;
}

void TagQuickPopoverState::clearQuery() {
    query_.clear();
    Q_EMIT clearField();
    Q_EMIT contentChanged();
}

void TagQuickPopoverState::setQuery(const QString& text) {
    const QString q = text.trimmed();
    if (q == query_) return;
    query_ = q;
    Q_EMIT contentChanged();
}

void TagQuickPopoverState::select(const QString& id) {
    if (selectedSet_.contains(id)) return;
    selectedSet_.insert(id);
    selected_ << id;
}

void TagQuickPopoverState::toggleCandidate(const QString& tagId) {
    if (closing_) return;
    if (selectedSet_.contains(tagId)) {
        selectedSet_.remove(tagId);
        selected_.removeAll(tagId);
        if (pickerTagId_ == tagId) closeParentPicker();
    } else {
        select(tagId);
    }
    clearQuery();
}

void TagQuickPopoverState::createTag(const QString& text) {
    if (closing_) return;
    const QString c = canon(text);
    if (c.isEmpty()) return;
    const QString key = c.toLower();
    if (!tagIndex_.contains(key)) {
        TagNode node(c, c);
        node.createdAt = tag_clock::nowMs();
        store().graph().addTag(node);
        dtqp::detach(store().saveStyles(), "saving a new tag");
        addToIndex(c);
    }
    select(tagIndex_.value(key));
    clearQuery();
}

void TagQuickPopoverState::removeSelected(const QString& tagId) {
    if (!selectedSet_.contains(tagId)) return;
    selectedSet_.remove(tagId);
    selected_.removeAll(tagId);
    if (pickerTagId_ == tagId) closeParentPicker();
    Q_EMIT contentChanged();
}

void TagQuickPopoverState::moveSelected(int from, int to) {
    const int n = int(selected_.size());
    if (from == to || from < 0 || to < 0 || from >= n || to >= n) return;
    const QString tag = selected_.takeAt(from);
    selected_.insert(from < to ? to - 1 : to, tag);
    Q_EMIT contentChanged();
}

void TagQuickPopoverState::setSelectedExpanded(bool expanded) {
    if (selectedExpanded_ == expanded) return;
    selectedExpanded_ = expanded;
    Q_EMIT contentChanged();
}

// ---- Suggestions --------------------------------------------------------------

void TagQuickPopoverState::requestSuggestions() {
    if (suggestionsRequested_) return;
    suggestionsRequested_ = true;
    loadingSuggestions_ = true;
    Q_EMIT contentChanged();
    QPointer<TagQuickPopoverState> self = this;
    auto asking = [](QPointer<TagQuickPopoverState> popover, TagServiceV2* store, QString content, QStringList tags,
                     QString noteId, QString title) -> QCoro::Task<void> {
        QList<TagRecommendation> list;
        bool failed = false;
        try {
            list = co_await store->getRecommendations(content, tags, noteId, title);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[TagPopover] Suggestions failed:" << e.what();
            failed = true;
        }
        if (!popover) co_return;
        if (failed) list.clear();
        popover->suggestionsArrived(std::move(list));
    };
    auto running = asking(self, &store(), args_.noteContent, selected_, args_.noteId, args_.title);
    Q_UNUSED(running)
}

void TagQuickPopoverState::suggestionsArrived(QList<TagRecommendation> list) {
    // Dropped once the popover has closed.
    if (closing_) return;
    recommendations_.clear();
    for (const TagRecommendation& r : list) {
        if (selectedSet_.contains(r.tagId)) continue;
        recommendations_ << r;
        if (recommendations_.size() == kMaxSuggestions) break;
    }
    loadingSuggestions_ = false;
    Q_EMIT contentChanged();
}

QVariantList TagQuickPopoverState::suggestionChips() const {
    QVariantList visible;
    for (const TagRecommendation& r : recommendations_) {
        if (selectedSet_.contains(r.tagId)) continue;
        visible << QVariantMap{{QStringLiteral("id"), r.tagId},
                               {QStringLiteral("label"), r.suggestedName.value_or(r.tagId)},
                               {QStringLiteral("isNew"), r.suggestedName.has_value()},
                               {QStringLiteral("ai"), r.source == QLatin1String("ai")},
                               {QStringLiteral("reason"), r.reasons.value(0)}};
    }
    if (!suggestionsExpanded_ && visible.size() > 4) visible = visible.mid(0, 4);
    return visible;
}

int TagQuickPopoverState::hiddenSuggestionCount() const {
    if (suggestionsExpanded_) return 0;
    int visible = 0;
    for (const TagRecommendation& r : recommendations_) visible += selectedSet_.contains(r.tagId) ? 0 : 1;
    return visible > 4 ? visible - 4 : 0;
}

bool TagQuickPopoverState::suggestionsCollapsible() const {
    if (!suggestionsExpanded_) return false;
    int visible = 0;
    for (const TagRecommendation& r : recommendations_) visible += selectedSet_.contains(r.tagId) ? 0 : 1;
    return visible > 4;
}

void TagQuickPopoverState::setSuggestionsExpanded(bool expanded) {
    if (suggestionsExpanded_ == expanded) return;
    suggestionsExpanded_ = expanded;
    Q_EMIT contentChanged();
}

QColor TagQuickPopoverState::accentColor() const {
    return theme()->dark() ? QColor(0x9F, 0xA8, 0xDA) : QColor(0x5C, 0x6B, 0xC0);
}

void TagQuickPopoverState::acceptSuggestion(const QString& tagId) {
    if (closing_) return;
    auto it = std::find_if(recommendations_.cbegin(), recommendations_.cend(),
                           [&](const TagRecommendation& r) { return r.tagId == tagId; });
    if (it == recommendations_.cend()) return;
    const TagRecommendation r = *it;
    const QString key = r.tagId.toLower();
    if (!tagIndex_.contains(key)) {
        // The recommended id is taken as it stands, unlike a typed name.
        const QString name = r.suggestedName.value_or(r.tagId);
        TagNode node(r.tagId, name);
        node.createdAt = tag_clock::nowMs();
        store().graph().addTag(node);
        dtqp::detach(store().setStyle(r.tagId, SmartPresets::suggestForName(name)), "styling a suggested tag");
        dtqp::detach(store().saveStyles(), "saving a suggested tag");
        tagIndex_.insert(key, r.tagId);
        allTags_ << r.tagId;
    }
    select(tagIndex_.value(key, r.tagId));
    recommendations_.erase(std::remove_if(recommendations_.begin(), recommendations_.end(),
                                          [&](const TagRecommendation& x) { return x.tagId == r.tagId; }),
                           recommendations_.end());
    Q_EMIT contentChanged();
}

// ---- Parent picker ------------------------------------------------------------

void TagQuickPopoverState::openParentPicker(const QString& tagId, double x, double y) {
    if (closing_) return;
    // Width 260, at most 400 high; flipped to stay on the window.
    const double w = windowWidth();
    const double h = windowHeight();
    const double left = x + 260 > w ? w - 260 - 8 : x;
    const double top = y + 24 + 300 > h ? y - 300 : y + 24;
    pickerTagId_ = tagId;
    pickerPos_ = QPointF(left, top);
    Q_EMIT pickerChanged();
}

void TagQuickPopoverState::closeParentPicker() {
    if (pickerTagId_.isEmpty()) return;
    pickerTagId_.clear();
    Q_EMIT pickerChanged();
}

QVariantList TagQuickPopoverState::pickerRows() const {
    QVariantList out;
    if (pickerTagId_.isEmpty()) return out;
    const TagGraph& g = store().graph();
    const TagNodePtr node = g.getNode(pickerTagId_);
    const QStringList parents = node ? node->parents : QStringList();
    const QStringList below = g.getDescendants(pickerTagId_);
    QStringList ids;
    for (const QString& id : g.tagIds()) {
        if (id != pickerTagId_ && !below.contains(id)) ids << id;
    }
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        out << QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("checked"), parents.contains(id)},
                           {QStringLiteral("cycle"), g.wouldCreateCycle(pickerTagId_, id).hasCycle}};
    }
    return out;
}

void TagQuickPopoverState::toggleParent(const QString& candidateId) {
    if (pickerTagId_.isEmpty() || closing_) return;
    TagGraph& g = store().graph();
    const TagNodePtr node = g.getNode(pickerTagId_);
    if (node && node->parents.contains(candidateId)) {
        g.removeParent(pickerTagId_, candidateId);
    } else if (g.wouldCreateCycle(pickerTagId_, candidateId).hasCycle) {
        showSnack(bilingual(QStringLiteral("Cannot add: would create a cycle"), QStringLiteral("无法添加：会形成循环")),
                  2000);
        return;
    } else if (g.addParent(pickerTagId_, candidateId)) {
        return;  // the graph refused it (the tag is not in the store)
    }
    dtqp::detach(store().saveStyles(), "saving a parent change");
    Q_EMIT pickerChanged();
    Q_EMIT contentChanged();
}

void TagQuickPopoverState::showSnack(const QString& text, int ms) {
    snack_ = text;
    const quint64 serial = ++snackSerial_;
    Q_EMIT snackChanged();
    QTimer::singleShot(ms, this, [this, serial] {
        if (serial != snackSerial_) return;
        snack_.clear();
        Q_EMIT snackChanged();
    });
}

// ---- Frame --------------------------------------------------------------------

TagPopoverFrame TagQuickPopoverState::frame() const {
    TagPopoverFrame f;
    const double w = windowWidth();
    const double h = windowHeight();
    Q_UNUSED(h)
    f.compact = w < TagPopoverPlacement::kCompactBelow;
    const double k = keyboardInset();
    const double a = f.compact && k > 50 ? 42 : 0;
    const double cap = std::clamp(placement_.availableHeight - k - a, 240.0, 800.0);
    f.maxHeight = std::clamp(userHeight_.value_or(placement_.initialHeight), 240.0, cap);
    if (f.compact) {
        f.width = std::clamp(w - 16, kMinWidth, kMaxWidth);
        f.x = (w - f.width) / 2;
        f.bottom = k > 50 ? k + 42 + 8 : 8;
    } else {
        f.width = placement_.panelWidth;
        f.x = std::clamp(args_.anchorPos.x(), 8.0, std::max(8.0, w - f.width - 8));
        if (placement_.showBelow) {
            f.top = placement_.topOffset;
        } else {
            f.bottom = placement_.bottomOffset + k;
        }
    }
    return f;
}

void TagQuickPopoverState::resizeBy(double dx, double dy) {
    if (!compact()) placement_.panelWidth = std::clamp(placement_.panelWidth + dx, kMinWidth, kMaxWidth);
    userHeight_ = userHeight_.value_or(placement_.initialHeight) + dy;
    Q_EMIT frameChanged();
}

// ---- Closing ------------------------------------------------------------------

void TagQuickPopoverState::closeAndDispose() {
    if (closing_) return;
    closing_ = true;
    if (dtqp::currentSlot() == this) dtqp::currentSlot() = nullptr;
    finish();
}

void TagQuickPopoverState::apply() {
    if (closing_) return;
    const QStringList list = selected_;
    std::function<void(QStringList)> onApply = args_.onApply;
    closeAndDispose();
    if (onApply) onApply(list);
}

void TagQuickPopoverState::openTagCenter() {
    if (closing_) return;
    std::function<void()> open = args_.onOpenTagCenter;
    closeAndDispose();
    // After the popover has gone.
    if (open) QTimer::singleShot(0, qApp, open);
}

namespace TagQuickPopover {

TagQuickPopoverState* current() { return dtqp::currentSlot(); }

void hide() {
    if (TagQuickPopoverState* shown = dtqp::currentSlot()) shown->closeAndDispose();
    dtqp::currentSlot() = nullptr;
}

void show(QQuickItem* anchor, QQuickItem* host, QStringList currentTags, QString noteContent, QString noteId,
          QString title, std::function<void()> onOpenTagCenter, std::function<void(QStringList)> onApply,
          QColor paperColor, std::optional<QPointF> anchorOffset) {
    hide();
    QQuickItem* where = host ? host : anchor;
    if (!where || !where->window()) return;
    QQuickWindow* window = where->window();
    TagQuickPopoverState::Args args;
    if (anchorOffset) {
        args.anchorPos = window->mapFromGlobal(anchorOffset->toPoint());
    } else {
        if (!anchor || !anchor->isVisible() || anchor->width() <= 0 || anchor->height() <= 0 || !anchor->window()) return;
        args.anchorPos = anchor->mapToScene(QPointF(0, 0));
        args.anchorSize = anchor->size();
    }
    args.screen = window->size();
    args.currentTags = std::move(currentTags);
    args.noteContent = std::move(noteContent);
    args.noteId = std::move(noteId);
    args.title = std::move(title);
    args.onOpenTagCenter = std::move(onOpenTagCenter);
    args.onApply = std::move(onApply);
    args.paperColor = paperColor;
    auto* state = new TagQuickPopoverState(std::move(args));
    DialogPresentation how;
    how.barrier = Qt::transparent;
    how.dismissOnOutsideTap = true;
    how.animate = false;  // the panel has its own entry
    if (!presentDialog(window->contentItem(), state, QStringLiteral("widgets/tag_quick_popover/TagQuickPopover.qml"),
                       how)) {
        delete state;
        return;
    }
    dtqp::currentSlot() = state;
    state->requestSuggestions();
}

}  // namespace TagQuickPopover
