// A note's primary JSON and the bytes of its resources, both from outside
// (a synced or imported vault), through the export's converter and resource
// resolver: the input's first two bytes (big-endian) are the JSON's length,
// the bytes after the JSON those of every resource the note names. Each gives a document or refuses with an AppError; anything
// else escaping, a crash, a hang or a span outside its text is a finding.
// Every document then goes through the text writers, the package writer and
// the Word writer: each text twice the same, an HTML page with no script, no
// event attribute, no code link and nothing fetched from elsewhere, and every
// part of the Word package well-formed XML. The vector PDF's span reading
// keeps every character that is not invisible, and its CJK units never start
// with a closing mark nor end with an opening one.
#include "export/converters/draft_to_export_converter.h"
#include "export/converters/resource_resolver.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/html_paged_renderer.h"
#include "export/renderers/html_renderer.h"
#include "export/renderers/html_text.h"
#include "export/renderers/latex_renderer.h"
#include "export/renderers/markdown_renderer.h"
#include "export/renderers/package_renderer.h"
#include "export/renderers/pdf_text_spans.h"
#include "export/syntax/code_highlighter.h"
#include "utils/coro.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QXmlStreamReader>

#include <cstdlib>
#include <memory>

namespace tessik::fuzz::export_convert {

void checkRun(const ExportTextRun& run) {
    for (const ExportSpan& s : run.spans) {
        if (s.start < 0 || s.end < s.start || s.end >= run.text.size()) std::abort();
    }
}

void checkPdfText(const ExportTextRun& run) {
    const QList<pdf_text_spans::Piece> units = pdf_text_spans::cjkBreakSpans(run.text, {});
    QString joined;
    for (int i = 0; i < units.size(); ++i) {
        const QString& t = units[i].text;
        if (t.isEmpty()) std::abort();
        joined += t;
        if (i > 0 && pdf_text_spans::isClosingMark(t.front().unicode())) std::abort();
        if (i + 1 < units.size() && pdf_text_spans::isOpeningMark(t.back().unicode())) std::abort();
    }
    if (joined != run.text) std::abort();
    const PdfFontSet fonts;
    const ExportTheme theme;
    const pdf_text_spans::ParagraphText paragraph = pdf_text_spans::buildTextSpan(run, fonts, theme, 11);
    if (!pdf_text_spans::hasInlineMath(run)) {
        QString text;
        for (const pdf_text_spans::Piece& p : paragraph.pieces) text += p.text;
        if (text != pdf_text_spans::sanitize(run.text)) std::abort();
    }
    for (const pdf_text_spans::Piece& p : pdf_text_spans::buildRichContent(run, fonts, theme, 11))
        if (p.text.isEmpty() && !p.formula) std::abort();
}

void checkDocument(const ExportDocument& doc) {
    for (const ExportBlock& b : doc.blocks) {
        checkRun(b.run);
        checkPdfText(b.run);
        if (b.type == ExportBlockType::table) {
            for (const QList<ExportTableCell>& row : b.tableCells().value_or(QList<QList<ExportTableCell>>())) {
                for (const ExportTableCell& cell : row) checkRun(cell.run);
            }
        }
    }
    for (const auto& [id, resource] : doc.resources) {
        const QString& name = resource.suggestedFileName();
        if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(u'\\')) std::abort();
        if (resource.data().isEmpty()) std::abort();
    }
}

// Every tag of the page, its attributes read with their quotes.
void checkInertHtml(const QString& page) {
    if (page.contains(QStringLiteral("<script"), Qt::CaseInsensitive)) std::abort();
    const qsizetype n = page.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (page[i] != u'<' || i + 1 >= n || !page[i + 1].isLetter()) continue;
        qsizetype j = i + 1;
        QString tag;
        while (j < n && (page[j].isLetterOrNumber() || page[j] == u'-' || page[j] == u':')) tag += page[j++].toLower();
        while (j < n && page[j] != u'>') {
            while (j < n && page[j].isSpace()) ++j;
            QString name;
            while (j < n && !page[j].isSpace() && page[j] != u'=' && page[j] != u'>' && page[j] != u'/') name += page[j++].toLower();
            if (j < n && page[j] == u'/') ++j;
            QString value;
            if (j < n && page[j] == u'=') {
                ++j;
                if (j < n && page[j] == u'"') {
                    const qsizetype end = page.indexOf(u'"', j + 1);
                    if (end < 0) std::abort();
                    value = page.mid(j + 1, end - j - 1);
                    j = end + 1;
                } else {
                    std::abort();  // every value is written in double quotes
                }
            }
            if (name.startsWith(QStringLiteral("on"))) std::abort();
            if ((name == u"src" || name == u"srcset") && html_text::isOutsideUrl(value)) std::abort();
            if (name == u"href" && tag != u"a" && !value.startsWith(u'#')) std::abort();
            if (name == u"href" && tag == u"a" && !html_text::isSafeLinkUrl(value) && !value.startsWith(QStringLiteral("data:"))) std::abort();
            if (name == u"style" && value.contains(QStringLiteral("url("), Qt::CaseInsensitive)) std::abort();
        }
        i = j;
    }
}

void checkWriters(const ExportDocument& doc) {
    ExportContext context;
    context.noteIds = QStringList{doc.noteId};
    MarkdownRenderer markdown;
    if (markdown.render(doc, context) != markdown.render(doc, context)) std::abort();
    LatexRenderer latex;
    if (latex.render(doc) != latex.render(doc)) std::abort();
    HtmlRenderer html;
    for (HtmlOutputMode mode : {HtmlOutputMode::singleFile, HtmlOutputMode::folder}) {
        context.options.html.mode = mode;
        const QString page = coro::waitFor(html.renderToString(doc, context));
        checkInertHtml(page);
    }
    HtmlPagedRenderer paged;
    checkInertHtml(coro::waitFor(paged.renderToString(doc, context)));
    PackageRenderer package;
    context.loadDraftJson = [](QString) -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; };
    refusalsAllowed([&] { coro::waitFor(package.renderToBytes(doc, context)); });
    DocxRenderer word;
    word.setCodeHighlighter(&code_highlighter::highlight);
    for (const zip_archive::MemoryEntry& part : coro::waitFor(word.renderParts(doc, context))) {
        if (part.name.startsWith(QStringLiteral("word/media/"))) continue;
        QXmlStreamReader reader(part.data);
        while (!reader.atEnd()) reader.readNext();
        if (reader.hasError()) std::abort();
    }
}

// Kept apart from the entry point: g++ gave the coroutine lambdas of a
// function with C linkage one assembler name for two symbols.
void run(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const QByteArray all = bytesOf(data + 2, size - 2);
    const qsizetype split = (qsizetype(data[0]) << 8) | qsizetype(data[1]);
    const QByteArray text = all.left(split);
    const QByteArray resource = all.mid(split);

    // The resolver alone, on every type whose header it reads.
    for (const char* mime : {"image/png", "image/gif", "image/jpeg", "image/webp", "image/svg+xml"}) {
        const auto size2 = ResourceResolver::extractImageSize(resource, QString::fromLatin1(mime));
        if (size2 && (size2->first < 0 || size2->second < 0)) std::abort();
    }
    ResourceResolver::detectMimeFromBytes(resource);

    const std::optional<Json> primary = json::parse(text);
    if (!primary || !primary->is_object()) return;
    auto resolver = std::make_shared<ResourceResolver>(
        [resource](QString, QString) -> QCoro::Task<std::optional<QByteArray>> { co_return resource; });
    DraftToExportConverter converter(resolver, true,
                                     [](InkCanvasAttrs, std::optional<QByteArray> strokes) -> QCoro::Task<std::optional<QByteArray>> {
                                         co_return strokes;
                                     });
    refusalsAllowed([&] {
        const ExportDocument doc = coro::waitFor(converter.convert(*primary, true, ExportMetadata(), QStringLiteral("n"), true));
        checkDocument(doc);
        checkWriters(doc);
    });
}

}  // namespace tessik::fuzz::export_convert

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "export_convert_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    tessik::fuzz::export_convert::run(data, size);
    QCoreApplication::sendPostedEvents();
    return 0;
}
