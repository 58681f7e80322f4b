#include "core/validation/v2_schema_validator.h"

#include "utils/json_read.h"

#include <QtCore/QRegularExpression>

#include <limits>
#include <optional>

namespace {

using Findings = QList<ValidationError>;

// A member counts only when it exists and is not null.
using json_read::member;

QString keyText(const std::string& key) { return QString::fromStdString(key); }

// Whole numbers as a JSON decoder yields them (no fraction, no exponent).
std::optional<qint64> integerValue(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : static_cast<qint64>(u);
    }
    if (v->is_number_integer()) return v->get<qint64>();
    return std::nullopt;
}

std::optional<double> numberValue(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<QString> textValue(const Json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

bool isBool(const Json* v) { return v && v->is_boolean(); }

// The text form of an offending value in messages.
QString valueText(const Json* v) {
    if (!v || v->is_null()) return QStringLiteral("null");
    if (v->is_string()) return QString::fromStdString(v->get<std::string>());
    if (v->is_boolean()) return v->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v->is_number()) return json::dumpString(*v);
    QStringList parts;
    if (v->is_object()) {
        for (auto it = v->begin(); it != v->end(); ++it) {
            parts << keyText(it.key()) + QStringLiteral(": ") + valueText(&it.value());
        }
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    for (const Json& e : *v) parts << valueText(&e);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString allowedText(const QStringList& values) {
    return QLatin1Char('{') + values.join(QStringLiteral(", ")) + QLatin1Char('}');
}

bool isOneOf(const Json* v, const QStringList& values) {
    auto t = textValue(v);
    return t && values.contains(*t);
}

QString oneOfMessage(const QString& name, const QStringList& values, const Json* v) {
    return name + QStringLiteral(" must be one of ") + allowedText(values) + QStringLiteral(", got: ") + valueText(v);
}

ValidationError finding(const char* code, const QString& path, const QString& message,
                        ValidationSeverity severity = ValidationSeverity::error) {
    return ValidationError{QLatin1String(code), path, message, severity};
}

QString at(const QString& path, const char* key) { return path + QLatin1Char('.') + QLatin1String(key); }
QString index(const QString& path, std::size_t i) { return path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'); }

const QStringList kStatuses{"active", "hidden", "archived", "deleted"};
const QStringList kNoteKinds{"note", "task", "project", "meeting", "reference", "journal", "diary", "idea", "other"};
const QStringList kDecorationKinds{"sticker", "tape", "stamp", "sticky_note"};
const QStringList kAnchorRels{"before", "after", "overlay", "free"};
const QStringList kRenders{"stamp", "tape", "sticker", "polaroid", "asset"};
const QStringList kTapePatterns{"solid", "stripe"};
const QStringList kStampShapes{"circle", "oval", "rounded_rect", "hexagon", "shield", "starburst", "none", "square"};
const QStringList kStampFonts{"condensed", "serif", "mono"};
const QStringList kStampTextPos{"center", "arc"};
const QStringList kStampInks{"relief", "intaglio"};
const QStringList kFilters{"none", "mono", "sepia", "fade", "cool", "warm", "vivid", "punch", "invert"};
const QStringList kDensities{"unlimited", "normal", "minimal"};
const QStringList kBlockTypes{"paragraph", "heading",   "blockquote", "code_block", "math_block",
                              "list_item", "todo_item", "asset",      "hr",         "image",
                              "table",     "collapsible", "raw",      "diagram",    "ref_block",
                              "image_caption", "embed", "canvas",     "ink_canvas", "deck"};
const QStringList kTextBlockTypes{"paragraph", "heading",   "blockquote", "code_block",   "math_block",
                                  "list_item", "todo_item", "asset",      "image_caption"};
const QStringList kSpanKinds{"bold", "italic",          "underline", "strike", "code",      "superscript", "subscript",
                             "math_inline", "math_inline_new", "link", "wiki", "highlight", "text_color", "font_size"};
const QStringList kCachePolicies{"memory", "session", "none"};
const QStringList kResourceKinds{"image", "file", "audio", "video", "web"};
const QStringList kRefModes{"reference", "embed"};
const QStringList kTagKinds{"static", "dynamic"};

void append(Findings& into, Findings&& more) { into.append(std::move(more)); }

}  // namespace

QString validationSeverityText(ValidationSeverity severity) {
    return severity == ValidationSeverity::error ? QStringLiteral("ValidationSeverity.error")
                                                 : QStringLiteral("ValidationSeverity.warning");
}

QString ValidationError::toString() const {
    return QLatin1Char('[') + validationSeverityText(severity) + QStringLiteral("] ") + path + QStringLiteral(": ") +
           message + QStringLiteral(" (") + code + QLatin1Char(')');
}

bool ValidationResult::isValid() const {
    for (const auto& e : errors) {
        if (e.severity == ValidationSeverity::error) return false;
    }
    return true;
}

QList<ValidationError> ValidationResult::errorsOnly() const {
    QList<ValidationError> out;
    for (const auto& e : errors) {
        if (e.severity == ValidationSeverity::error) out << e;
    }
    return out;
}

QStringList ValidationResult::codes() const {
    QStringList out;
    for (const auto& e : errors) out << e.code;
    return out;
}

const V2SchemaValidator& V2SchemaValidator::instance() {
    static const V2SchemaValidator validator;
    return validator;
}

const QStringList& V2SchemaValidator::tagSources() {
    static const QStringList sources{"user", "ai", "rule", "import"};
    return sources;
}

bool V2SchemaValidator::isValidUuid(const QString& text) {
    static thread_local const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

bool V2SchemaValidator::isHexColor(const QString& text) {
    static thread_local const QRegularExpression re(QStringLiteral("^#?[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$"));
    return re.match(text).hasMatch();
}

bool V2SchemaValidator::containsSentinels(const QString& text) {
    // All sentinels lie in the BMP, so a surrogate pair can never be one.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2061 && u <= 0x2066) || u == 0xE000 || u == 0xE001) return true;
    }
    return false;
}

ValidationResult V2SchemaValidator::validate(const Json& document) const {
    // A top level that is not an object is read as one without any member.
    static const Json empty = Json::object();
    const Json& doc = document.is_object() ? document : empty;

    ValidationResult result;
    append(result.errors, validateHeader(doc));
    if (const Json* meta = member(doc, "meta")) {
        append(result.errors, validateMeta(*meta));
    } else {
        result.errors << finding("MISSING_META", QStringLiteral("meta"), QStringLiteral("meta section is required"));
    }
    if (const Json* body = member(doc, "doc")) {
        append(result.errors, validateDoc(*body));
    } else {
        result.errors << finding("MISSING_DOC", QStringLiteral("doc"), QStringLiteral("doc section is required"));
    }
    if (const Json* v = member(doc, "security")) append(result.errors, validateSecurity(*v));
    if (const Json* v = member(doc, "resources")) append(result.errors, validateResources(*v));
    if (const Json* v = member(doc, "refs")) append(result.errors, validateRefs(*v));
    if (const Json* v = member(doc, "tags")) append(result.errors, validateTags(*v));
    return result;
}

Findings V2SchemaValidator::validateHeader(const Json& doc) const {
    Findings out;
    const Json* format = member(doc, "format");
    if (textValue(format) != QStringLiteral("qvnote.primary")) {
        out << finding("INVALID_FORMAT", QStringLiteral("format"),
                       QStringLiteral("format must be \"qvnote.primary\", got: ") + valueText(format));
    }
    const Json* version = member(doc, "schema_version");
    if (numberValue(version) != 2.0) {
        out << finding("INVALID_SCHEMA_VERSION", QStringLiteral("schema_version"),
                       QStringLiteral("schema_version must be 2, got: ") + valueText(version));
    }
    const Json* noteId = member(doc, "note_id");
    auto id = textValue(noteId);
    if (!id || !isValidUuid(*id)) {
        out << finding("INVALID_NOTE_ID", QStringLiteral("note_id"),
                       QStringLiteral("note_id must be a valid UUID, got: ") + valueText(noteId));
    }
    return out;
}

Findings V2SchemaValidator::validateMeta(const Json& meta) const {
    const QString base = QStringLiteral("meta");
    Findings out;
    if (!meta.is_object()) {
        out << finding("INVALID_META_TYPE", base, QStringLiteral("meta must be an object"));
        return out;
    }
    if (const Json* title = member(meta, "title"); title && !title->is_string()) {
        out << finding("INVALID_TITLE_TYPE", at(base, "title"), QStringLiteral("title must be a string"));
    }
    const auto created = integerValue(member(meta, "created_at"));
    if (!created || *created <= 0) {
        out << finding("INVALID_CREATED_AT", at(base, "created_at"),
                       QStringLiteral("created_at must be a positive integer timestamp"));
    }
    const auto updated = integerValue(member(meta, "updated_at"));
    if (!updated || *updated <= 0) {
        out << finding("INVALID_UPDATED_AT", at(base, "updated_at"),
                       QStringLiteral("updated_at must be a positive integer timestamp"));
    }
    if (created && updated && *updated < *created) {
        out << finding("UPDATED_BEFORE_CREATED", at(base, "updated_at"), QStringLiteral("updated_at must be >= created_at"),
                       ValidationSeverity::warning);
    }
    if (const Json* status = member(meta, "status"); status && !isOneOf(status, kStatuses)) {
        out << finding("INVALID_STATUS", at(base, "status"), oneOfMessage(QStringLiteral("status"), kStatuses, status));
    }
    if (const Json* pinned = member(meta, "pinned"); pinned && !pinned->is_boolean()) {
        out << finding("INVALID_PINNED_TYPE", at(base, "pinned"), QStringLiteral("pinned must be a boolean"));
    }
    if (const Json* kind = member(meta, "kind"); kind && !isOneOf(kind, kNoteKinds)) {
        out << finding("INVALID_KIND", at(base, "kind"), oneOfMessage(QStringLiteral("kind"), kNoteKinds, kind));
    }
    if (const Json* decorations = member(meta, "decorations")) {
        append(out, validateDecorations(*decorations, at(base, "decorations")));
    }
    if (const Json* style = member(meta, "style_override")) {
        append(out, validateStyleOverride(*style, at(base, "style_override")));
    }
    return out;
}

Findings V2SchemaValidator::validateDecorations(const Json& decorations, const QString& base) const {
    Findings out;
    if (!decorations.is_array()) {
        out << finding("INVALID_DECORATIONS_TYPE", base, QStringLiteral("decorations must be an array"));
        return out;
    }
    for (std::size_t i = 0; i < decorations.size(); ++i) {
        const Json& d = decorations[i];
        const QString e = index(base, i);
        if (!d.is_object()) {
            out << finding("INVALID_DECORATION_TYPE", e, QStringLiteral("decoration must be an object"));
            continue;
        }
        auto id = textValue(member(d, "id"));
        if (!id || id->isEmpty()) {
            out << finding("INVALID_DECORATION_ID", at(e, "id"), QStringLiteral("id must be a non-empty string"));
        }
        const Json* kind = member(d, "kind");
        if (!isOneOf(kind, kDecorationKinds)) {
            out << finding("INVALID_DECORATION_KIND", at(e, "kind"),
                           oneOfMessage(QStringLiteral("kind"), kDecorationKinds, kind));
        }
        auto resourceId = textValue(member(d, "resource_id"));
        if (!resourceId || resourceId->isEmpty()) {
            out << finding("INVALID_DECORATION_RESOURCE_ID", at(e, "resource_id"),
                           QStringLiteral("resource_id must be a non-empty string"));
        }
        const Json* anchor = member(d, "anchor");
        if (anchor && anchor->is_object()) {
            const Json* rel = member(*anchor, "rel");
            if (!isOneOf(rel, kAnchorRels)) {
                out << finding("INVALID_ANCHOR_REL", at(at(e, "anchor"), "rel"),
                               oneOfMessage(QStringLiteral("anchor.rel"), kAnchorRels, rel));
            }
        }
        if (anchor && !anchor->is_object()) {
            out << finding("INVALID_ANCHOR_TYPE", at(e, "anchor"), QStringLiteral("anchor must be an object"));
        }
        const Json* transform = member(d, "transform");
        if (transform && transform->is_object()) {
            if (const Json* scale = member(*transform, "scale")) {
                auto n = numberValue(scale);
                if (!n || *n < 0.1 || *n > 20.0) {
                    out << finding("INVALID_TRANSFORM_SCALE", at(at(e, "transform"), "scale"),
                                   QStringLiteral("transform.scale must be a number in [0.1, 20.0]"));
                }
            }
            if (const Json* opacity = member(*transform, "opacity")) {
                auto n = numberValue(opacity);
                if (!n || *n < 0.0 || *n > 1.0) {
                    out << finding("INVALID_TRANSFORM_OPACITY", at(at(e, "transform"), "opacity"),
                                   QStringLiteral("transform.opacity must be a number in [0.0, 1.0]"));
                }
            }
        }
        if (transform && !transform->is_object()) {
            out << finding("INVALID_TRANSFORM_TYPE", at(e, "transform"), QStringLiteral("transform must be an object"));
        }
        if (const Json* extras = member(d, "extras")) {
            append(out, validateDecorationExtras(*extras, at(e, "extras")));
        }
    }
    return out;
}

Findings V2SchemaValidator::validateDecorationExtras(const Json& extras, const QString& path) const {
    Findings out;
    if (!extras.is_object()) {
        out << finding("INVALID_DECORATION_EXTRAS_TYPE", path, QStringLiteral("extras must be an object"));
        return out;
    }
    // A text test, followed for colour keys by a format test (a warning).
    auto checkString = [&](const char* key, bool colour) {
        const Json* v = member(extras, key);
        if (!v) return;
        if (!v->is_string()) {
            out << finding("INVALID_DECORATION_EXTRAS_STRING", at(path, key),
                           QLatin1String(key) + QStringLiteral(" must be a string"));
            return;
        }
        if (colour && !isHexColor(*textValue(v))) {
            out << finding("INVALID_DECORATION_EXTRAS_HEX", at(path, key),
                           QLatin1String(key) + QStringLiteral(" should be a hex color (#RRGGBB or #AARRGGBB)"),
                           ValidationSeverity::warning);
        }
    };
    checkString("text", false);
    checkString("pack_id", false);
    checkString("bg_color", true);
    checkString("text_color", true);
    checkString("tint_color", true);
    checkString("tape_color", true);

    if (const Json* sha = member(extras, "sha256")) {
        static thread_local const QRegularExpression re(QStringLiteral("^[0-9a-f]{64}$"));
        if (!sha->is_string()) {
            out << finding("INVALID_DECORATION_EXTRAS_SHA256_TYPE", at(path, "sha256"),
                           QStringLiteral("sha256 must be a string"), ValidationSeverity::warning);
        } else if (const QString s = *textValue(sha); s.size() != 64 || !re.match(s).hasMatch()) {
            out << finding("INVALID_DECORATION_EXTRAS_SHA256_FORMAT", at(path, "sha256"),
                           QStringLiteral("sha256 must be 64-char lowercase hex; backfill will repair"),
                           ValidationSeverity::warning);
        }
    }

    auto checkEnum = [&](const char* code, const char* key, const QStringList& allowed) {
        const Json* v = member(extras, key);
        if (v && !isOneOf(v, allowed)) {
            out << finding(code, at(path, key), oneOfMessage(QLatin1String(key), allowed, v));
        }
    };
    checkEnum("INVALID_DECORATION_EXTRAS_RENDER", "render", kRenders);
    checkEnum("INVALID_DECORATION_EXTRAS_TAPE_PATTERN", "tape_pattern", kTapePatterns);
    if (const Json* border = member(extras, "stamp_border"); border && !border->is_boolean()) {
        out << finding("INVALID_DECORATION_EXTRAS_STAMP_BORDER", at(path, "stamp_border"),
                       QStringLiteral("stamp_border must be a boolean"));
    }
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_SHAPE", "stamp_shape", kStampShapes);
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_FONT", "stamp_font", kStampFonts);
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_TEXT_POS", "stamp_text_pos", kStampTextPos);
    checkEnum("INVALID_DECORATION_EXTRAS_STAMP_INK", "stamp_ink", kStampInks);
    checkEnum("INVALID_DECORATION_EXTRAS_POLAROID_FILTER", "polaroid_filter", kFilters);
    checkEnum("INVALID_DECORATION_EXTRAS_PHOTO_FILTER", "photo_filter", kFilters);
    return out;
}

Findings V2SchemaValidator::validateStyleOverride(const Json& style, const QString& base) const {
    Findings out;
    if (!style.is_object()) {
        out << finding("INVALID_STYLE_OVERRIDE_TYPE", base, QStringLiteral("style_override must be an object"));
        return out;
    }
    if (const Json* v = member(style, "show_decorations"); v && !v->is_boolean()) {
        out << finding("INVALID_SHOW_DECORATIONS_TYPE", at(base, "show_decorations"),
                       QStringLiteral("show_decorations must be a boolean"));
    }
    if (const Json* v = member(style, "decoration_density"); v && !isOneOf(v, kDensities)) {
        out << finding("INVALID_DECORATION_DENSITY", at(base, "decoration_density"),
                       oneOfMessage(QStringLiteral("decoration_density"), kDensities, v));
    }
    if (const Json* ids = member(style, "favorite_pack_ids")) {
        const QString p = at(base, "favorite_pack_ids");
        if (!ids->is_array()) {
            out << finding("INVALID_FAVORITE_PACK_IDS_TYPE", p, QStringLiteral("favorite_pack_ids must be an array"));
            return out;
        }
        for (std::size_t i = 0; i < ids->size(); ++i) {
            auto t = textValue(&(*ids)[i]);
            if (!t || t->trimmed().isEmpty()) {
                out << finding("INVALID_FAVORITE_PACK_ID_ENTRY", index(p, i),
                               QStringLiteral("favorite_pack_ids entries must be non-empty strings"));
            }
        }
    }
    return out;
}

Findings V2SchemaValidator::validateDoc(const Json& doc) const {
    const QString base = QStringLiteral("doc");
    Findings out;
    if (!doc.is_object()) {
        out << finding("INVALID_DOC_TYPE", base, QStringLiteral("doc must be an object"));
        return out;
    }
    if (textValue(member(doc, "payload_kind")) != QStringLiteral("blocks_v2_primary")) {
        out << finding("INVALID_PAYLOAD_KIND", at(base, "payload_kind"),
                       QStringLiteral("payload_kind must be \"blocks_v2_primary\""));
    }
    const Json* root = member(doc, "root");
    const Json* blocks = member(doc, "blocks");
    const bool rootOk = root && root->is_array();
    const bool blocksOk = blocks && blocks->is_object();
    if (!rootOk) out << finding("INVALID_ROOT_TYPE", at(base, "root"), QStringLiteral("root must be an array"));
    if (!blocksOk) out << finding("INVALID_BLOCKS_TYPE", at(base, "blocks"), QStringLiteral("blocks must be an object"));
    if (!rootOk || !blocksOk) return out;

    for (std::size_t i = 0; i < root->size(); ++i) {
        const Json& id = (*root)[i];
        const QString p = index(at(base, "root"), i);
        if (!id.is_string()) {
            out << finding("INVALID_ROOT_ID_TYPE", p, QStringLiteral("root ID must be a string"));
        } else if (!member(*blocks, id.get<std::string>().c_str())) {
            out << finding("ROOT_ID_NOT_IN_BLOCKS", p,
                           QStringLiteral("root ID \"") + keyText(id.get<std::string>()) +
                               QStringLiteral("\" not found in blocks"));
        }
    }
    for (auto it = blocks->begin(); it != blocks->end(); ++it) {
        if (it.value().is_null()) continue;
        const QString key = keyText(it.key());
        append(out, validateBlock(it.value(), key, QStringLiteral("doc.blocks.") + key));
    }
    return out;
}

Findings V2SchemaValidator::validateBlock(const Json& block, const QString& key, const QString& path) const {
    Findings out;
    if (!block.is_object()) {
        out << finding("INVALID_BLOCK_TYPE", path, QStringLiteral("block must be an object"));
        return out;
    }
    const Json* id = member(block, "id");
    if (textValue(id) != key) {
        out << finding("BLOCK_ID_MISMATCH", at(path, "id"),
                       QStringLiteral("block id must match key, expected: ") + key + QStringLiteral(", got: ") +
                           valueText(id));
    }
    const Json* type = member(block, "type");
    if (!isOneOf(type, kBlockTypes)) {
        out << finding("INVALID_BLOCK_TYPE_VALUE", at(path, "type"),
                       QStringLiteral("block type must be one of ") + allowedText(kBlockTypes) +
                           QStringLiteral(", got: ") + valueText(type));
    }
    const Json* content = member(block, "content");
    if (!content || !content->is_object()) {
        out << finding("INVALID_CONTENT_TYPE", at(path, "content"), QStringLiteral("content must be an object"));
    } else if (isOneOf(type, kTextBlockTypes)) {
        append(out, validateTextContent(*content, at(path, "content")));
    }
    return out;
}

Findings V2SchemaValidator::validateTextContent(const Json& content, const QString& path) const {
    Findings out;
    const Json* text = member(content, "text");
    if (text && !text->is_string()) {
        out << finding("INVALID_TEXT_TYPE", at(path, "text"), QStringLiteral("text must be a string"));
    }
    const auto str = textValue(text);
    if (str && containsSentinels(*str)) {
        out << finding("SENTINEL_IN_TEXT", at(path, "text"), QStringLiteral("text contains forbidden sentinel characters"));
    }
    const Json* spans = member(content, "spans");
    if (!spans) return out;
    if (!spans->is_array()) {
        out << finding("INVALID_SPANS_TYPE", at(path, "spans"), QStringLiteral("spans must be an array"));
        return out;
    }
    const qsizetype length = str ? str->size() : 0;  // UTF-16 code units
    for (std::size_t i = 0; i < spans->size(); ++i) {
        append(out, validateSpan((*spans)[i], index(at(path, "spans"), i), length));
    }
    return out;
}

Findings V2SchemaValidator::validateSpan(const Json& span, const QString& path, qsizetype textLength) const {
    Findings out;
    if (!span.is_object()) {
        out << finding("INVALID_SPAN_TYPE", path, QStringLiteral("span must be an object"));
        return out;
    }
    const Json* kind = member(span, "kind");
    if (!isOneOf(kind, kSpanKinds)) {
        out << finding("INVALID_SPAN_KIND", at(path, "kind"),
                       QStringLiteral("span kind must be one of ") + allowedText(kSpanKinds) +
                           QStringLiteral(", got: ") + valueText(kind));
    }
    const auto start = integerValue(member(span, "start"));
    const auto end = integerValue(member(span, "end"));
    if (!start || *start < 0) {
        out << finding("INVALID_SPAN_START", at(path, "start"), QStringLiteral("span start must be a non-negative integer"));
    }
    if (!end || *end < 0) {
        out << finding("INVALID_SPAN_END", at(path, "end"), QStringLiteral("span end must be a non-negative integer"));
    }
    if (start && end && *end < *start) {
        out << finding("SPAN_START_AFTER_END", path, QStringLiteral("span start must be <= end"));
    }
    if (end && *end > textLength) {
        out << finding("SPAN_BEYOND_TEXT", at(path, "end"), QStringLiteral("span end exceeds text length"));
    }
    return out;
}

Findings V2SchemaValidator::validateSecurity(const Json& security) const {
    const QString base = QStringLiteral("security");
    Findings out;
    if (!security.is_object()) {
        out << finding("INVALID_SECURITY_TYPE", base, QStringLiteral("security must be an object"));
        return out;
    }
    const Json* lock = member(security, "secondary_lock");
    if (!lock || !lock->is_object()) return out;
    const QString p = at(base, "secondary_lock");
    if (const Json* v = member(*lock, "required"); v && !isBool(v)) {
        out << finding("INVALID_LOCK_REQUIRED", at(p, "required"), QStringLiteral("required must be a boolean"));
    }
    if (const Json* v = member(*lock, "title_visible"); v && !isBool(v)) {
        out << finding("INVALID_TITLE_VISIBLE", at(p, "title_visible"), QStringLiteral("title_visible must be a boolean"));
    }
    if (const Json* v = member(*lock, "cache_policy"); v && !isOneOf(v, kCachePolicies)) {
        out << finding("INVALID_CACHE_POLICY", at(p, "cache_policy"),
                       QStringLiteral("cache_policy must be one of ") + allowedText(kCachePolicies));
    }
    return out;
}

Findings V2SchemaValidator::validateResources(const Json& resources) const {
    Findings out;
    if (!resources.is_object()) {
        out << finding("INVALID_RESOURCES_TYPE", QStringLiteral("resources"), QStringLiteral("resources must be an object"));
        return out;
    }
    const Json* items = member(resources, "items");
    if (!items || !items->is_object()) return out;
    for (auto it = items->begin(); it != items->end(); ++it) {
        if (!it.value().is_object()) continue;
        const Json* kind = member(it.value(), "kind");
        if (kind && !isOneOf(kind, kResourceKinds)) {
            out << finding("INVALID_RESOURCE_KIND", QStringLiteral("resources.items.") + keyText(it.key()) + QStringLiteral(".kind"),
                           QStringLiteral("resource kind must be one of ") + allowedText(kResourceKinds));
        }
    }
    return out;
}

Findings V2SchemaValidator::validateRefs(const Json& refs) const {
    Findings out;
    if (!refs.is_object()) {
        out << finding("INVALID_REFS_TYPE", QStringLiteral("refs"), QStringLiteral("refs must be an object"));
        return out;
    }
    const Json* declared = member(refs, "declared");
    if (!declared || !declared->is_object()) return out;
    for (auto it = declared->begin(); it != declared->end(); ++it) {
        const Json& ref = it.value();
        if (!ref.is_object()) continue;
        const QString key = keyText(it.key());
        const QString p = QStringLiteral("refs.declared.") + key;
        if (textValue(member(ref, "ref_id")) != key) {
            out << finding("REF_ID_MISMATCH", at(p, "ref_id"), QStringLiteral("ref_id must match key"));
        }
        if (const Json* target = member(ref, "target"); target && target->is_object()) {
            auto noteId = textValue(member(*target, "note_id"));
            if (!noteId || !isValidUuid(*noteId)) {
                out << finding("INVALID_TARGET_NOTE_ID", at(at(p, "target"), "note_id"),
                               QStringLiteral("target note_id must be a valid UUID"));
            }
        }
        if (const Json* mode = member(ref, "mode"); mode && !isOneOf(mode, kRefModes)) {
            out << finding("INVALID_REF_MODE", at(p, "mode"), QStringLiteral("mode must be one of ") + allowedText(kRefModes));
        }
    }
    return out;
}

Findings V2SchemaValidator::validateTags(const Json& tags) const {
    const QString base = QStringLiteral("tags");
    Findings out;
    if (!tags.is_object()) {
        out << finding("INVALID_TAGS_TYPE", base, QStringLiteral("tags must be an object"));
        return out;
    }
    if (const Json* assignments = member(tags, "assignments"); assignments && assignments->is_array()) {
        for (std::size_t i = 0; i < assignments->size(); ++i) {
            const Json& a = (*assignments)[i];
            if (!a.is_object()) continue;
            const QString p = index(at(base, "assignments"), i);
            auto tagId = textValue(member(a, "tag_id"));
            if (!tagId || tagId->isEmpty()) {
                out << finding("INVALID_TAG_ID", at(p, "tag_id"), QStringLiteral("tag_id must be a non-empty string"));
            }
            if (const Json* kind = member(a, "kind"); kind && !isOneOf(kind, kTagKinds)) {
                out << finding("INVALID_TAG_KIND", at(p, "kind"), QStringLiteral("kind must be one of ") + allowedText(kTagKinds));
            }
            if (const Json* source = member(a, "source"); source && !isOneOf(source, tagSources())) {
                out << finding("INVALID_TAG_SOURCE", at(p, "source"),
                               QStringLiteral("source must be one of ") + allowedText(tagSources()));
            }
            if (const Json* confidence = member(a, "confidence")) {
                auto n = numberValue(confidence);
                if (!n || *n < 0.0 || *n > 1.0) {
                    out << finding("INVALID_CONFIDENCE", at(p, "confidence"),
                                   QStringLiteral("confidence must be a number between 0 and 1"));
                }
            }
            if (const Json* confirmed = member(a, "confirmed"); confirmed && !confirmed->is_boolean()) {
                out << finding("INVALID_CONFIRMED", at(p, "confirmed"), QStringLiteral("confirmed must be a boolean"));
            }
        }
    }
    if (const Json* policy = member(tags, "policy"); policy && policy->is_object()) {
        const QString p = at(base, "policy");
        if (const Json* v = member(*policy, "dynamic_enabled"); v && !v->is_boolean()) {
            out << finding("INVALID_DYNAMIC_ENABLED", at(p, "dynamic_enabled"), QStringLiteral("dynamic_enabled must be a boolean"));
        }
        if (const Json* v = member(*policy, "allow_multi_parent"); v && !v->is_boolean()) {
            out << finding("INVALID_MULTI_PARENT", at(p, "allow_multi_parent"),
                           QStringLiteral("allow_multi_parent must be a boolean"));
        }
    }
    return out;
}
