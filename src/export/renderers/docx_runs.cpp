#include "export/renderers/docx_document_writer.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/xml_text.h"
#include "utils/office_units.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessik::detail_docx_runs {

QString textOf(const QString& escaped) { return QStringLiteral("<w:t xml:space=\"preserve\">") + escaped + QStringLiteral("</w:t>"); }

QString run(const DocxRunProps& props, const QString& escaped, bool alwaysProps) {
    const QString p = props.xml();
    QString r = QStringLiteral("<w:r>");
    if (alwaysProps || !p.isEmpty()) r += QStringLiteral("<w:rPr>") + p + QStringLiteral("</w:rPr>");
    return r + textOf(escaped) + QStringLiteral("</w:r>");
}

QString stringAttr(const Json& attrs, const char* key) {
    if (!attrs.is_object()) return {};
    const auto it = attrs.find(key);
    if (it == attrs.end() || !it->is_string()) return {};
    return json::toQ(it->get<std::string>());
}

QString colorHex(const std::optional<QString>& color, const QString& fallback) {
    const auto normal = ExportSpan::normalizeHex(color);
    if (!normal) return fallback;
    return DocxRenderer::wordHexColor(*normal).value_or(fallback);
}

// A span's data read without throwing: a value of another kind counts as absent.
template <typename Read>
auto safely(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void applySpan(DocxRunProps& p, const ExportSpan& s) {
    switch (s.type) {
    case ExportSpanType::bold: p.bold = true; break;
    case ExportSpanType::italic: p.italic = true; break;
    case ExportSpanType::underline: p.underline = true; break;
    case ExportSpanType::strikethrough: p.strike = true; break;
    case ExportSpanType::code:
        p.setFont(QStringLiteral("Consolas"));
        p.setSize(18);
        p.shadeFill = QStringLiteral("F0F0F0");
        break;
    case ExportSpanType::superscript: p.vertAlign = QStringLiteral("superscript"); break;
    case ExportSpanType::subscript: p.vertAlign = QStringLiteral("subscript"); break;
    case ExportSpanType::link:
        p.color = QStringLiteral("0563C1");
        p.underline = true;
        break;
    case ExportSpanType::wikilink: p.color = QStringLiteral("0563C1"); break;
    case ExportSpanType::mathInline: break;
    case ExportSpanType::highlight:
        p.shadeFill = colorHex(safely([&] { return s.highlightColor(); }), QStringLiteral("FFFF00"));
        break;
    case ExportSpanType::textColor: p.color = colorHex(safely([&] { return s.textColor(); }), QStringLiteral("000000")); break;
    case ExportSpanType::fontSize: {
        const double scale = safely([&] { return s.fontScale(); }).value_or(1.0);
        // Word takes a positive size below 1,638 pt.
        const double size = std::isfinite(scale) ? std::round(scale * 22) : 22;
        p.setSize(int(std::clamp(size, 1.0, 3276.0)));
        break;
    }
    }
}

}  // namespace tessik::detail_docx_runs

namespace d_runs = tessik::detail_docx_runs;

QCoro::Task<void> DocxDocumentWriter::renderBlocks(QString& out) {
    bool dropCapDone = !document_.metadata.dropCap;
    for (const ExportBlock& block : document_.blocks) {
        bool dropCap = false;
        if (!dropCapDone && block.type == ExportBlockType::paragraph && block.run.spans.isEmpty() && block.run.text.size() >= 2) {
            dropCap = true;
            dropCapDone = true;
        }
        co_await renderBlock(out, block, dropCap);
    }
}

QCoro::Task<void> DocxDocumentWriter::renderBlock(QString& out, const ExportBlock& block, bool dropCap) {
    switch (block.type) {
    case ExportBlockType::paragraph:
        if (dropCap) {
            renderDropCapParagraph(out, block);
        } else {
            const bool indent =
                document_.metadata.firstLineIndent.value_or(context_.options.editorFirstLineIndent.value_or(false));
            renderParagraphBlock(out, block, indent);
        }
        break;
    case ExportBlockType::heading: renderHeadingBlock(out, block); break;
    case ExportBlockType::codeBlock:
        renderCodeBlock(out, block, block.run.text, d_runs::stringAttr(block.attrs, "language"));
        break;
    case ExportBlockType::mathBlock: renderMathBlock(out, block); break;
    case ExportBlockType::blockquote: renderBlockquoteBlock(out, block); break;
    case ExportBlockType::listItem: renderListItemBlock(out, block); break;
    case ExportBlockType::todoItem: renderTodoItemBlock(out, block); break;
    case ExportBlockType::table: renderTableBlock(out, block); break;
    case ExportBlockType::asset: renderAssetBlock(out, block); break;
    case ExportBlockType::hr: writeHr(out); break;
    case ExportBlockType::collapsible: renderCollapsibleBlock(out, block); break;
    case ExportBlockType::embed: renderEmbedBlock(out, block); break;
    case ExportBlockType::refBlock: renderRefBlock(out, block); break;
    case ExportBlockType::raw: renderRawBlock(out, block); break;
    case ExportBlockType::diagram: co_await renderDiagramBlock(out, block); break;
    case ExportBlockType::image:
    case ExportBlockType::canvas:
    case ExportBlockType::inkCanvas: renderImageBlock(out, block); break;
    }
}

QString DocxDocumentWriter::renderTextRun(const ExportTextRun& textRun, const DocxRunProps& base) {
    const QString& text = textRun.text;
    if (text.isEmpty()) return {};
    if (textRun.spans.isEmpty()) return d_runs::run(base, xml_text::escape(text), false);

    const int length = int(text.size());
    std::vector<int> bounds{0, length};
    for (const ExportSpan& s : textRun.spans) {
        bounds.push_back(std::clamp(s.start, 0, length));
        bounds.push_back(int(std::clamp<qint64>(qint64(s.end) + 1, 0, length)));
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    QString out;
    std::optional<QString> openLink;  // the address of the open hyperlink
    QList<int> formulasWritten;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const int from = bounds[i];
        const int to = bounds[i + 1];
        if (from >= to || from >= length) continue;
        QList<int> active;
        for (int k = 0; k < textRun.spans.size(); ++k) {
            const ExportSpan& s = textRun.spans[k];
            if (s.start <= from && from <= s.end) active.append(k);
        }
        const ExportSpan* link = nullptr;
        int math = -1;
        for (int k : active) {
            if (!link && textRun.spans[k].type == ExportSpanType::link) link = &textRun.spans[k];
            if (math < 0 && textRun.spans[k].type == ExportSpanType::mathInline) math = k;
        }
        if (link) {
            const QString url = d_runs::safely([&] { return link->url(); }).value_or(QString());
            if (openLink && *openLink != url) {
                out += QStringLiteral("</w:hyperlink>");
                openLink.reset();
            }
            if (!openLink) {
                const QString id = nextRId();
                rels_.append(Rel{id, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink"),
                                 url, QStringLiteral("External")});
                out += QStringLiteral("<w:hyperlink r:id=\"") + id + QStringLiteral("\">");
                openLink = url;
            }
        } else if (openLink) {
            out += QStringLiteral("</w:hyperlink>");
            openLink.reset();
        }
        if (math >= 0) {
            if (formulasWritten.contains(math)) continue;
            formulasWritten.append(math);
            const QString source = d_runs::safely([&] { return textRun.spans[math].latex(); }).value_or(QString());
            if (const auto picture = math_.constFind(source); !source.isEmpty() && picture != math_.constEnd()) {
                out += drawingXml(picture->relId, picture->cx, picture->cy, QStringLiteral("Math: ") + source);
            } else if (!source.isEmpty()) {
                DocxRunProps p;
                p.fontAscii = QStringLiteral("Cambria Math");
                p.fontHAnsi = QStringLiteral("Cambria Math");
                out += d_runs::run(p, xml_text::escape(source), true);
            }
            continue;
        }
        DocxRunProps props = base;
        for (int k : active) d_runs::applySpan(props, textRun.spans[k]);
        out += d_runs::run(props, xml_text::escape(text.mid(from, to - from)), true);
    }
    if (openLink) out += QStringLiteral("</w:hyperlink>");
    return out;
}

void DocxDocumentWriter::writeParagraph(QString& out, const QString& escapedText, int size, const DocxParagraphOptions& o) const {
    out += QStringLiteral("<w:p><w:pPr>");
    if (o.style) out += QStringLiteral("<w:pStyle w:val=\"") + *o.style + QStringLiteral("\"/>");
    if (o.spaceBefore || o.spaceAfter) {
        out += QStringLiteral("<w:spacing");
        if (o.spaceBefore) out += QStringLiteral(" w:before=\"%1\"").arg(*o.spaceBefore);
        if (o.spaceAfter) out += QStringLiteral(" w:after=\"%1\"").arg(*o.spaceAfter);
        out += QStringLiteral("/>");
    }
    if (o.alignment) out += QStringLiteral("<w:jc w:val=\"") + *o.alignment + QStringLiteral("\"/>");
    out += QStringLiteral("</w:pPr>");
    DocxRunProps p;
    if (o.fontFamily) {
        p.fontAscii = *o.fontFamily;
        p.fontHAnsi = *o.fontFamily;
    }
    p.setSize(size);
    p.color = o.color;
    p.italic = o.italic;
    p.caps = o.caps;
    out += d_runs::run(p, escapedText, true) + QStringLiteral("</w:p>");
}

QString DocxDocumentWriter::drawingXml(const QString& relId, qint64 cx, qint64 cy, const QString& description) {
    const QString n = QString::number(++drawingCounter_);
    const QString ext = QStringLiteral("cx=\"%1\" cy=\"%2\"").arg(cx).arg(cy);
    return QStringLiteral("<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent ") + ext +
           QStringLiteral("/><wp:docPr id=\"") + n + QStringLiteral("\" name=\"Image ") + n + QStringLiteral("\" descr=\"") +
           xml_text::escape(description) +
           QStringLiteral("\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
                          "<pic:nvPicPr><pic:cNvPr id=\"") +
           n + QStringLiteral("\" name=\"Image ") + n +
           QStringLiteral("\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"") + relId +
           QStringLiteral("\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext ") +
           ext +
           QStringLiteral("/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
                          "</a:graphic></wp:inline></w:drawing></w:r>");
}

void DocxDocumentWriter::writeBoxParagraph(QString& out, const QString& escapedText, const QString& border, const QString& fill,
                                           bool bold, const std::optional<QString>& textColor) const {
    out += QStringLiteral("<w:p><w:pPr><w:pBdr>"
                          "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"%1\"/>"
                          "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"8\" w:color=\"%1\"/>"
                          "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"%1\"/>"
                          "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"8\" w:color=\"%1\"/>"
                          "</w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"%2\"/><w:ind w:left=\"180\" w:right=\"180\"/></w:pPr>")
               .arg(border, fill);
    DocxRunProps p;
    p.sz = 20;
    p.color = textColor;
    p.bold = bold;
    out += d_runs::run(p, escapedText, true) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::writeHr(QString& out, const QString& color, int spaceAfter, int spaceBefore, int sz) const {
    out += QStringLiteral("<w:p><w:pPr><w:pBdr><w:bottom w:val=\"single\" w:sz=\"%1\" w:space=\"1\" w:color=\"%2\"/></w:pBdr>"
                          "<w:spacing w:before=\"%3\" w:after=\"%4\"/></w:pPr></w:p>")
               .arg(sz)
               .arg(color)
               .arg(spaceBefore)
               .arg(spaceAfter);
}

void DocxDocumentWriter::renderAssetBlock(QString& out, const ExportBlock& block) {
    const QString id = d_runs::stringAttr(block.attrs, "resourceId");
    const QString label = block.run.text.isEmpty() ? id : block.run.text;
    const ResolvedResource* resource = document_.resources.find(id);
    if (!resource) {
        writeBoxParagraph(out, QStringLiteral("📎 ") + xml_text::escape(label), QStringLiteral("E0E0E0"), QStringLiteral("F5F5F5"), false,
                          QStringLiteral("888888"));
        return;
    }
    if (resource->mimeType().startsWith(QLatin1String("image/"))) {
        renderImageBlock(out, block);
        return;
    }
    writeBoxParagraph(out, QStringLiteral("📎 ") + xml_text::escape(label) + QStringLiteral(" (") + resource->formattedSize() + u')',
                      QStringLiteral("E0E0E0"), QStringLiteral("F5F5F5"));
}

void DocxDocumentWriter::renderRawBlock(QString& out, const ExportBlock& block) const {
    QString source = d_runs::stringAttr(block.attrs, "raw");
    if (source.isEmpty()) source = block.run.text;
    out += QStringLiteral("<w:p><w:pPr><w:pBdr>"
                          "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "</w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F5F5\"/></w:pPr>");
    DocxRunProps p;
    p.setFont(QStringLiteral("Consolas"), false);
    p.sz = 18;
    const QStringList lines = source.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) out += QStringLiteral("<w:r><w:br/></w:r>");
        out += d_runs::run(p, xml_text::escape(lines[i]), true);
    }
    out += QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderRefBlock(QString& out, const ExportBlock& block) const {
    QString preview = d_runs::stringAttr(block.attrs, "refPreview");
    if (preview.isEmpty()) preview = block.run.text;
    const QString title = d_runs::stringAttr(block.attrs, "targetTitle");
    const QString ppr = QStringLiteral("<w:pPr><w:pBdr><w:left w:val=\"single\" w:sz=\"18\" w:space=\"8\" w:color=\"4A90D9\"/></w:pBdr>"
                                       "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F8FC\"/><w:ind w:left=\"180\"/></w:pPr>");
    if (!title.isEmpty()) {
        DocxRunProps p;
        p.bold = true;
        p.color = QStringLiteral("4A90D9");
        p.sz = 20;
        out += QStringLiteral("<w:p>") + ppr + d_runs::run(p, QStringLiteral("🔗 ") + xml_text::escape(title), true) + QStringLiteral("</w:p>");
    }
    DocxRunProps p;
    p.color = QStringLiteral("555555");
    p.sz = 20;
    out += QStringLiteral("<w:p>") + ppr + d_runs::run(p, xml_text::escape(preview), true) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderEmbedBlock(QString& out, const ExportBlock& block) const {
    writeBoxParagraph(out, QStringLiteral("📄 Embedded: ") + xml_text::escape(d_runs::stringAttr(block.attrs, "target")),
                      QStringLiteral("E0E0E0"), QStringLiteral("F9F9F9"), false, QStringLiteral("666666"));
}

void DocxDocumentWriter::renderCollapsibleBlock(QString& out, const ExportBlock& block) {
    std::optional<ExportTextRun> title;
    try {
        title = block.collapsibleTitle();
    } catch (const std::exception&) {
    }
    writeBoxParagraph(out, xml_text::escape(title ? title->text : QStringLiteral("Details")), QStringLiteral("DDDDDD"),
                      QStringLiteral("FAFAFA"), true);
    out += QStringLiteral("<w:p><w:pPr><w:pBdr>"
                          "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"8\" w:color=\"DDDDDD\"/>"
                          "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"DDDDDD\"/>"
                          "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"8\" w:color=\"DDDDDD\"/>"
                          "</w:pBdr><w:ind w:left=\"180\" w:right=\"180\"/></w:pPr>") +
           renderTextRun(block.run) + QStringLiteral("</w:p>");
}

QCoro::Task<void> DocxDocumentWriter::renderDiagramBlock(QString& out, const ExportBlock& block) {
    QString source = d_runs::stringAttr(block.attrs, "code");
    if (source.isEmpty()) source = block.run.text;
    QString language = d_runs::stringAttr(block.attrs, "language");
    if (language.isEmpty()) language = QStringLiteral("mermaid");
    const QString label = u'[' + language + QStringLiteral(" diagram]");
    DocxDiagramPicture picture;
    if (services_.diagram) picture = co_await services_.diagram(source, language);
    if (picture.png && !picture.png->isEmpty()) {
        const QString relId = addMedia(QStringLiteral("diagram_"), QStringLiteral("png"), *picture.png);
        const double w = picture.width && std::isfinite(*picture.width) ? *picture.width : 600;
        const double h = picture.height && std::isfinite(*picture.height) ? *picture.height : 400;
        out += QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>") +
               drawingXml(relId, office_units::pxToEmu(w), office_units::pxToEmu(h), label) + QStringLiteral("</w:p>");
        co_return;
    }
    DocxParagraphOptions o;
    o.color = QStringLiteral("888888");
    writeParagraph(out, xml_text::escape(label), 16, o);
    renderCodeBlock(out, block, source, language);
}
