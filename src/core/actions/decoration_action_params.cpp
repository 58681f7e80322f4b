#include "core/actions/decoration_action_params.h"

#include "core/decoration/sticker_pack_registry.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

#include <cmath>

namespace decoration_params {

namespace detail {

const QRegularExpression& safeId() {
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z0-9._\\-]+$"));
    return re;
}

const QStringList& relNames() {
    static const QStringList names = {"before", "after", "overlay", "free"};
    return names;
}

const QStringList& kindNames() {
    static const QStringList names = {"sticker", "tape", "stamp", "sticky_note"};
    return names;
}

constexpr double kMaxOffset = 1000000.0;

const Json* member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

bool finiteNumber(const Json* v) { return v && v->is_number() && std::isfinite(v->get<double>()); }

}  // namespace detail

std::optional<QString> validateKind(const QString& kind) {
    if (detail::kindNames().contains(kind)) return std::nullopt;
    return QStringLiteral("Invalid kind \"%1\". Must be one of: %2.").arg(kind, detail::kindNames().join(QStringLiteral(", ")));
}

DecorationKind kindOf(const QString& name) {
    if (name == QLatin1String("tape")) return DecorationKind::tape;
    if (name == QLatin1String("stamp")) return DecorationKind::stamp;
    if (name == QLatin1String("sticky_note")) return DecorationKind::stickyNote;
    return DecorationKind::sticker;
}

std::optional<QString> validateResourceId(const QString& resourceId) {
    if (resourceId.isEmpty()) return QStringLiteral("resourceId must be non-empty.");
    if (resourceId.size() > 200) return QStringLiteral("resourceId exceeds max length (200).");
    if (!detail::safeId().match(resourceId).hasMatch()) {
        return QStringLiteral("resourceId contains illegal characters (allowed: a-z A-Z 0-9 . _ -).");
    }
    // The rest of a user sticker's id names a file in the material library.
    if (isUserStickerId(resourceId) && !isWellFormedUserStickerId(resourceId)) {
        return QStringLiteral("resourceId of a user sticker must be \"user-\" followed by a lower-case UUID.");
    }
    return std::nullopt;
}

std::pair<std::optional<DecorationAnchor>, std::optional<QString>> parseAnchor(const Json& value) {
    auto fail = [](const QString& m) { return std::pair<std::optional<DecorationAnchor>, std::optional<QString>>{std::nullopt, m}; };
    if (!value.is_object()) return fail(QStringLiteral("anchor must be an object."));
    const Json* rel = detail::member(value, "rel");
    const QString relText = rel && rel->is_string() ? json::toQ(rel->get<std::string>()) : QString();
    const int relIndex = detail::relNames().indexOf(relText);
    if (relIndex < 0) return fail(QStringLiteral("anchor.rel must be one of: %1.").arg(detail::relNames().join(QStringLiteral(", "))));
    const Json* block = detail::member(value, "blockId");
    if (!block) block = detail::member(value, "block_id");
    std::optional<QString> blockId;
    if (block) {
        if (!block->is_string()) return fail(QStringLiteral("anchor.blockId must be a string."));
        blockId = json::toQ(block->get<std::string>());
        if (blockId->isEmpty() || blockId->size() > 200) return fail(QStringLiteral("anchor.blockId length must be in (0, 200]."));
        if (!detail::safeId().match(*blockId).hasMatch()) return fail(QStringLiteral("anchor.blockId contains illegal characters."));
    }
    const bool free = relText == QLatin1String("free");
    if (free && blockId) return fail(QStringLiteral("anchor.rel=\"free\" must not have a blockId."));
    if (!free && !blockId) return fail(QStringLiteral("anchor.rel=\"%1\" requires a blockId.").arg(relText));
    auto offset = [&](const char* key) {
        const Json* v = detail::member(value, key);
        return v && v->is_number() ? v->get<double>() : 0.0;
    };
    const double dx = offset("dx");
    const double dy = offset("dy");
    if (!std::isfinite(dx) || std::abs(dx) > detail::kMaxOffset) return fail(QStringLiteral("anchor.dx must be a finite number within ±1000000.0."));
    if (!std::isfinite(dy) || std::abs(dy) > detail::kMaxOffset) return fail(QStringLiteral("anchor.dy must be a finite number within ±1000000.0."));
    DecorationAnchor a;
    a.blockId = free ? std::nullopt : blockId;
    a.rel = static_cast<AnchorRelation>(relIndex);
    a.dx = dx;
    a.dy = dy;
    return {a, std::nullopt};
}

std::pair<std::optional<QString>, std::optional<DecorationTransform>> parseTransform(const Json& value) {
    using Out = std::pair<std::optional<QString>, std::optional<DecorationTransform>>;
    if (value.is_null()) return Out{};
    if (!value.is_object()) return Out{QStringLiteral("transform must be an object."), std::nullopt};
    const Json* scale = detail::member(value, "scale");
    const Json* rotation = detail::member(value, "rotation");
    const Json* opacity = detail::member(value, "opacity");
    const Json* z = detail::member(value, "zIndex");
    if (!z) z = detail::member(value, "z_index");
    if (scale && !detail::finiteNumber(scale)) return Out{QStringLiteral("transform.scale must be a finite number."), std::nullopt};
    if (rotation && !detail::finiteNumber(rotation)) return Out{QStringLiteral("transform.rotation must be a finite number."), std::nullopt};
    if (opacity && !detail::finiteNumber(opacity)) return Out{QStringLiteral("transform.opacity must be a finite number."), std::nullopt};
    if (z && !detail::finiteNumber(z)) return Out{QStringLiteral("transform.zIndex must be an integer."), std::nullopt};
    DecorationTransform t;
    t.scale = std::clamp(scale ? scale->get<double>() : 1.0, 0.1, 20.0);
    t.rotation = rotation ? rotation->get<double>() : 0.0;
    t.zIndex = z ? static_cast<int>(std::clamp(std::trunc(z->get<double>()), -2147483648.0, 2147483647.0)) : 0;
    t.opacity = std::clamp(opacity ? opacity->get<double>() : 1.0, 0.15, 1.0);
    return Out{std::nullopt, t};
}

std::pair<std::optional<QString>, std::optional<Json>> validateExtras(const Json& value) {
    using Out = std::pair<std::optional<QString>, std::optional<Json>>;
    if (value.is_null()) return Out{};
    if (!value.is_object()) return Out{QStringLiteral("extras must be an object."), std::nullopt};
    for (auto it = value.begin(); it != value.end(); ++it) {
        const QString key = json::toQ(it.key());
        if (key.isEmpty() || key.size() > 64) return Out{QStringLiteral("extras key length must be in (0, 64]."), std::nullopt};
        if (!detail::safeId().match(key).hasMatch()) {
            return Out{QStringLiteral("extras key \"%1\" contains illegal characters.").arg(key), std::nullopt};
        }
    }
    const qsizetype bytes = json::dump(value).size();
    if (bytes > 4096) return Out{QStringLiteral("extras serialized size (%1 bytes) exceeds max (4096).").arg(bytes), std::nullopt};
    return Out{std::nullopt, value};
}

std::optional<Json> mergeStickerDefaults(const QString& resourceId, const std::optional<Json>& extras) {
    Json out = Json::object();
    if (const std::optional<StickerSpec> sticker = StickerPackRegistry::instance().findSpecByResourceId(resourceId)) {
        if (sticker->extras && sticker->extras->is_object()) {
            for (auto it = sticker->extras->begin(); it != sticker->extras->end(); ++it) out[it.key()] = it.value();
        }
        if (sticker->packId) out["pack_id"] = json::toStd(*sticker->packId);
    }
    if (resourceId.startsWith(QLatin1String("sticky-note-"))) {
        out["bg_color"] = json::toStd(sticker_packs::stickyNoteColor(resourceId));
        out["text_color"] = "#212121";
        out["text"] = "";
    }
    if (extras && extras->is_object()) {
        for (auto it = extras->begin(); it != extras->end(); ++it) out[it.key()] = it.value();
    }
    if (out.empty()) return std::nullopt;
    return out;
}

QString generateDecorationId() { return QStringLiteral("deco-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace decoration_params
