#include "core/decoration/sticker_pack_registry.h"

#include "utils/bilingual.h"

#include <algorithm>

namespace tessik::detail_sticker_packs {

std::function<QString()> names(const char* en, const char* zh) {
    return [en, zh] { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
}

StickerSpec spec(const char* id, const char* icon, StickerCategory category, std::optional<Json> extras, const char* pack) {
    return StickerSpec{QString::fromLatin1(id), icon ? std::optional<QString>(QString::fromLatin1(icon)) : std::nullopt, category,
                       std::move(extras), pack ? std::optional<QString>(QString::fromLatin1(pack)) : std::nullopt};
}

StickerPack stickersPack() {
    static const struct {
        const char* id;
        const char* icon;
        StickerCategory category;
        const char* tint;
    } rows[] = {
        {"sticker-heart", "favorite", StickerCategory::mood, "#E53935"},
        {"sticker-star", "star", StickerCategory::basic, "#FFB300"},
        {"sticker-thumb-up", "thumb_up", StickerCategory::mood, "#1E88E5"},
        {"sticker-lightbulb", "lightbulb", StickerCategory::basic, "#FBC02D"},
        {"sticker-bookmark", "bookmark", StickerCategory::basic, "#D32F2F"},
        {"sticker-fire", "local_fire_department", StickerCategory::mood, "#FB8C00"},
        {"sticker-celebration", "celebration", StickerCategory::mood, "#8E24AA"},
        {"sticker-trophy", "emoji_events", StickerCategory::mood, "#F9A825"},
        {"sticker-sparkle", "auto_awesome", StickerCategory::basic, "#7B1FA2"},
        {"sticker-flag", "flag", StickerCategory::basic, "#C62828"},
        {"sticker-check", "check_circle", StickerCategory::basic, "#43A047"},
        {"sticker-cross", "cancel", StickerCategory::basic, "#E53935"},
    };
    StickerPack p{QStringLiteral("builtin.stickers"), names("Stickers", "贴纸"), QStringLiteral("emoji_emotions_outlined"), {}};
    for (const auto& r : rows) p.items << spec(r.id, r.icon, r.category, Json{{"tint_color", r.tint}}, "builtin.stickers");
    return p;
}

StickerPack stampsPack() {
    static const char* const rows[][5] = {
        {"stamp-done", "done", "#2E7D32", "rounded_rect", ""},
        {"stamp-urgent", "priority_high", "#C62828", "starburst", ""},
        {"stamp-info", "info", "#1565C0", "circle", ""},
        {"stamp-warning", "warning", "#EF6C00", "hexagon", ""},
        {"stamp-label", "label", "#6A1B9A", "rounded_rect", ""},
        {"stamp-new", "new_releases", "#D81B60", "starburst", ""},
        {"stamp-verified", "verified", "#0277BD", "shield", ""},
        {"stamp-pending", "schedule", "#616161", "oval", ""},
        {"stamp-paid", "payments", "#388E3C", "oval", ""},
        {"stamp-locked", "lock", "#424242", "shield", ""},
        {"stamp-cn-cang", "", "#9E2B25", "square", "intaglio"},
        {"stamp-cn-yiyue", "", "#9E2B25", "square", "intaglio"},
        {"stamp-cn-yuanchuang", "", "#9E2B25", "square", "relief"},
        {"stamp-cn-yue", "", "#9E2B25", "square", "relief"},
        {"stamp-cn-yin", "", "#9E2B25", "square", "intaglio"},
    };
    StickerPack p{QStringLiteral("builtin.stamps"), names("Stamps", "印章"), QStringLiteral("verified_outlined"), {}};
    for (const auto& r : rows) {
        Json extras = Json{{"render", "stamp"}, {"stamp_border", true}, {"tint_color", r[2]}, {"stamp_shape", r[3]}};
        if (*r[4]) extras["stamp_ink"] = r[4];
        p.items << spec(r[0], *r[1] ? r[1] : nullptr, StickerCategory::basic, std::move(extras), "builtin.stamps");
    }
    return p;
}

StickerPack tapePack() {
    static const char* const rows[][3] = {
        {"tape-yellow-solid", "#FFE082", "solid"},   {"tape-pink-solid", "#F8BBD0", "solid"},
        {"tape-green-solid", "#C5E1A5", "solid"},    {"tape-blue-solid", "#90CAF9", "solid"},
        {"tape-yellow-stripe", "#FFE082", "stripe"}, {"tape-pink-stripe", "#F8BBD0", "stripe"},
        {"tape-green-stripe", "#C5E1A5", "stripe"},  {"tape-blue-stripe", "#90CAF9", "stripe"},
    };
    StickerPack p{QStringLiteral("builtin.tape"), names("Tape", "胶带"), QStringLiteral("horizontal_rule"), {}};
    for (const auto& r : rows) {
        p.items << spec(r[0], nullptr, StickerCategory::basic, Json{{"render", "tape"}, {"tape_color", r[1]}, {"tape_pattern", r[2]}},
                        "builtin.tape");
    }
    return p;
}

StickerPack stickyNotesPack() {
    StickerPack p{QStringLiteral("builtin.stickyNotes"), names("Sticky Notes", "便签"), QStringLiteral("sticky_note_2_outlined"), {}};
    for (const char* id : {"sticky-note-yellow", "sticky-note-pink", "sticky-note-green", "sticky-note-blue"}) {
        p.items << spec(id, "sticky_note_2_outlined", StickerCategory::stickyNote, std::nullopt, "builtin.stickyNotes");
    }
    return p;
}

Json extrasOf(const StickerSpec& s, bool withPack) {
    Json extras = s.extras && s.extras->is_object() ? *s.extras : Json::object();
    if (withPack && s.packId) extras["pack_id"] = json::toStd(*s.packId);
    if (s.resourceId.startsWith(QLatin1String("sticky-note-"))) {
        extras["bg_color"] = json::toStd(sticker_packs::stickyNoteColor(s.resourceId));
        extras["text_color"] = "#212121";
        extras["text"] = "";
    }
    return extras;
}

Decoration decorationOf(const StickerSpec& s, bool withPack) {
    Decoration d;
    d.kind = s.resourceId.startsWith(QLatin1String("sticky-note-")) ? DecorationKind::stickyNote : DecorationKind::sticker;
    d.resourceId = s.resourceId;
    d.anchor = DecorationAnchor{};
    d.transform = DecorationTransform::make();
    Json extras = extrasOf(s, withPack);
    if (!extras.empty()) d.extras = std::move(extras);
    return d;
}

}  // namespace tessik::detail_sticker_packs

namespace sticker_packs {

const QList<AssetStickerPackDef>& assetPackDefs() {
    static const QList<AssetStickerPackDef> defs{
        {QStringLiteral("builtin.dude"), QStringLiteral("assets/decorations/dude"), QStringLiteral("pets"),
         tessik::detail_sticker_packs::names("Dude", "墨墨"), 5, StickerCategory::mood,
         {QStringLiteral("ink-cat-happy"), QStringLiteral("ink-cat-curious"), QStringLiteral("ink-cat-blissful"),
          QStringLiteral("ink-cat-flower"), QStringLiteral("ink-cat-sleeping"), QStringLiteral("ink-cat-angel"),
          QStringLiteral("ink-cat-alert"), QStringLiteral("ink-cat-nervous"), QStringLiteral("ink-cat-startled"),
          QStringLiteral("ink-cat-sulking"), QStringLiteral("ink-cat-angry"), QStringLiteral("ink-cat-crying")}},
    };
    return defs;
}

QList<StickerPack> buildBuiltInPacks() {
    using namespace tessik::detail_sticker_packs;
    return {stickersPack(), stampsPack(), tapePack(), stickyNotesPack()};
}

QList<StickerPack> buildAssetStickerPacks() {
    QList<StickerPack> out;
    for (const AssetStickerPackDef& def : assetPackDefs()) {
        StickerPack p{def.id, def.name, def.icon, {}};
        for (const QString& id : def.resourceIds) p.items << StickerSpec{id, std::nullopt, def.category, Json{{"render", "asset"}}, def.id};
        out << p;
    }
    return out;
}

QList<StickerPack> buildMaterialLibraryPack(QList<StickerSpec> items) {
    return {StickerPack{kLibraryPackId, tessik::detail_sticker_packs::names("Material Library", "素材库"),
                        QStringLiteral("collections_bookmark_outlined"), std::move(items)}};
}

const QList<StickerSpec>& placeholderSpecs() {
    using tessik::detail_sticker_packs::spec;
    using C = StickerCategory;
    static const QList<StickerSpec> specs{
        spec("placeholder-arrow-right", "arrow_right_alt", C::basic, std::nullopt, nullptr),
        spec("placeholder-check", "check_circle", C::basic, std::nullopt, nullptr),
        spec("placeholder-star", "star", C::basic, std::nullopt, nullptr),
        spec("placeholder-bookmark", "bookmark", C::basic, std::nullopt, nullptr),
        spec("placeholder-heart", "favorite", C::mood, std::nullopt, nullptr),
        spec("placeholder-smile", "sentiment_satisfied_alt", C::mood, std::nullopt, nullptr),
        spec("placeholder-fire", "local_fire_department", C::mood, std::nullopt, nullptr),
        spec("placeholder-coffee", "local_cafe", C::mood, std::nullopt, nullptr),
        spec("placeholder-flower", "local_florist", C::season, std::nullopt, nullptr),
        spec("placeholder-sun", "wb_sunny", C::season, std::nullopt, nullptr),
        spec("placeholder-leaf", "eco", C::season, std::nullopt, nullptr),
        spec("placeholder-snow", "ac_unit", C::season, std::nullopt, nullptr),
        spec("sticky-note-yellow", "sticky_note_2_outlined", C::stickyNote, std::nullopt, nullptr),
        spec("sticky-note-pink", "sticky_note_2_outlined", C::stickyNote, std::nullopt, nullptr),
        spec("sticky-note-green", "sticky_note_2_outlined", C::stickyNote, std::nullopt, nullptr),
        spec("sticky-note-blue", "sticky_note_2_outlined", C::stickyNote, std::nullopt, nullptr),
    };
    return specs;
}

std::optional<QString> assetPathForStickerResourceId(const QString& resourceId) {
    static const QHash<QString, QString> dirs = [] {
        QHash<QString, QString> m;
        for (const AssetStickerPackDef& def : assetPackDefs()) {
            for (const QString& id : def.resourceIds) m.insert(id, def.assetDir);
        }
        return m;
    }();
    const auto it = dirs.constFind(resourceId);
    if (it == dirs.constEnd()) return std::nullopt;
    return *it + QLatin1Char('/') + resourceId + QStringLiteral(".tesdeco");
}

const QHash<QString, int>& assetPackDefaultScores() {
    static const QHash<QString, int> scores = [] {
        QHash<QString, int> m;
        for (const AssetStickerPackDef& def : assetPackDefs()) m.insert(def.id, def.defaultScore);
        return m;
    }();
    return scores;
}

QString stickyNoteColor(const QString& resourceId) {
    static const QHash<QString, QString> colours = {{QStringLiteral("sticky-note-yellow"), QStringLiteral("#FFEB3B")},
                                                    {QStringLiteral("sticky-note-pink"), QStringLiteral("#F8BBD0")},
                                                    {QStringLiteral("sticky-note-green"), QStringLiteral("#C5E1A5")},
                                                    {QStringLiteral("sticky-note-blue"), QStringLiteral("#90CAF9")}};
    return colours.value(resourceId, QStringLiteral("#FFEB3B"));
}

QString assetFilePath(const QString& assetPath) { return QStringLiteral(":/") + assetPath; }

}  // namespace sticker_packs

const StickerPackRegistry& StickerPackRegistry::instance() {
    static const StickerPackRegistry registry;
    return registry;
}

StickerPackRegistry::StickerPackRegistry() {
    packs_ = sticker_packs::buildBuiltInPacks();
    packs_ << sticker_packs::buildAssetStickerPacks();
    packs_ << sticker_packs::buildMaterialLibraryPack();
}

std::optional<StickerSpec> StickerPackRegistry::findSpecByResourceId(const QString& resourceId) const {
    for (const StickerPack& p : packs_) {
        for (const StickerSpec& s : p.items) {
            if (s.resourceId == resourceId) return s;
        }
    }
    return std::nullopt;
}

std::optional<QString> StickerPackRegistry::iconForResourceId(const QString& resourceId) const {
    if (const std::optional<StickerSpec> s = findSpecByResourceId(resourceId)) return s->icon;
    for (const StickerSpec& s : sticker_packs::placeholderSpecs()) {
        if (s.resourceId == resourceId) return s.icon;
    }
    return std::nullopt;
}

QList<StickerPack> StickerPackRegistry::orderedByFavorites(const QStringList& favoriteIds) {
    QHash<QString, int> place;
    for (int i = 0; i < favoriteIds.size(); ++i) place.insert(favoriteIds[i], i);
    QList<StickerPack> favourites, others;
    for (const StickerPack& p : instance().allPacks()) (place.contains(p.id) ? favourites : others) << p;
    std::stable_sort(favourites.begin(), favourites.end(),
                     [&](const StickerPack& a, const StickerPack& b) { return place.value(a.id) < place.value(b.id); });
    return favourites + others;
}

int StickerPackRegistry::packScore(const StickerPack& pack, const QStringList& favoriteIds, const QStringList& recentIds) {
    if (pack.id == sticker_packs::kLibraryPackId) return -1;
    const QSet<QString> recent(recentIds.cbegin(), recentIds.cend());
    int hits = 0;
    for (const StickerSpec& s : pack.items) hits += recent.contains(s.resourceId) ? 1 : 0;
    static const QHash<QString, int> weights = {{QStringLiteral("builtin.stickers"), 4},
                                                {QStringLiteral("builtin.stamps"), 3},
                                                {QStringLiteral("builtin.tape"), 2},
                                                {QStringLiteral("builtin.stickyNotes"), 1}};
    const int weight = weights.value(pack.id, sticker_packs::assetPackDefaultScores().value(pack.id, 0));
    return 100 * hits + 50 * (favoriteIds.contains(pack.id) ? 1 : 0) + 10 * weight;
}

QList<StickerPack> StickerPackRegistry::orderedByScore(const QList<StickerPack>& packs, const QStringList& favoriteIds,
                                                       const QStringList& recentIds) {
    QList<QPair<StickerPack, int>> scored;
    for (const StickerPack& p : packs) scored << qMakePair(p, packScore(p, favoriteIds, recentIds));
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QList<StickerPack> out;
    for (const auto& [p, score] : scored) out << p;
    return out;
}

QList<StickerPack> StickerPackRegistry::withLibrary(const StickerPack& library) {
    QList<StickerPack> out;
    for (const StickerPack& p : instance().allPacks()) {
        if (p.id != sticker_packs::kLibraryPackId) out << p;
    }
    out << library;
    return out;
}

Decoration buildDecorationFromSpec(const StickerSpec& spec) { return tessik::detail_sticker_packs::decorationOf(spec, true); }

Decoration previewDecorationFromSpec(const StickerSpec& spec) {
    Decoration d = tessik::detail_sticker_packs::decorationOf(spec, false);
    d.id = QStringLiteral("preview-") + spec.resourceId;
    return d;
}
