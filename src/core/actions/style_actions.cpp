// set_tag_style: changes the named fields of a tag's chip style, keeping the
// rest, and can be undone to the exact style before.
#include "core/actions/action_def_builder.h"
#include "core/actions/action_params.h"
#include "core/actions/action_sets.h"
#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

namespace tessik::detail_style_actions {

using action_defs::enumParam;
using action_defs::param;

PillVariant parseVariant(const QString& s) { return parsePillVariant(s.toLower()).value_or(PillVariant::soft); }
std::optional<SemanticColor> parseSemantic(const QString& s) { return parseSemanticColor(s.toLower()); }
PillShape parseShape(const QString& s) { return parsePillShape(s.toLower()).value_or(PillShape::rounded); }

std::optional<GradientSpec> parseGradientPreset(const QString& s) {
    static const QList<QPair<QString, QStringList>> presets = {
        {"sunset", {"#F59E0B", "#EF4444"}}, {"ocean", {"#06B6D4", "#3B82F6"}},   {"forest", {"#10B981", "#059669"}},
        {"purple", {"#8B5CF6", "#EC4899"}}, {"midnight", {"#1E3A8A", "#7C3AED"}},
    };
    const QString name = s.toLower();
    for (const auto& [preset, colors] : presets) {
        if (preset != name) continue;
        GradientSpec g;
        g.colors = colors;
        g.angle = 135;
        g.type = GradientType::linear;
        return g;
    }
    return std::nullopt;
}

bool hasNonAscii(const QString& s) {
    for (const QChar c : s) {
        if (c.unicode() > 127) return true;
    }
    return false;
}

TagStyle buildStyle(const Json& params, const TagStyle& current) {
    using namespace action_params;
    TagStyle s = current;
    if (auto v = text(params, "variant")) s.variant = parseVariant(*v);
    if (auto v = text(params, "semantic")) s.semantic = parseSemantic(*v);
    if (auto v = text(params, "colorHex")) s.colorHex = *v;
    if (auto v = text(params, "shape")) s.shape = parseShape(*v);
    if (auto v = text(params, "icon"); v && !v->isEmpty()) s.icon = hasNonAscii(*v) ? TagIcon::emoji(*v) : TagIcon::material(*v);
    if (present(params, "gradientPreset")) s.gradient = parseGradientPreset(*text(params, "gradientPreset"));
    if (auto v = number(params, "glowIntensity")) s.glowIntensity = *v;
    if (auto v = number(params, "fontScale")) s.fontScale = *v;
    if (auto v = integer(params, "fontWeight")) s.fontWeight = *v;
    if (auto v = number(params, "opacity")) s.opacity = *v;
    return s;
}

QString valueText(const Json& v) {
    if (v.is_string()) return json::toQ(v.get<std::string>());
    return json::dumpString(v);
}

QStringList changeTexts(const Json& params) {
    static const QList<QPair<const char*, QString>> labels = {
        {"variant", "variant="}, {"semantic", "color="},        {"colorHex", "color="},   {"shape", "shape="},
        {"icon", "icon="},       {"glowIntensity", "glow="},    {"gradientPreset", "gradient="},
    };
    QStringList out;
    for (const auto& [key, label] : labels) {
        if (!params.contains(key)) continue;
        const Json& v = params[key];
        if (QLatin1String(key) == QLatin1String("icon")) {
            const QString icon = v.is_null() ? QString() : valueText(v);
            QString line = label + icon;
            if (!icon.isEmpty() && !hasNonAscii(icon) && !TagIcon::availableIcons().contains(icon)) {
                line += QStringLiteral(" (⚠️ unknown icon name, may not display — use an emoji instead or pick from available icons)");
            }
            out << line;
            continue;
        }
        out << label + valueText(v);
    }
    return out;
}

QCoro::Task<ActionResult> setTagStyle(Json params, WorkspaceContext context) {
    const QString tag = action_params::textOr(params, "tag");
    if (tag.isEmpty()) co_return ActionResult::failure(QStringLiteral("Tag name is required."));
    TagServiceV2& store = TagServiceV2::instance();
    const QString tagId = store.ensureTagSync(tag);
    const TagStyle old = store.getStyle(tagId);
    const Json oldJson = old.toJson();
    TagStyle next = buildStyle(params, old);
    co_await store.setStyle(tagId, std::move(next));
    if (context.callbacks.refreshLibrary) co_await context.callbacks.refreshLibrary();
    const QStringList changes = changeTexts(params);
    Json data = Json::object();
    data["tagId"] = json::toStd(tagId);
    data["tagName"] = json::toStd(tag);
    data["changes"] = json::fromStringList(changes);
    ActionResult r = ActionResult::ok(ActionResultType::simple, std::move(data),
                                      QStringLiteral("Updated #%1 style: %2.").arg(tag, changes.join(QStringLiteral(", "))));
    r.undoPayload = UndoPayload{QStringLiteral("set_tag_style"), params, Json{{"tagId", json::toStd(tagId)}, {"oldStyle", oldJson}}};
    co_return r;
}

QCoro::Task<void> undoTagStyle(UndoPayload payload) {
    const Json& snap = payload.snapshot;
    if (!snap.contains("tagId") || !snap["tagId"].is_string() || !snap.contains("oldStyle") || !snap["oldStyle"].is_object()) {
        co_return;
    }
    TagStyle old = TagStyle::fromJson(snap["oldStyle"]);
    co_await TagServiceV2::instance().setStyle(json::toQ(snap["tagId"].get<std::string>()), std::move(old));
}

QString stylePreview(const Json& params, const WorkspaceContext&) {
    QStringList parts;
    for (const char* key : {"semantic", "variant"}) {
        if (params.contains(key) && !params[key].is_null()) parts << valueText(params[key]);
    }
    const QString description = parts.isEmpty() ? QStringLiteral("custom style") : parts.join(QLatin1Char(' '));
    const QString tag = params.contains("tag") && params["tag"].is_string() ? json::toQ(params["tag"].get<std::string>()) : QString();
    return bilingual(QStringLiteral("Set #%1 style to %2.").arg(tag, description),
                     QStringLiteral("将 #%1 样式设为 %2。").arg(tag, description));
}

}  // namespace tessik::detail_style_actions

const ActionSet& styleActions() {
    using namespace tessik::detail_style_actions;
    static const ActionSet set = [] {
        auto d = std::make_shared<ActionDef>();
        d->name = QStringLiteral("set_tag_style");
        d->description = QStringLiteral(
            "Set the visual style of a tag — color, variant (filled/outlined/soft/ghost/glass/gradient), shape "
            "(rounded/capsule/square), icon (material icon name or emoji like 🔥), glow, font, opacity, gradient. Only pass the "
            "fields you want to change; unset fields keep their current values. Semantic colors: neutral, primary, success, "
            "warning, danger, info, work, personal, creative, learning, health, finance, travel, social. Icons: work, briefcase, "
            "task, check, calendar, clock, alarm, target, timer, event, todo, done, star, flag, bookmark, pin, alert, warning, "
            "priority, verified, hot, trending, home, folder, label, tag, archive, inbox, category, dashboard, palette, brush, "
            "camera, music, movie, design, photo, video, mic, draw, edit, color, image, book, school, science, code, lightbulb, "
            "brain, idea, library, article, note, notebook, language, history, research, health, fitness, heart, meditation, "
            "food, sleep, spa, run, water, medicine, pet, money, wallet, bank, chart, savings, receipt, shopping, store, gift, "
            "people, person, group, chat, email, call, share, family, celebration, cake, travel, car, map, location, explore, "
            "hotel, beach, mountain, train, ship, world, computer, phone, cloud, link, api, bug, terminal, database, security, "
            "settings, sun, moon, flower, tree, leaf, fire, bolt, key, lock, trophy, diamond, rocket, magic, puzzle, game, "
            "tools, bulb, thumb_up, smile.");
        d->category = ActionCategory::tag;
        d->params = {
            param("tag", ActionParamType::string, true, "Tag name to style"),
            enumParam("variant", false, "Pill display variant", {"filled", "outlined", "soft", "ghost", "glass", "gradient"}),
            enumParam("semantic", false, "Semantic color (theme-adaptive)",
                      {"neutral", "primary", "secondary", "success", "warning", "danger", "info", "work", "personal", "creative",
                       "learning", "health", "finance", "travel", "social"}),
            param("colorHex", ActionParamType::string, false, "Custom color hex (e.g., \"#3B82F6\"), overrides semantic"),
            enumParam("shape", false, "Border shape", {"rounded", "capsule", "square"}),
            param("icon", ActionParamType::string, false,
                  QStringLiteral("Material icon name (e.g., \"folder\", \"star\") or emoji (e.g., \"🔥\")")),
            param("glowIntensity", ActionParamType::double_, false, "Glow effect intensity 0.0-1.0"),
            param("fontScale", ActionParamType::double_, false, "Font size scale (e.g., 0.85 for smaller, 1.15 for larger)"),
            param("fontWeight", ActionParamType::int_, false, "Font weight (300=light, 400=normal, 500=medium, 600=semibold, 700=bold)"),
            param("opacity", ActionParamType::double_, false, "Overall opacity 0.0-1.0"),
            enumParam("gradientPreset", false, "Gradient preset (only for gradient variant)",
                      {"sunset", "ocean", "forest", "purple", "midnight"}),
        };
        d->execute = setTagStyle;
        d->safety = ActionSafety::confirmation;
        d->undoHandler = undoTagStyle;
        d->preview = action_defs::previewOf(stylePreview);
        return ActionSet{d};
    }();
    return set;
}
