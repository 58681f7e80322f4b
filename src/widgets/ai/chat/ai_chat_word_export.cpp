#include "widgets/ai/chat/ai_chat_word_export.h"

#include "utils/bilingual.h"
#include "utils/input_sanitizer.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <memory>
#include <vector>

namespace tessik::detail_ai_chat_word_export {

QString escapeHtml(const QString& text) { return text.toHtmlEscaped(); }

const char* const kStyle =
    "<style>\n"
    "@page { size: A4; margin: 2cm; }\n"
    "body { font-family: 'Microsoft YaHei', 'Calibri', sans-serif; font-size: 12pt; line-height: 1.6; margin: 2cm; }\n"
    "h1 { font-size: 18pt; font-weight: bold; margin: 16pt 0 8pt; }\n"
    "h2 { font-size: 15pt; font-weight: bold; margin: 14pt 0 7pt; }\n"
    "h3 { font-size: 13pt; font-weight: bold; margin: 12pt 0 6pt; }\n"
    "p { margin: 0 0 10pt; }\n"
    "pre { font-family: Consolas, monospace; background: #f5f5f5; border: 1px solid #ddd; padding: 8pt; margin: 8pt 0; "
    "white-space: pre-wrap; word-wrap: break-word; }\n"
    "code { font-family: Consolas, monospace; background: #f5f5f5; padding: 1pt 3pt; }\n"
    "blockquote { border-left: 3pt solid #ccc; margin: 0; padding: 4pt 12pt; color: #555; }\n"
    "table { border-collapse: collapse; width: 100%; margin: 8pt 0; }\n"
    "th, td { border: 1pt solid #ccc; padding: 6pt 8pt; word-wrap: break-word; }\n"
    "th { background: #f5f5f5; font-weight: bold; }\n"
    "ul { list-style-type: disc; padding-left: 24pt; margin: 8pt 0; }\n"
    "ol { list-style-type: decimal; padding-left: 24pt; margin: 8pt 0; }\n"
    "li { margin: 2pt 0; display: list-item; }\n"
    "</style>\n";

}  // namespace tessik::detail_ai_chat_word_export

QString wordExportTitle(const QString& markdown) {
    static const QRegularExpression heading(QStringLiteral("^#{1,6} +(.+)$"));
    for (const QString& line : markdown.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        const QRegularExpressionMatch m = heading.match(trimmed);
        if (m.hasMatch()) return m.captured(1).trimmed();
        return InputSanitizer::cutAtCodePoint(trimmed, 60);
    }
    return QStringLiteral("AI Response");
}

QString wordExportFileName(const QString& title) {
    static const QRegularExpression reserved(QStringLiteral(R"([\\/:*?"<>|])"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString name = title;
    name.replace(reserved, QStringLiteral("_"));
    name.replace(space, QStringLiteral("_"));
    return InputSanitizer::cutAtCodePoint(name, 80) + QStringLiteral(".doc");
}

QString wordExportBody(const QString& markdown) {
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, void (*)(cmark_parser*)> parser(cmark_parser_new(CMARK_OPT_DEFAULT),
                                                                  &cmark_parser_free);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser.get(), ext);
        }
    }
    const QByteArray utf8 = markdown.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), static_cast<size_t>(utf8.size()));
    std::unique_ptr<cmark_node, void (*)(cmark_node*)> doc(cmark_parser_finish(parser.get()), &cmark_node_free);
    // The answer's own HTML is shown as text: an answer may quote anything,
    // and the file opens in a browser as readily as in Word.
    std::vector<cmark_node*> raw;
    cmark_iter* it = cmark_iter_new(doc.get());
    for (cmark_event_type ev; (ev = cmark_iter_next(it)) != CMARK_EVENT_DONE;) {
        cmark_node* n = cmark_iter_get_node(it);
        const cmark_node_type type = cmark_node_get_type(n);
        if (ev == CMARK_EVENT_ENTER && (type == CMARK_NODE_HTML_INLINE || type == CMARK_NODE_HTML_BLOCK)) raw.push_back(n);
    }
    cmark_iter_free(it);
    for (cmark_node* n : raw) {
        cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
        QByteArray literal(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "");
        cmark_node* replacement = text;
        if (cmark_node_get_type(n) == CMARK_NODE_HTML_BLOCK) {
            while (literal.endsWith('\n')) literal.chop(1);
            replacement = cmark_node_new(CMARK_NODE_PARAGRAPH);
            cmark_node_append_child(replacement, text);
        }
        cmark_node_set_literal(text, literal.constData());
        cmark_node_insert_before(n, replacement);
        cmark_node_free(n);
    }
    char* html = cmark_render_html(doc.get(), CMARK_OPT_DEFAULT, cmark_parser_get_syntax_extensions(parser.get()));
    const QString out = QString::fromUtf8(html);
    cmark_get_default_mem_allocator()->free(html);
    return out + QLatin1Char('\n');
}

WordExport buildWordExport(const QString& markdown) {
    using namespace tessik::detail_ai_chat_word_export;
    WordExport out;
    out.title = wordExportTitle(markdown);
    out.fileName = wordExportFileName(out.title);
    QString doc = QStringLiteral("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                                 "xmlns:w=\"urn:schemas-microsoft-com:office:word\" "
                                 "xmlns=\"http://www.w3.org/TR/REC-html40\">\n");
    doc += QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n");
    // The title is the answer's text: escaped, a "</title>" in it stays text.
    doc += QStringLiteral("<title>") + escapeHtml(out.title) + QStringLiteral("</title>\n");
    doc += QStringLiteral("<!--[if gte mso 9]><xml><w:WordDocument><w:View>Print</w:View><w:Zoom>100</w:Zoom>"
                          "<w:DoNotOptimizeForBrowser/></w:WordDocument></xml><![endif]-->\n");
    doc += QString::fromLatin1(kStyle);
    doc += QStringLiteral("</head><body>\n");
    doc += wordExportBody(markdown);
    doc += QStringLiteral("\n</body></html>");
    out.document = doc;
    return out;
}

QCoro::Task<std::optional<QString>> exportAnswerToWord(QString markdown, FileOpenDialog& dialog) {
    const WordExport exported = buildWordExport(markdown);
    const QString failed = bilingual(QStringLiteral("Export failed: "), QStringLiteral("导出失败："));
    std::optional<QString> path;
    FileKinds kinds;
    kinds.name = QStringLiteral("Word");
    kinds.extensions = QStringList{QStringLiteral("doc")};
    const QString title = bilingual(QStringLiteral("Export Notes (Word/HTML)"), QStringLiteral("导出笔记 (Word/HTML)"));
    try {
        QCoro::Task<std::optional<QString>> asking = dialog.pickSaveFile(title, exported.fileName, kinds);
        path = co_await std::move(asking);
    } catch (const std::exception& e) {
        co_return failed + QString::fromUtf8(e.what());
    }
    if (!path || path->isEmpty()) co_return std::nullopt;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(exported.document.toUtf8()) < 0 || !file.commit()) {
        co_return failed + file.errorString();
    }
    co_return bilingual(QStringLiteral("Saved as Word document"), QStringLiteral("已保存为 Word 文档"));
}

QString extractReminderTitle(const QString& markdown) {
    static const QRegularExpression hashes(QStringLiteral("^#+ *"));
    static const QRegularExpression stars(QStringLiteral("^\\*+ *"));
    static const QRegularExpression number(QStringLiteral("^\\d+\\. *"));
    static const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    static const QRegularExpression sentenceEnd(QStringLiteral("[.。!！?？]"));
    for (QString line : markdown.split(QLatin1Char('\n'))) {
        line.remove(hashes);
        line.remove(stars);
        line.remove(number);
        line.replace(bold, QStringLiteral("\\1"));
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QStringLiteral("---"))) continue;
        if (line.size() <= 80) return line;
        const qsizetype end = line.indexOf(sentenceEnd);
        if (end >= 1 && end <= 79) return line.left(end + 1);
        return InputSanitizer::cutAtCodePoint(line, 77) + QChar(0x2026);
    }
    if (markdown.size() <= 50) return markdown;
    return InputSanitizer::cutAtCodePoint(markdown, 50) + QChar(0x2026);
}
