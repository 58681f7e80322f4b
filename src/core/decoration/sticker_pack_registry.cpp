#include "core/decoration/sticker_pack_registry.h"

#include "utils/bilingual.h"

#include <algorithm>

namespace tessik::detail_sticker_packs {

StickerDef stickerDef(const char* id, const char* pack, std::optional<Json> extras) {
    return StickerDef{QString::fromLatin1(id), QString::fromLatin1(pack), std::move(extras)};
}

}  // namespace tessik::detail_sticker_packs

const StickerPackRegistry& StickerPackRegistry::instance() {
    static const StickerPackRegistry registry;
    return registry;
}

StickerPackRegistry::StickerPackRegistry() {
    using tessik::detail_sticker_packs::stickerDef;
    static const char* const stickers[][2] = {
        {"sticker-heart", "#E53935"},    {"sticker-star", "#FFB300"},     {"sticker-thumb-up", "#1E88E5"},
        {"sticker-lightbulb", "#FBC02D"}, {"sticker-bookmark", "#D32F2F"}, {"sticker-fire", "#FB8C00"},
        {"sticker-celebration", "#8E24AA"}, {"sticker-trophy", "#F9A825"}, {"sticker-sparkle", "#7B1FA2"},
        {"sticker-flag", "#C62828"},     {"sticker-check", "#43A047"},    {"sticker-cross", "#E53935"},
    };
    for (const auto& s : stickers) stickers_ << stickerDef(s[0], "builtin.stickers", Json{{"tint_color", s[1]}});

    static const char* const stamps[][4] = {
        {"stamp-done", "#2E7D32", "rounded_rect", ""},     {"stamp-urgent", "#C62828", "starburst", ""},
        {"stamp-info", "#1565C0", "circle", ""},           {"stamp-warning", "#EF6C00", "hexagon", ""},
        {"stamp-label", "#6A1B9A", "rounded_rect", ""},    {"stamp-new", "#D81B60", "starburst", ""},
        {"stamp-verified", "#0277BD", "shield", ""},       {"stamp-pending", "#616161", "oval", ""},
        {"stamp-paid", "#388E3C", "oval", ""},             {"stamp-locked", "#424242", "shield", ""},
        {"stamp-cn-cang", "#9E2B25", "square", "intaglio"}, {"stamp-cn-yiyue", "#9E2B25", "square", "intaglio"},
        {"stamp-cn-yuanchuang", "#9E2B25", "square", "relief"}, {"stamp-cn-yue", "#9E2B25", "square", "relief"},
        {"stamp-cn-yin", "#9E2B25", "square", "intaglio"},
    };
    for (const auto& s : stamps) {
        Json extras = Json{{"render", "stamp"}, {"stamp_border", true}, {"tint_color", s[1]}, {"stamp_shape", s[2]}};
        if (*s[3]) extras["stamp_ink"] = s[3];
        stickers_ << stickerDef(s[0], "builtin.stamps", std::move(extras));
    }

    static const char* const tapes[][3] = {
        {"tape-yellow-solid", "#FFE082", "solid"},  {"tape-pink-solid", "#F8BBD0", "solid"},
        {"tape-green-solid", "#C5E1A5", "solid"},   {"tape-blue-solid", "#90CAF9", "solid"},
        {"tape-yellow-stripe", "#FFE082", "stripe"}, {"tape-pink-stripe", "#F8BBD0", "stripe"},
        {"tape-green-stripe", "#C5E1A5", "stripe"}, {"tape-blue-stripe", "#90CAF9", "stripe"},
    };
    for (const auto& t : tapes) {
        stickers_ << stickerDef(t[0], "builtin.tape", Json{{"render", "tape"}, {"tape_color", t[1]}, {"tape_pattern", t[2]}});
    }

    for (const char* id : {"sticky-note-yellow", "sticky-note-pink", "sticky-note-green", "sticky-note-blue"}) {
        stickers_ << stickerDef(id, "builtin.stickyNotes", std::nullopt);
    }
}

std::optional<StickerDef> StickerPackRegistry::findByResourceId(const QString& resourceId) const {
    for (const StickerDef& s : stickers_) {
        if (s.resourceId == resourceId) return s;
    }
    return std::nullopt;
}

QList<StickerPack> StickerPackRegistry::allPacks() {
    return {
        {QStringLiteral("builtin.stickers"), bilingual(QStringLiteral("Stickers"), QStringLiteral("贴纸")), QStringLiteral("emoji_emotions")},
        {QStringLiteral("builtin.stamps"), bilingual(QStringLiteral("Stamps"), QStringLiteral("印章")), QStringLiteral("approval")},
        {QStringLiteral("builtin.tape"), bilingual(QStringLiteral("Washi Tape"), QStringLiteral("和纸胶带")), QStringLiteral("straighten")},
        {QStringLiteral("builtin.stickyNotes"), bilingual(QStringLiteral("Sticky Notes"), QStringLiteral("便利贴")), QStringLiteral("sticky_note_2")},
        {QStringLiteral("user.library"), bilingual(QStringLiteral("My Library"), QStringLiteral("我的素材库")), QStringLiteral("collections")},
    };
}

QList<StickerPack> StickerPackRegistry::orderedByFavorites(const QStringList& favoriteIds) {
    const QList<StickerPack> all = allPacks();
    QList<StickerPack> out;
    for (const QString& id : favoriteIds) {
        for (const StickerPack& p : all) {
            if (p.id == id && !std::any_of(out.cbegin(), out.cend(), [&](const StickerPack& o) { return o.id == id; })) out << p;
        }
    }
    for (const StickerPack& p : all) {
        if (!favoriteIds.contains(p.id)) out << p;
    }
    return out;
}
