#include "core/tags/tag_style_presets.h"

#include "core/tags/tag_json.h"
#include "models/tag_clock.h"
#include "utils/bilingual.h"

#include <QtCore/QHash>

namespace {

struct KeywordGroup {
    QStringList keywords;
    SemanticColor color;
    const char* icon;
};

const QList<KeywordGroup>& keywordGroups() {
    static const QList<KeywordGroup> groups = {
        {{"urgent", "critical", "asap", "紧急", "重要"}, SemanticColor::danger, "alert"},
        {{"done", "complete", "finished", "完成", "已完成"}, SemanticColor::success, "check"},
        {{"todo", "pending", "later", "待办", "稍后"}, SemanticColor::warning, "clock"},
        {{"star", "favorite", "starred", "收藏", "星标"}, SemanticColor::warning, "star"},
        {{"work", "job", "office", "business", "工作", "职场"}, SemanticColor::work, "briefcase"},
        {{"personal", "private", "life", "个人", "生活"}, SemanticColor::personal, "person"},
        {{"study", "learn", "course", "book", "学习", "读书", "课程"}, SemanticColor::learning, "book"},
        {{"code", "dev", "programming", "tech", "代码", "开发", "技术"}, SemanticColor::info, "code"},
        {{"health", "fitness", "workout", "gym", "健康", "运动", "健身"}, SemanticColor::health, "fitness"},
        {{"money", "finance", "budget", "invest", "理财", "投资", "财务"}, SemanticColor::finance, "money"},
        {{"travel", "trip", "vacation", "旅行", "出行", "旅游"}, SemanticColor::travel, "travel"},
        {{"idea", "creative", "design", "art", "创意", "设计", "想法"}, SemanticColor::creative, "lightbulb"},
        {{"meeting", "call", "team", "people", "会议", "团队", "协作"}, SemanticColor::social, "people"},
    };
    return groups;
}

const SemanticColor kHashPalette[] = {SemanticColor::info,     SemanticColor::success,  SemanticColor::warning,
                                      SemanticColor::personal, SemanticColor::creative, SemanticColor::learning,
                                      SemanticColor::health,   SemanticColor::finance};

bool matchesAny(const QString& lowered, const QStringList& keywords) {
    for (const QString& k : keywords) {
        if (lowered.contains(k)) return true;
    }
    return false;
}

TagStylePreset preset(const char* id, const QString& en, const QString& zh, TagStyle style) {
    return {QLatin1String(id), bilingual(en, zh), std::move(style), true};
}

TagStyle paletteStyle(SemanticColor c, PillVariant v, TagIcon icon, std::optional<double> glow = std::nullopt) {
    TagStyle s = TagStyle::fromSemantic(c, std::move(icon));
    s.variant = v;
    s.glowIntensity = glow;
    return s;
}

TagStyle gradientStyle(const char* from, const char* to, TagIcon icon, std::optional<double> glow = std::nullopt) {
    TagStyle s;
    s.variant = PillVariant::gradient;
    s.gradient = GradientSpec{{QLatin1String(from), QLatin1String(to)}, 135, GradientType::linear};
    s.icon = std::move(icon);
    s.glowIntensity = glow;
    return s;
}

}  // namespace

Json TagStylePreset::toJson() const {
    Json j = Json::object();
    j["id"] = tag_json::str(id);
    j["name"] = tag_json::str(name);
    j["style"] = style.toJson();
    j["is_built_in"] = isBuiltIn;
    return j;
}

namespace SmartPresets {

quint32 nameHash(const QString& name) {
    quint32 h = 0;
    for (const QChar ch : name) {
        h += ch.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= (1u << 30) - 1;
    return h == 0 ? 1 : h;
}

TagStyle styleFromHash(const QString& name) { return TagStyle::fromSemantic(kHashPalette[nameHash(name) % 8]); }

TagStyle suggestForName(const QString& name) {
    // Every build of a tag view asks again for each unstyled tag; the answer
    // depends on the name alone.
    thread_local QHash<QString, TagStyle> known;
    if (const auto it = known.constFind(name); it != known.constEnd()) return *it;
    if (known.size() >= 8192) known.clear();
    TagStyle style = styleFromHash(name);
    const QString lowered = name.toLower();
    for (const KeywordGroup& g : keywordGroups()) {
        if (matchesAny(lowered, g.keywords)) {
            style = TagStyle::fromSemantic(g.color, TagIcon::material(QLatin1String(g.icon)));
            break;
        }
    }
    known.insert(name, style);
    return style;
}

}  // namespace SmartPresets

namespace BuiltInPresets {

QList<TagStylePreset> all() {
    using M = TagIcon;
    return {
        preset("work", "Work", "工作", paletteStyle(SemanticColor::work, PillVariant::filled, M::material("work"))),
        preset("personal", "Personal", "个人",
               paletteStyle(SemanticColor::personal, PillVariant::soft, M::material("person"))),
        preset("important", "Important", "重要",
               paletteStyle(SemanticColor::danger, PillVariant::filled, M::material("star"), 0.3)),
        preset("archive", "Archive", "归档",
               paletteStyle(SemanticColor::neutral, PillVariant::ghost, M::material("archive"))),
        preset("project", "Project", "项目",
               paletteStyle(SemanticColor::creative, PillVariant::outlined, M::material("folder"))),
        preset("idea", "Idea", "灵感",
               paletteStyle(SemanticColor::warning, PillVariant::soft, M::material("lightbulb"), 0.2)),
        preset("urgent", "Urgent", "紧急",
               paletteStyle(SemanticColor::danger, PillVariant::filled, M::material("warning"), 0.4)),
        preset("completed", "Completed", "已完成",
               paletteStyle(SemanticColor::success, PillVariant::soft, M::material("check"))),
        preset("reading", "Reading", "阅读",
               paletteStyle(SemanticColor::learning, PillVariant::soft, M::material("book"))),
        preset("meeting", "Meeting", "会议",
               paletteStyle(SemanticColor::work, PillVariant::glass, M::material("event"))),
        preset("code", "Code", "代码", paletteStyle(SemanticColor::info, PillVariant::outlined, M::material("code"))),
        preset("in_progress", "In Progress", "进行中",
               paletteStyle(SemanticColor::warning, PillVariant::filled, M::material("progress"))),
        preset("ocean", "Ocean", "海洋", gradientStyle("#06B6D4", "#3B82F6", M::material("explore"))),
        preset("sunset", "Sunset", "日落", gradientStyle("#F59E0B", "#EF4444", M::material("sun"))),
        preset("forest", "Forest", "森林", gradientStyle("#10B981", "#059669", M::material("leaf"))),
        preset("aurora", "Aurora", "极光", gradientStyle("#8B5CF6", "#EC4899", M::material("bolt"))),
        preset("journal", "Journal", "日记",
               paletteStyle(SemanticColor::warning, PillVariant::soft, M::emoji(QStringLiteral("📝")))),
        preset(
            "favorite", "Favorite", "收藏",
            paletteStyle(SemanticColor::creative, PillVariant::filled, M::emoji(QStringLiteral("\u2764\uFE0F")), 0.2)),
        preset("travel", "Travel", "旅行",
               paletteStyle(SemanticColor::travel, PillVariant::soft, M::emoji(QStringLiteral("\u2708\uFE0F")))),
        preset("inspiration", "Inspiration", "灵感板",
               gradientStyle("#1E3A8A", "#7C3AED", M::emoji(QStringLiteral("💡")), 0.15)),
    };
}

}  // namespace BuiltInPresets

TagStylePresetManager& TagStylePresetManager::instance() {
    static TagStylePresetManager manager;
    return manager;
}

QCoro::Task<void> TagStylePresetManager::addPreset(TagStylePreset preset) {
    presets_.append(std::move(preset));
    co_return;
}

TagStylePreset TagStylePresetManager::createPresetFromStyle(const QString& name, const TagStyle& style) {
    return {QStringLiteral("custom_%1").arg(tag_clock::nowMs()), name, style, false};
}
