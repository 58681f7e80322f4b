#include "import/note_index_json.h"

#include "utils/json_read.h"

#include <QtCore/QStringList>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace note_index_json {

namespace {

constexpr qsizetype kContextChars = 50;
constexpr qsizetype kWholeTextLimit = 121;

using json_read::member;

std::optional<qint64> integerAt(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    if (!v || !v->is_number_integer()) return std::nullopt;
    return v->get<qint64>();
}

QString stringAt(const Json& obj, const char* key) {
    const Json* v = member(obj, key);
    return v && v->is_string() ? QString::fromStdString(v->get_ref<const std::string&>()) : QString();
}

Json stringsOf(const Json* arr) {
    Json out = Json::array();
    if (!arr || !arr->is_array()) return out;
    for (const Json& v : *arr) {
        if (v.is_string()) out.push_back(v);
    }
    return out;
}

Json tagIdsOf(const Json& primary) {
    const Json* tags = member(primary, "tags");
    if (!tags || !tags->is_object()) {
        const Json* meta = member(primary, "meta");
        return stringsOf(meta ? member(*meta, "tags") : nullptr);
    }
    const Json* assignments = member(*tags, "assignments");
    if (assignments && assignments->is_array() && !assignments->empty()) {
        Json out = Json::array();
        for (const Json& a : *assignments) {
            const QString id = stringAt(a, "tag_id");
            if (!id.isEmpty()) out.push_back(id.toStdString());
        }
        return out;
    }
    return stringsOf(member(*tags, "tag_ids"));
}

QString spanKind(const Json& span) {
    const Json* kind = member(span, "kind");
    if (kind && kind->is_string()) return QString::fromStdString(kind->get_ref<const std::string&>());
    return stringAt(span, "type");
}

Json declaredRefs(const QString& noteId, const Json& doc, const NoteResolver& resolve) {
    Json declared = Json::object();
    const Json* blocks = member(doc, "blocks");
    if (!blocks || !(blocks->is_object() || blocks->is_array())) return declared;
    int n = 0;
    for (const Json& block : *blocks) {
        const Json* content = member(block, "content");
        const Json* spans = content ? member(*content, "spans") : nullptr;
        if (!spans || !spans->is_array()) continue;
        const QString blockText = stringAt(*content, "text");
        for (const Json& span : *spans) {
            if (!span.is_object()) continue;
            const QString kind = spanKind(span);
            if (kind != QLatin1String("wiki") && kind != QLatin1String("wikilink")) continue;
            const Json* data = member(span, "data");
            const QString target = data ? stringAt(*data, "target") : QString();
            if (target.isEmpty()) continue;
            const std::optional<QString> resolved = resolve ? resolve(target.trimmed().toLower()) : std::nullopt;
            Json ref = Json::object();
            ref["target"] = Json{{"note_id", resolved.value_or(target).toStdString()}, {"block_id", nullptr}};
            ref["mode"] = "reference";
            const std::optional<QString> context = extractRefContext(blockText, target);
            ref["context"] = context ? Json(context->toStdString()) : Json(nullptr);
            declared[QStringLiteral("ref_%1_%2").arg(noteId).arg(n++).toStdString()] = std::move(ref);
        }
    }
    return declared;
}

QString unquote(QString s) {
    s = s.trimmed();
    if (s.size() >= 2 && (s.front() == QLatin1Char('"') || s.front() == QLatin1Char('\'')) && s.back() == s.front()) {
        s = s.mid(1, s.size() - 2);
    }
    return s;
}

// The index JSON of `primary`, given its "doc" (an object) and "resources"
// as taken out of it.
Json indexJsonOf(const QString& noteId, const Json& primary, Json docOut, Json resourcesOut, const NoteResolver& resolve,
                 qint64 nowMs) {
    const Json empty = Json::object();
    const Json* metaPtr = member(primary, "meta");
    const Json& meta = metaPtr && metaPtr->is_object() ? *metaPtr : empty;
    const Json* titleValue = member(meta, "title");
    const qint64 created = integerAt(meta, "created_at").value_or(nowMs);

    if (!member(docOut, "blocks")) docOut["blocks"] = Json::object();
    Json refs = Json{{"declared", declaredRefs(noteId, docOut, resolve)}};

    Json out = Json::object();
    out["meta"] = Json{{"title", titleValue && titleValue->is_string() ? titleValue->get<std::string>() : "Untitled"},
                       {"created_at", created},
                       {"updated_at", integerAt(meta, "updated_at").value_or(created)}};
    out["tags"] = Json{{"tag_ids", tagIdsOf(primary)}};
    out["doc"] = std::move(docOut);
    out["refs"] = std::move(refs);
    out["resources"] = std::move(resourcesOut);
    return out;
}

}  // namespace

Json primaryJsonToIndexJson(const QString& noteId, const Json& primary, const NoteResolver& resolve, qint64 nowMs) {
    const Json* doc = member(primary, "doc");
    const Json* resources = member(primary, "resources");
    return indexJsonOf(noteId, primary, doc && doc->is_object() ? *doc : Json::object(),
                       resources && resources->is_object() ? *resources : Json::object(), resolve, nowMs);
}

Json primaryJsonToIndexJson(const QString& noteId, Json&& primary, const NoteResolver& resolve, qint64 nowMs) {
    // Only "doc" and "resources" are taken: the rest is still read.
    const auto take = [&primary](const char* key) {
        if (!primary.is_object()) return Json::object();
        const auto it = primary.find(key);
        if (it == primary.end() || !it->is_object()) return Json::object();
        return std::exchange(*it, Json());
    };
    Json doc = take("doc");
    Json resources = take("resources");
    return indexJsonOf(noteId, primary, std::move(doc), std::move(resources), resolve, nowMs);
}

Json markdownToIndexJson(const QString& text, qint64 nowMs) {
    QString title = QStringLiteral("Untitled");
    Json tagIds = Json::array();
    qint64 created = nowMs;
    qint64 updated = nowMs;
    QString body = text;
    if (text.startsWith(QLatin1String("---"))) {
        const qsizetype close = text.indexOf(QLatin1String("\n---"), 3);
        if (close >= 0) {
            const QStringList lines = text.mid(3, close - 3).split(QLatin1Char('\n'));
            for (const QString& raw : lines) {
                const QString line = raw.trimmed();
                const auto valueOf = [&](QLatin1String key) { return unquote(line.mid(key.size())); };
                if (line.startsWith(QLatin1String("title:"))) {
                    title = valueOf(QLatin1String("title:"));
                } else if (line.startsWith(QLatin1String("tags:"))) {
                    QString list = valueOf(QLatin1String("tags:"));
                    if (list.startsWith(QLatin1Char('[')) && list.endsWith(QLatin1Char(']')))
                        list = list.mid(1, list.size() - 2);
                    for (const QString& item : list.split(QLatin1Char(','))) {
                        const QString tag = unquote(item);
                        if (!tag.isEmpty()) tagIds.push_back(tag.toStdString());
                    }
                } else if (line.startsWith(QLatin1String("created_ms:"))) {
                    bool ok = false;
                    const qint64 v = valueOf(QLatin1String("created_ms:")).toLongLong(&ok);
                    if (ok) created = v;
                } else if (line.startsWith(QLatin1String("updated_ms:"))) {
                    bool ok = false;
                    const qint64 v = valueOf(QLatin1String("updated_ms:")).toLongLong(&ok);
                    if (ok) updated = v;
                }
            }
            // The body starts on the line after the closing "---".
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), close + 4);
            body = lineEnd < 0 ? QString() : text.mid(lineEnd + 1);
        }
    }
    Json out = Json::object();
    out["meta"] = Json{{"title", title.toStdString()}, {"created_at", created}, {"updated_at", updated}};
    out["tags"] = Json{{"tag_ids", std::move(tagIds)}};
    Json paragraph = Json::object();
    paragraph["type"] = "paragraph";
    paragraph["attrs"] = Json{{"text", body.toStdString()}};
    out["doc"] = Json{{"blocks", Json::array({std::move(paragraph)})}};
    out["refs"] = Json{{"declared", Json::object()}};
    out["resources"] = Json::object();
    return out;
}

namespace {

// Where the context of a reference is cut around: the first "[[target]]",
// else the first place of the target itself; none (-1) when it is absent.
std::pair<qsizetype, qsizetype> refPlace(const QString& text, const QString& target) {
    // Found without building the link: a rebuild cuts a context per link.
    const char16_t* const t = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype at = -1;
    qsizetype length = 0;
    if (!target.isEmpty()) {
        const char16_t* const needle = reinterpret_cast<const char16_t*>(target.constData());
        const qsizetype n = target.size();
        // Links are few in a text: only the places of "[[" are compared,
        // found by the library's vectorised search for a character.
        const QStringView view(text);
        for (qsizetype p = view.indexOf(u'['); p >= 0 && p + n + 4 <= size; p = view.indexOf(u'[', p + 1)) {
            if (t[p + 1] != u'[') continue;
            if (t[p + n + 2] == u']' && t[p + n + 3] == u']' && std::equal(needle, needle + n, t + p + 2)) {
                at = p;
                length = n + 4;
                break;
            }
        }
        if (at < 0) {
            at = view.indexOf(QStringView(target));
            length = n;
        }
    }
    return {at, length};
}

// The cut around [at, at + length) with white space collapsed as simplified()
// does, and "…" on each side that was cut, written at the end of `context`.
void appendContextCut(const QString& text, qsizetype at, qsizetype length, QString& context) {
    const char16_t* const t = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    const qsizetype from = std::max<qsizetype>(0, at - kContextChars);
    const qsizetype to = std::min<qsizetype>(size, at + length + kContextChars);
    const qsizetype base = context.size();
    // A context of its own is made at its size; a shared buffer grows.
    if (base == 0 && context.capacity() < to - from + 2) context.reserve(to - from + 2);
    context.resize(base + to - from + 2);
    char16_t* const begin = reinterpret_cast<char16_t*>(context.data()) + base;
    char16_t* out = begin;
    if (from > 0) *out++ = u'\u2026';
    // Every white space character at or above U+0080 is U+0085, U+00A0 or
    // one from U+1680 to U+3000.
    const auto isSpace = [](char16_t c) {
        if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
        return c == 0x85 || c == 0xA0 || (c >= 0x1680 && c <= 0x3000 && QChar::isSpace(c));
    };
    // Most cuts hold single spaces between words and none at their ends:
    // they are copied as they are.
    bool plain = t[from] != u' ' && t[to - 1] != u' ';
    const auto plainAt = [&](qsizetype i) {
        const char16_t c = t[i];
        if (c == u' ') return t[i - 1] != u' ';
        return !(c < 0x20 || (c >= 0x80 && isSpace(c)));
    };
    qsizetype i = from;
    if (plain) plain = t[i++] >= 0x20 && !isSpace(t[from]);
#if defined(__SSE2__)
    // Eight units at a time: a run of spaces, or a unit outside printable
    // ASCII, which is then looked at one by one.
    for (; plain && i + 8 <= to; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i - 1));
        const __m128i space = _mm_set1_epi16(' ');
        // Below U+0020, or from U+0080 to U+3000 (past it no unit is white
        // space): in unsigned order, which the signed compares keep with the
        // top bit flipped.
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i biased = _mm_xor_si128(v, flip);
        const __m128i outside = _mm_or_si128(
            _mm_cmplt_epi16(biased, _mm_xor_si128(space, flip)),
            _mm_and_si128(_mm_cmpgt_epi16(biased, _mm_set1_epi16(static_cast<short>(0x807F))),
                          _mm_cmplt_epi16(biased, _mm_set1_epi16(static_cast<short>(0xB001)))));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(v, space), _mm_cmpeq_epi16(before, space)))) {
            plain = false;
        } else if (_mm_movemask_epi8(outside)) {
            for (qsizetype k = i; plain && k < i + 8; ++k) plain = plainAt(k);
        }
    }
#endif
    for (; plain && i < to; ++i) plain = plainAt(i);
    if (plain) {
        std::copy(t + from, t + to, out);
        out += to - from;
    } else {
        bool space = false;
        bool any = false;
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = t[i];
            if (isSpace(c)) {
                space = any;
                continue;
            }
            if (space) *out++ = u' ';
            space = false;
            any = true;
            *out++ = c;
        }
    }
    if (to < size) *out++ = u'\u2026';
    context.truncate(base + (out - begin));
}

}  // namespace

std::optional<QString> extractRefContext(const QString& text, const QString& target) {
    QString context;
    if (!appendRefContext(text, target, context)) return std::nullopt;
    return context;
}

bool appendRefContext(const QString& text, const QString& target, QString& out) {
    const auto [at, length] = refPlace(text, target);
    if (at < 0) {
        const QStringView whole = QStringView(text).trimmed();
        if (whole.size() >= kWholeTextLimit) return false;
        out.append(whole);
        return true;
    }
    appendContextCut(text, at, length, out);
    return true;
}

}  // namespace note_index_json
