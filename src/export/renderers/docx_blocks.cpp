#include "export/renderers/docx_document_writer.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/xml_text.h"
#include "utils/office_units.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_docx_blocks {

QString attrText(const Json& attrs, const char* key) {
    if (!attrs.is_object()) return {};
    const auto it = attrs.find(key);
    if (it == attrs.end() || !it->is_string()) return {};
    return json::toQ(it->get<std::string>());
}

bool hasAttrText(const Json& attrs, const char* key) {
    return attrs.is_object() && attrs.contains(key) && attrs[key].is_string();
}

QString mathSource(const ExportBlock& block) {
    return hasAttrText(block.attrs, "latex") ? attrText(block.attrs, "latex") : block.run.text;
}

const QString kBreak = QStringLiteral("<w:r><w:br/></w:r>");

}  // namespace tessik::detail_docx_blocks

namespace d_blocks = tessik::detail_docx_blocks;

QString DocxRenderer::normalizeLanguage(const QString& language) { return code_highlighter::normalizeLanguage(language); }

std::optional<QString> DocxRenderer::hlColor(const QString& className) {
    const std::optional<QString> color = code_highlighter::tokenColor(className);
    if (!color) return std::nullopt;
    return color->mid(1);
}

namespace docx_xml {

void writeCodeText(QString& out, const QString& text, const std::optional<QString>& color) {
    const QStringList pieces = text.split(u'\n');
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += d_blocks::kBreak;
        if (pieces[i].isEmpty()) continue;
        DocxRunProps p;
        p.setFont(QStringLiteral("Consolas"));
        p.setSize(18);
        p.color = color;
        out += QStringLiteral("<w:r><w:rPr>") + p.xml() + QStringLiteral("</w:rPr><w:t xml:space=\"preserve\">") +
               xml_text::escape(pieces[i]) + QStringLiteral("</w:t></w:r>");
    }
}

}  // namespace docx_xml

QCoro::Task<void> DocxDocumentWriter::preRenderMath() {
    QStringList sources;
    QSet<QString> display;
    for (const ExportBlock& b : document_.blocks) {
        if (b.type == ExportBlockType::mathBlock) {
            const QString s = d_blocks::mathSource(b);
            display.insert(s);
            if (!s.isEmpty() && !sources.contains(s)) sources.append(s);
        }
        for (const ExportSpan& span : b.run.spans) {
            if (span.type != ExportSpanType::mathInline) continue;
            std::optional<QString> s;
            try {
                s = span.latex();
            } catch (const std::exception&) {
            }
            if (s && !s->isEmpty() && !sources.contains(*s)) sources.append(*s);
        }
    }
    if (!services_.math) co_return;
    for (const QString& source : sources) {
        const bool isDisplay = display.contains(source);
        const auto picture =
            co_await services_.math(source, QColor(Qt::white), QColor::fromRgba(0xFF333333), isDisplay ? 16 : 14, isDisplay);
        if (!picture || picture->png.isEmpty()) continue;
        const QString relId = addMedia(QStringLiteral("math_"), QStringLiteral("png"), picture->png);
        math_.insert(source, MathEntry{relId, office_units::pxToEmu(picture->width), office_units::pxToEmu(picture->height)});
    }
}

QString DocxDocumentWriter::embedImage(const ResolvedResource& resource) {
    return addMedia(QStringLiteral("image_"), DocxRenderer::mimeToExt(resource.mimeType()), resource.data());
}

void DocxDocumentWriter::writeImageParagraph(QString& out, const ResolvedResource& resource, int width, std::optional<int> height,
                                             const QString& alignment) {
    const QString relId = embedImage(resource);
    int h = height.value_or(resource.height().value_or(300));
    if (resource.width() && resource.height() && *resource.width() > 0) {
        h = int(std::lround(double(width) * *resource.height() / *resource.width()));
    }
    out += QStringLiteral("<w:p><w:pPr><w:jc w:val=\"") + xml_text::escape(alignment) + QStringLiteral("\"/></w:pPr>") +
           drawingXml(relId, office_units::pxToEmu(width), office_units::pxToEmu(h), resource.id()) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderImageBlock(QString& out, const ExportBlock& block) {
    const QString id = d_blocks::attrText(block.attrs, "resourceId");
    if (id.isEmpty()) return;
    const ResolvedResource* found = document_.resources.find(id);
    if (!found || !found->mimeType().startsWith(QLatin1String("image/"))) return;
    const ResolvedResource& r = *found;
    const int contentWidth = DocxRenderer::contentWidthPx(context_.options.word);
    const int fallback = int(std::lround(contentWidth * 0.9));
    std::optional<int> given;
    try {
        given = block.imageWidth();
    } catch (const std::exception&) {
    }
    int width = fallback;
    if (given) {
        width = std::clamp(*given, 50, std::max(50, contentWidth));
    } else if (r.width()) {
        width = std::min(*r.width(), fallback);
    }
    std::optional<int> height;
    if (r.width() && r.height() && *r.width() >= 1) height = int(std::lround(double(width) * *r.height() / *r.width()));
    QString align = d_blocks::attrText(block.attrs, "align");
    if (align.isEmpty()) align = QStringLiteral("left");
    writeImageParagraph(out, r, width, height, align);
    const QString alt = d_blocks::attrText(block.attrs, "alt");
    if (!alt.isEmpty()) {
        DocxParagraphOptions o;
        o.color = QStringLiteral("666666");
        o.alignment = align;
        writeParagraph(out, xml_text::escape(alt), 18, o);
    }
}

void DocxDocumentWriter::renderTableBlock(QString& out, const ExportBlock& block) {
    std::optional<QList<QList<ExportTableCell>>> rows;
    try {
        rows = block.tableCells();
    } catch (const std::exception&) {
    }
    if (!rows || rows->isEmpty()) return;
    qsizetype columns = 0;
    for (const auto& row : *rows) columns = std::max(columns, row.size());
    out += QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>");
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += QStringLiteral("<w:%1 w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"DDDDDD\"/>").arg(QString::fromLatin1(side));
    }
    out += QStringLiteral("</w:tblBorders><w:tblLayout w:type=\"autofit\"/></w:tblPr>");
    // The grid the schema asks for, without widths: Word sizes the columns.
    out += QStringLiteral("<w:tblGrid>");
    for (qsizetype c = 0; c < columns; ++c) out += QStringLiteral("<w:gridCol/>");
    out += QStringLiteral("</w:tblGrid>");
    for (int r = 0; r < rows->size(); ++r) {
        const bool header = r == 0;
        out += QStringLiteral("<w:tr>");
        if (header) out += QStringLiteral("<w:trPr><w:tblHeader/></w:trPr>");
        for (const ExportTableCell& cell : rows->at(r)) {
            out += QStringLiteral("<w:tc><w:tcPr>");
            if (header) {
                out += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F0F0F0\"/>");
            } else if (r % 2 == 0) {
                out += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FAFAFA\"/>");
            }
            out += QStringLiteral("<w:tcMar><w:top w:w=\"40\" w:type=\"dxa\"/><w:left w:w=\"80\" w:type=\"dxa\"/>"
                                  "<w:bottom w:w=\"40\" w:type=\"dxa\"/><w:right w:w=\"80\" w:type=\"dxa\"/></w:tcMar></w:tcPr><w:p><w:pPr>");
            if (cell.align && !cell.align->isEmpty()) out += QStringLiteral("<w:jc w:val=\"") + xml_text::escape(*cell.align) + QStringLiteral("\"/>");
            out += header ? QStringLiteral("<w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr>") : QStringLiteral("<w:rPr><w:sz w:val=\"20\"/></w:rPr>");
            out += QStringLiteral("</w:pPr>");
            DocxRunProps base;
            base.bold = header;
            base.sz = 20;
            out += renderTextRun(cell.run, base) + QStringLiteral("</w:p></w:tc>");
        }
        out += QStringLiteral("</w:tr>");
    }
    out += QStringLiteral("</w:tbl><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>");
}

void DocxDocumentWriter::renderTodoItemBlock(QString& out, const ExportBlock& block) {
    const int level = std::clamp(block.level, 0, 8);
    bool done = false;
    try {
        done = block.isChecked();
    } catch (const std::exception&) {
    }
    out += QStringLiteral("<w:p><w:pPr><w:ind w:left=\"%1\" w:hanging=\"360\"/></w:pPr>").arg(720 + 360 * level);
    out += QStringLiteral("<w:r><w:sym w:font=\"Wingdings\" w:char=\"%1\"/></w:r>").arg(done ? QStringLiteral("F0FE") : QStringLiteral("F0A8"));
    out += QStringLiteral("<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>");
    DocxRunProps base;
    if (done) {
        base.color = QStringLiteral("888888");
        base.strike = true;
    }
    out += renderTextRun(block.run, base) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderListItemBlock(QString& out, const ExportBlock& block) {
    const int level = std::clamp(block.level, 0, 8);
    const bool ordered = d_blocks::attrText(block.attrs, "listType") == QLatin1String("ordered");
    out += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr><w:ilvl w:val=\"%1\"/><w:numId w:val=\"%2\"/></w:numPr></w:pPr>")
               .arg(level)
               .arg(ordered ? 2 : 1);
    out += renderTextRun(block.run) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderBlockquoteBlock(QString& out, const ExportBlock& block) {
    out += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Quote\"/><w:pBdr><w:left w:val=\"single\" w:sz=\"18\" w:space=\"8\" w:color=\"BDBDBD\"/></w:pBdr>"
                          "<w:ind w:left=\"360\"/><w:rPr><w:color w:val=\"555555\"/></w:rPr></w:pPr>");
    DocxRunProps base;
    base.color = QStringLiteral("555555");
    out += renderTextRun(block.run, base) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderMathBlock(QString& out, const ExportBlock& block) {
    const QString source = d_blocks::mathSource(block);
    out += QStringLiteral("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>");
    if (const auto picture = math_.constFind(source); !source.isEmpty() && picture != math_.constEnd()) {
        out += drawingXml(picture->relId, picture->cx, picture->cy, QStringLiteral("Math: ") + source);
    } else {
        out += QStringLiteral("<w:r><w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/><w:sz w:val=\"22\"/></w:rPr>"
                              "<w:t xml:space=\"preserve\">") +
               xml_text::escape(source) + QStringLiteral("</w:t></w:r>");
    }
    out += QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderCodeBlock(QString& out, const ExportBlock& block, const QString& code, const QString& language) {
    Q_UNUSED(block);
    if (!language.isEmpty()) {
        DocxParagraphOptions o;
        o.color = QStringLiteral("888888");
        o.fontFamily = QStringLiteral("Consolas");
        o.spaceAfter = 40;
        writeParagraph(out, xml_text::escape(language), 16, o);
    }
    out += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Code\"/><w:pBdr>"
                          "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"E0E0E0\"/>"
                          "</w:pBdr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F5F5\"/>"
                          "<w:spacing w:line=\"280\" w:lineRule=\"exact\"/></w:pPr>");
    out += highlightCodeToRuns(code, language) + QStringLiteral("</w:p>");
}

QString DocxDocumentWriter::highlightCodeToRuns(const QString& code, const QString& language) const {
    if (code.isEmpty()) return {};
    if (services_.highlighter) {
        std::optional<QList<CodeHighlightNode>> nodes;
        try {
            nodes = services_.highlighter(code, language.isEmpty() ? std::nullopt
                                                                   : std::optional(DocxRenderer::normalizeLanguage(language)));
        } catch (const std::exception&) {
            nodes.reset();
        }
        if (nodes && !nodes->isEmpty()) {
            QString out;
            renderHlNodes(*nodes, out);
            return out;
        }
    }
    QString out;
    docx_xml::writeCodeText(out, code, std::nullopt);
    return out;
}

void DocxDocumentWriter::renderHlNodes(const QList<CodeHighlightNode>& nodes, QString& out) const {
    for (const CodeHighlightNode& node : nodes) {
        if (node.isText) {
            docx_xml::writeCodeText(out, node.value.value_or(QString()), std::nullopt);
            continue;
        }
        if (!node.className) {
            if (node.value) {
                docx_xml::writeCodeText(out, *node.value, std::nullopt);
            } else if (node.children) {
                renderHlNodes(*node.children, out);
            }
            continue;
        }
        const std::optional<QString> color = DocxRenderer::hlColor(*node.className);
        if (!node.children) {
            if (node.value) docx_xml::writeCodeText(out, *node.value, color);
            continue;
        }
        for (const CodeHighlightNode& child : *node.children) {
            if (child.isText) {
                docx_xml::writeCodeText(out, child.value.value_or(QString()), color);
            } else if (!child.value) {
                if (child.children) renderHlNodes(*child.children, out);
            } else {
                const std::optional<QString> own = child.className ? DocxRenderer::hlColor(*child.className) : std::nullopt;
                docx_xml::writeCodeText(out, *child.value, own ? own : color);
            }
        }
    }
}

void DocxDocumentWriter::renderHeadingBlock(QString& out, const ExportBlock& block) {
    int level = 1;
    try {
        level = block.headingLevel();
    } catch (const std::exception&) {
    }
    level = std::clamp(level, 1, 6);
    out += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading%1\"/><w:keepNext/><w:keepLines/></w:pPr>").arg(level);
    out += renderTextRun(block.run) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderParagraphBlock(QString& out, const ExportBlock& block, bool firstLineIndent) {
    out += firstLineIndent ? QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:ind w:firstLine=\"480\"/></w:pPr>")
                           : QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr>");
    out += renderTextRun(block.run) + QStringLiteral("</w:p>");
}

void DocxDocumentWriter::renderDropCapParagraph(QString& out, const ExportBlock& block) const {
    const QString& text = block.run.text;
    // The first character whole: a surrogate pair is not split between the two paragraphs.
    const int first = text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    out += QStringLiteral("<w:p><w:pPr><w:framePr w:dropCap=\"drop\" w:lines=\"3\" w:wrap=\"around\" w:vAnchor=\"text\" w:hAnchor=\"text\"/>"
                          "<w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr>"
                          "<w:r><w:rPr><w:b/><w:sz w:val=\"72\"/><w:szCs w:val=\"72\"/></w:rPr><w:t xml:space=\"preserve\">") +
           xml_text::escape(text.left(first)) + QStringLiteral("</w:t></w:r></w:p>");
    out += QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t xml:space=\"preserve\">") +
           xml_text::escape(text.mid(first)) + QStringLiteral("</w:t></w:r></w:p>");
}
