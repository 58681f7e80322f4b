#include "widgets/toolbox/tabs/outline_tab.h"

#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <algorithm>

namespace tessik::detail_outline_tab {

// A copy runs: the callback may hand this state new inputs, which would
// free the one running.
template <typename F, typename... Args>
void call(const F& f, Args&&... args) {
    const F copy = f;
    if (copy) copy(std::forward<Args>(args)...);
}


void collectParents(const std::vector<OutlineNode>& nodes, QSet<int>& out) {
    for (const OutlineNode& n : nodes) {
        if (n.children.empty()) continue;
        out.insert(n.item.offset);
        collectParents(n.children, out);
    }
}

}  // namespace tessik::detail_outline_tab

OutlineTabState::OutlineTabState(OutlineTabInputs inputs, QObject* parent) : QObject(parent), inputs_(std::move(inputs)) {
    rebuild();
}

void OutlineTabState::setInputs(OutlineTabInputs inputs) {
    const bool same = inputs.headings == inputs_.headings;
    inputs_ = std::move(inputs);
    if (!same) rebuild();
    Q_EMIT changed();
}

void OutlineTabState::rebuild() {
    filtered_.clear();
    for (const OutlineItem& h : inputs_.headings) {
        if (levelFilter_ == 0 || h.level <= levelFilter_) filtered_.append(h);
    }
    tree_ = OutlineHelper::buildTree(filtered_);
}

QList<FlatRow> OutlineTabState::visibleRows() const { return OutlineHelper::flattenVisible(tree_, collapsed_); }

std::optional<int> OutlineTabState::activeOffset() const {
    if (inputs_.caretOffset < 0) return std::nullopt;
    std::optional<int> found;
    for (const OutlineItem& h : filtered_) {
        if (h.offset > inputs_.caretOffset) break;
        found = h.offset;
    }
    return found;
}

QVariantList OutlineTabState::rows() const {
    QVariantList out;
    const std::optional<int> active = activeOffset();
    for (const FlatRow& r : visibleRows()) {
        const OutlineItem& h = r.node->item;
        out.append(QVariantMap{{QStringLiteral("position"), h.offset},
                               {QStringLiteral("level"), h.level},
                               {QStringLiteral("text"), h.text},
                               {QStringLiteral("depth"), r.depth},
                               {QStringLiteral("hasChildren"), !r.node->children.empty()},
                               {QStringLiteral("collapsed"), collapsed_.contains(h.offset)},
                               {QStringLiteral("active"), active && *active == h.offset},
                               {QStringLiteral("color"), levelColor(h.level)}});
    }
    return out;
}

QVariantList OutlineTabState::taskRows() const {
    QVariantList out;
    for (const OutlineTaskItem& t : inputs_.tasks) {
        out.append(QVariantMap{{QStringLiteral("text"), t.text},
                               {QStringLiteral("done"), t.checked},
                               {QStringLiteral("indent"), t.indent}});
    }
    return out;
}

void OutlineTabState::setLevelFilter(int level) {
    if (level != 0 && (level < 2 || level > 4)) return;
    if (level == levelFilter_) return;
    levelFilter_ = level;
    rebuild();
    Q_EMIT changed();
}

void OutlineTabState::setShowTasks(bool tasks) {
    if (tasks == showTasks_) return;
    showTasks_ = tasks;
    Q_EMIT changed();
}

QString OutlineTabState::counterText() const {
    if (showTasks_) {
        const auto done = std::count_if(inputs_.tasks.begin(), inputs_.tasks.end(), [](const auto& t) { return t.checked; });
        return QStringLiteral("%1/%2").arg(done).arg(inputs_.tasks.size());
    }
    return QString::number(inputs_.headings.size());
}

QString OutlineTabState::filterLabel() const {
    if (levelFilter_ == 0) return bilingual(QStringLiteral("All Levels"), QStringLiteral("全部层级"));
    return QStringLiteral("H1-%1").arg(levelFilter_);
}

QVariantList OutlineTabState::filterEntries() const {
    QVariantList out;
    for (int v : {0, 2, 3, 4}) {
        const QString label = v == 0 ? bilingual(QStringLiteral("All Levels"), QStringLiteral("全部层级"))
                                     : QStringLiteral("H1 - H%1").arg(v);
        out.append(QVariantMap{{QStringLiteral("value"), v}, {QStringLiteral("label"), label},
                               {QStringLiteral("selected"), v == levelFilter_}});
    }
    return out;
}

QString OutlineTabState::emptyState() const {
    if (showTasks_) return inputs_.tasks.isEmpty() ? QStringLiteral("noTasks") : QStringLiteral("none");
    if (inputs_.headings.isEmpty()) return QStringLiteral("noHeadings");
    if (tree_.empty() && levelFilter_ != 0) return QStringLiteral("noMatch");
    return QStringLiteral("none");
}

void OutlineTabState::toggleCollapsed(int position) {
    if (!collapsed_.remove(position)) collapsed_.insert(position);
    Q_EMIT changed();
}

void OutlineTabState::collapseOrExpandAll() {
    if (collapsed_.isEmpty()) {
        tessik::detail_outline_tab::collectParents(tree_, collapsed_);
    } else {
        collapsed_.clear();
    }
    Q_EMIT changed();
}

void OutlineTabState::jumpToHeading(int position) {
    tessik::detail_outline_tab::call(inputs_.onJumpToHeading, position);
}

void OutlineTabState::jumpToTask(const QString& text) {
    tessik::detail_outline_tab::call(inputs_.onJumpToTask, text);
}

QString OutlineTabState::bilingualText(const QString& en, const QString& zh) const { return bilingual(en, zh); }

bool OutlineTabState::dark() const { return QVrelativeLuminance(QVcolorFromHex(inputs_.paperColorHex)) < 0.5; }

QColor OutlineTabState::ink() const { return dark() ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.87f); }

QColor OutlineTabState::accent() const { return dark() ? QColor(0x82, 0xB1, 0xFF) : inputs_.themePrimary; }

QColor OutlineTabState::levelColor(int level) const {
    static const QRgb darkColors[] = {0x64B5F6, 0x4DB6AC, 0xFFB74D, 0xBA68C8, 0xF06292, 0x4DD0E1};
    static const QRgb lightColors[] = {0x1E88E5, 0x00897B, 0xF57C00, 0x8E24AA, 0xD81B60, 0x0097A7};
    const int i = std::clamp(level - 1, 0, 5);
    return QColor::fromRgb(dark() ? darkColors[i] : lightColors[i]);
}
