#include "widgets/tags/tag_chip_cache.h"

#include "core/tags/tag_service.h"
#include "models/tag_clock.h"
#include "widgets/tags/tag_color_utils.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <vector>

OrderedMap<QString, TagChipCache::CachedStyle>& TagChipCache::cache() {
    static OrderedMap<QString, CachedStyle> map;
    return map;
}

void TagChipCache::watchStore() {
    // Styles of one vault must not show for the same ids in the next one.
    static QPointer<TagServiceV2> watched;
    TagServiceV2* store = &TagServiceV2::instance();
    if (watched == store) return;
    watched = store;
    QObject::connect(store, &TagServiceV2::vaultChanged, store, [] { TagChipCache::clear(); });
    // A style stored by anyone (the tag center, an action, its undo) shows at once.
    QObject::connect(store, &TagServiceV2::updates, store, [](const TagUpdateEvent& e) {
        if (e.type == TagUpdateType::styleUpdated) TagChipCache::invalidate(e.tagId);
    });
}

TagStyle TagChipCache::getStyle(const QString& tagId) {
    watchStore();
    const qint64 now = tag_clock::nowMs();
    if (const CachedStyle* hit = cache().find(tagId); hit && now - hit->cachedAt <= kMaxAgeMs) return hit->style;
    if (cache().size() > kMaxEntries) evictOldest();
    const TagStyle style = TagServiceV2::instance().getStyle(tagId);
    cache().insert(tagId, CachedStyle{style, now});
    return style;
}

void TagChipCache::evictOldest() {
    std::vector<std::pair<qint64, QString>> byAge;
    for (const auto& [id, entry] : cache()) byAge.emplace_back(entry.cachedAt, id);
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t n = byAge.size() / 5;
    QSet<QString> drop;
    for (size_t i = 0; i < n; ++i) drop.insert(byAge[i].second);
    cache().removeIf([&](const QString& id, const CachedStyle&) { return drop.contains(id); });
}

void TagChipCache::invalidate(const QString& tagId) { cache().remove(tagId); }

void TagChipCache::clear() { cache().clear(); }

qsizetype TagChipCache::size() { return cache().size(); }

// ---------------------------------------------------------------- cached chip

void CachedTagChipModel::setTagId(const QString& v) {
    if (tagId_ == v) return;
    tagId_ = v;
    Q_EMIT inputChanged();
    recompute();
}

void CachedTagChipModel::setVariant(Variant v) {
    if (variant_ == v) return;
    variant_ = v;
    Q_EMIT inputChanged();
    recompute();
}

void CachedTagChipModel::setDark(bool v) {
    if (dark_ == v) return;
    dark_ = v;
    Q_EMIT inputChanged();
    recompute();
}

void CachedTagChipModel::setFontSize(double v) {
    if (fontSize_ == v) return;
    fontSize_ = v;
    Q_EMIT inputChanged();
    recompute();
}

void CachedTagChipModel::recompute() {
    const TagStyle style = TagChipCache::getStyle(tagId_);
    const TagNodePtr node = TagServiceV2::instance().getTag(tagId_);
    label_ = node ? node->name : tagId_;
    const QColor primary = style.getPrimaryColor(dark_ ? Brightness::dark : Brightness::light);
    switch (variant_) {
        case Variant::filled:
            background_ = primary;
            foreground_ = TagColorUtils::contrastColor(primary);
            border_ = QColor::fromRgba(0x00000000);
            break;
        case Variant::soft:
            background_ = TagColorUtils::withAlpha(primary, 0.15);
            foreground_ = primary;
            border_ = TagColorUtils::withAlpha(primary, 0.3);
            break;
        case Variant::outlined:
            background_ = QColor::fromRgba(0x00000000);
            foreground_ = primary;
            border_ = primary;
            break;
    }
    const std::optional<TagIconGlyph> glyph = style.icon.iconData();
    iconGlyph_ = glyph ? glyph->text() : QString();
    Q_EMIT appearanceChanged();
}
