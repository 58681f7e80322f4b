#include "core/diagram/diagram_render_service.h"
#include "export/renderers/docx_document_writer.h"
#include "export/renderers/docx_renderer.h"
#include "export/renderers/xml_text.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cctype>
#include <cmath>

namespace tessik::detail_docx_package {

const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
const QString kRelBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

int twips(double points) { return int(std::lround(points * 20)); }
int mmToTwips(double mm) { return int(std::lround(mm * 72.0 / 25.4 * 20)); }

QString paragraphStyle(const QString& id, const QString& name, bool quick, const QString& ppr, const QString& rpr,
                       bool next = true) {
    QString s = QStringLiteral("<w:style w:type=\"paragraph\" w:styleId=\"") + id + QStringLiteral("\"><w:name w:val=\"") + name +
                QStringLiteral("\"/><w:basedOn w:val=\"Normal\"/>");
    if (next) s += QStringLiteral("<w:next w:val=\"Normal\"/>");
    if (quick) s += QStringLiteral("<w:qFormat/>");
    if (!ppr.isEmpty()) s += QStringLiteral("<w:pPr>") + ppr + QStringLiteral("</w:pPr>");
    if (!rpr.isEmpty()) s += QStringLiteral("<w:rPr>") + rpr + QStringLiteral("</w:rPr>");
    return s + QStringLiteral("</w:style>");
}

QString heading(int level, int before, int after, int size, bool italic) {
    const QString sz = QString::number(size);
    return paragraphStyle(QStringLiteral("Heading%1").arg(level), QStringLiteral("heading %1").arg(level), true,
                          QStringLiteral("<w:keepNext/><w:keepLines/><w:spacing w:before=\"%1\" w:after=\"%2\"/>"
                                         "<w:outlineLvl w:val=\"%3\"/>")
                              .arg(before)
                              .arg(after)
                              .arg(level - 1),
                          QStringLiteral("<w:b/>") + (italic ? QStringLiteral("<w:i/>") : QString()) +
                              QStringLiteral("<w:sz w:val=\"") + sz + QStringLiteral("\"/><w:szCs w:val=\"") + sz +
                              QStringLiteral("\"/>"));
}

}  // namespace tessik::detail_docx_package

namespace d_pkg = tessik::detail_docx_package;

// ---- run properties ---------------------------------------------------------

void DocxRunProps::setFont(const QString& family, bool complex) {
    fontAscii = family;
    fontHAnsi = family;
    if (complex) fontCs = family;
}

void DocxRunProps::setSize(int halfPoints) {
    sz = halfPoints;
    szCs = halfPoints;
}

QString DocxRunProps::xml() const {
    QString x;
    if (fontAscii || fontHAnsi || fontCs) {
        x += QStringLiteral("<w:rFonts");
        if (fontAscii) x += QStringLiteral(" w:ascii=\"") + xml_text::escape(*fontAscii) + u'"';
        if (fontHAnsi) x += QStringLiteral(" w:hAnsi=\"") + xml_text::escape(*fontHAnsi) + u'"';
        if (fontCs) x += QStringLiteral(" w:cs=\"") + xml_text::escape(*fontCs) + u'"';
        x += QStringLiteral("/>");
    }
    if (bold) x += QStringLiteral("<w:b/>");
    if (italic) x += QStringLiteral("<w:i/>");
    if (caps) x += QStringLiteral("<w:caps/>");
    if (strike) x += QStringLiteral("<w:strike/>");
    if (color) x += QStringLiteral("<w:color w:val=\"") + xml_text::escape(*color) + QStringLiteral("\"/>");
    if (sz) x += QStringLiteral("<w:sz w:val=\"%1\"/>").arg(*sz);
    if (szCs) x += QStringLiteral("<w:szCs w:val=\"%1\"/>").arg(*szCs);
    if (underline) x += QStringLiteral("<w:u w:val=\"single\"/>");
    if (shadeFill) x += QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"") + xml_text::escape(*shadeFill) + QStringLiteral("\"/>");
    if (vertAlign) x += QStringLiteral("<w:vertAlign w:val=\"") + *vertAlign + QStringLiteral("\"/>");
    return x;
}

// ---- the renderer -------------------------------------------------------------

QString DocxRenderer::esc(const QString& text) { return xml_text::escape(text); }

QCoro::Task<QList<zip_archive::MemoryEntry>> DocxRenderer::renderParts(const ExportDocument& document,
                                                                       const ExportContext& context) {
    DocxDocumentWriter writer(document, context, {math_, diagram_, highlighter_, decorations_});
    co_return co_await writer.run();
}

QCoro::Task<QByteArray> DocxRenderer::renderToBytes(const ExportDocument& document, const ExportContext& context) {
    const QList<zip_archive::MemoryEntry> parts = co_await renderParts(document, context);
    co_return zip_archive::writeToMemory(parts);
}

DocxDiagramRenderer DocxRenderer::diagramServiceRenderer() {
    return [](QString source, QString language) -> QCoro::Task<DocxDiagramPicture> {
        const DiagramRenderResult r = co_await DiagramRenderService::instance().renderAsync(source, language);
        co_return DocxDiagramPicture{r.pngBytes, r.width, r.height};
    };
}

std::optional<QString> DocxRenderer::wordHexColor(const QString& color) {
    QString c = color;
    c.remove(u'#');
    for (QChar ch : c) {
        if (!isxdigit(ch.unicode()) || ch.unicode() > 0x7F) return std::nullopt;
    }
    if (c.size() == 6) return c;
    if (c.size() == 8) return c.mid(2);
    if (c.size() == 3) return QString(c[0]) + c[0] + c[1] + c[1] + c[2] + c[2];
    return std::nullopt;
}

QString DocxRenderer::mimeToExt(const QString& mimeType) {
    if (mimeType == QLatin1String("image/jpeg")) return QStringLiteral("jpeg");
    if (mimeType == QLatin1String("image/gif")) return QStringLiteral("gif");
    if (mimeType == QLatin1String("image/webp")) return QStringLiteral("webp");
    if (mimeType == QLatin1String("image/svg+xml")) return QStringLiteral("svg");
    return QStringLiteral("png");
}

int DocxRenderer::contentWidthPx(const WordExportOptions& options) {
    const double pageWidth =
        options.orientation == PrintOrientation::landscape ? options.paperSize.height() : options.paperSize.width();
    const PageMargins m = options.effectiveMargins();
    const double points = pageWidth - (m.left + m.right) * 72.0 / 25.4;
    return int(std::lround(points * 96.0 / 72.0));
}

std::optional<QRect> DocxRenderer::coverCropRect(int width, int height, int bandWidth, int bandHeight) {
    if (width <= 0 || height <= 0 || bandWidth <= 0 || bandHeight <= 0) return std::nullopt;
    const double ratio = double(bandWidth) / bandHeight;
    if (double(width) / height > ratio) {
        const double w = std::round(height * ratio);
        if (!std::isfinite(w)) return std::nullopt;
        const int cropW = int(w);
        return QRect((width - cropW) / 2, 0, cropW, height);
    }
    const double h = std::round(width / ratio);
    if (!std::isfinite(h)) return std::nullopt;
    const int cropH = int(h);
    return QRect(0, (height - cropH) / 2, width, cropH);
}

std::optional<QByteArray> DocxRenderer::cropImageToCover(const ResolvedResource& resource, int bandWidth, int bandHeight) {
    if (!resource.width() || !resource.height()) return std::nullopt;
    const auto rect = coverCropRect(*resource.width(), *resource.height(), bandWidth, bandHeight);
    if (!rect) return std::nullopt;
    const QImage image = QImage::fromData(resource.data());
    if (image.isNull()) return std::nullopt;
    QImage band(bandWidth, bandHeight, QImage::Format_ARGB32_Premultiplied);
    if (band.isNull()) return std::nullopt;
    band.fill(Qt::transparent);
    {
        QPainter p(&band);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(0, 0, bandWidth, bandHeight), image, QRectF(*rect));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!band.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
    return png;
}

// ---- one document ---------------------------------------------------------------

DocxDocumentWriter::DocxDocumentWriter(const ExportDocument& document, const ExportContext& context, Services services)
    : document_(document), context_(context), services_(std::move(services)) {}

QString DocxDocumentWriter::nextRId() { return QStringLiteral("rId%1").arg(++relCounter_); }

QString DocxDocumentWriter::addMedia(const QString& prefix, const QString& ext, const QByteArray& bytes) {
    const QString name = prefix + QString::number(mediaCounter_++) + u'.' + ext;
    media_.append(zip_archive::MemoryEntry{QStringLiteral("word/media/") + name, bytes});
    usedExtensions_.insert(ext);
    const QString id = nextRId();
    rels_.append(Rel{id, d_pkg::kRelBase + QStringLiteral("image"), QStringLiteral("media/") + name, std::nullopt});
    return id;
}

QCoro::Task<QList<zip_archive::MemoryEntry>> DocxDocumentWriter::run() {
    co_await preRenderMath();
    co_await prepareDecorations();
    co_await preparePageInk();
    const QString document = co_await buildDocumentXml();
    const QString styles = buildStylesXml();
    const QString numbering = buildNumberingXml();
    const QString settings = buildSettingsXml();
    const QString rels = buildDocumentRels();
    const QString types = buildContentTypes();
    const QString core = buildCoreProps();
    QList<zip_archive::MemoryEntry> parts{
        {QStringLiteral("[Content_Types].xml"), types.toUtf8()},
        {QStringLiteral("_rels/.rels"), buildPackageRels().toUtf8()},
        {QStringLiteral("word/document.xml"), document.toUtf8()},
        {QStringLiteral("word/styles.xml"), styles.toUtf8()},
        {QStringLiteral("word/numbering.xml"), numbering.toUtf8()},
        {QStringLiteral("word/settings.xml"), settings.toUtf8()},
        {QStringLiteral("word/webSettings.xml"), buildWebSettingsXml().toUtf8()},
        {QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8()},
        {QStringLiteral("docProps/core.xml"), core.toUtf8()},
        {QStringLiteral("docProps/app.xml"), buildAppProps().toUtf8()},
    };
    parts.append(media_);
    co_return parts;
}

bool DocxDocumentWriter::paintsAsEditor() const {
    const ExportOptions& o = context_.options;
    return o.colorMode == ExportColorMode::asEditor && o.paperColorHex && DocxRenderer::wordHexColor(*o.paperColorHex);
}

QCoro::Task<QString> DocxDocumentWriter::buildDocumentXml() {
    QString out = d_pkg::kDecl;
    out += QStringLiteral(
        "<w:document xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\""
        " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
        " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
        " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
        " xmlns:v=\"urn:schemas-microsoft-com:vml\""
        " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""
        " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
        " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
        " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
        " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
        " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\""
        " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
        " xmlns:wpi=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\""
        " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\""
        " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
        " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
        " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
        " mc:Ignorable=\"w14 w15 wp14\">");
    if (paintsAsEditor()) {
        out += QStringLiteral("<w:background w:color=\"") + *DocxRenderer::wordHexColor(*context_.options.paperColorHex) + QStringLiteral("\"/>");
    }
    out += QStringLiteral("<w:body>");
    renderDecorationFloatingAnchors(out);
    renderHeader(out);
    co_await renderBlocks(out);
    renderSectPr(out);
    out += QStringLiteral("</w:body></w:document>");
    co_return out;
}

void DocxDocumentWriter::renderSectPr(QString& out) const {
    const WordExportOptions& word = context_.options.word;
    const bool landscape = word.orientation == PrintOrientation::landscape;
    const double w = landscape ? word.paperSize.height() : word.paperSize.width();
    const double h = landscape ? word.paperSize.width() : word.paperSize.height();
    const PageMargins m = word.effectiveMargins();
    out += QStringLiteral("<w:sectPr><w:pgSz w:w=\"%1\" w:h=\"%2\"").arg(d_pkg::twips(w)).arg(d_pkg::twips(h));
    if (landscape) out += QStringLiteral(" w:orient=\"landscape\"");
    out += QStringLiteral("/><w:pgMar w:top=\"%1\" w:right=\"%2\" w:bottom=\"%3\" w:left=\"%4\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>")
               .arg(d_pkg::mmToTwips(m.top))
               .arg(d_pkg::mmToTwips(m.right))
               .arg(d_pkg::mmToTwips(m.bottom))
               .arg(d_pkg::mmToTwips(m.left));
    out += QStringLiteral("<w:cols w:space=\"720\"/><w:docGrid w:linePitch=\"360\"/></w:sectPr>");
}

QString DocxDocumentWriter::buildStylesXml() const {
    const ExportOptions& o = context_.options;
    QString out = d_pkg::kDecl + QStringLiteral("<w:styles xmlns:w=\"") + d_pkg::kW + QStringLiteral("\">");
    const bool family = o.editorFontFamily && !o.editorFontFamily->isEmpty();
    const QString f = family ? xml_text::escape(*o.editorFontFamily) : QString();
    const int size = o.editorFontSize && std::isfinite(*o.editorFontSize) && *o.editorFontSize > 0
                         ? int(std::lround(*o.editorFontSize * 1.5))
                         : 22;
    const double line = o.editorLineHeight && std::isfinite(*o.editorLineHeight) && *o.editorLineHeight > 0
                            ? *o.editorLineHeight
                            : 1.6;
    out += QStringLiteral("<w:docDefaults><w:rPrDefault><w:rPr>");
    if (family) {
        out += QStringLiteral("<w:rFonts w:ascii=\"%1\" w:eastAsia=\"%1\" w:hAnsi=\"%1\" w:cs=\"%1\"/>").arg(f);
    } else {
        out += QStringLiteral("<w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"Microsoft YaHei\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/>");
    }
    if (const auto ink = o.colorMode == ExportColorMode::asEditor && o.inkColorHex ? DocxRenderer::wordHexColor(*o.inkColorHex) : std::nullopt) {
        out += QStringLiteral("<w:color w:val=\"") + *ink + QStringLiteral("\"/>");
    }
    out += QStringLiteral("<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>").arg(size);
    out += QStringLiteral("<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>");
    out += QStringLiteral("<w:pPrDefault><w:pPr><w:spacing w:after=\"%1\" w:line=\"%2\" w:lineRule=\"atLeast\"/></w:pPr></w:pPrDefault>")
               .arg(std::lround(size * 3.75))
               .arg(std::lround(line * size * 10));
    out += QStringLiteral("</w:docDefaults>");
    out += QStringLiteral("<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>");
    out += d_pkg::heading(1, 360, 120, 40, false);
    out += d_pkg::heading(2, 320, 80, 34, false);
    out += d_pkg::heading(3, 280, 80, 28, false);
    out += d_pkg::heading(4, 240, 80, 24, false);
    out += d_pkg::heading(5, 200, 80, 22, false);
    out += d_pkg::heading(6, 200, 80, 22, true);
    out += d_pkg::paragraphStyle(QStringLiteral("Title"), QStringLiteral("Title"), true, QStringLiteral("<w:spacing w:after=\"60\"/>"),
                                 QStringLiteral("<w:b/><w:sz w:val=\"44\"/><w:szCs w:val=\"44\"/>"), false);
    out += d_pkg::paragraphStyle(QStringLiteral("Code"), QStringLiteral("Code"), false,
                                 QStringLiteral("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F5F5\"/>"
                                                "<w:spacing w:before=\"120\" w:after=\"120\" w:line=\"280\" w:lineRule=\"exact\"/>"),
                                 QStringLiteral("<w:rFonts w:ascii=\"Consolas\" w:hAnsi=\"Consolas\" w:cs=\"Consolas\"/>"
                                                "<w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/>"),
                                 false);
    out += d_pkg::paragraphStyle(QStringLiteral("Quote"), QStringLiteral("Quote"), false, QStringLiteral("<w:ind w:left=\"360\"/>"),
                                 QStringLiteral("<w:color w:val=\"555555\"/>"), false);
    out += d_pkg::paragraphStyle(QStringLiteral("ListParagraph"), QStringLiteral("List Paragraph"), true,
                                 QStringLiteral("<w:ind w:left=\"720\"/>"), QString(), false);
    out += QStringLiteral("<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/>"
                          "<w:rPr><w:color w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>");
    return out + QStringLiteral("</w:styles>");
}

QString DocxDocumentWriter::buildNumberingXml() const {
    static const char16_t* bullets[] = {u"•", u"◦", u"▪"};
    static const char* formats[] = {"decimal", "lowerLetter", "lowerRoman"};
    QString out = d_pkg::kDecl + QStringLiteral("<w:numbering xmlns:w=\"") + d_pkg::kW + QStringLiteral("\">");
    for (int abstract = 0; abstract < 2; ++abstract) {
        out += QStringLiteral("<w:abstractNum w:abstractNumId=\"%1\"><w:multiLevelType w:val=\"hybridMultilevel\"/>").arg(abstract);
        for (int level = 0; level < 9; ++level) {
            const QString fmt = abstract == 0 ? QStringLiteral("bullet") : QString::fromLatin1(formats[level % 3]);
            const QString text = abstract == 0 ? QString::fromUtf16(bullets[level % 3]) : u'%' + QString::number(level + 1) + u'.';
            // Concatenated: the level text holds a "%" placeholder of Word's own.
            out += QStringLiteral("<w:lvl w:ilvl=\"") + QString::number(level) + QStringLiteral("\"><w:start w:val=\"1\"/><w:numFmt w:val=\"") +
                   fmt + QStringLiteral("\"/><w:lvlText w:val=\"") + text +
                   QStringLiteral("\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"") + QString::number(720 + 360 * level) +
                   QStringLiteral("\" w:hanging=\"360\"/></w:pPr></w:lvl>");
        }
        out += QStringLiteral("</w:abstractNum>");
    }
    out += QStringLiteral("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                          "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>");
    return out + QStringLiteral("</w:numbering>");
}

QString DocxDocumentWriter::buildSettingsXml() const {
    QString out = d_pkg::kDecl;
    out += QStringLiteral("<w:settings xmlns:w=\"") + d_pkg::kW +
           QStringLiteral("\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:r=\"") + d_pkg::kR +
           QStringLiteral("\" xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
                          " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
                          " xmlns:sl=\"http://schemas.openxmlformats.org/schemaLibrary/2006/main\">");
    out += QStringLiteral("<w:view w:val=\"print\"/><w:zoom w:percent=\"100\"/>");
    if (paintsAsEditor()) out += QStringLiteral("<w:displayBackgroundShape/>");
    out += QStringLiteral("<w:defaultTabStop w:val=\"720\"/><w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat>");
    const QString uri = QStringLiteral("http://schemas.microsoft.com/office/word");
    for (const auto& [name, value] : {std::pair{"compatibilityMode", "15"}, std::pair{"overrideTableStyleFontSizeAndJustification", "1"},
                                      std::pair{"enableOpenTypeFeatures", "1"}, std::pair{"doNotFlipMirrorIndents", "1"}}) {
        out += QStringLiteral("<w:compatSetting w:name=\"%1\" w:uri=\"%2\" w:val=\"%3\"/>")
                   .arg(QString::fromLatin1(name), uri, QString::fromLatin1(value));
    }
    return out + QStringLiteral("</w:compat></w:settings>");
}

QString DocxDocumentWriter::buildWebSettingsXml() const {
    return d_pkg::kDecl + QStringLiteral("<w:webSettings xmlns:w=\"") + d_pkg::kW + QStringLiteral("\" xmlns:r=\"") + d_pkg::kR +
           QStringLiteral("\"><w:optimizeForBrowser/><w:relyOnVML/><w:allowPNG/></w:webSettings>");
}

QString DocxDocumentWriter::buildPackageRels() const {
    return d_pkg::kDecl +
           QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"") +
           d_pkg::kRelBase +
           QStringLiteral("officeDocument\" Target=\"word/document.xml\"/>"
                          "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                          "<Relationship Id=\"rId3\" Type=\"") +
           d_pkg::kRelBase + QStringLiteral("extended-properties\" Target=\"docProps/app.xml\"/></Relationships>");
}

QString DocxDocumentWriter::buildDocumentRels() const {
    QString out = d_pkg::kDecl + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    const char* fixed[][2] = {{"styles", "styles.xml"}, {"numbering", "numbering.xml"}, {"settings", "settings.xml"},
                              {"webSettings", "webSettings.xml"}};
    for (int i = 0; i < 4; ++i) {
        out += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2%3\" Target=\"%4\"/>")
                   .arg(i + 1)
                   .arg(d_pkg::kRelBase, QString::fromLatin1(fixed[i][0]), QString::fromLatin1(fixed[i][1]));
    }
    for (const Rel& r : rels_) {
        out += QStringLiteral("<Relationship Id=\"") + r.id + QStringLiteral("\" Type=\"") + r.type + QStringLiteral("\" Target=\"") +
               xml_text::escape(r.target) + u'"';
        if (r.targetMode) out += QStringLiteral(" TargetMode=\"") + *r.targetMode + u'"';
        out += QStringLiteral("/>");
    }
    return out + QStringLiteral("</Relationships>");
}

QString DocxDocumentWriter::buildContentTypes() const {
    QString out = d_pkg::kDecl + QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    for (const auto& [ext, type] : {std::pair{"png", "image/png"}, std::pair{"jpeg", "image/jpeg"}, std::pair{"gif", "image/gif"},
                                    std::pair{"webp", "image/webp"}, std::pair{"svg", "image/svg+xml"}}) {
        if (usedExtensions_.contains(QString::fromLatin1(ext))) {
            out += QStringLiteral("<Default Extension=\"%1\" ContentType=\"%2\"/>").arg(QString::fromLatin1(ext), QString::fromLatin1(type));
        }
    }
    const QString ml = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.");
    for (const auto& [part, type] : {std::pair{"/word/document.xml", "document.main+xml"}, std::pair{"/word/styles.xml", "styles+xml"},
                                     std::pair{"/word/numbering.xml", "numbering+xml"}, std::pair{"/word/settings.xml", "settings+xml"},
                                     std::pair{"/word/webSettings.xml", "webSettings+xml"}}) {
        out += QStringLiteral("<Override PartName=\"%1\" ContentType=\"%2%3\"/>").arg(QString::fromLatin1(part), ml, QString::fromLatin1(type));
    }
    out += QStringLiteral("<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                          "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>");
    return out + QStringLiteral("</Types>");
}

QString DocxDocumentWriter::buildCoreProps() const {
    const ExportMetadata& m = document_.metadata;
    const auto utc = [](const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); };
    return d_pkg::kDecl +
           QStringLiteral("<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
                          " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
                          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>") +
           xml_text::escape(m.title) + QStringLiteral("</dc:title><dc:subject>") +
           xml_text::escape(m.tags.join(QStringLiteral(", "))) +
           QStringLiteral("</dc:subject><dc:creator>Tessik Notes</dc:creator><dcterms:created xsi:type=\"dcterms:W3CDTF\">") +
           utc(m.created) + QStringLiteral("</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">") + utc(m.updated) +
           QStringLiteral("</dcterms:modified></cp:coreProperties>");
}

QString DocxDocumentWriter::buildAppProps() const {
    return d_pkg::kDecl +
           QStringLiteral("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                          "<Application>Tessik Notes</Application><AppVersion>0.3.0</AppVersion></Properties>");
}
