#include "core/derived/search_index_builder.h"

#include "models/canvas/canvas_data.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype kSnippetContext = 50;

// A string member, or null when absent or of another type (the extraction
// reads what it can and never fails a note).
const std::string* stringAt(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

const Json* objectAt(const Json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_object()) return nullptr;
    return &*it;
}

// The block's text: its "text", else "content" -> "text". Legacy notes keep
// their whole body as "attrs" -> "text" of one block; that is read when the
// block has neither, or such notes would be found by their titles only.
QString blockText(const Json& block) {
    if (const std::string* t = stringAt(block, "text")) return QString::fromStdString(*t);
    const Json* content = objectAt(block, "content");
    if (content) {
        if (const std::string* t = stringAt(*content, "text")) return QString::fromStdString(*t);
    }
    if (const Json* attrs = objectAt(block, "attrs")) {
        if (const std::string* t = stringAt(*attrs, "text")) return QString::fromStdString(*t);
    }
    return {};
}

void appendCellTexts(QString& out, const Json& cells) {
    for (const Json& cell : cells) {
        const std::string* t = stringAt(cell, "text");
        if (!t || t->empty()) continue;
        out += QString::fromStdString(*t);
        out += QLatin1Char(' ');
    }
}

void appendTableText(QString& out, const Json& obj) {
    if (!obj.is_object()) return;
    if (auto rows = obj.find("rows"); rows != obj.end() && rows->is_array()) {
        for (const Json& row : *rows) {
            if (!row.is_object()) continue;
            auto cells = row.find("cells");
            if (cells != row.end() && cells->is_array()) appendCellTexts(out, *cells);
        }
    }
    // A stored table keeps its text as a grid: "cells" holds one array of
    // cells per row, next to the row and column counts.
    if (auto grid = obj.find("cells"); grid != obj.end() && grid->is_array()) {
        for (const Json& row : *grid) {
            if (row.is_array()) appendCellTexts(out, row);
        }
    }
}

void appendLine(QString& out, const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return;
    out += *text;
    out += QLatin1Char('\n');
}

void appendCanvasText(QString& out, const Json& canvasJson) {
    const CanvasData canvas = CanvasData::tryFromJson(canvasJson);
    for (const CanvasNode& n : canvas.nodes) {
        appendLine(out, n.text);
        appendLine(out, n.label);
        appendLine(out, n.targetTitle);
    }
    for (const CanvasEdge& e : canvas.edges) appendLine(out, e.label);
}

void appendPlainText(QString& out, const Json& block);

QString plainTextOf(const Json& blocks) {
    QString out;
    for (const Json& b : blocks) appendPlainText(out, b);
    return out.trimmed();
}

void appendPlainText(QString& out, const Json& block) {
    if (!block.is_object()) return;
    const std::string* typePtr = stringAt(block, "type");
    const std::string type = typePtr ? *typePtr : std::string();
    if (type == "hr" || type == "image" || type == "asset") return;
    const Json* content = objectAt(block, "content");
    if (type == "canvas") {
        if (content) {
            if (const Json* canvas = objectAt(*content, "canvas_data")) appendCanvasText(out, *canvas);
        }
        return;
    }
    const QString text = blockText(block);
    if (!text.isEmpty()) {
        out += text;
        out += QLatin1Char('\n');
    }
    const Json* attrs = objectAt(block, "attrs");
    if ((type == "code" || type == "code_block") && text.isEmpty() && attrs) {
        if (const std::string* code = stringAt(*attrs, "code"); code && !code->empty()) {
            out += QString::fromStdString(*code);
            out += QLatin1Char('\n');
        }
    }
    if (type == "math_block") {
        const std::string* latex = content ? stringAt(*content, "latex") : nullptr;
        if (!latex && attrs) latex = stringAt(*attrs, "latex");
        if (latex && !latex->empty()) {
            out += QString::fromStdString(*latex);
            out += QLatin1Char('\n');
        }
    }
    if (type == "table") {
        if (attrs) appendTableText(out, *attrs);
        if (content) appendTableText(out, *content);
    }
    auto children = block.find("children");
    if (children != block.end() && children->is_array()) {
        out += plainTextOf(*children);
        out += QLatin1Char('\n');
    }
}

void appendHeadings(QStringList& out, const Json& block) {
    if (!block.is_object()) return;
    const std::string* type = stringAt(block, "type");
    if (type && (type->rfind("header", 0) == 0 || *type == "heading")) {
        const QString text = blockText(block);
        if (!text.isEmpty()) out << text;
    }
    auto children = block.find("children");
    if (children == block.end() || !children->is_array()) return;
    for (const Json& child : *children) appendHeadings(out, child);
}

// The stored text around the first match, cut 50 characters either side of
// it. Positions come from the folded text and are mapped back to the stored
// one, whose length may differ.
QString snippetAround(QStringView text, const derived::FoldedText& folded, qsizetype matchAt, qsizetype matchLength) {
    const qsizetype start = folded.originalStart(matchAt);
    const qsizetype end = folded.originalEnd(matchAt + matchLength);
    qsizetype from = std::max<qsizetype>(0, start - kSnippetContext);
    qsizetype to = std::min<qsizetype>(text.size(), end + kSnippetContext);
    // Never cut a surrogate pair in half.
    if (from > 0 && text[from].isLowSurrogate() && text[from - 1].isHighSurrogate()) --from;
    if (to < text.size() && to > 0 && text[to - 1].isHighSurrogate() && text[to].isLowSurrogate()) ++to;
    // "..." + the cut + "...", simplified() as it is written: one string a
    // hit instead of three.
    QString snippet(to - from + 6, Qt::Uninitialized);
    QChar* const begin = snippet.data();
    QChar* out = begin;
    bool space = false;
    const auto put = [&](QStringView part) {
        for (const QChar c : part) {
            if (c.isSpace()) {
                space = out != begin;
                continue;
            }
            if (space) *out++ = QLatin1Char(' ');
            space = false;
            *out++ = c;
        }
    };
    if (from > 0) put(u"...");
    put(text.mid(from, to - from));
    if (to < text.size()) put(u"...");
    snippet.truncate(out - begin);
    return snippet;
}

}  // namespace

Json SearchResult::toJson() const {
    Json out = Json::object();
    out["note_id"] = noteId.toStdString();
    out["title"] = title.toStdString();
    if (snippet) out["snippet"] = snippet->toStdString();
    out["score"] = score;
    out["title_match"] = titleMatch;
    out["content_match"] = contentMatch;
    return out;
}

QString SearchIndexBuilder::extractPlainText(const QList<Json>& blocks) {
    QString out;
    for (const Json& b : blocks) appendPlainText(out, b);
    return out.trimmed();
}

QStringList SearchIndexBuilder::extractHeadings(const QList<Json>& blocks) {
    QStringList out;
    for (const Json& b : blocks) appendHeadings(out, b);
    return out;
}

SearchIndexEntry SearchIndexBuilder::buildForNote(const NoteSearchData& data) const {
    SearchIndexEntry e;
    e.noteId = data.noteId;
    e.updatedAt = data.updatedAt;
    e.title = data.title;
    e.plainText = extractPlainText(data.blocks);
    QStringList headings = extractHeadings(data.blocks);
    if (!headings.isEmpty()) e.setHeadings(std::move(headings));
    e.prepareFold();
    return e;
}

void SearchIndexBuilder::updateNoteInIndex(SearchMap& map, const NoteSearchData& data) const {
    map.insert(data.noteId, buildForNote(data));
}

SearchIndexBuilder::SearchMap SearchIndexBuilder::buildFull(const QList<NoteSearchData>& notes) const {
    SearchMap map;
    for (const NoteSearchData& n : notes) updateNoteInIndex(map, n);
    return map;
}

QList<SearchResult> SearchIndexBuilder::search(const SearchMap& map, const QString& query, int limit) const {
    QList<SearchResult> hits;
    if (query.isEmpty()) return hits;
    const QString q = derived::lowerForSearch(query);
    const derived::QueryPairs pairs(q);
    // The text of each note the sketches let through and its folds, in
    // memory used again from note to note: made afresh (and the text decoded
    // twice), they were most of what a query spent past the sketches.
    QString text;
    QString title;
    derived::FoldedText folded;
    bool ordered = true;
    // The walk over every slot streams the map from memory; each note it
    // lets through then waited for its own title, text and id, which lie
    // elsewhere. They are fetched as the walk finds them and read after it,
    // so that those waits overlap the walk's instead of following it.
    std::vector<const SearchIndexEntry*> candidates;
    const auto fetch = [](const void* p) { __builtin_prefetch(p, 0, 1); };
    const derived::PairMark mark = derived::PairMark::of(pairs);
    map.forEachMarked([&mark](const derived::PairMark& held) { return held.mayHold(mark); },
                       [&](const QString&, const SearchIndexEntry& entry) {
                           if (!entry.mayHold(pairs)) return;
                           candidates.push_back(&entry);
                           fetch(entry.title.constData());
                           fetch(entry.noteId.constData());
                           const char* const bytes = entry.plainText.constData();
                           fetch(bytes);
                           fetch(bytes + 64);
                       });
    for (const SearchIndexEntry* candidate : candidates) {
        const SearchIndexEntry& entry = *candidate;
        derived::lowerForSearchInto(entry.title, title);
        entry.plainText.toStringInto(text);
        folded.assign(text);
        const bool titleMatch = title.contains(q);
        const qsizetype at = folded.lower().indexOf(q);
        const bool contentMatch = at >= 0;
        if (!titleMatch && !contentMatch) continue;
        SearchResult r;
        r.noteId = entry.noteId;
        r.title = entry.title;
        r.titleMatch = titleMatch;
        r.contentMatch = contentMatch;
        r.score = (titleMatch ? 10 : 0) + (contentMatch ? 1 : 0) + (title == q ? 20 : 0);
        if (contentMatch) r.snippet = snippetAround(text, folded, at, q.size());
        if (!hits.isEmpty() && hits.back().score < r.score) ordered = false;
        hits.append(std::move(r));
    }
    // Most queries find notes of one kind of match, already in order.
    if (!ordered) {
        std::stable_sort(hits.begin(), hits.end(),
                         [](const SearchResult& a, const SearchResult& b) { return a.score > b.score; });
    }
    if (limit >= 0 && hits.size() > limit) hits.resize(limit);
    return hits;
}
