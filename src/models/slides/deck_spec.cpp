#include "models/slides/deck_spec.h"

#include "utils/errors.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_deck_spec {

[[noreturn]] void wrongType(const char* key, const char* expected) {
    throw TypeError(QStringLiteral("deck key \"%1\" must be %2").arg(QLatin1String(key), QLatin1String(expected)),
                    QStringLiteral("演示文稿字段“%1”的类型不对").arg(QLatin1String(key)));
}

// The value under `key`, or null when it is absent or null.
const Json* present(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> readOptText(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) wrongType(key, "text");
    return json::toQ(v->get<std::string>());
}

QString readText(const Json& obj, const char* key, const QString& fallback = QString()) {
    return readOptText(obj, key).value_or(fallback);
}

std::optional<double> readNumber(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) wrongType(key, "a number");
    return v->get<double>();
}

const Json* readList(const Json& obj, const char* key) {
    const Json* v = present(obj, key);
    if (v && !v->is_array()) wrongType(key, "a list");
    return v;
}

QStringList textList(const Json& obj, const char* key) {
    QStringList out;
    if (const Json* l = readList(obj, key)) {
        for (const Json& e : *l) {
            if (e.is_string()) out << json::toQ(e.get<std::string>());
        }
    }
    return out;
}

const Json* readObject(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    return it != obj.end() && it->is_object() ? &*it : nullptr;
}

void putOpt(Json& out, const char* key, const std::optional<QString>& v) {
    if (v) out[key] = json::toStd(*v);
}

}  // namespace tessik::detail_deck_spec

DeckBullet DeckBullet::fromJson(const Json& obj) {
    using namespace tessik::detail_deck_spec;
    DeckBullet b;
    b.text = readText(obj, "text");
    if (const auto level = readNumber(obj, "level")) b.level = static_cast<int>(std::trunc(std::clamp(*level, -1e9, 1e9)));
    return b;
}

std::optional<DeckBullet> DeckBullet::fromAny(const Json& value) {
    if (value.is_string()) {
        const QString t = json::toQ(value.get<std::string>()).trimmed();
        if (t.isEmpty()) return std::nullopt;
        return DeckBullet{t, 0};
    }
    if (!value.is_object()) return std::nullopt;
    DeckBullet b = fromJson(value);
    if (b.text.trimmed().isEmpty()) return std::nullopt;
    return b;
}

Json DeckBullet::toJson() const {
    Json out = Json::object();
    out["text"] = json::toStd(text);
    if (level != 0) out["level"] = level;
    return out;
}

DeckMedia DeckMedia::fromJson(const Json& obj) {
    using namespace tessik::detail_deck_spec;
    DeckMedia m;
    m.resourceId = readText(obj, "resource_id");
    m.mime = readOptText(obj, "mime");
    m.caption = readOptText(obj, "caption");
    m.fit = readText(obj, "fit", QStringLiteral("contain"));
    return m;
}

Json DeckMedia::toJson() const {
    using tessik::detail_deck_spec::putOpt;
    Json out = Json::object();
    out["resource_id"] = json::toStd(resourceId);
    putOpt(out, "mime", mime);
    putOpt(out, "caption", caption);
    if (fit != QLatin1String("contain")) out["fit"] = json::toStd(fit);
    return out;
}

DeckEmphasis DeckEmphasis::fromJson(const Json& obj) {
    using namespace tessik::detail_deck_spec;
    return DeckEmphasis{readText(obj, "value"), readOptText(obj, "label")};
}

Json DeckEmphasis::toJson() const {
    Json out = Json::object();
    out["value"] = json::toStd(value);
    tessik::detail_deck_spec::putOpt(out, "label", label);
    return out;
}

DeckSlide DeckSlide::fromJson(const Json& obj) {
    using namespace tessik::detail_deck_spec;
    DeckSlide s;
    s.id = readText(obj, "id");
    s.layout = readText(obj, "layout", QStringLiteral("bullets"));
    s.title = readText(obj, "title");
    s.subtitle = readOptText(obj, "subtitle");
    if (const Json* bullets = readList(obj, "bullets")) {
        for (const Json& e : *bullets) {
            if (std::optional<DeckBullet> b = DeckBullet::fromAny(e)) s.bullets << *b;
        }
    }
    s.body = readOptText(obj, "body");
    if (const Json* e = readObject(obj, "emphasis")) s.emphasis = DeckEmphasis::fromJson(*e);
    if (const Json* m = readObject(obj, "media")) s.media = DeckMedia::fromJson(*m);
    if (const Json* t = readObject(obj, "table")) s.table = *t;
    s.speakerNotes = readText(obj, "speaker_notes");
    s.sourceNoteIds = textList(obj, "source_note_ids");
    s.sourceBlockIds = textList(obj, "source_block_ids");
    return s;
}

Json DeckSlide::toJson() const {
    using tessik::detail_deck_spec::putOpt;
    Json out = Json::object();
    out["id"] = json::toStd(id);
    out["layout"] = json::toStd(layout);
    out["title"] = json::toStd(title);
    putOpt(out, "subtitle", subtitle);
    if (!bullets.isEmpty()) {
        Json list = Json::array();
        for (const DeckBullet& b : bullets) list.push_back(b.toJson());
        out["bullets"] = std::move(list);
    }
    putOpt(out, "body", body);
    if (emphasis) out["emphasis"] = emphasis->toJson();
    if (media) out["media"] = media->toJson();
    if (table) out["table"] = *table;
    if (!speakerNotes.isEmpty()) out["speaker_notes"] = json::toStd(speakerNotes);
    if (!sourceNoteIds.isEmpty()) out["source_note_ids"] = json::fromStringList(sourceNoteIds);
    if (!sourceBlockIds.isEmpty()) out["source_block_ids"] = json::fromStringList(sourceBlockIds);
    return out;
}

DeckSpec DeckSpec::fromJson(const Json& obj) {
    using namespace tessik::detail_deck_spec;
    if (!obj.is_object()) wrongType("deck", "an object");
    DeckSpec d;
    if (const auto v = readNumber(obj, "version")) d.version = static_cast<int>(std::trunc(std::clamp(*v, -1e9, 1e9)));
    d.title = readText(obj, "title");
    d.subtitle = readOptText(obj, "subtitle");
    d.theme = readText(obj, "theme", QStringLiteral("editorial"));
    d.aspectRatio = readText(obj, "aspect_ratio", QStringLiteral("16:9"));
    d.audience = readOptText(obj, "audience");
    if (const Json* slides = readList(obj, "slides")) {
        for (const Json& e : *slides) {
            if (e.is_object()) d.slides << DeckSlide::fromJson(e);
        }
    }
    return d;
}

Json DeckSpec::toJson() const {
    using tessik::detail_deck_spec::putOpt;
    Json out = Json::object();
    out["version"] = version;
    out["title"] = json::toStd(title);
    putOpt(out, "subtitle", subtitle);
    out["theme"] = json::toStd(theme);
    out["aspect_ratio"] = json::toStd(aspectRatio);
    putOpt(out, "audience", audience);
    Json list = Json::array();
    for (const DeckSlide& s : slides) list.push_back(s.toJson());
    out["slides"] = std::move(list);
    return out;
}

const QStringList& deck_layouts::all() {
    static const QStringList names{"cover", "section", "bullets", "image_text", "two_column",
                                   "quote", "table",   "emphasis", "closing"};
    return names;
}

bool deck_layouts::isContent(const QString& layout) {
    static const QStringList content{"section", "bullets", "image_text", "two_column", "quote", "emphasis"};
    return content.contains(layout);
}

Json newDeckTable() {
    Json rows = Json::array();
    for (int i = 0; i < 3; ++i) rows.push_back(Json::array({"", ""}));
    Json table = Json::object();
    table["rows"] = std::move(rows);
    return table;
}

int deckTableColumnCount(const Json& rows) {
    if (!rows.is_array()) return 0;
    std::size_t most = 0;
    for (const Json& row : rows) {
        if (row.is_array()) most = std::max(most, row.size());
    }
    return static_cast<int>(most);
}

void addDeckTableRow(Json& rows) {
    if (!rows.is_array()) return;
    Json row = Json::array();
    for (int i = 0, n = std::max(1, deckTableColumnCount(rows)); i < n; ++i) row.push_back("");
    rows.push_back(std::move(row));
}

void addDeckTableColumn(Json& rows) {
    if (!rows.is_array()) return;
    for (Json& row : rows) {
        if (row.is_array()) row.push_back("");
    }
}

void removeDeckTableRow(Json& rows, int index) {
    if (!rows.is_array() || rows.size() <= 1 || index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
    rows.erase(rows.begin() + index);
}

void removeDeckTableColumn(Json& rows, int index) {
    if (!rows.is_array() || deckTableColumnCount(rows) <= 1 || index < 0) return;
    for (Json& row : rows) {
        if (row.is_array() && row.size() > static_cast<std::size_t>(index)) row.erase(row.begin() + index);
    }
}

bool setDeckTableCell(Json& rows, int row, int column, const QString& text) {
    if (!rows.is_array() || row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows.size()) return false;
    Json& cells = rows[static_cast<std::size_t>(row)];
    if (!cells.is_array()) return false;
    while (cells.size() <= static_cast<std::size_t>(column)) cells.push_back("");
    cells[static_cast<std::size_t>(column)] = json::toStd(text);
    return true;
}

int reorderDeckSlides(QList<DeckSlide>& slides, int from, int to) {
    const int count = static_cast<int>(slides.size());
    if (from < 0 || from >= count) return from;
    const int target = std::clamp(to > from ? to - 1 : to, 0, count - 1);
    slides.move(from, target);
    return target;
}
