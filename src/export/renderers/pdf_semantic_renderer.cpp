#include "export/renderers/pdf_semantic_renderer.h"

#include "export/renderers/pdf_decoration_overlay.h"
#include "export/renderers/page_ink_export.h"

#include "core/ink/ink_raster_exporter.h"
#include "core/math/math_typesetter.h"
#include "core/diagram/diagram_render_service.h"
#include "utils/bilingual.h"
#include "export/layout/pdf_post_process.h"
#include "export/theme/export_theme_options.h"
#include "export/typography/typography_service.h"
#include "models/ink/page_ink_anchor.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtGui/QImageReader>
#include <QtCore/QSet>
#include <QtGui/QPainter>
#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

namespace tessik_pdf_semantic_detail {

using namespace pdf_layout;
using pdf_text_spans::Piece;

NodePtr spacer(double h) { return std::make_shared<SpacerNode>(h); }

NodePtr plainText(const QString& text, const QFont& font, std::optional<QColor> color = std::nullopt,
                  Qt::Alignment align = Qt::AlignLeft, double lineSpacing = 0) {
    RichText rt;
    TextStyle st = textStyle(font, color);
    // CJK units so that a title or an abstract breaks like body text.
    pdf_text_spans::SpanStyle span;
    for (const Piece& p : pdf_text_spans::cjkBreakSpans(pdf_text_spans::sanitize(text), span)) {
        InlinePiece ip;
        ip.text = p.text;
        ip.style = st;
        ip.unit = p.unit;
        rt.pieces.append(ip);
    }
    rt.align = align;
    rt.lineSpacing = lineSpacing;
    return std::make_shared<TextNode>(rt);
}

pdf_text_spans::FormulaLookup inlineFormulas(const PdfSemanticRenderer::Run& run) {
    const QHash<QString, FormulaDrawing>* formulas = &run.formulas;
    const QColor ink = run.theme.colors.text;
    return [formulas, ink](const QString& tex, double height) -> std::optional<pdf_text_spans::InlineFormula> {
        auto it = formulas->constFind(QStringLiteral("inline:") + tex);
        if (it == formulas->constEnd() || !it->isValid()) return std::nullopt;
        const FormulaDrawing drawing = *it;
        const QSizeF natural = drawing.size(1);
        if (natural.height() <= 0) return std::nullopt;
        // The formula's box is as high as 1.2 x the text.
        const double em = height / natural.height();
        return pdf_text_spans::InlineFormula{drawing.size(em), [drawing, em](QPainter& p, const QRectF& r) {
                                                 drawing.paint(&p, r.topLeft(), em);
                                             }};
    };
}

NodePtr runText(const ExportTextRun& textRun, const PdfSemanticRenderer::Run& run, double size, bool strike = false,
                std::optional<double> indent = std::nullopt) {
    if (pdf_text_spans::needsMixedWay(textRun)) {
        const QList<Piece> pieces = pdf_text_spans::buildRichContent(textRun, run.fonts, run.theme, size, strike);
        return std::make_shared<TextNode>(pdf_text_spans::toRichText(pieces, run.fonts, inlineFormulas(run), std::nullopt, indent));
    }
    const pdf_text_spans::ParagraphText t = pdf_text_spans::buildTextSpan(textRun, run.fonts, run.theme, size, strike);
    return std::make_shared<TextNode>(pdf_text_spans::toRichText(t.pieces, run.fonts, {}, t.lineSpacing, indent));
}

NodePtr group(QList<NodePtr> items, Qt::Alignment align = Qt::AlignLeft) { return std::make_shared<VGroupNode>(std::move(items), align); }

NodePtr tagChips(const QStringList& tags, const PdfSemanticRenderer::Run& run, double b, Qt::Alignment align) {
    QList<NodePtr> chips;
    for (const QString& tag : tags) {
        BoxDecoration deco;
        deco.fill = run.theme.colors.codeBackground;
        deco.radius = 4;
        deco.padding = QMarginsF(8, 2, 8, 2);
        const QFont font = run.fonts.qfont(run.fonts.bodyRegular, 0.8 * b);
        const double w = textWidth(pdf_text_spans::sanitize(tag), textStyle(font)) + 16 + 0.5;
        auto chip = std::make_shared<RowNode>(QList<RowNode::Column>{{std::make_shared<BoxNode>(plainText(tag, font), deco), w}});
        chips.append(chip);
    }
    return std::make_shared<WrapNode>(chips, 4, 4, align);
}

NodePtr tagsAndDate(const ExportDocument& doc, const PdfSemanticRenderer::Run& run, double b) {
    const QFont dateFont = run.fonts.qfont(run.fonts.bodyRegular, 0.8 * b);
    const QString date = PdfSemanticRenderer::dateText(doc.metadata.updated);
    const double dateWidth = textWidth(date, textStyle(dateFont)) + 1;
    NodePtr dateNode = plainText(date, dateFont, QColor(0x75, 0x75, 0x75), Qt::AlignRight);
    if (doc.metadata.tags.isEmpty()) return dateNode;
    return std::make_shared<RowNode>(QList<RowNode::Column>{{tagChips(doc.metadata.tags, run, b, Qt::AlignLeft), -1, Qt::AlignVCenter},
                                                            {spacer(0), 12},
                                                            {dateNode, dateWidth, Qt::AlignVCenter}});
}

NodePtr coverImage(const ExportDocument& doc, double width, double height) {
    if (!doc.metadata.coverImageId) return std::make_shared<SpacerNode>(0);
    const ResolvedResource* res = doc.resources.find(*doc.metadata.coverImageId);
    if (!res || !res->isImage()) return std::make_shared<SpacerNode>(0);
    // Decoded no larger than the band needs (a cover crops, so by its width
    // or its height, whichever it fills).
    const QImage image = PdfSemanticRenderer::decodePicture(res->data(), QSizeF(width, width).expandedTo(QSizeF(height, height)));
    if (image.isNull()) return std::make_shared<SpacerNode>(0);
    return std::make_shared<ImageNode>(image, QSizeF(width, height), ImageNode::Fit::cover);
}

NodePtr withOpacity(NodePtr child, double opacity) {
    BoxDecoration deco;
    deco.opacity = opacity;
    return std::make_shared<BoxNode>(std::move(child), deco);
}

}  // namespace tessik_pdf_semantic_detail

ExportTextRun PdfSemanticRenderer::dropCapRest(const ExportTextRun& run) {
    ExportTextRun rest{run.text.mid(1), {}};
    const int length = int(rest.text.size());
    for (const ExportSpan& span : run.spans) {
        if (span.end <= 0) continue;
        ExportSpan moved = span;
        moved.start = std::clamp(span.start - 1, 0, length);
        moved.end = std::clamp(span.end - 1, 0, std::max(0, length - 1));
        if (moved.end < moved.start) continue;
        rest.spans.append(moved);
    }
    return rest;
}

int PdfSemanticRenderer::dropCapBlock(const ExportDocument& doc) {
    if (!doc.metadata.dropCap) return -1;
    for (int i = 0; i < doc.blocks.size(); ++i) {
        const ExportBlock& b = doc.blocks[i];
        if (b.type == ExportBlockType::paragraph && b.run.text.size() >= 2) return i;
        // The block after a heading goes with it and is never capped.
        if (b.type == ExportBlockType::heading) ++i;
    }
    return -1;
}

pdf_layout::ShapeKind PdfSemanticRenderer::bulletShape(int level) {
    using pdf_layout::ShapeKind;
    const ShapeKind kinds[5] = {ShapeKind::filledCircle, ShapeKind::hollowCircle, ShapeKind::filledSquare, ShapeKind::filledTriangle,
                                ShapeKind::hollowTriangle};
    return kinds[((level % 5) + 5) % 5];
}

double PdfSemanticRenderer::bulletSize(const ExportTheme& theme, double fontSize) {
    return std::clamp(0.21 * theme.baseLineHeight * fontSize, 3.0, 8.0);
}

QString PdfSemanticRenderer::numberMarker(const ExportBlock& block) { return QString::number(block.listNumber.value_or(1)) + u'.'; }

int PdfSemanticRenderer::headingLevelOf(const ExportBlock& block) {
    try {
        return block.headingLevel();
    } catch (const std::exception&) {
        return 1;  // a level that is no number
    }
}

void PdfSemanticRenderer::addPageInk(const ExportDocument& doc, const Run& run, pdf_layout::FlowSection& section) {
    using namespace pdf_layout;
    if (!doc.hasPageInk() || doc.editorPageHeightPx <= 0) return;
    const PageInkExportData ink = PageInkExportData::decode(doc.pageInkBytes, doc.pageInkAnchors);
    // Over the whole page at the editor's page size when it is known, else
    // over the content, the PDF's margins taken off.
    const bool editorPageKnown = doc.editorPageWidthPx > 0;
    PageInkGeometry geometry{doc.editorMarginLeftPx, doc.editorMarginTopPx, doc.editorPageHeightPx};
    if (!editorPageKnown) {
        geometry.contentLeftPx = section.page.margins.left() * 4 / 3;
        geometry.contentTopPx = section.page.margins.top() * 4 / 3;
    }
    const QMap<int, QList<InkStroke>> perPage = pageInkStrokesByPage(ink.strokes, geometry);
    if (perPage.isEmpty()) return;
    const QSizeF raster = editorPageKnown ? QSizeF(doc.editorPageWidthPx, doc.editorPageHeightPx)
                                          : QSizeF(run.resolved.contentSize.width() * 4 / 3, run.resolved.contentSize.height() * 4 / 3);
    auto pictures = std::make_shared<QHash<int, QImage>>();
    int last = 0;
    for (auto it = perPage.cbegin(); it != perPage.cend(); ++it) {
        QImage image;
        try {
            const std::optional<QByteArray> png = rasterizePageInkStrokes(raster, *it);
            if (!png || !image.loadFromData(*png)) continue;
        } catch (const std::exception& e) {
            qDebug().noquote() << "[PdfSemanticRenderer] page ink of page" << it.key() + 1 << "not drawn:" << e.what();
            continue;
        }
        pictures->insert(it.key(), image);
        last = std::max(last, it.key());
    }
    if (pictures->isEmpty()) return;
    const QSizeF pageSize = section.page.pageSize;
    const QMarginsF margins = section.page.margins;
    const QSizeF content = run.resolved.contentSize;
    section.foreground = [pictures, editorPageKnown, pageSize, margins, content](const PageContext& ctx) -> NodePtr {
        auto it = pictures->constFind(ctx.sectionPage);
        if (it == pictures->constEnd()) return nullptr;
        // The editor's page over the whole page; without it, over the content.
        if (editorPageKnown) return std::make_shared<ImageNode>(*it, pageSize, ImageNode::Fit::fill);
        BoxDecoration inset;
        inset.padding = QMarginsF(margins.left(), margins.top(), 0, 0);
        return std::make_shared<BoxNode>(std::make_shared<ImageNode>(*it, content, ImageNode::Fit::fill), inset);
    };
    section.minimumPages = last + 1;
}

QString PdfSemanticRenderer::dateText(const QDateTime& time) {
    const QDate d = time.date();
    return QStringLiteral("%1.%2.%3").arg(d.year()).arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

pdf_layout::NodePtr PdfSemanticRenderer::buildHeader(const ExportDocument& doc, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const ExportMetadata& m = doc.metadata;
    const double b = styles.text.fontSize;
    const double width = run.resolved.contentSize.width();
    const PdfFontSet& f = run.fonts;
    const QString preset = m.headerPresetId.value_or(QString());
    const QColor black(Qt::black);
    auto title = [&](double size, Qt::Alignment align, double lineSpacing = 0) {
        return d::plainText(m.title, f.qfont(f.headingBold, size), black, align, lineSpacing);
    };
    const bool meta = run.showMetadata;
    QList<NodePtr> items;
    const QString subtitle = m.subtitle.value_or(QString());
    const QString author = m.authorLine.value_or(QString());
    const QString abstract = m.abstractText.value_or(QString());
    if (preset == QLatin1String("minimal")) {
        items = {title(22, Qt::AlignLeft), d::spacer(16)};
        return d::group(items);
    }
    if (preset == QLatin1String("classic")) {
        items = {title(22, Qt::AlignHCenter)};
        if (meta) {
            items.append(d::spacer(8));
            if (!m.tags.isEmpty()) items << d::tagChips(m.tags, run, b, Qt::AlignHCenter) << d::spacer(4);
            items.append(d::plainText(dateText(m.updated), f.qfont(f.bodyRegular, 0.8 * b), QColor(0x75, 0x75, 0x75), Qt::AlignHCenter));
        }
        items.append(d::spacer(16));
        return d::group(items, Qt::AlignHCenter);
    }
    if (preset == QLatin1String("magazine")) {
        if (m.coverImageId) items << d::coverImage(doc, width, 150) << d::spacer(12);
        items << title(28, Qt::AlignLeft) << d::spacer(4);
        if (!subtitle.isEmpty()) items << d::plainText(subtitle, f.qfont(f.bodyRegular, 14), QColor(0x55, 0x55, 0x55)) << d::spacer(8);
        if (meta) items << d::tagsAndDate(doc, run, b) << d::spacer(8);
        items << std::make_shared<RuleNode>(3, run.theme.colors.divider, 60, 1.5) << d::spacer(16);
        return d::group(items);
    }
    if (preset == QLatin1String("newspaper")) {
        const QColor rule(0x33, 0x33, 0x33);
        if (m.coverImageId) items << d::coverImage(doc, width, 120) << d::spacer(8);
        items << std::make_shared<RuleNode>(1, rule) << d::spacer(8) << title(26, Qt::AlignHCenter) << d::spacer(4);
        if (!subtitle.isEmpty()) {
            PdfFont italic = f.bodyItalic;
            italic.italic = true;
            items << d::plainText(subtitle, f.qfont(italic, 12), QColor(0x55, 0x55, 0x55), Qt::AlignHCenter) << d::spacer(8);
        }
        items << std::make_shared<RuleNode>(1, rule) << d::spacer(2) << std::make_shared<RuleNode>(2, rule);
        if (meta) items << d::spacer(8) << d::tagsAndDate(doc, run, b);
        items << d::spacer(16);
        return d::group(items, Qt::AlignHCenter);
    }
    if (preset == QLatin1String("academic")) {
        items << title(18, Qt::AlignHCenter) << d::spacer(8);
        if (!subtitle.isEmpty()) items << d::plainText(subtitle, f.qfont(f.bodyRegular, 13), QColor(0x44, 0x44, 0x44), Qt::AlignHCenter) << d::spacer(4);
        if (!author.isEmpty()) items << d::plainText(author, f.qfont(f.bodyRegular, 11), QColor(0x33, 0x33, 0x33), Qt::AlignHCenter) << d::spacer(4);
        if (meta) items << d::tagsAndDate(doc, run, b);
        items << d::spacer(12);
        if (!abstract.isEmpty()) {
            BoxDecoration deco;
            deco.topBottomRules = QColor(0xBD, 0xBD, 0xBD);
            deco.topBottomWidth = 1;
            deco.padding = QMarginsF(8, 8, 8, 8);
            // The label is the same English word in every language.
            auto inner = d::group({d::plainText(QStringLiteral("Abstract"), f.qfont(f.bodyBold, 10)), d::spacer(4),
                                   d::plainText(abstract, f.qfont(f.bodyRegular, 10), std::nullopt, Qt::AlignJustify, 1.5)});
            items << std::make_shared<BoxNode>(inner, deco) << d::spacer(16);
        }
        return d::group(items, Qt::AlignHCenter);
    }
    // "defaultStyle", "creative", none and any other id.
    items << title(22, Qt::AlignLeft, styles.headings.level(1).lineHeight);
    if (meta) items << d::spacer(8) << d::tagsAndDate(doc, run, b);
    items << d::spacer(16);
    return d::group(items);
}

pdf_layout::NodePtr PdfSemanticRenderer::renderDropCapParagraph(const ExportBlock& block, const BlockStyleMap& styles,
                                                                const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const QString& text = block.run.text;
    if (text.isEmpty()) return d::spacer(0);
    const double s = styles.text.fontSize;
    const QString letter = text.left(1);
    const ExportTextRun rest = dropCapRest(block.run);
    RichText big;
    TextStyle bigStyle = textStyle(run.fonts.qfont(run.fonts.bodyBold, 3.2 * s));
    big.pieces.append(textPiece(letter, bigStyle));
    big.lineHeightFactor = 0.85;
    auto letterNode = std::make_shared<TextNode>(big);
    const double letterWidth = textWidth(letter, bigStyle) + 4;
    NodePtr restNode;
    if (rest.spans.isEmpty()) {
        RichText rt;
        rt.pieces.append(textPiece(pdf_text_spans::sanitize(rest.text), textStyle(run.fonts.qfont(run.fonts.bodyRegular, s))));
        rt.lineSpacing = run.theme.baseLineHeight;
        restNode = std::make_shared<TextNode>(rt);
    } else {
        const auto t = pdf_text_spans::buildTextSpan(rest, run.fonts, run.theme, s);
        restNode = std::make_shared<TextNode>(pdf_text_spans::toRichText(t.pieces, run.fonts, {}, t.lineSpacing));
    }
    auto row = std::make_shared<RowNode>(QList<RowNode::Column>{{letterNode, letterWidth}, {restNode, -1}});
    return d::group({row, d::spacer(styles.text.marginBottom)});
}

pdf_layout::NodePtr PdfSemanticRenderer::renderBlock(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const double s = styles.text.fontSize;
    const PdfFontSet& f = run.fonts;
    switch (block.type) {
    case ExportBlockType::heading: {
        const int level = headingLevelOf(block);
        const TextBlockStyle& hs = styles.headings.level(level);
        NodePtr text;
        if (block.run.spans.isEmpty()) {
            pdf_text_spans::SpanStyle st;
            st.face = f.headingBold;
            st.size = hs.fontSize;
            text = std::make_shared<TextNode>(pdf_text_spans::toRichText(pdf_text_spans::cjkBreakSpans(pdf_text_spans::sanitize(block.run.text), st), f));
        } else {
            PdfFontSet headingFonts = f;
            headingFonts.bodyRegular = f.headingRegular;
            headingFonts.bodyBold = f.headingBold;
            ExportTextRun bold = block.run;
            bold.spans.prepend(ExportSpan{ExportSpanType::bold, 0, int(block.run.text.size()) - 1, std::nullopt});
            const auto t = pdf_text_spans::buildTextSpan(bold, headingFonts, run.theme, hs.fontSize);
            text = std::make_shared<TextNode>(pdf_text_spans::toRichText(t.pieces, headingFonts, {}, t.lineSpacing));
        }
        auto body = d::group({d::spacer(hs.marginTop), text, d::spacer(hs.marginBottom)}, Qt::AlignLeft);
        return std::make_shared<AnchorNode>(body, block.id, block.run.text, std::max(0, level - 1));
    }
    case ExportBlockType::listItem: {
        const double h = run.theme.baseLineHeight * s;
        const double dot = bulletSize(run.theme, s);
        NodePtr marker;
        double boxWidth = 12;
        if (block.isOrderedList()) {
            boxWidth = 24;
            RichText num;
            num.pieces.append(textPiece(numberMarker(block), textStyle(f.qfont(f.bodyRegular, s))));
            num.align = Qt::AlignRight;
            auto text = std::make_shared<TextNode>(num);
            marker = std::make_shared<RowNode>(QList<RowNode::Column>{{text, 20, Qt::AlignVCenter}, {d::spacer(0), 4}});
        } else {
            marker = std::make_shared<RowNode>(
                QList<RowNode::Column>{{std::make_shared<ShapeNode>(bulletShape(block.level), dot), dot, Qt::AlignVCenter}});
        }
        auto markerBox = std::make_shared<RowNode>(QList<RowNode::Column>{{std::make_shared<SpacerNode>(h), 0}, {marker, -1, Qt::AlignVCenter}});
        auto row = std::make_shared<RowNode>(QList<RowNode::Column>{{markerBox, boxWidth}, {d::runText(block.run, run, s), -1}},
                                             std::max(0, block.level) * 18 + 8);
        return d::group({row, d::spacer(4)});
    }
    case ExportBlockType::todoItem: {
        const bool checked = block.isChecked();
        const double box = 0.9 * s;
        NodePtr text = d::runText(block.run, run, s, checked);
        if (checked) text = d::withOpacity(text, 0.5);
        auto check = d::group({d::spacer(0.15 * box), std::make_shared<ShapeNode>(checked ? ShapeKind::tickedCheckbox : ShapeKind::openCheckbox, box)});
        auto row = std::make_shared<RowNode>(QList<RowNode::Column>{{check, box + 4}, {text, -1}}, std::max(0, block.level) * 18 + 8);
        return d::group({row, d::spacer(4)});
    }
    case ExportBlockType::blockquote: {
        BoxDecoration deco;
        deco.leftRule = QColor(0xBD, 0xBD, 0xBD);
        deco.leftRuleWidth = 3;
        deco.padding = QMarginsF(16, 0, 0, 0);
        return d::group({d::spacer(8), std::make_shared<BoxNode>(d::runText(block.run, run, styles.quote.fontSize), deco), d::spacer(8)});
    }
    case ExportBlockType::codeBlock:
        return renderCodeBlock(block, styles.code, f);
    case ExportBlockType::hr:
        // Always a solid line 1 high with 16 on each side, whatever the theme's rule says.
        return d::group({d::spacer(16), std::make_shared<RuleNode>(1, styles.hr.color), d::spacer(16)});
    case ExportBlockType::image:
    case ExportBlockType::asset:
    case ExportBlockType::canvas:
    case ExportBlockType::inkCanvas:
        return renderImage(block, styles, run);
    case ExportBlockType::diagram:
        return renderDiagram(block, styles, run);
    case ExportBlockType::raw:
        return renderRaw(block, styles, run);
    case ExportBlockType::embed:
    case ExportBlockType::refBlock:
        return renderReference(block, styles, run);
    case ExportBlockType::collapsible:
        return renderCollapsible(block, styles, run);
    case ExportBlockType::mathBlock: {
        const QString tex = block.latex().value_or(block.run.text).trimmed();
        auto it = run.formulas.constFind(QStringLiteral("block:") + tex);
        if (it != run.formulas.constEnd() && it->isValid()) {
            const FormulaDrawing drawing = *it;
            const double em = 1.2 * s;
            const QSizeF size = drawing.size(em);
            auto node = std::make_shared<DrawingNode>(size, [drawing, em](QPainter& p, const QRectF& r) { drawing.paint(&p, r.topLeft(), em); },
                                                      Qt::AlignHCenter);
            return d::group({d::spacer(styles.math.spacing), node, d::spacer(styles.math.spacing)});
        }
        if (auto error = run.formulaErrors.constFind(QStringLiteral("block:") + tex); error != run.formulaErrors.constEnd())
            return d::group({d::spacer(styles.math.spacing),
                             d::plainText(*error, f.qfont(f.bodyRegular, 0.8 * 1.2 * s), QColor(0xF4, 0x43, 0x36), Qt::AlignHCenter),
                             d::spacer(styles.math.spacing)});
        // No drawing: the source stays readable in a frame.
        BoxDecoration deco;
        deco.fill = QColor(0xF5, 0xF5, 0xF5);
        deco.border = QColor(0xE0, 0xE0, 0xE0);
        deco.borderWidth = 1;
        deco.radius = 4;
        deco.padding = QMarginsF(8, 8, 8, 8);
        auto inner = d::group({d::plainText(QStringLiteral("LaTeX:"), f.qfont(f.bodyRegular, 0.8 * s), QColor(0x75, 0x75, 0x75),
                                            Qt::AlignHCenter),
                               d::spacer(4), d::plainText(tex, f.qfont(f.codeRegular, s), std::nullopt, Qt::AlignHCenter)},
                              Qt::AlignHCenter);
        return d::group({d::spacer(styles.math.spacing), std::make_shared<BoxNode>(inner, deco), d::spacer(styles.math.spacing)});
    }
    case ExportBlockType::table:
        return renderTable(block, styles, run);
    case ExportBlockType::paragraph:
    default: {
        const ExportTextRun& textRun = block.run;
        if (textRun.text.isEmpty() && block.type != ExportBlockType::paragraph) return d::spacer(0);
        const std::optional<double> indent = block.type == ExportBlockType::paragraph ? styles.text.firstLineIndent : std::nullopt;
        return d::group({d::runText(textRun, run, s, false, indent), d::spacer(styles.text.marginBottom)});
    }
    }
}

namespace tessik_pdf_semantic_detail {

// An attribute's text, none when absent or of another kind.
std::optional<QString> textAttr(const ExportBlock& block, const char* key) {
    auto it = block.attrs.find(key);
    if (it == block.attrs.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

Qt::Alignment pictureAlign(const ExportBlock& block) {
    std::optional<QString> align;
    try {
        align = block.imageAlign();
    } catch (const std::exception&) {
    }
    if (!align || *align == u"left") return Qt::AlignLeft;
    if (*align == u"right") return Qt::AlignRight;
    return Qt::AlignHCenter;
}

}  // namespace tessik_pdf_semantic_detail

QList<Decoration> PdfSemanticRenderer::parseDecorations(const QList<Json>& raw) { return pdf_decorations::parseDecorations(raw); }

QHash<QString, QPointF> PdfSemanticRenderer::extractDocPositions(const QList<Json>& raw) {
    return pdf_decorations::extractDocPositions(raw);
}

pdf_layout::NodePtr PdfSemanticRenderer::buildDecorationOverlay(const PdfDecorationImageCache& cache,
                                                                const OverlayPage& page, const QList<Decoration>& decorations,
                                                                const QHash<QString, QPointF>& positions,
                                                                const pdf_layout::BlockPositionRegistry& registry) {
    using namespace pdf_layout;
    const double H = page.pageSize.height();
    const double mL = page.margins.left(), mT = page.margins.top();
    const double cH = H - mT - page.margins.bottom();
    const int j = page.sectionPage;
    // Those without a measure go by their anchor as on the image PDF's pages,
    // against the blocks that first landed on this page (content pixels).
    QHash<QString, QRectF> blocks;
    for (const auto& [id, at] : registry.blocksOnPage(page.pageNumber))
        blocks.insert(id, QRectF((at.rect.left() - mL) / 0.75, (at.rect.top() - mT) / 0.75, at.rect.width() / 0.75, at.rect.height() / 0.75));
    QList<Decoration> byAnchor;
    for (const Decoration& d : decorations)
        if (!positions.contains(d.id)) byAnchor << d;
    QHash<QString, QPointF> anchored;
    for (const DecorationPlacement& placed : computeDecorationPlacementsForPage(blocks, byAnchor, j, cH / 0.75))
        anchored.insert(placed.decoration.id, placed.offset);
    QList<PositionedNode::Child> children;
    for (const Decoration& d : decorations) {
        const export_decorations::DecorationImageEntry* entry = cache.find(d.id);
        if (!entry || entry->png.isEmpty()) continue;
        const double w = entry->displayWidth, h = entry->displayHeight;
        const double bw = entry->baseWidth, bh = entry->baseHeight;
        double left = 0, top = 0;
        if (auto measured = positions.constFind(d.id); measured != positions.constEnd()) {
            const double P = page.editorPageHeightPx > 0 ? page.editorPageHeightPx : H / 0.75;
            const double yy = measured->y() + page.editorMarginTopPx - (h - bh) / 2;
            const int k = int(yy / P);
            if (k != j) continue;
            left = (measured->x() + page.editorMarginLeftPx - (w - bw) / 2) * 0.75 - mL;
            top = (yy - k * P) * 0.75 - mT;
        } else {
            const auto at = anchored.constFind(d.id);
            if (at == anchored.cend()) continue;
            // Grown about the centre of its unscaled box.
            left = at->x() * 0.75 - (w - bw) / 2 * 0.75;
            top = at->y() * 0.75 - (h - bh) / 2 * 0.75;
        }
        QImage picture = QImage::fromData(entry->png, "PNG");
        if (picture.isNull()) continue;
        const QSizeF box(w * 0.75, h * 0.75);
        const double rotation = entry->rotation;
        auto node = std::make_shared<DrawingNode>(box, [picture, rotation](QPainter& p, const QRectF& r) {
            const QSizeF fitted = QSizeF(picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(r.center());
            // Clockwise on the page as in the editor (y points down here).
            p.rotate(qRadiansToDegrees(rotation));
            p.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), picture);
        });
        children.append({node, QPointF(mL + left, mT + top), box.width()});
    }
    if (children.isEmpty()) return nullptr;
    return std::make_shared<PositionedNode>(children);
}

PdfDiagramDrawer PdfSemanticRenderer::diagramServiceDrawer() {
    return [](QString source, QString language) -> QCoro::Task<PdfDiagramPicture> {
        const DiagramRenderResult r = co_await DiagramRenderService::instance().renderAsync(source, language);
        co_return PdfDiagramPicture{r.pngBytes, r.width, r.height};
    };
}

QString PdfSemanticRenderer::diagramSource(const ExportBlock& block) {
    namespace d = tessik_pdf_semantic_detail;
    return d::textAttr(block, "code").value_or(block.run.text);
}

pdf_layout::NodePtr PdfSemanticRenderer::renderImage(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const std::optional<QString> id = d::textAttr(block, "resourceId");
    const ResolvedResource* res = id && run.resources ? run.resources->find(*id) : nullptr;
    if (!res || !res->isImage()) return d::spacer(0);
    const double W = run.resolved.contentSize.width();
    const double H = run.resolved.contentSize.height();
    const double b = styles.text.fontSize;
    std::optional<int> wanted;
    try {
        wanted = block.imageWidth();
    } catch (const std::exception&) {
    }
    const double maxW = wanted && *wanted > 0 ? std::clamp(double(*wanted), 50.0, W) : 0.6 * W;
    const QSizeF limit(maxW, 0.7 * H);
    const Qt::Alignment align = d::pictureAlign(block);
    NodePtr picture;
    const QImage image = decodePicture(res->data(), limit);
    if (!image.isNull()) {
        // Smaller pictures are enlarged to the limits too.
        const QSizeF shown = QSizeF(image.size()).scaled(limit, Qt::KeepAspectRatio);
        picture = std::make_shared<DrawingNode>(shown, [image](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(r, image);
        }, align);
    } else {
        // Set as text of the page, so that its Chinese reads back as ideographs.
        NodePtr label = d::plainText(bilingual(QStringLiteral("Image unavailable"), QStringLiteral("图片不可用")),
                                     run.fonts.qfont(run.fonts.bodyRegular, b), QColor(Qt::black), Qt::AlignHCenter);
        label->layout(200);
        const double pad = std::max(0.0, (100 - label->height()) / 2);
        BoxDecoration grey;
        grey.fill = QColor(0xEE, 0xEE, 0xEE);
        grey.padding = QMarginsF(0, pad, 0, pad);
        const double left = align & Qt::AlignRight ? W - 200 : align & Qt::AlignHCenter ? (W - 200) / 2 : 0;
        picture = std::make_shared<RowNode>(QList<RowNode::Column>{{d::spacer(0), std::max(0.0, left)},
                                                                   {std::make_shared<BoxNode>(label, grey), 200}});
    }
    ++run.figure;
    QList<NodePtr> items{d::spacer(16), picture};
    const std::optional<QString> alt = d::textAttr(block, "alt");
    if (alt && !alt->isEmpty()) {
        const QString caption = styles.image.captionPrefix + u' ' + QString::number(run.figure) + QStringLiteral(": ") + *alt;
        items << d::spacer(4) << d::plainText(caption, run.fonts.qfont(run.fonts.bodyRegular, 0.9 * b), QColor(0x75, 0x75, 0x75), align);
    }
    items << d::spacer(16);
    return std::make_shared<VGroupNode>(items, Qt::AlignLeft, false);
}

pdf_layout::NodePtr PdfSemanticRenderer::renderDiagram(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const QString source = diagramSource(block);
    const double W = run.resolved.contentSize.width();
    const double H = run.resolved.contentSize.height();
    if (auto it = run.diagrams.constFind(source.trimmed()); it != run.diagrams.constEnd() && it->png) {
        QImage image;
        if (image.loadFromData(*it->png, "PNG")) {
            const double w0 = it->width.value_or(0.9 * W);
            const double w = std::clamp(w0, 80.0, 0.95 * W);
            const double h = it->height && w0 > 0 ? std::clamp(*it->height * w / w0, 40.0, 0.7 * H) : 0.7 * H;
            const QSizeF shown = QSizeF(image.size()).scaled(QSizeF(w, h), Qt::KeepAspectRatio);
            auto node = std::make_shared<DrawingNode>(shown, [image](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(r, image);
            }, Qt::AlignHCenter);
            return std::make_shared<VGroupNode>(QList<NodePtr>{d::spacer(6), node, d::spacer(6)}, Qt::AlignLeft, false);
        }
        qDebug().noquote() << "[PdfSemanticRenderer] Failed to load diagram image: not a PNG picture";
    }
    // No picture: the source as code.
    ExportBlock code;
    code.type = ExportBlockType::codeBlock;
    code.run.text = source;
    std::optional<QString> language;
    try {
        language = block.diagramLanguage();
    } catch (const std::exception&) {
    }
    code.attrs["language"] = language.value_or(QStringLiteral("mermaid")).toStdString();
    return renderCodeBlock(code, styles.code, run.fonts);
}

pdf_layout::NodePtr PdfSemanticRenderer::renderRaw(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const QString raw = d::textAttr(block, "raw").value_or(block.run.text);
    RichText rich;
    rich.pieces.append(textPiece(pdf_text_spans::sanitize(raw), textStyle(run.fonts.qfont(run.fonts.codeRegular, 0.8 * styles.text.fontSize))));
    return d::group({d::spacer(8), std::make_shared<pdf_layout::TextNode>(rich), d::spacer(8)});
}

pdf_layout::NodePtr PdfSemanticRenderer::renderReference(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const double size = 0.85 * styles.text.fontSize;
    const QString label = d::textAttr(block, "target").value_or(d::textAttr(block, "targetTitle").value_or(QString()));
    pdf_text_spans::SpanStyle mark;
    mark.face = run.fonts.bodyRegular;
    mark.size = size;
    pdf_text_spans::SpanStyle bold = mark;
    bold.face = run.fonts.bodyBold;
    QList<pdf_text_spans::Piece> row{{QStringLiteral("🔗 "), mark}};
    if (!label.isEmpty()) row.append(pdf_text_spans::cjkBreakSpans(pdf_text_spans::sanitize(label), bold));
    QList<NodePtr> items{std::make_shared<TextNode>(pdf_text_spans::toRichText(row, run.fonts))};
    if (block.run.isNotEmpty()) items << d::spacer(4) << d::runText(block.run, run, size);
    BoxDecoration deco;
    deco.fill = QColor(0xF5, 0xF5, 0xF5);
    deco.radius = 4;
    deco.padding = QMarginsF(8, 8, 8, 8);
    return d::group({d::spacer(12), std::make_shared<BoxNode>(d::group(items), deco), d::spacer(12)});
}

pdf_layout::NodePtr PdfSemanticRenderer::renderCollapsible(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const double b = styles.text.fontSize;
    std::optional<ExportTextRun> title;
    try {
        title = block.collapsibleTitle();
    } catch (const std::exception&) {
    }
    ExportTextRun heading = title && title->isNotEmpty() ? *title : ExportTextRun{QStringLiteral("Details"), {}};
    // The marker leads the title as one bold line: it wraps with it.
    heading.text.prepend(QStringLiteral("▼ "));
    for (ExportSpan& span : heading.spans) {
        span.start += 2;
        span.end += 2;
    }
    const auto bold = pdf_text_spans::buildBoldTextSpan(heading, run.fonts, run.theme, b);
    QList<NodePtr> items{std::make_shared<TextNode>(pdf_text_spans::toRichText(bold.pieces, run.fonts)), d::spacer(4)};
    if (block.run.isNotEmpty()) items << d::runText(block.run, run, b);
    BoxDecoration deco;
    deco.border = QColor(0xE0, 0xE0, 0xE0);
    deco.borderWidth = 1;
    deco.radius = 4;
    deco.padding = QMarginsF(8, 8, 8, 8);
    return d::group({d::spacer(12), std::make_shared<BoxNode>(d::group(items), deco), d::spacer(12)});
}

QImage PdfSemanticRenderer::decodePicture(const QByteArray& bytes, QSizeF box) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty()) return {};
    // Three pixels a point is as sharp as a printed page needs; a picture
    // larger than that is decoded smaller, never whole first.
    const QSizeF wanted = box.isValid() && !box.isEmpty() ? box * 3 : QSizeF(natural);
    QSize target = natural.scaled(wanted.toSize().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    if (target.width() > natural.width() || target.height() > natural.height()) target = natural;
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.size() != target) image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QList<ExportTextRun> PdfSemanticRenderer::splitExportTextRun(const ExportTextRun& run, int parts, double width, double fontSize) {
    if (run.text.isEmpty() || parts <= 1) return {run};
    const qsizetype length = run.text.size();
    const qsizetype perLine = std::clamp<qsizetype>(qsizetype(std::floor(width / (0.6 * fontSize))), 1, 9999);
    const qsizetype lines = std::clamp<qsizetype>((length + perLine - 1) / perLine, 1, 9999);
    const qsizetype linesPerPart = std::clamp<qsizetype>((lines + parts - 1) / parts, 1, 9999);
    const qsizetype perPart = perLine * linesPerPart;
    QList<ExportTextRun> out;
    for (int k = 0; k < parts; ++k) {
        const qsizetype start = k * perPart;
        ExportTextRun part;
        if (start < length) {
            const qsizetype end = std::min(length, start + perPart);
            part.text = run.text.mid(start, end - start);
            const int last = int(end - start) - 1;
            for (const ExportSpan& span : run.spans) {
                if (span.end < start || span.start >= end) continue;
                ExportSpan moved = span;
                moved.start = std::clamp(int(span.start - start), 0, last);
                moved.end = std::clamp(int(span.end - start), 0, last);
                part.spans.append(moved);
            }
        }
        out.append(part);
    }
    return out;
}

pdf_layout::NodePtr PdfSemanticRenderer::buildTableCellWidget(const ExportTableCell& cell, bool header, const Run& run,
                                                               double size) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const QString align = cell.align.value_or(QString());
    NodePtr picture;
    if (cell.resourceId && run.resources) {
        const ResolvedResource* res = run.resources->find(*cell.resourceId);
        if (res && res->isImage()) {
            const double h = 6 * size;
            const QImage image = decodePicture(res->data(), QSizeF(10 * h, h));
            if (!image.isNull()) {
                const QSizeF shown = QSizeF(image.size()).scaled(QSizeF(1e6, h), Qt::KeepAspectRatio);
                picture = std::make_shared<DrawingNode>(
                    shown, [image](QPainter& p, const QRectF& r) { p.drawImage(r, image); },
                    align == u"center" ? Qt::AlignHCenter : align == u"right" ? Qt::AlignRight : Qt::AlignLeft);
            }
        }
    }
    NodePtr text;
    if (cell.run.isNotEmpty()) {
        if (pdf_text_spans::needsMixedWay(cell.run)) {
            text = d::runText(cell.run, run, size);
        } else {
            const pdf_text_spans::ParagraphText t = header ? pdf_text_spans::buildBoldTextSpan(cell.run, run.fonts, run.theme, size)
                                                           : pdf_text_spans::buildTextSpan(cell.run, run.fonts, run.theme, size);
            RichText rich = pdf_text_spans::toRichText(t.pieces, run.fonts, {}, t.lineSpacing);
            rich.align = align == u"center"    ? Qt::AlignHCenter
                         : align == u"right"   ? Qt::AlignRight
                         : align == u"justify" ? Qt::AlignJustify
                                               : Qt::AlignLeft;
            text = std::make_shared<TextNode>(rich);
        }
    }
    if (picture && text) return d::group({picture, d::spacer(4), text});
    if (picture) return picture;
    return text ? text : d::spacer(0);
}

pdf_layout::NodePtr PdfSemanticRenderer::renderTable(const ExportBlock& block, const BlockStyleMap& styles, const Run& run) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    QList<QList<ExportTableCell>> rows;
    try {
        rows = block.tableCells().value_or(QList<QList<ExportTableCell>>());
    } catch (const std::exception&) {
    }
    const double size = styles.text.fontSize;
    const QColor header(0xF5, 0xF5, 0xF5);
    if (rows.isEmpty()) return d::spacer(0);
    const int columns = int(rows.first().size());
    if (columns == 0) return d::spacer(0);
    Json merged;
    if (auto it = block.attrs.find("mergedCells"); it != block.attrs.end()) merged = *it;
    const int n = int(rows.size());

    if (!merged.is_array() || merged.empty()) {
        QList<QList<NodePtr>> grid;
        for (int r = 0; r < n; ++r) {
            QList<NodePtr> row;
            for (int c = 0; c < columns; ++c)
                row.append(c < rows[r].size() ? buildTableCellWidget(rows[r][c], r == 0, run, size) : d::spacer(0));
            grid.append(row);
        }
        QList<TableNode::Column> widths;
        QList<double> stored;
        try {
            stored = block.columnWidths().value_or(QList<double>());
        } catch (const std::exception&) {
        }
        double sum = 0;
        for (double w : stored) sum += std::max(0.0, w);
        const bool given = stored.size() == columns && sum > 0;
        for (int c = 0; c < columns; ++c)
            widths.append(given ? TableNode::Column{TableNode::Column::proportional, std::max(0.0, stored[c])}
                                : TableNode::Column{TableNode::Column::content, 0});
        TableNode::Style style;
        style.border = styles.table.borderColor;
        style.borderWidth = 1;
        style.headerFill = header;
        style.headerRuleWidth = 1.5;
        style.alternateFill = styles.table.altRowColor;
        style.cellPadding = QMarginsF(8, 4, 8, 4);
        style.stretch = true;
        return d::group({d::spacer(16), std::make_shared<TableNode>(grid, widths, 1, style), d::spacer(16)});
    }

    // Merged cells: each region on every cell it covers, the later winning.
    QList<std::optional<MergeRegion>> on(n * columns);
    auto clampRegion = [&](const Json& m) {
        auto read = [&](const char* key) { return m.contains(key) && m[key].is_number() ? m[key].get<int>() : 0; };
        MergeRegion g{std::clamp(read("startRow"), 0, n - 1), std::clamp(read("startCol"), 0, columns - 1),
                      std::clamp(read("endRow"), 0, n - 1), std::clamp(read("endCol"), 0, columns - 1)};
        return g;
    };
    for (const Json& m : merged) {
        if (!m.is_object()) continue;
        const MergeRegion g = clampRegion(m);
        if (g.startRow == g.endRow && g.startCol == g.endCol) continue;
        for (int r = g.startRow; r <= g.endRow; ++r)
            for (int c = g.startCol; c <= g.endCol; ++c) on[r * columns + c] = g;
    }
    const double contentWidth = run.resolved.contentSize.width();
    const double colWidth = (contentWidth - (columns + 1)) / columns;
    // Text of a cell spanning rows, cut into a part per row.
    QHash<int, ExportTextRun> parts;
    for (const Json& m : merged) {
        if (!m.is_object()) continue;
        const MergeRegion g = clampRegion(m);
        if (!(g.startRow < g.endRow && g.startCol <= g.endCol)) continue;
        if (g.startCol >= rows[g.startRow].size() || rows[g.startRow][g.startCol].run.text.isEmpty()) continue;
        const QList<ExportTextRun> cut = splitExportTextRun(rows[g.startRow][g.startCol].run, g.endRow - g.startRow + 1,
                                                            colWidth * (g.endCol - g.startCol + 1), size);
        for (int j = 0; j < cut.size(); ++j) parts.insert((g.startRow + j) * columns + g.startCol, cut[j]);
    }
    auto rowFill = [&](int r) -> std::optional<QColor> {
        if (r == 0) return header;
        if (r % 2 == 0) return styles.table.altRowColor;
        return std::nullopt;
    };
    const double minHeight = run.theme.baseLineHeight * size + 8;
    QList<NodePtr> strips;
    for (int i = 0; i < n; ++i) {
        QList<TableStripNode::Cell> cells;
        for (int j = 0; j < columns;) {
            const std::optional<MergeRegion> g = on[i * columns + j];
            int span = 1;
            bool later = false;
            if (g) {
                later = i > g->startRow;
                if (i == g->startRow && j != g->startCol) {
                    ++j;
                    continue;
                }
                if (later && j != g->startCol) {
                    ++j;
                    continue;
                }
                span = g->endCol - g->startCol + 1;
            }
            span = std::clamp(span, 1, columns - j);
            TableStripNode::Cell cell;
            cell.width = colWidth * span + (span - 1);
            const bool lastColumn = g ? g->endCol == columns - 1 : j + span - 1 == columns - 1;
            cell.rightRule = lastColumn ? 0 : 1;
            const bool endRow = g ? i == g->endRow : true;
            cell.bottomRule = endRow && i != n - 1 ? (i == 0 ? 1.5 : 1) : 0;
            cell.fill = later ? rowFill(g->startRow) : rowFill(i);
            if (auto part = parts.constFind(i * columns + j); part != parts.constEnd()) {
                NodePtr text = d::runText(*part, run, size);
                if (!later && j < rows[i].size() && rows[i][j].resourceId && run.resources) {
                    ExportTableCell pictureOnly = rows[i][j];
                    pictureOnly.run = ExportTextRun();
                    NodePtr picture = buildTableCellWidget(pictureOnly, false, run, size);
                    text = d::group({picture, d::spacer(4), text});
                }
                cell.content = text;
                cell.atBottom = !later;
            } else if (!later && j < rows[i].size()) {
                cell.content = buildTableCellWidget(rows[i][j], i == 0, run, size);
            }
            cells.append(cell);
            j += span;
        }
        strips.append(std::make_shared<TableStripNode>(cells, styles.table.borderColor, minHeight));
    }
    BoxDecoration frame;
    frame.border = styles.table.borderColor;
    frame.borderWidth = 1;
    return d::group({d::spacer(16), std::make_shared<BoxNode>(d::group(strips), frame), d::spacer(16)});
}

std::optional<QString> PdfSemanticRenderer::highlightColor(const QString& className) {
    if (className.section(u' ', 0, 0) == u"subst") return QStringLiteral("#000000");
    return code_highlighter::tokenColor(className);
}

void PdfSemanticRenderer::flattenHighlightNodes(const QList<CodeHighlightNode>& nodes, QList<HighlightSegment>& segments,
                                                const std::optional<QString>& inherited) {
    for (const CodeHighlightNode& node : nodes) {
        if (node.isText) {
            segments.append({node.value.value_or(QString()), inherited});
        } else if (node.className) {
            const std::optional<QString> own = highlightColor(*node.className);
            const std::optional<QString> color = own ? own : inherited;
            if (node.children) flattenHighlightNodes(*node.children, segments, color);
            else if (node.value) segments.append({*node.value, color});
        } else if (node.value) {
            segments.append({*node.value, inherited});
        } else if (node.children) {
            flattenHighlightNodes(*node.children, segments, inherited);
        }
    }
}

std::optional<QList<QList<pdf_text_spans::Piece>>> PdfSemanticRenderer::highlightCodeToSpanLines(
    const QString& code, const QString& language, const PdfFontSet& fonts, const CodeBlockStyle& style,
    const CodeHighlighter& highlighter) {
    if (!highlighter) return std::nullopt;
    try {
        const QString name = code_highlighter::normalizeLanguage(language);
        // A blank name asks the highlighter to find the language itself.
        const std::optional<QList<CodeHighlightNode>> nodes =
            highlighter(code, name.isEmpty() ? std::nullopt : std::optional<QString>(name));
        if (!nodes || nodes->isEmpty()) return std::nullopt;
        QList<HighlightSegment> segments;
        flattenHighlightNodes(*nodes, segments, std::nullopt);
        auto piece = [&](const QString& text, const std::optional<QString>& color) {
            pdf_text_spans::Piece p;
            p.text = text;
            p.style.face = fonts.codeRegular;
            p.style.size = style.fontSize;
            if (color) p.style.color = pdf_text_spans::parseColor(*color);
            return p;
        };
        QList<QList<pdf_text_spans::Piece>> lines(1);
        for (const HighlightSegment& segment : segments) {
            const QStringList parts = segment.text.split(u'\n');
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) lines.append(QList<pdf_text_spans::Piece>());
                if (!parts[i].isEmpty()) lines.last().append(piece(parts[i], segment.color));
            }
        }
        // An empty line keeps its height.
        for (QList<pdf_text_spans::Piece>& line : lines)
            if (line.isEmpty()) line.append(piece(QStringLiteral(" "), std::nullopt));
        return lines;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[PdfSemanticRenderer] Syntax highlight failed: " + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

pdf_layout::NodePtr PdfSemanticRenderer::renderCodeBlock(const ExportBlock& block, const CodeBlockStyle& style,
                                                         const PdfFontSet& fonts) const {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    const QString code = pdf_text_spans::sanitize(block.run.text);
    QString language;
    try {
        language = block.codeLanguage().value_or(QString());
    } catch (const std::exception&) {
    }
    const QStringList plain = code.split(u'\n');
    std::optional<QList<QList<pdf_text_spans::Piece>>> coloured;
    if (!language.isEmpty()) coloured = highlightCodeToSpanLines(code, language, fonts, style, highlighter_);
    constexpr double kLineSpacing = 1.4;
    QList<NodePtr> lines;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        QList<pdf_text_spans::Piece> pieces;
        if (coloured && i < coloured->size()) {
            pieces = coloured->at(i);
        } else {
            pdf_text_spans::Piece p;
            p.text = plain[i].isEmpty() ? QStringLiteral(" ") : plain[i];
            p.style.face = fonts.codeRegular;
            p.style.size = style.fontSize;
            pieces.append(p);
        }
        lines.append(std::make_shared<TextNode>(pdf_text_spans::toRichText(pieces, fonts, {}, kLineSpacing)));
    }
    BoxDecoration deco;
    deco.fill = QColor(0xFA, 0xFA, 0xFA);
    deco.border = QColor(0xE0, 0xE0, 0xE0);
    deco.borderWidth = 0.5;
    deco.radius = 4;
    deco.padding = QMarginsF(12, 12, 12, 12);
    return d::group({d::spacer(8), std::make_shared<BoxNode>(d::group(lines), deco), d::spacer(8)});
}

QCoro::Task<QByteArray> PdfSemanticRenderer::renderDocuments(const QList<ExportDocument>& documents, const ExportContext& context) {
    namespace d = tessik_pdf_semantic_detail;
    using namespace pdf_layout;
    Run run;
    run.theme = export_theme_options::themeFor(context.options);
    run.layoutSpec = export_theme_options::layoutFor(context.options.pdf);
    run.fonts = TypographyService::instance().loadFontsForTheme(run.theme);
    run.resolved = PageLayoutEngine::resolve(run.layoutSpec, run.theme);
    run.styles = BlockStyleMap::fromTheme(run.theme);
    run.showMetadata = context.options.pdf.showMetadata;

    // Every formula once per run, before layout.
    QStringList blockTex, inlineTex;
    for (const ExportDocument& doc : documents)
        for (const ExportBlock& b : doc.blocks) {
            if (b.type == ExportBlockType::mathBlock) {
                const QString tex = b.latex().value_or(b.run.text).trimmed();
                if (!tex.isEmpty() && !blockTex.contains(tex)) blockTex.append(tex);
            }
            for (const ExportSpan& s : b.run.spans)
                if (s.type == ExportSpanType::mathInline && s.data && s.data->is_object() && s.data->contains("latex") &&
                    (*s.data)["latex"].is_string()) {
                    const QString tex = QString::fromStdString((*s.data)["latex"].get<std::string>()).trimmed();
                    if (!tex.isEmpty() && !inlineTex.contains(tex)) inlineTex.append(tex);
                }
        }
    Typeset typeset = typeset_ ? typeset_ : Typeset([](QString tex, MathMode mode) -> QCoro::Task<TypesetFormula> {
        QFuture<TypesetFormula> future = MathTypesetter::instance().typeset(tex, mode);
        co_return co_await future;
    });
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& tex : pass == 0 ? blockTex : inlineTex) {
            context.cancelToken->throwIfCancelled();
            const MathMode mode = pass == 0 ? MathMode::Display : MathMode::Inline;
            const TypesetFormula formula = co_await typeset(tex, mode);
            const QString key = (pass == 0 ? QStringLiteral("block:") : QStringLiteral("inline:")) + tex;
            if (formula.status == TypesetFormula::Status::TexError || formula.status == TypesetFormula::Status::Unsupported) {
                run.formulaErrors.insert(key, QStringLiteral("LaTeX Error: ") + formula.messageEn());
                continue;
            }
            if (!formula.hasDrawing()) continue;
            run.formulas.insert((pass == 0 ? QStringLiteral("block:") : QStringLiteral("inline:")) + tex,
                                FormulaDrawing(formula, run.theme.colors.text));
        }

    // Every diagram once per run, before layout.
    if (diagrams_)
        for (const ExportDocument& doc : documents)
            for (const ExportBlock& b : doc.blocks) {
                if (b.type != ExportBlockType::diagram) continue;
                const QString source = diagramSource(b).trimmed();
                if (source.isEmpty() || run.diagrams.contains(source)) continue;
                context.cancelToken->throwIfCancelled();
                std::optional<QString> language;
                try {
                    language = b.diagramLanguage();
                } catch (const std::exception&) {
                }
                run.diagrams.insert(source, co_await diagrams_(source, language.value_or(QStringLiteral("mermaid"))));
            }

    const PageDecorator decorator(run.layoutSpec, run.fonts, 0.8 * run.styles.text.fontSize);
    const MarginSpec& m = run.layoutSpec.margins;
    PageTemplate page;
    page.pageSize = run.layoutSpec.pageSize();
    page.margins = QMarginsF(m.inner, m.top, m.outer, m.bottom);
    if (context.options.colorMode == ExportColorMode::asEditor) page.background = run.theme.colors.background;

    QList<FlowSection> sections;
    for (const ExportDocument& doc : documents) {
        context.cancelToken->throwIfCancelled();
        BlockStyleMap styles = doc.metadata.firstLineIndent ? BlockStyleMap::fromTheme(run.theme, doc.metadata.firstLineIndent) : run.styles;
        FlowSection section;
        section.page = page;
        section.title = doc.metadata.title;
        section.dateText = dateText(doc.metadata.updated);
        run.resources = &doc.resources;
        run.figure = 0;
        section.items.append(buildHeader(doc, styles, run));
        // Decorations: each block records where it lands, only when the note has some.
        const QList<Decoration> decorations = parseDecorations(doc.decorations);
        std::shared_ptr<BlockPositionRegistry> registry;
        // A new cache per note: nothing drawn for one note serves another.
        auto pictures = std::make_shared<PdfDecorationImageCache>(decorations_);
        if (!decorations.isEmpty()) {
            const double fontScale = context.options.decorationFontScale.value_or(1.0);
            co_await pictures->preRender(decorations, QStringLiteral("#FFFFFF"), fontScale);
            if (!pictures->isEmpty()) registry = std::make_shared<BlockPositionRegistry>();
        }
        auto probed = [&](const ExportBlock& block, NodePtr node) -> NodePtr {
            if (!registry || block.id.isEmpty()) return node;
            return std::make_shared<PdfBlockProbe>(block.id, registry, std::move(node));
        };
        const int dropCap = dropCapBlock(doc);
        for (int i = 0; i < doc.blocks.size(); ++i) {
            const ExportBlock& block = doc.blocks[i];
            NodePtr node = probed(block, i == dropCap ? renderDropCapParagraph(block, styles, run) : renderBlock(block, styles, run));
            if (block.type == ExportBlockType::heading && i + 1 < doc.blocks.size()) {
                // A heading keeps its next block on its page.
                NodePtr next = probed(doc.blocks[i + 1], renderBlock(doc.blocks[i + 1], styles, run));
                node = std::make_shared<VGroupNode>(QList<NodePtr>{node, next}, Qt::AlignLeft, false);
                ++i;
            }
            section.items.append(node);
        }
        addPageInk(doc, run, section);
        if (registry) {
            const PageItemBuilder ink = section.foreground;
            OverlayPage geometry;
            geometry.pageSize = page.pageSize;
            geometry.margins = page.margins;
            geometry.editorMarginLeftPx = doc.editorMarginLeftPx;
            geometry.editorMarginTopPx = doc.editorMarginTopPx;
            geometry.editorPageHeightPx = doc.editorPageHeightPx;
            const QHash<QString, QPointF> positions = extractDocPositions(doc.decorations);
            section.foreground = [ink, geometry, pictures, decorations, positions, registry](const PageContext& ctx) -> NodePtr {
                OverlayPage at = geometry;
                at.pageNumber = ctx.pageNumber;
                at.sectionPage = ctx.sectionPage;
                QList<PositionedNode::Child> layers;
                if (NodePtr over = buildDecorationOverlay(*pictures, at, decorations, positions, *registry)) layers.append({over, {}, 0});
                // The handwriting stays over everything, as in the editor.
                if (ink)
                    if (NodePtr handwriting = ink(ctx)) layers.append({handwriting, {}, 0});
                if (layers.isEmpty()) return nullptr;
                return std::make_shared<PositionedNode>(layers);
            };
        }
        section.header = [decorator](const PageContext& ctx) -> NodePtr {
            const auto header = decorator.buildPdfHeader(ctx);
            return header ? *header : std::make_shared<SpacerNode>(0);
        };
        section.footer = [decorator](const PageContext& ctx) { return decorator.buildPdfFooter(ctx); };
        sections.append(section);
    }
    const QString title = documents.size() == 1 ? documents.front().metadata.title : QStringLiteral("Exported Notes");
    const LayoutResult laid = pdf_layout::renderDocument(sections, {title, QStringLiteral("Tessik Notes"), QStringLiteral("Tessik Notes Export")});
    co_return pdf_post_process::apply(laid.pdf, {QStringLiteral("Tessik Notes"), laid.anchors, laid.links, laid.pageSizes, laid.readings});
}

QCoro::Task<QByteArray> PdfSemanticRenderer::renderToBytes(const ExportDocument& document, const ExportContext& context) {
    const QList<ExportDocument> documents{document};
    co_return co_await renderDocuments(documents, context);
}

QCoro::Task<std::optional<ExportArtifact>> PdfSemanticRenderer::renderBatch(const QList<ExportDocument>& documents,
                                                                            const ExportContext& context) {
    QByteArray bytes = co_await renderDocuments(documents, context);
    ExportArtifact artifact;
    artifact.title = QString::number(documents.size()) + QStringLiteral(" Notes");
    artifact.bytes = std::move(bytes);
    artifact.fileName = suggestBatchFileName(documents, context);
    std::optional<ExportArtifact> out = std::move(artifact);
    co_return out;
}
