#include "widgets/ink_canvas/ink_layers_panel.h"

#include "utils/bilingual.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_layers_panel {

QString quoted(const QString& name) { return QStringLiteral("“") + name + QStringLiteral("”"); }

// Runs past the call that started it; the panel may be gone by the answer.
QCoro::Task<void> mergeAfterAsking(QPointer<InkLayersPanel> panel, QCoro::Task<bool> asking, int sourceId, int targetId,
                                   std::function<void(InkLayersPanel&, int, int)> apply) {
    const bool yes = co_await std::move(asking);
    if (!yes || !panel) co_return;
    apply(*panel, sourceId, targetId);
}

QCoro::Task<void> deleteAfterAsking(QPointer<InkLayersPanel> panel, QCoro::Task<bool> asking, QList<int> ids,
                                    std::function<void(InkLayersPanel&, QList<int>)> apply) {
    const bool yes = co_await std::move(asking);
    if (!yes || !panel) co_return;
    apply(*panel, std::move(ids));
}

}  // namespace tessik::detail_ink_layers_panel

namespace ilp_detail = tessik::detail_ink_layers_panel;

InkLayersPanel::Opening& InkLayersPanel::opening() {
    static Opening o;
    return o;
}

InkLayersPanel::InkLayersPanel(QObject* parent) : InkLayersPanel(opening(), parent) {}

InkLayersPanel::InkLayersPanel(Opening o, QObject* parent)
    : QObject(parent),
      layers_(o.layers),
      active_(o.activeLayerId),
      allocate_(std::move(o.allocateLayerId)),
      onChanged_(std::move(o.onChanged)),
      confirm_(std::move(o.confirm)) {}

QString InkLayersPanel::opacityText(double opacity) {
    return QStringLiteral("%1%").arg(std::lround(100 * std::clamp(opacity, 0.0, 1.0)));
}

QString InkLayersPanel::addTip() const {
    return canAdd() ? bilingual(QStringLiteral("Add layer"), QStringLiteral("添加图层"))
                    : bilingual(QStringLiteral("Maximum 10 layers reached"), QStringLiteral("已达图层上限（最多 10 层）"));
}

QString InkLayersPanel::selectedText() const {
    return bilingual(QStringLiteral("%1 selected"), QStringLiteral("已选 %1")).arg(ticked_.size());
}

QVariantMap InkLayersPanel::texts() {
    auto t = [](const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    return {{QStringLiteral("title"), t("Layers", "图层")},
            {QStringLiteral("add"), t("Add layer", "添加图层")},
            {QStringLiteral("multi"), t("Select multiple", "多选")},
            {QStringLiteral("hide"), t("Hide layer", "隐藏图层")},
            {QStringLiteral("show"), t("Show layer", "显示图层")},
            {QStringLiteral("lock"), t("Lock layer", "锁定图层")},
            {QStringLiteral("unlock"), t("Unlock layer", "解锁图层")},
            {QStringLiteral("rename"), t("Rename", "重命名")},
            {QStringLiteral("more"), t("More actions", "更多操作")},
            {QStringLiteral("mergeDown"), t("Merge down", "向下合并")},
            {QStringLiteral("delete"), t("Delete", "删除")},
            {QStringLiteral("done"), t("Done selecting", "完成")},
            {QStringLiteral("showSelected"), t("Show selected", "显示所选")},
            {QStringLiteral("hideSelected"), t("Hide selected", "隐藏所选")},
            {QStringLiteral("deleteSelected"), t("Delete selected", "删除所选")}};
}

QVariantList InkLayersPanel::rows() const {
    QVariantList out;
    for (int i = int(layers_.size()) - 1; i >= 0; --i) {
        const InkLayer& l = layers_[i];
        out << QVariantMap{{QStringLiteral("index"), i},
                           {QStringLiteral("id"), l.id},
                           {QStringLiteral("name"), l.name},
                           {QStringLiteral("visible"), l.visible},
                           {QStringLiteral("locked"), l.locked},
                           {QStringLiteral("opacity"), std::clamp(l.opacity, 0.0, 1.0)},
                           {QStringLiteral("opacityText"), opacityText(l.opacity)},
                           {QStringLiteral("active"), l.id == active_},
                           {QStringLiteral("canMerge"), i > 0 && layers_.size() > 1},
                           {QStringLiteral("canDelete"), layers_.size() > 1},
                           {QStringLiteral("renaming"), renaming_ == i},
                           {QStringLiteral("ticked"), ticked_.contains(l.id)}};
    }
    return out;
}

void InkLayersPanel::emitChange(std::optional<int> deleted, std::optional<int> mergedFrom, std::optional<int> mergedTo) {
    emit changed();
    InkLayersChange c;
    c.layers = layers_;
    c.activeLayerId = active_;
    c.deletedLayerId = deleted;
    c.mergedFromLayerId = mergedFrom;
    c.mergedToLayerId = mergedTo;
    if (onChanged_) onChanged_(c);
}

QCoro::Task<bool> InkLayersPanel::ask(QString title, QString text, QString confirm) {
    if (!confirm_) return []() -> QCoro::Task<bool> { co_return false; }();
    return confirm_(std::move(title), std::move(text), std::move(confirm));
}

void InkLayersPanel::addLayer() {
    if (!canAdd() || !allocate_) return;
    const std::optional<int> id = allocate_();
    if (!id) return;
    InkLayer l;
    l.id = *id;
    l.name = bilingual(QStringLiteral("Layer %1"), QStringLiteral("图层 %1")).arg(layers_.size() + 1);
    layers_ << l;
    active_ = l.id;
    emitChange();
}

void InkLayersPanel::activate(int index) {
    if (index < 0 || index >= layers_.size() || renaming_ == index) return;
    if (layers_[index].id == active_) return;
    active_ = layers_[index].id;
    emitChange();
}

void InkLayersPanel::toggleVisible(int index) {
    if (index < 0 || index >= layers_.size()) return;
    layers_[index].visible = !layers_[index].visible;
    emitChange();
}

void InkLayersPanel::toggleLocked(int index) {
    if (index < 0 || index >= layers_.size()) return;
    layers_[index].locked = !layers_[index].locked;
    emitChange();
}

void InkLayersPanel::setOpacity(int index, double opacity) {
    if (index < 0 || index >= layers_.size()) return;
    const double v = std::clamp(opacity, 0.0, 1.0);
    if (v == layers_[index].opacity) return;
    layers_[index].opacity = v;
    emitChange();
}

void InkLayersPanel::startRename(int index) {
    if (index < 0 || index >= layers_.size() || multi_) return;
    renaming_ = index;
    emit changed();
}

void InkLayersPanel::commitRename(const QString& text) {
    if (!renaming_) return;
    const int index = *renaming_;
    renaming_.reset();
    const QString name = text.trimmed();
    if (name.isEmpty() || index >= layers_.size() || name == layers_[index].name) {
        emit changed();
        return;
    }
    layers_[index].name = name;
    emitChange();
}

void InkLayersPanel::cancelRename() {
    renaming_.reset();
    emit changed();
}

void InkLayersPanel::reorder(int fromDisplay, int toDisplay) {
    const int n = int(layers_.size());
    if (fromDisplay < 0 || fromDisplay >= n || toDisplay < 0 || toDisplay > n) return;
    if (fromDisplay < toDisplay) --toDisplay;
    if (fromDisplay == toDisplay) return;
    QList<InkLayer> shown(layers_.crbegin(), layers_.crend());
    const InkLayer moved = shown.takeAt(fromDisplay);
    shown.insert(std::min<int>(toDisplay, shown.size()), moved);
    layers_ = QList<InkLayer>(shown.crbegin(), shown.crend());
    renaming_.reset();
    emitChange();
}

void InkLayersPanel::mergeDown(int index) {
    if (index <= 0 || index >= layers_.size() || layers_.size() < 2) return;
    const InkLayer source = layers_[index];
    const InkLayer target = layers_[index - 1];
    auto asking = ask(bilingual(QStringLiteral("Merge down?"), QStringLiteral("向下合并？")),
                      bilingual(QStringLiteral("Strokes on %1 will be moved into %2 and the source layer removed. This "
                                               "action cannot be undone."),
                                QStringLiteral("%1 图层的笔迹将合并到%2图层，源图层会被移除。此操作无法撤销。"))
                          .arg(ilp_detail::quoted(source.name), ilp_detail::quoted(target.name)),
                      bilingual(QStringLiteral("Merge down"), QStringLiteral("向下合并")));
    auto apply = [](InkLayersPanel& p, int sourceId, int targetId) {
        const auto it = std::find_if(p.layers_.begin(), p.layers_.end(), [&](const InkLayer& l) { return l.id == sourceId; });
        if (it == p.layers_.end()) return;
        p.layers_.erase(it);
        if (p.active_ == sourceId) p.active_ = targetId;
        p.renaming_.reset();
        p.emitChange(std::nullopt, sourceId, targetId);
    };
    auto running = ilp_detail::mergeAfterAsking(QPointer<InkLayersPanel>(this), std::move(asking), source.id, target.id,
                                                std::move(apply));
}

void InkLayersPanel::deleteLayer(int index) {
    if (index < 0 || index >= layers_.size() || layers_.size() < 2) return;
    const InkLayer layer = layers_[index];
    auto asking = ask(bilingual(QStringLiteral("Delete layer?"), QStringLiteral("删除图层？")),
                      bilingual(QStringLiteral("All strokes on %1 will be removed. You can undo once afterwards."),
                                QStringLiteral("%1 图层上的所有笔迹将被删除。删除后可撤销一次。"))
                          .arg(ilp_detail::quoted(layer.name)),
                      bilingual(QStringLiteral("Delete"), QStringLiteral("删除")));
    auto apply = [](InkLayersPanel& p, QList<int> ids) {
        const int id = ids.value(0);
        const auto it = std::find_if(p.layers_.begin(), p.layers_.end(), [&](const InkLayer& l) { return l.id == id; });
        if (it == p.layers_.end() || p.layers_.size() < 2) return;
        const int index = int(it - p.layers_.begin());
        p.layers_.erase(it);
        if (p.active_ == id) p.active_ = p.layers_.first().id;
        if (p.renaming_ == index) p.renaming_.reset();
        p.emitChange(id);
    };
    auto running = ilp_detail::deleteAfterAsking(QPointer<InkLayersPanel>(this), std::move(asking), QList<int>{layer.id},
                                                 std::move(apply));
}

void InkLayersPanel::enterMultiSelect() {
    multi_ = true;
    renaming_.reset();
    ticked_.clear();
    emit changed();
}

void InkLayersPanel::exitMultiSelect() {
    multi_ = false;
    ticked_.clear();
    emit changed();
}

void InkLayersPanel::toggleTicked(int id) {
    if (!ticked_.removeOne(id)) ticked_ << id;
    emit changed();
}

void InkLayersPanel::bulkSetVisible(bool visible) {
    if (ticked_.isEmpty()) return;
    for (InkLayer& l : layers_)
        if (ticked_.contains(l.id)) l.visible = visible;
    emitChange();
}

void InkLayersPanel::bulkDelete() {
    if (!canBulkDelete()) return;
    auto asking = ask(bilingual(QStringLiteral("Delete %1 layers?"), QStringLiteral("删除 %1 个图层？")).arg(ticked_.size()),
                      bilingual(QStringLiteral("All strokes on the selected layers will also be deleted. This can be undone."),
                                QStringLiteral("所选图层上的所有笔画也将被删除。此操作可以撤销。")),
                      bilingual(QStringLiteral("Delete"), QStringLiteral("删除")));
    auto apply = [](InkLayersPanel& p, QList<int> ids) {
        QList<InkLayer> kept;
        for (const InkLayer& l : p.layers_)
            if (!ids.contains(l.id)) kept << l;
        if (kept.isEmpty()) return;
        p.layers_ = kept;
        if (ids.contains(p.active_)) p.active_ = p.layers_.first().id;
        p.ticked_.clear();
        p.multi_ = false;
        p.renaming_.reset();
        emit p.changed();
        // One report per layer, in the order they were ticked, each with the
        // final list.
        for (int id : ids) {
            InkLayersChange c;
            c.layers = p.layers_;
            c.activeLayerId = p.active_;
            c.deletedLayerId = id;
            if (p.onChanged_) p.onChanged_(c);
        }
    };
    auto running = ilp_detail::deleteAfterAsking(QPointer<InkLayersPanel>(this), std::move(asking), ticked_, std::move(apply));
}
