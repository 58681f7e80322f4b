#include "export/models/export_document.h"

#include "export/models/export_json_reads.h"
#include "utils/errors.h"

#include <array>

namespace tessik::detail_export_document {

std::optional<QString> dataText(const std::optional<Json>& data, const char* key) {
    if (!data) return std::nullopt;
    return export_json::text(*data, key);
}

ExportTextRun runOf(const Json& obj) {
    ExportTextRun run;
    run.text = export_json::text(obj, "text").value_or(QString());
    if (const Json* spans = export_json::present(obj, "spans")) run.spans = ExportBlock::parseSpans(*spans);
    return run;
}

// Plain YAML reads these back as booleans or null, whatever their case.
bool isYamlKeyword(const QString& v) {
    static const std::array<const char*, 10> words = {"y", "yes", "n", "no", "true", "false", "on", "off", "null", "~"};
    const QString lower = v.toLower();
    for (const char* w : words) {
        if (lower == QLatin1String(w)) return true;
    }
    return false;
}

// What a YAML reader takes for a number, a date or a time when it starts
// with a digit: digits, letters, "_", ".", ":", "+" and "-" only.
bool looksNumeric(const QString& v) {
    if (!v.at(0).isDigit()) return false;
    for (QChar c : v) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                        u == u'_' || u == u'.' || u == u':' || u == u'+' || u == u'-';
        if (!ok) return false;
    }
    return true;
}

// Characters a YAML stream cannot carry as they are (line breaks of every
// kind, controls, non-characters, lone surrogates).
bool needsEscape(const QString& v, qsizetype i) {
    const char16_t u = v.at(i).unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return true;
    if (u == 0x2028 || u == 0x2029 || u == 0xFEFF || u == 0xFFFE || u == 0xFFFF) return true;
    if (QChar::isHighSurrogate(u)) return i + 1 >= v.size() || !v.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(u)) return i == 0 || !v.at(i - 1).isHighSurrogate();
    return false;
}

bool plainReadsBack(const QString& v) {
    if (v.isEmpty() || v.front().isSpace() || v.back().isSpace()) return false;
    // Indicators that start another kind of node, and the starts of numbers,
    // null, document markers and merge keys.
    static const QString leading = QStringLiteral("-?:,[]{}#&*!|>'\"%@`+.~=<");
    if (leading.contains(v.front())) return false;
    if (isYamlKeyword(v) || looksNumeric(v)) return false;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v.at(i);
        if (c == u':' || c == u'#' || c == u'"' || c == u'\\' || needsEscape(v, i)) return false;
    }
    return true;
}

QString quoted(const QString& v) {
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char16_t u = v.at(i).unicode();
        switch (u) {
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'"': out += QStringLiteral("\\\""); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        case 0x85: out += QStringLiteral("\\N"); continue;
        case 0x2028: out += QStringLiteral("\\L"); continue;
        case 0x2029: out += QStringLiteral("\\P"); continue;
        default: break;
        }
        if (needsEscape(v, i)) {
            out += u <= 0xFF ? QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else {
            out += QChar(u);
        }
    }
    return out + u'"';
}

QString isoLocal(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")); }

}  // namespace tessik::detail_export_document

namespace d_doc = tessik::detail_export_document;

std::optional<QString> ExportSpan::url() const { return d_doc::dataText(data, "url"); }
std::optional<QString> ExportSpan::wikiTarget() const { return d_doc::dataText(data, "target"); }
std::optional<QString> ExportSpan::latex() const { return d_doc::dataText(data, "latex"); }
std::optional<QString> ExportSpan::textColor() const { return normalizeHex(d_doc::dataText(data, "color")); }
std::optional<QString> ExportSpan::highlightColor() const { return normalizeHex(d_doc::dataText(data, "color")); }
std::optional<double> ExportSpan::fontScale() const {
    if (!data) return std::nullopt;
    return export_json::number(*data, "scale");
}

std::optional<QString> ExportSpan::normalizeHex(const std::optional<QString>& color) {
    if (!color || color->isEmpty()) return std::nullopt;
    if (color->startsWith(u'#')) return color;
    return QStringLiteral("#") + *color;
}

Json ExportSpan::toJson() const {
    Json j = Json::object();
    j["type"] = json::toStd(export_types::name(type));
    j["start"] = start;
    j["end"] = end;
    if (data) j["data"] = *data;
    return j;
}

QString ExportSpan::toString() const {
    return QStringLiteral("ExportSpan(%1, %2-%3)").arg(export_types::text(type)).arg(start).arg(end);
}

const ExportTextRun& ExportTextRun::empty() {
    static const ExportTextRun run;
    return run;
}

QString ExportTextRun::toString() const {
    return QStringLiteral("ExportTextRun(\"%1\", %2 spans)").arg(text).arg(spans.size());
}

int ExportBlock::headingLevel() const { return export_json::integer(attrs, "level").value_or(1); }
std::optional<QString> ExportBlock::listType() const { return export_json::text(attrs, "listType"); }
bool ExportBlock::isOrderedList() const { return listType() == QStringLiteral("ordered"); }
bool ExportBlock::isChecked() const {
    const Json* v = export_json::present(attrs, "checked");
    return v && v->is_boolean() && v->get<bool>();
}
bool ExportBlock::isExpanded() const {
    const Json* v = export_json::present(attrs, "expanded");
    return v && v->is_boolean() && v->get<bool>();
}
std::optional<QString> ExportBlock::codeLanguage() const { return export_json::text(attrs, "language"); }
std::optional<QString> ExportBlock::diagramLanguage() const { return export_json::text(attrs, "language"); }
std::optional<QString> ExportBlock::diagramCode() const { return export_json::text(attrs, "code"); }
std::optional<QString> ExportBlock::latex() const { return export_json::text(attrs, "latex"); }
std::optional<QString> ExportBlock::rawMarkdown() const { return export_json::text(attrs, "raw"); }
std::optional<QString> ExportBlock::embedTarget() const { return export_json::text(attrs, "target"); }
std::optional<QString> ExportBlock::resourceId() const { return export_json::text(attrs, "resourceId"); }
std::optional<QString> ExportBlock::mimeType() const { return export_json::text(attrs, "mime"); }
std::optional<QString> ExportBlock::altText() const { return export_json::text(attrs, "alt"); }
std::optional<QString> ExportBlock::imageAlign() const { return export_json::text(attrs, "align"); }
std::optional<QString> ExportBlock::refTargetNoteId() const { return export_json::text(attrs, "targetNoteId"); }
std::optional<QString> ExportBlock::refTargetBlockId() const { return export_json::text(attrs, "targetBlockId"); }
std::optional<QString> ExportBlock::refMode() const { return export_json::text(attrs, "refMode"); }
std::optional<QString> ExportBlock::refPreview() const { return export_json::text(attrs, "refPreview"); }
int ExportBlock::tableRowCount() const { return export_json::integer(attrs, "rows").value_or(0); }
int ExportBlock::tableColCount() const { return export_json::integer(attrs, "cols").value_or(0); }

std::optional<int> ExportBlock::imageWidth() const {
    const Json* v = export_json::present(attrs, "width");
    if (!v) return std::nullopt;
    if (v->is_number_integer() || v->is_number_unsigned()) return export_json::integer(attrs, "width");
    if (v->is_number_float()) return export_json::clampToInt(v->get<double>());
    if (v->is_string()) {
        bool ok = false;
        const int n = json::toQ(v->get_ref<const std::string&>()).toInt(&ok, 10);
        if (ok) return n;
    }
    return std::nullopt;
}

std::optional<QList<double>> ExportBlock::columnWidths() const {
    const Json* v = export_json::present(attrs, "columnWidths");
    if (!v || !v->is_array()) return std::nullopt;
    QList<double> out;
    out.reserve(qsizetype(v->size()));
    for (const Json& w : *v) {
        if (!w.is_number()) throw TypeError(QStringLiteral("Expected a number in \"columnWidths\""));
        out.append(w.get<double>());
    }
    return out;
}

std::optional<QList<QList<ExportTableCell>>> ExportBlock::tableCells() const {
    const Json* cells = export_json::present(attrs, "cells");
    if (!cells || !cells->is_array()) return std::nullopt;
    QList<QList<ExportTableCell>> rows;
    rows.reserve(qsizetype(cells->size()));
    for (const Json& row : *cells) {
        QList<ExportTableCell> out;
        if (row.is_array()) {
            out.reserve(qsizetype(row.size()));
            for (const Json& cell : row) {
                ExportTableCell c;
                if (cell.is_object()) {
                    c.run = d_doc::runOf(cell);
                    c.align = export_json::text(cell, "align");
                    c.resourceId = export_json::text(cell, "resource_id");
                }
                out.append(std::move(c));
            }
        }
        rows.append(std::move(out));
    }
    return rows;
}

std::optional<ExportTextRun> ExportBlock::collapsibleTitle() const {
    const Json* title = export_json::present(attrs, "title");
    if (!title || !title->is_object()) return std::nullopt;
    return d_doc::runOf(*title);
}

QList<ExportSpan> ExportBlock::parseSpans(const Json& value) {
    QList<ExportSpan> out;
    if (!value.is_array()) return out;
    for (const Json& e : value) {
        if (!e.is_object()) continue;
        ExportSpan s;
        s.type = parseSpanType(export_json::text(e, "type"));
        s.start = export_json::integer(e, "start").value_or(0);
        s.end = export_json::integer(e, "end").value_or(0);
        if (const Json* data = export_json::object(e, "data")) s.data = *data;
        out.append(std::move(s));
    }
    return out;
}

ExportSpanType ExportBlock::parseSpanType(const std::optional<QString>& name) {
    ExportSpanType t = ExportSpanType::bold;
    if (name) export_types::spanTypeFromName(*name, t);
    return t;
}

QString ExportBlock::toString() const {
    return QStringLiteral("ExportBlock(%1, id=%2, level=%3)").arg(export_types::text(type), id).arg(level);
}

QString ExportMetadata::escapeFrontmatter(const QString& value) {
    return d_doc::plainReadsBack(value) ? value : d_doc::quoted(value);
}

QString ExportMetadata::toFrontmatter() const {
    QString out = QStringLiteral("---\n");
    auto line = [&out](const QString& key, const QString& value) { out += key + QStringLiteral(": ") + value + u'\n'; };
    line(QStringLiteral("title"), escapeFrontmatter(title));
    auto list = [&out](const char* key, const QStringList& values) {
        if (values.isEmpty()) return;
        out += QLatin1String(key) + QStringLiteral(":\n");
        for (const QString& v : values) out += QStringLiteral("  - ") + escapeFrontmatter(v) + u'\n';
    };
    list("tags", tags);
    list("aliases", aliases);
    line(QStringLiteral("created"), d_doc::isoLocal(created));
    line(QStringLiteral("updated"), d_doc::isoLocal(updated));
    if (pinned) out += QStringLiteral("pinned: true\n");
    // Ids come from the note's data too, so they are escaped like the rest;
    // the ids the app makes read back plain and stay unquoted.
    if (kind) line(QStringLiteral("kind"), kind->isEmpty() ? QString() : escapeFrontmatter(*kind));
    if (headerPresetId && *headerPresetId != QLatin1String("defaultStyle")) {
        line(QStringLiteral("header_preset"), escapeFrontmatter(*headerPresetId));
    }
    if (coverImageId && !coverImageId->isEmpty()) line(QStringLiteral("cover_image"), escapeFrontmatter(*coverImageId));
    if (subtitle && !subtitle->isEmpty()) line(QStringLiteral("subtitle"), escapeFrontmatter(*subtitle));
    if (authorLine && !authorLine->isEmpty()) line(QStringLiteral("author"), escapeFrontmatter(*authorLine));
    if (abstractText && !abstractText->isEmpty()) line(QStringLiteral("abstract"), escapeFrontmatter(*abstractText));
    if (dropCap) out += QStringLiteral("drop_cap: true\n");
    out += QStringLiteral("---\n");
    return out;
}

QString ExportDocument::toString() const {
    return QStringLiteral("ExportDocument(noteId=%1, blocks=%2, resources=%3)")
        .arg(noteId)
        .arg(blocks.size())
        .arg(resources.size());
}
