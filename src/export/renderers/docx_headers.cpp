#include "export/renderers/docx_document_writer.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/xml_text.h"

namespace tessik::detail_docx_headers {

QString nonEmpty(const std::optional<QString>& text) { return text ? *text : QString(); }

}  // namespace tessik::detail_docx_headers

namespace d_head = tessik::detail_docx_headers;

void DocxDocumentWriter::writeTitle(QString& out, int size, DocxParagraphOptions o) const {
    o.style = QStringLiteral("Title");
    writeParagraph(out, xml_text::escape(document_.metadata.title), size, o);
}

void DocxDocumentWriter::writeMetaLine(QString& out, bool centered) const {
    const ExportMetadata& m = document_.metadata;
    QStringList parts;
    if (!m.tags.isEmpty()) {
        QStringList tags;
        for (const QString& t : m.tags) tags.append(xml_text::escape(t));
        parts.append(tags.join(QStringLiteral(", ")));
    }
    parts.append(m.updated.date().toString(QStringLiteral("yyyy-MM-dd")));
    DocxParagraphOptions o;
    o.color = QStringLiteral("666666");
    if (centered) o.alignment = QStringLiteral("center");
    writeParagraph(out, parts.join(QStringLiteral("  |  ")), 18, o);
}

void DocxDocumentWriter::writeCover(QString& out, int bandHeight) {
    const auto& id = document_.metadata.coverImageId;
    if (!id) return;
    const ResolvedResource* found = document_.resources.find(*id);
    if (!found || !found->mimeType().startsWith(QLatin1String("image/"))) return;
    const ResolvedResource& cover = *found;
    const int bandWidth = DocxRenderer::contentWidthPx(context_.options.word);
    const auto cropped = DocxRenderer::cropImageToCover(cover, bandWidth, bandHeight);
    if (!cropped) {
        writeImageParagraph(out, cover, bandWidth, std::nullopt);
        return;
    }
    writeImageParagraph(out, ResolvedResource(cover.id(), *cropped, QStringLiteral("image/png"), bandWidth, bandHeight), bandWidth,
                        bandHeight);
}

void DocxDocumentWriter::renderHeader(QString& out) {
    const ExportMetadata& m = document_.metadata;
    const bool meta = context_.options.word.showMetadata;
    const QString preset = d_head::nonEmpty(m.headerPresetId);
    const QString subtitle = d_head::nonEmpty(m.subtitle);
    if (preset == QLatin1String("minimal")) {
        writeTitle(out, 44, {.spaceAfter = 240});
    } else if (preset == QLatin1String("classic")) {
        writeTitle(out, 44, {.alignment = QStringLiteral("center")});
        if (meta) writeMetaLine(out, true);
    } else if (preset == QLatin1String("magazine")) {
        writeCover(out, 200);
        writeTitle(out, 56, {.spaceBefore = 240});
        if (!subtitle.isEmpty()) writeParagraph(out, xml_text::escape(subtitle), 28, {.color = QStringLiteral("555555")});
        if (meta) writeMetaLine(out, false);
        writeHr(out, QStringLiteral("333333"), 240, 240, 12);
    } else if (preset == QLatin1String("newspaper")) {
        writeCover(out, 160);
        writeHr(out, QStringLiteral("333333"), 240, 240, 8);
        writeTitle(out, 52, {.alignment = QStringLiteral("center"), .fontFamily = QStringLiteral("Georgia"), .caps = true});
        if (!subtitle.isEmpty()) {
            writeParagraph(out, xml_text::escape(subtitle), 24,
                           {.alignment = QStringLiteral("center"), .color = QStringLiteral("555555"), .italic = true});
        }
        writeHr(out, QStringLiteral("333333"), 20, 240, 8);
        writeHr(out, QStringLiteral("333333"), 240, 0, 18);
        if (meta) writeMetaLine(out, true);
    } else if (preset == QLatin1String("academic")) {
        writeTitle(out, 36, {.alignment = QStringLiteral("center")});
        if (!subtitle.isEmpty()) {
            writeParagraph(out, xml_text::escape(subtitle), 26, {.alignment = QStringLiteral("center"), .color = QStringLiteral("444444")});
        }
        const QString author = d_head::nonEmpty(m.authorLine);
        if (!author.isEmpty()) writeParagraph(out, xml_text::escape(author), 22, {.alignment = QStringLiteral("center")});
        if (meta) writeMetaLine(out, true);
        const QString abstract = d_head::nonEmpty(m.abstractText);
        if (!abstract.isEmpty()) {
            out += QStringLiteral("<w:p><w:pPr><w:pBdr>"
                                  "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"CCCCCC\"/>"
                                  "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"4\" w:color=\"CCCCCC\"/>"
                                  "</w:pBdr><w:ind w:left=\"720\" w:right=\"720\"/><w:jc w:val=\"both\"/>"
                                  "<w:rPr><w:sz w:val=\"20\"/></w:rPr></w:pPr>"
                                  "<w:r><w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">Abstract  </w:t></w:r>"
                                  "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\">") +
                   xml_text::escape(abstract) + QStringLiteral("</w:t></w:r></w:p>");
        }
    } else {
        writeTitle(out, 44, {.spaceAfter = meta ? 40 : 120});
        if (meta) writeMetaLine(out, false);
    }
}
