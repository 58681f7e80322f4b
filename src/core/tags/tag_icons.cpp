// The built-in tag icon map: icon name to its glyph in the Material Icons font.
// The names are also the icon vocabulary offered to the AI assistant.
#include "core/tags/tag_style.h"

#include <QtCore/QHash>

namespace {

struct IconEntry {
    const char16_t* name;
    const char16_t* glyph;
    char32_t codepoint;
};

// Order matters: it is the order of TagIcon::availableIcons().
const IconEntry kIcons[] = {
    {u"work", u"work", 0xe8f9},
    {u"briefcase", u"business_center", 0xeb3f},
    {u"task", u"task_alt", 0xe2e6},
    {u"check", u"check_circle", 0xe86c},
    {u"calendar", u"calendar_today", 0xe935},
    {u"clock", u"schedule", 0xe8b5},
    {u"alarm", u"alarm", 0xe855},
    {u"target", u"track_changes", 0xe8e1},
    {u"timer", u"timer", 0xe425},
    {u"event", u"event", 0xe878},
    {u"schedule", u"date_range", 0xe916},
    {u"clipboard", u"assignment", 0xe85d},
    {u"todo", u"checklist", 0xe6b1},
    {u"done", u"done_all", 0xe877},
    {u"progress", u"pending_actions", 0xf1bb},
    {u"star", u"star", 0xe838},
    {u"flag", u"flag", 0xe153},
    {u"bookmark", u"bookmark", 0xe866},
    {u"pin", u"push_pin", 0xf10d},
    {u"alert", u"error", 0xe000},
    {u"warning", u"warning", 0xe002},
    {u"info", u"info", 0xe88e},
    {u"priority", u"priority_high", 0xe645},
    {u"verified", u"verified", 0xef76},
    {u"new", u"fiber_new", 0xe05e},
    {u"trending", u"trending_up", 0xe8e5},
    {u"hot", u"whatshot", 0xe80e},
    {u"home", u"home", 0xe88a},
    {u"folder", u"folder", 0xe2c7},
    {u"label", u"label", 0xe892},
    {u"tag", u"local_offer", 0xe54e},
    {u"archive", u"archive", 0xe149},
    {u"inbox", u"inbox", 0xe156},
    {u"list", u"list", 0xe896},
    {u"grid", u"grid_view", 0xe9b0},
    {u"category", u"category", 0xe574},
    {u"dashboard", u"dashboard", 0xe871},
    {u"palette", u"palette", 0xe40a},
    {u"brush", u"brush", 0xe3ae},
    {u"camera", u"camera_alt", 0xe3b0},
    {u"music", u"music_note", 0xe405},
    {u"movie", u"movie", 0xe02c},
    {u"design", u"design_services", 0xf10a},
    {u"photo", u"photo", 0xe410},
    {u"video", u"videocam", 0xe04b},
    {u"mic", u"mic", 0xe029},
    {u"draw", u"draw", 0xe746},
    {u"edit", u"edit", 0xe3c9},
    {u"color", u"color_lens", 0xe3b7},
    {u"image", u"image", 0xe3f4},
    {u"book", u"book", 0xe865},
    {u"school", u"school", 0xe80c},
    {u"science", u"science", 0xea4b},
    {u"code", u"code", 0xe86f},
    {u"lightbulb", u"lightbulb", 0xe0f0},
    {u"brain", u"psychology", 0xea4a},
    {u"idea", u"emoji_objects", 0xea24},
    {u"library", u"local_library", 0xe54b},
    {u"quiz", u"quiz", 0xf04c},
    {u"article", u"article", 0xef42},
    {u"note", u"note", 0xe06f},
    {u"notebook", u"menu_book", 0xea19},
    {u"language", u"translate", 0xe8e2},
    {u"history", u"history", 0xe889},
    {u"research", u"manage_search", 0xf02f},
    {u"health", u"health_and_safety", 0xe1d5},
    {u"fitness", u"fitness_center", 0xeb43},
    {u"heart", u"favorite", 0xe87d},
    {u"meditation", u"self_improvement", 0xea78},
    {u"food", u"restaurant", 0xe56c},
    {u"sleep", u"bedtime", 0xef44},
    {u"spa", u"spa", 0xeb4c},
    {u"run", u"directions_run", 0xe566},
    {u"bike", u"directions_bike", 0xe52f},
    {u"water", u"water_drop", 0xe798},
    {u"medicine", u"medication", 0xf033},
    {u"pet", u"pets", 0xe91d},
    {u"money", u"attach_money", 0xe227},
    {u"wallet", u"account_balance_wallet", 0xe850},
    {u"bank", u"account_balance", 0xe84f},
    {u"chart", u"bar_chart", 0xe26b},
    {u"savings", u"savings", 0xe2eb},
    {u"receipt", u"receipt", 0xe8b0},
    {u"shopping", u"shopping_cart", 0xe8cc},
    {u"store", u"store", 0xe8d1},
    {u"gift", u"card_giftcard", 0xe8f6},
    {u"people", u"people", 0xe7fb},
    {u"person", u"person", 0xe7fd},
    {u"group", u"group", 0xe7ef},
    {u"chat", u"chat", 0xe0b7},
    {u"email", u"email", 0xe0be},
    {u"call", u"call", 0xe0b0},
    {u"share", u"share", 0xe80d},
    {u"forum", u"forum", 0xe0bf},
    {u"family", u"family_restroom", 0xf1a2},
    {u"celebration", u"celebration", 0xea65},
    {u"cake", u"cake", 0xe7e9},
    {u"travel", u"flight", 0xe539},
    {u"car", u"directions_car", 0xe531},
    {u"map", u"map", 0xe55b},
    {u"location", u"location_on", 0xe0c8},
    {u"explore", u"explore", 0xe87a},
    {u"hotel", u"hotel", 0xe53a},
    {u"beach", u"beach_access", 0xeb3e},
    {u"mountain", u"terrain", 0xe564},
    {u"train", u"train", 0xe570},
    {u"ship", u"directions_boat", 0xe532},
    {u"world", u"public", 0xe80b},
    {u"compass", u"explore", 0xe87a},
    {u"computer", u"computer", 0xe30a},
    {u"phone", u"phone", 0xe0cd},
    {u"cloud", u"cloud", 0xe2bd},
    {u"link", u"link", 0xe157},
    {u"api", u"api", 0xf1b7},
    {u"bug", u"bug_report", 0xe868},
    {u"terminal", u"terminal", 0xeb8e},
    {u"database", u"storage", 0xe1db},
    {u"security", u"security", 0xe32a},
    {u"wifi", u"wifi", 0xe63e},
    {u"bluetooth", u"bluetooth", 0xe1a7},
    {u"download", u"download", 0xf090},
    {u"upload", u"upload", 0xf09b},
    {u"settings", u"settings", 0xe8b8},
    {u"sun", u"wb_sunny", 0xe430},
    {u"moon", u"dark_mode", 0xe51c},
    {u"rain", u"umbrella", 0xf1ad},
    {u"snow", u"ac_unit", 0xeb3b},
    {u"flower", u"local_florist", 0xe545},
    {u"tree", u"park", 0xea63},
    {u"leaf", u"eco", 0xea35},
    {u"fire", u"local_fire_department", 0xef55},
    {u"bolt", u"bolt", 0xea0b},
    {u"key", u"key", 0xe73c},
    {u"lock", u"lock", 0xe897},
    {u"trophy", u"emoji_events", 0xea23},
    {u"diamond", u"diamond", 0xead5},
    {u"rocket", u"rocket_launch", 0xeb9b},
    {u"magic", u"auto_fix_high", 0xe663},
    {u"puzzle", u"extension", 0xe87b},
    {u"game", u"sports_esports", 0xea28},
    {u"tools", u"build", 0xe869},
    {u"recycle", u"recycling", 0xe760},
    {u"bulb", u"tips_and_updates", 0xe79a},
    {u"thumb_up", u"thumb_up", 0xe8dc},
    {u"smile", u"sentiment_satisfied", 0xe813},
    {u"sad", u"sentiment_dissatisfied", 0xe811},
};

const QHash<QString, TagIconGlyph>& iconIndex() {
    static const QHash<QString, TagIconGlyph> index = [] {
        QHash<QString, TagIconGlyph> h;
        for (const IconEntry& e : kIcons) {
            h.insert(QString::fromUtf16(e.name), TagIconGlyph{QString::fromUtf16(e.glyph), e.codepoint});
        }
        return h;
    }();
    return index;
}

}  // namespace

QString TagIconGlyph::text() const {
    const char32_t cp[] = {codepoint};
    return QString::fromUcs4(cp, 1);
}

QString TagIconGlyph::fontFamily() { return QStringLiteral("Material Icons"); }

QStringList TagIcon::availableIcons() {
    QStringList out;
    for (const IconEntry& e : kIcons) out.append(QString::fromUtf16(e.name));
    return out;
}

std::optional<TagIconGlyph> TagIcon::iconData() const {
    if (type != TagIconType::material || !value) return std::nullopt;
    auto it = iconIndex().constFind(*value);
    if (it == iconIndex().constEnd()) return std::nullopt;
    return *it;
}
