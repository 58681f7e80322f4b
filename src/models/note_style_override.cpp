#include "models/note_style_override.h"

#include "utils/errors.h"
#include "utils/json.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace {

using Style = NoteStyleOverride;
using TextField = std::optional<QString> Style::*;
using RealField = std::optional<double> Style::*;
using BoolField = std::optional<bool> Style::*;
using ListField = std::optional<QStringList> Style::*;

// How a stored value is taken. Texts that are looked up by the cascade are
// checked; free-form identifiers (paper and line style, alignment) are not.
enum class Rule {
    Text,      // a text, or the read fails
    LooseText, // a text, else unset
    Color,     // a text matching #RRGGBB, else unset; non-text fails
    Choice,    // one of `choices`, else unset; non-text fails
    Number,    // clamped to lo..hi; non-number fails
    Flag,      // a boolean, else unset
    Packs,     // a list of non-blank texts, else unset
};

struct Field {
    const char* key;
    std::variant<TextField, RealField, BoolField, ListField> member;
    Rule rule;
    QStringList choices = {};
    double lo = 0;
    double hi = 0;
};

const std::vector<Field>& fields() {
    static const std::vector<Field> table = {
        {"font_family", &Style::fontFamily, Rule::Text},
        {"font_size", &Style::fontSize, Rule::Number, {}, 8.0, 72.0},
        {"line_height", &Style::lineHeight, Rule::Number, {}, 1.0, 3.0},
        {"font_color", &Style::fontColorHex, Rule::Color},
        {"paper_color", &Style::paperColorHex, Rule::Color},
        {"paper_style", &Style::paperStyle, Rule::LooseText},
        {"lined", &Style::lined, Rule::Flag},
        {"line_color", &Style::lineColorHex, Rule::Color},
        {"line_style", &Style::lineStyle, Rule::LooseText},
        {"ligature", &Style::ligature, Rule::Flag},
        {"text_align", &Style::textAlign, Rule::LooseText},
        {"first_line_indent", &Style::firstLineIndent, Rule::Flag},
        {"show_decorations", &Style::showDecorations, Rule::Flag},
        {"decoration_density", &Style::decorationDensity, Rule::Choice, {"unlimited", "normal", "minimal"}},
        {"favorite_pack_ids", &Style::favoritePackIds, Rule::Packs},
        {"page_size_mode", &Style::pageSizeMode, Rule::Choice, {"adaptive", "fixed"}},
        {"page_paper_preset", &Style::pagePaperPreset, Rule::Choice, {"A4", "Letter", "Legal", "A5", "Custom"}},
        {"page_orientation", &Style::pageOrientation, Rule::Choice, {"portrait", "landscape"}},
        {"page_margin_top_mm", &Style::pageMarginTopMm, Rule::Number, {}, 0.0, 100.0},
        {"page_margin_right_mm", &Style::pageMarginRightMm, Rule::Number, {}, 0.0, 100.0},
        {"page_margin_bottom_mm", &Style::pageMarginBottomMm, Rule::Number, {}, 0.0, 100.0},
        {"page_margin_left_mm", &Style::pageMarginLeftMm, Rule::Number, {}, 0.0, 100.0},
        {"page_width_mm", &Style::pageWidthMm, Rule::Number, {}, 10.0, 2000.0},
        {"page_height_mm", &Style::pageHeightMm, Rule::Number, {}, 10.0, 2000.0},
    };
    return table;
}

TypeError wrongType(const char* key, const char* expected) {
    return TypeError(QStringLiteral("Style value \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)),
                     QStringLiteral("样式值“%1”的类型不正确").arg(QLatin1String(key)));
}

bool isColorHex(const QString& s) {
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return pattern.match(s).hasMatch();
}

std::optional<QStringList> packList(const Json& v) {
    if (!v.is_array()) return std::nullopt;
    QStringList out;
    for (const Json& item : v) {
        if (!item.is_string()) continue;
        const QString id = json::toQ(item.get<std::string>());
        if (!id.trimmed().isEmpty()) out << id;
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

void readField(const Field& f, const Json& v, Style& out) {
    const bool absent = v.is_null();
    switch (f.rule) {
        case Rule::Text:
        case Rule::Color:
        case Rule::Choice: {
            if (absent) return;
            if (!v.is_string()) throw wrongType(f.key, "a text");
            QString s = json::toQ(v.get<std::string>());
            if (f.rule == Rule::Color && !isColorHex(s)) return;
            if (f.rule == Rule::Choice && !f.choices.contains(s)) return;
            out.*std::get<TextField>(f.member) = std::move(s);
            return;
        }
        case Rule::LooseText:
            if (v.is_string()) out.*std::get<TextField>(f.member) = json::toQ(v.get<std::string>());
            return;
        case Rule::Number:
            if (absent) return;
            if (!v.is_number()) throw wrongType(f.key, "a number");
            out.*std::get<RealField>(f.member) = std::clamp(v.get<double>(), f.lo, f.hi);
            return;
        case Rule::Flag:
            if (v.is_boolean()) out.*std::get<BoolField>(f.member) = v.get<bool>();
            return;
        case Rule::Packs:
            out.*std::get<ListField>(f.member) = packList(v);
            return;
    }
}

// Shortest text that reads back as the same double, whole numbers with ".0".
QString numberText(double v) { return json::dumpString(Json(v)); }

}  // namespace

std::optional<NoteStyleOverride> NoteStyleOverride::fromJson(const Json& value) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) {
        throw TypeError(QStringLiteral("A style override must be a JSON object"),
                        QStringLiteral("样式覆盖必须是 JSON 对象"));
    }
    if (value.empty()) return std::nullopt;
    static const Json kNull;
    NoteStyleOverride out;
    for (const Field& f : fields()) {
        auto it = value.find(f.key);
        readField(f, it == value.end() ? kNull : *it, out);
    }
    return out;
}

Json NoteStyleOverride::toJson() const {
    Json j = Json::object();
    for (const Field& f : fields()) {
        std::visit(
            [&](auto member) {
                const auto& v = this->*member;
                if (!v) return;
                using T = std::decay_t<decltype(*v)>;
                if constexpr (std::is_same_v<T, QString>) {
                    j[f.key] = json::toStd(*v);
                } else if constexpr (std::is_same_v<T, QStringList>) {
                    if (!v->isEmpty()) j[f.key] = json::fromStringList(*v);
                } else {
                    j[f.key] = *v;  // double stays a real, bool a bool
                }
            },
            f.member);
    }
    return j;
}

bool NoteStyleOverride::isEmpty() const {
    for (const Field& f : fields()) {
        const bool set = std::visit(
            [&](auto member) {
                const auto& v = this->*member;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::optional<QStringList>>) {
                    return v.has_value() && !v->isEmpty();
                } else {
                    return v.has_value();
                }
            },
            f.member);
        if (set) return false;
    }
    return true;
}

QString NoteStyleOverride::toCanonicalString() const {
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(fields().size()));
    for (const Field& f : fields()) {
        parts << std::visit(
            [&](auto member) -> QString {
                const auto& v = this->*member;
                if (!v) return {};
                using T = std::decay_t<decltype(*v)>;
                if constexpr (std::is_same_v<T, QString>) {
                    return *v;
                } else if constexpr (std::is_same_v<T, QStringList>) {
                    return v->join(QLatin1Char(','));
                } else if constexpr (std::is_same_v<T, bool>) {
                    return *v ? QStringLiteral("true") : QStringLiteral("false");
                } else {
                    return numberText(*v);
                }
            },
            f.member);
    }
    return parts.join(QLatin1Char('|'));
}

NoteStyleOverride NoteStyleOverride::copyWith(const Clear& clear) const {
    NoteStyleOverride out = *this;
    if (clear.fontFamily) out.fontFamily.reset();
    if (clear.fontSize) out.fontSize.reset();
    if (clear.lineHeight) out.lineHeight.reset();
    if (clear.fontColorHex) out.fontColorHex.reset();
    if (clear.paperColorHex) out.paperColorHex.reset();
    if (clear.paperStyle) out.paperStyle.reset();
    if (clear.lined) out.lined.reset();
    if (clear.lineColorHex) out.lineColorHex.reset();
    if (clear.lineStyle) out.lineStyle.reset();
    if (clear.ligature) out.ligature.reset();
    if (clear.textAlign) out.textAlign.reset();
    return out;
}

std::optional<NoteStyleOverride> NoteStyleOverride::diff(const NoteStyleOverride& current,
                                                         const NoteStyleOverride& base) {
    // The tolerance absorbs binary rounding: 16.01 - 16.0 is a hair below 0.01.
    constexpr double kMinNumberChange = 0.01 - 1e-9;
    NoteStyleOverride out;
    for (const Field& f : fields()) {
        std::visit(
            [&](auto member) {
                const auto& c = current.*member;
                const auto& b = base.*member;
                using T = std::decay_t<decltype(*c)>;
                if constexpr (std::is_same_v<T, double>) {
                    if (c && (!b || std::abs(*c - *b) >= kMinNumberChange)) out.*member = c;
                } else if constexpr (std::is_same_v<T, QStringList>) {
                    const QStringList cl = c.value_or(QStringList());
                    if (cl != b.value_or(QStringList()) && !cl.isEmpty()) out.*member = cl;
                } else {
                    if (c != b) out.*member = c;
                }
            },
            f.member);
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

NoteStyleOverride NoteStyleOverride::withoutFieldsChangedBetween(const NoteStyleOverride& before,
                                                                 const NoteStyleOverride& after) const {
    NoteStyleOverride out = *this;
    for (const Field& f : fields()) {
        std::visit(
            [&](auto member) {
                if (before.*member != after.*member) (out.*member).reset();
            },
            f.member);
    }
    return out;
}
