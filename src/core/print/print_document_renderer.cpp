#include "core/print/print_document_renderer.h"

#include "core/blocks/block_kinds.h"
#include "core/blocks/collapsible_block_node.h"
#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/draft_text.h"
#include "core/diagram/diagram_render_service.h"
#include "core/ink/ink_raster_exporter.h"
#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"
#include "core/table/qv_table_node.h"
#include "core/table/table_formula_evaluator.h"
#include "core/table/table_metadata.h"
#include "models/ink/ink_canvas_attrs.h"
#include "models/ink/ink_entity_codec.h"
#include "utils/bilingual.h"

#include <QtCore/QLocale>
#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <cmath>


namespace tessik::detail_print_renderer {

// The block's mark goes inside its first element, before its content, and
// holds a zero-width space: the rich-text importer drops an empty anchor
// that stands between blocks or before a picture.
QString markBlock(const QString& id, const QString& html) {
    const QString mark = QStringLiteral("<a name=\"block:%1\">&#8203;</a>").arg(id.toHtmlEscaped());
    qsizetype at = 0;
    while (at < html.size() && html.at(at) == QLatin1Char('<') && at + 1 < html.size() &&
           html.at(at + 1) != QLatin1Char('/') && html.at(at + 1) != QLatin1Char('!')) {
        const qsizetype close = html.indexOf(QLatin1Char('>'), at);
        if (close < 0) break;
        const QStringView tag = QStringView(html).mid(at + 1, close - at - 1);
        // A picture is content: the mark goes before it. A rule holds no
        // text to carry a mark, and a space beside it would print a line.
        if (tag.startsWith(u"img", Qt::CaseInsensitive) || tag.startsWith(u"br", Qt::CaseInsensitive)) break;
        if (tag.startsWith(u"hr", Qt::CaseInsensitive)) return html;
        at = close + 1;
    }
    return html.left(at) + mark + html.mid(at);
}

}  // namespace tessik::detail_print_renderer

namespace tessik::detail_print_document_renderer {

using docedit::AttributedText;
using docedit::DocumentNode;

// Formulas are drawn at twice their size and shown at half of it, so that
// they stay sharp on paper.
constexpr double kFormulaScale = 2.0;

// The colour as it shows over white paper: the text layout draws its
// colours opaque.
QColor overWhite(const QColor& c) {
    const double a = c.alphaF();
    auto mix = [a](int v) { return int(std::lround(255 - (255 - v) * a)); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

QString colorCss(const QColor& c) { return overWhite(c).name(); }

// The ink with its alpha replaced, not multiplied.
QColor inkAt(const QColor& ink, double alpha) {
    QColor c = ink;
    c.setAlphaF(float(alpha));
    return c;
}

QColor solidInkAt(const QColor& ink, double alpha) { return overWhite(inkAt(ink, alpha)); }

// Whole pixels: the rich text reader takes no fractions of a pixel.
QString px(double v) { return QString::number(qRound(v)) + QStringLiteral("px"); }

// Text as the editor shows it: no caret marks or style sentinels, line
// breaks inside a block kept as breaks.
QString escapedText(const QString& raw) {
    QString clean;
    clean.reserve(raw.size());
    for (const QChar c : raw) {
        if (c.unicode() == doc_codec::kZeroWidthSpace || doc_codec::isStyleSentinel(c)) continue;
        clean += c;
    }
    QString out = clean.toHtmlEscaped();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\n', QStringLiteral("<br/>"));
    return out;
}

QString visibleText(const AttributedText& text) {
    QString t = doc_codec::plainTextWithoutPlaceholders(text);
    t.remove(doc_codec::kZwsp);
    return t;
}

QString inlineMathSourceOf(const QString& latex) { return blocks::inlineMathSource(latex); }

// The first character of rich text (a tag, an entity or a surrogate pair
// counted whole) set as a large initial.
QString withInitial(const QString& html, double fontSize) {
    qsizetype at = 0;
    while (at < html.size() && html.at(at) == u'<') {
        const qsizetype close = html.indexOf(u'>', at);
        if (close < 0) return html;
        at = close + 1;
    }
    if (at >= html.size()) return html;
    qsizetype end = at + 1;
    if (html.at(at) == u'&') {
        const qsizetype semi = html.indexOf(u';', at);
        if (semi > at) end = semi + 1;
    } else if (html.at(at).isHighSurrogate() && end < html.size()) {
        ++end;
    }
    return html.left(at) +
           QStringLiteral("<span style=\"font-size:%1px; font-weight:700;\">%2</span>")
               .arg(qRound(fontSize * 3))
               .arg(html.mid(at, end - at)) +
           html.mid(end);
}

// Relative luminance of the colour's RGB.
double luminance(const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// Drawn at 3 device pixels per CSS pixel so they stay sharp on paper.
constexpr int kIconScale = 3;

// The task's box: filled with a check mark when done, an outline when open.
QImage checkBox(const QColor& ink, bool done) {
    QImage image(14 * kIconScale, 14 * kIconScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kIconScale, kIconScale);
    const QColor doneColor = inkAt(ink, 0.9);
    const QRectF box(0.75, 0.75, 12.5, 12.5);
    p.setPen(QPen(done ? doneColor : inkAt(ink, 0.55), 1.5));
    p.setBrush(done ? QBrush(doneColor) : Qt::NoBrush);
    p.drawRoundedRect(box, 3, 3);
    if (done) {
        QPainterPath tick;
        tick.moveTo(3.6, 7.2);
        tick.lineTo(6.0, 9.6);
        tick.lineTo(10.4, 4.6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(luminance(doneColor) > 0.55 ? Qt::black : Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    return image;
}

// A picture's outline with a hill and a sun, for images that did not load.
QImage pictureIcon(const QColor& ink) {
    QImage image(20 * kIconScale, 20 * kIconScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kIconScale, kIconScale);
    const QColor c = inkAt(ink, 0.4);
    p.setPen(QPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 3, 16, 14), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(13, 7.5), 1.6, 1.6);
    QPainterPath hill;
    hill.moveTo(3.5, 15.5);
    hill.lineTo(8, 9.5);
    hill.lineTo(11, 13);
    hill.lineTo(13, 11);
    hill.lineTo(16.5, 15.5);
    hill.closeSubpath();
    p.drawPath(hill);
    return image;
}

// A canvas block's width and height: its attributes, a map of numbers, or
// 2000 × 1500 for whatever cannot be read.
QSizeF canvasSize(const QVariant& v) {
    if (v.canConvert<InkCanvasAttrs>() && v.metaType() == QMetaType::fromType<InkCanvasAttrs>()) {
        const InkCanvasAttrs a = v.value<InkCanvasAttrs>();
        return {a.width, a.height};
    }
    QSizeF out(2000, 1500);
    if (v.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = v.toMap();
        auto number = [](const QVariant& x) {
            return x.typeId() == QMetaType::Double || x.typeId() == QMetaType::Int || x.typeId() == QMetaType::LongLong ||
                   x.typeId() == QMetaType::UInt || x.typeId() == QMetaType::ULongLong || x.typeId() == QMetaType::Float;
        };
        if (number(m.value(QStringLiteral("width")))) out.setWidth(m.value(QStringLiteral("width")).toDouble());
        if (number(m.value(QStringLiteral("height")))) out.setHeight(m.value(QStringLiteral("height")).toDouble());
    }
    return out;
}

class Renderer {
public:
    Renderer(const RichPrintDocument& doc, PrintImageResolver resolver, double width)
        : doc_(doc), resolver_(std::move(resolver)), width_(width) {
        const PrintTextStyle& s = doc.baseTextStyle;
        fontSize_ = s.fontSize > 0 ? s.fontSize : 16;
        lineHeight_ = s.lineHeight > 0 ? s.lineHeight : 1.6;
        ink_ = doc.textColor && doc.textColor->isValid() ? *doc.textColor : s.color.isValid() ? s.color : QColor(0, 0, 0, 222);
    }

    // A paragraph printed as running text: no heading, rule, code, formula,
    // diagram, attachment or quote.
    bool isPlainParagraph(const docedit::ParagraphNode& node) const {
        if (isRule(node) || headingLevel(node)) return false;
        const QString type = blocks::blockTypeIdOf(node);
        const QString qvType = blocks::qvBlockTypeOf(node);
        static const QStringList special{QStringLiteral("math_block"), QStringLiteral("diagram"), QStringLiteral("asset_block"),
                                         QStringLiteral("asset"), QStringLiteral("code_block"),
                                         QStringLiteral("ink_canvas")};
        if (type == doc_codec::ids::kCodeBlock || type == doc_codec::ids::kBlockquote) return false;
        return !special.contains(type) && !special.contains(qvType);
    }

    int dropCapNode() const {
        bool afterHeading = false;
        for (int i = 0; i < doc_.nodes.size(); ++i) {
            const auto* p = docedit::nodeAs<docedit::ParagraphNode>(doc_.nodes[i]);
            if (!p) {
                afterHeading = false;
                continue;
            }
            if (headingLevel(*p)) {
                afterHeading = true;
                continue;
            }
            const bool eligible = !afterHeading && isPlainParagraph(*p) && visibleText(p->text()).trimmed().size() >= 2;
            if (eligible) return i;
            afterHeading = false;
        }
        return -1;
    }

    QCoro::Task<PrintContent> run(QString title) {
        QString body;
        auto heading = header(title);
        body += co_await std::move(heading);
        QHash<int, qint64> counters;
        dropCapAt_ = doc_.dropCapEnabled ? dropCapNode() : -1;
        for (const docedit::NodePtr& node : doc_.nodes) {
            if (!node) continue;
            auto making = nodeHtml(node, counters);
            QString html = co_await std::move(making);
            // Each block is found again by its id on the laid-out page.
            body += tessik::detail_print_renderer::markBlock(node->id(), html);
        }
        PrintContent out;
        QString family = doc_.baseTextStyle.family.trimmed();
        QString css = QStringLiteral("color:%1; font-size:%2;").arg(colorCss(ink_), px(fontSize_));
        if (!family.isEmpty()) css += QStringLiteral(" font-family:'%1';").arg(QString(family).remove(u'\'').toHtmlEscaped());
        out.html = QStringLiteral("<html><body style=\"%1\">%2</body></html>").arg(css, body);
        out.images = std::move(images_);
        co_return out;
    }

private:
    QString paragraphCss(double below = 8) const {
        return QStringLiteral("margin-top:0px; margin-bottom:%1; line-height:%2%;")
            .arg(px(below))
            .arg(qRound(lineHeight_ * 100));
    }

    QCoro::Task<std::optional<QImage>> resolveImage(QString url) {
        if (url.isEmpty()) co_return std::nullopt;
        if (auto it = doc_.imageMap.constFind(url); it != doc_.imageMap.cend() && !it->isNull()) co_return *it;
        if (!resolver_) co_return std::nullopt;
        if (auto it = resolved_.constFind(url); it != resolved_.cend()) co_return *it;
        std::optional<QByteArray> bytes;
        try {
            auto loading = resolver_(url);
            bytes = co_await std::move(loading);
        } catch (...) {
            bytes.reset();
        }
        std::optional<QImage> image;
        if (bytes && !bytes->isEmpty()) {
            QImage decoded = QImage::fromData(*bytes);
            if (!decoded.isNull()) image = decoded;
        }
        // The same picture in two places is fetched once.
        resolved_.insert(url, image);
        co_return image;
    }

    // A picture's shown size scaled down to fit a page's height, so that
    // nothing of it is cut at a page's foot.
    QSizeF fitPage(double w, double h) const {
        const double limit = doc_.pageContentHeight - 24;
        if (limit > 0 && h > limit) return {w * limit / h, limit};
        return {w, h};
    }

    QString addImage(const QImage& image) {
        const QString key = QStringLiteral("printimg:%1").arg(images_.size());
        images_.insert(key, image);
        return key;
    }

    QCoro::Task<QString> formula(QString tex, bool display, double sizePx) {
        if (tex.trimmed().isEmpty()) co_return QString();
        auto typesetting = MathTypesetter::instance().typeset(tex, display ? MathMode::Display : MathMode::Inline);
        const TypesetFormula typeset = co_await typesetting;
        if (!typeset.hasDrawing()) {
            co_return QStringLiteral("<span style=\"font-family:monospace; color:%1;\">$%2$</span>")
                .arg(colorCss(inkAt(ink_, 0.6)), tex.toHtmlEscaped());
        }
        QImage image = FormulaDrawing(typeset, ink_).toImage(sizePx, kFormulaScale);
        if (image.isNull()) co_return QString();
        image.setDevicePixelRatio(1);
        const QString key = addImage(image);
        co_return QStringLiteral("<img src=\"%1\" width=\"%2\" style=\"vertical-align:middle\"/>")
            .arg(key)
            .arg(qRound(image.width() / kFormulaScale));
    }

    // The diagram as the render service draws it, centred at its layout
    // width (never wider than the column); empty when no renderer gave a
    // raster picture.
    QCoro::Task<QString> diagramPicture(QString source) {
        QImage image;
        double scale = 1;
        std::optional<double> layoutWidth;
        if (doc_.diagramMap) {
            const auto it = doc_.diagramMap->constFind(source);
            if (it == doc_.diagramMap->cend() || it->image.isNull()) co_return QString();
            image = it->image;
            scale = it->renderScale > 0 ? it->renderScale : 1.0;
        } else {
            QFuture<DiagramRenderResult> rendering = DiagramRenderService::instance().render(source, QStringLiteral("mermaid"));
            const DiagramRenderResult result = co_await rendering;
            if (!result.pngBytes) co_return QString();
            image = QImage::fromData(*result.pngBytes, "PNG");
            scale = result.renderScale.value_or(1.0) > 0 ? result.renderScale.value_or(1.0) : 1.0;
            layoutWidth = result.width;
        }
        if (image.isNull()) co_return QString();
        image.setDevicePixelRatio(1);
        double w = layoutWidth.value_or(image.width() / scale);
        w = std::min(w, 0.9 * width_);
        const QSizeF shown = fitPage(w, w * image.height() / std::max(1, image.width()));
        const double h = shown.height();
        w = shown.width();
        co_return QStringLiteral("<p align=\"center\" style=\"margin-top:8px; margin-bottom:8px;\"><img src=\"%1\" width=\"%2\" height=\"%3\"/></p>")
            .arg(addImage(image))
            .arg(qRound(w))
            .arg(qRound(h));
    }

    // Inline styles of one run, in the order the text lists them.
    QCoro::Task<QString> richText(AttributedText text) {
        QString out;
        const QString& chars = text.text();
        for (const AttributedText::Run& run : text.runs()) {
            if (run.placeholder) {
                if (auto* m = dynamic_cast<const docedit::InlineMathPlaceholder*>(run.placeholder.get())) {
                    auto drawing = formula(inlineMathSourceOf(m->latex), false, fontSize_);
                    const QString img = co_await std::move(drawing);
                    out += QStringLiteral("&nbsp;") + img + QStringLiteral("&nbsp;");
                }
                continue;
            }
            const QString piece = chars.mid(run.start, run.end - run.start);
            std::optional<QString> math;
            for (const auto& a : run.attributions) {
                if (auto* m = dynamic_cast<const docedit::QvMathInlineAttribution*>(a.get())) {
                    math = m->latex().isEmpty() ? piece : m->latex();
                    break;
                }
                if (a->id() == u"math_inline") {
                    // The export's mark carries its TeX; the editor's covers the TeX itself.
                    const auto* valued = dynamic_cast<const docedit::ValueAttribution*>(a.get());
                    math = valued && !valued->value().trimmed().isEmpty() ? valued->value() : piece;
                    break;
                }
            }
            if (math) {
                QString tex = *math;
                tex.remove(QChar(doc_codec::kSentinelMath));
                auto drawing = formula(inlineMathSourceOf(tex), false, fontSize_);
                const QString img = co_await std::move(drawing);
                if (!img.isEmpty()) {
                    out += img;
                    continue;
                }
            }
            QString css;
            QString decoration;
            for (const auto& a : run.attributions) {
                const QString id = a->id();
                if (id == docedit::attr::kBold) {
                    css += QStringLiteral("font-weight:700;");
                } else if (id == docedit::attr::kItalics) {
                    css += QStringLiteral("font-style:italic;");
                } else if (id == docedit::attr::kUnderline) {
                    decoration = QStringLiteral("underline");
                } else if (id == docedit::attr::kStrikethrough) {
                    decoration = QStringLiteral("line-through");
                } else if (id == docedit::attr::kCode) {
                    css += QStringLiteral("font-family:monospace; background-color:%1;").arg(colorCss(solidInkAt(ink_, 0.08)));
                } else if (dynamic_cast<const docedit::LinkAttribution*>(a.get())) {
                    css += QStringLiteral("color:#2196F3;");
                    decoration = QStringLiteral("underline");
                } else if (id == u"wiki_link" || id == u"wikilink") {
                    css += QStringLiteral("font-weight:600; background-color:%1;").arg(colorCss(solidInkAt(ink_, 0.1)));
                    decoration = QStringLiteral("underline");
                }
            }
            if (!decoration.isEmpty()) css += QStringLiteral("text-decoration:%1;").arg(decoration);
            const QString escaped = escapedText(piece);
            if (escaped.isEmpty()) continue;
            out += css.isEmpty() ? escaped : QStringLiteral("<span style=\"%1\">%2</span>").arg(css, escaped);
        }
        co_return out;
    }

    QCoro::Task<QString> header(QString title) {
        QString out;
        if (doc_.coverImageId && !doc_.coverImageId->trimmed().isEmpty()) {
            auto loading = resolveImage(QStringLiteral("att://") + *doc_.coverImageId);
            const std::optional<QImage> image = co_await std::move(loading);
            if (image) {
                // A cover as wide as the page, but never taller than a third of it.
                double w = width_;
                double h = w * image->height() / std::max(1, image->width());
                const double maxH = width_ * 0.45;
                if (h > maxH) {
                    w *= maxH / h;
                    h = maxH;
                }
                out += QStringLiteral("<p align=\"center\" style=\"margin-bottom:12px;\"><img src=\"%1\" width=\"%2\" height=\"%3\"/></p>")
                           .arg(addImage(*image))
                           .arg(qRound(w))
                           .arg(qRound(h));
            }
        }
        if (title.trimmed().isEmpty()) co_return out;
        out += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:6px; font-size:%1; font-weight:700; color:%2;\">%3</p>")
                   .arg(px(fontSize_ * 2), colorCss(inkAt(ink_, 0.94)), escapedText(title));
        auto line = [&](const std::optional<QString>& text, double scale, double alpha, bool italic) {
            if (!text || text->trimmed().isEmpty()) return;
            out += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:4px; font-size:%1; color:%2;%3\">%4</p>")
                       .arg(px(fontSize_ * scale), colorCss(inkAt(ink_, alpha)),
                            italic ? QStringLiteral(" font-style:italic;") : QString(), escapedText(text->trimmed()));
        };
        line(doc_.subtitle, 1.25, 0.75, false);
        line(doc_.authorLine, 0.95, 0.7, false);
        QStringList meta;
        if (doc_.updatedAt.isValid()) {
            meta << QLocale::system().toString(doc_.updatedAt, QStringLiteral("yyyy-MM-dd HH:mm")).toHtmlEscaped();
        }
        for (const QString& tag : doc_.tags) {
            if (!tag.trimmed().isEmpty()) meta << (u'#' + tag.trimmed()).toHtmlEscaped();
        }
        if (!meta.isEmpty()) {
            out += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:6px; font-size:%1; color:%2;\">%3</p>")
                       .arg(px(fontSize_ * 0.85), colorCss(inkAt(ink_, 0.6)), meta.join(QStringLiteral("&nbsp;&nbsp;")));
        }
        if (doc_.abstractText && !doc_.abstractText->trimmed().isEmpty()) {
            out += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"10\" style=\"margin-top:6px; margin-bottom:6px;\" "
                                  "bgcolor=\"%1\"><tr><td style=\"font-style:italic; line-height:%2%;\">%3</td></tr></table>")
                       .arg(solidInkAt(ink_, 0.05).name())
                       .arg(qRound(lineHeight_ * 100))
                       .arg(escapedText(doc_.abstractText->trimmed()));
        }
        out += QStringLiteral("<hr/><p style=\"margin:0px; font-size:8px;\">&nbsp;</p>");
        co_return out;
    }

    std::optional<int> headingLevel(const docedit::ParagraphNode& node) const {
        if (auto level = doc_codec::detectHeadingLevelFromAttr(node.text())) return level;
        const QVariant l = node.meta(QStringLiteral("qvHeadingLevel"));
        if (l.typeId() == QMetaType::Int || l.typeId() == QMetaType::Double || l.typeId() == QMetaType::LongLong) {
            return int(l.toDouble());
        }
        QString type = blocks::blockTypeIdOf(node);
        if (type.isEmpty()) type = node.meta(QStringLiteral("blockType")).toString();
        type = type.toLower();
        if (type.isEmpty()) return std::nullopt;
        for (int level = 1; level <= 6; ++level) {
            if (type.contains(QStringLiteral("header%1").arg(level)) || type.contains(QStringLiteral("h%1").arg(level))) {
                return level;
            }
        }
        return std::nullopt;
    }

    bool isRule(const docedit::ParagraphNode& node) const {
        if (blocks::qvBlockTypeOf(node) == u"hr") return true;
        const QString type = blocks::blockTypeIdOf(node);
        if (!type.isEmpty() && type.contains(QStringLiteral("hr"))) return true;
        for (const auto& s : node.text().spans()) {
            if (s.attribution->id() == u"hr_line") return true;
        }
        return blocks::isRuleLine(visibleText(node.text()));
    }

    QString heading(const docedit::ParagraphNode& node, int level) const {
        static const double kSize[] = {2.0, 1.8, 1.6, 1.4, 1.2, 1.0};
        static const double kAbove[] = {16, 16, 12, 12, 8, 8};
        static const double kBelow[] = {12, 12, 8, 8, 8, 8};
        const int i = std::clamp(level, 1, 6) - 1;
        const double size = level >= 1 && level <= 6 ? kSize[i] : 1.0;
        return QStringLiteral("<p style=\"margin-top:%1; margin-bottom:%2; font-size:%3; font-weight:700; color:%4; line-height:%5%;\">%6</p>")
            .arg(px(kAbove[i]), px(kBelow[i]), px(fontSize_ * size), colorCss(inkAt(ink_, 0.94)))
            .arg(qRound(lineHeight_ * 100))
            .arg(escapedText(visibleText(node.text())));
    }

    // A gutter column and the text beside it, for list items and tasks.
    QString gutterRow(const QString& marker, const QString& text, int indent, bool boldMarker = false) const {
        return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" style=\"margin-left:%1; margin-bottom:4px;\"><tr>"
                              "<td width=\"28\" align=\"right\" style=\"%2\">%3&nbsp;</td><td style=\"line-height:%4%;\">%5</td></tr></table>")
            .arg(px(24.0 * std::max(0, indent)), boldMarker ? QStringLiteral("font-weight:500;") : QString(), marker)
            .arg(qRound(lineHeight_ * 100))
            .arg(text.isEmpty() ? QStringLiteral("&nbsp;") : text);
    }

    qint64 orderedNumber(int index, int level) const {
        for (int j = index - 1; j >= 0; --j) {
            auto* item = docedit::nodeAs<docedit::ListItemNode>(doc_.nodes.at(j));
            if (!item) continue;
            if (item->indent() > level) continue;
            if (item->indent() == level && item->type() == docedit::ListItemType::Ordered) return -1;
            return 1;
        }
        return 1;
    }

    QCoro::Task<QString> imageBlock(const docedit::ImageNode& node) {
        const QString caption = node.altText().trimmed();
        auto loading = resolveImage(node.imageUrl());
        std::optional<QImage> image = co_await std::move(loading);
        QString align = node.meta(QStringLiteral("align")).toString();
        if (align != u"left" && align != u"right") align = QStringLiteral("center");
        if (!image) {
            // What cannot be loaded still says where it was: a framed box
            // with a picture icon and the caption.
            co_return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"16\" border=\"1\" bgcolor=\"%1\" "
                                     "style=\"border-color:%2; border-style:solid; margin-top:8px; margin-bottom:8px;\"><tr><td>"
                                     "<img src=\"%3\" width=\"20\" height=\"20\" style=\"vertical-align:middle\"/>"
                                     "<span style=\"color:%4;\">&nbsp;&nbsp;%5</span></td></tr></table>")
                .arg(solidInkAt(ink_, 0.05).name(), solidInkAt(ink_, 0.15).name(), addImage(pictureIcon(ink_)),
                     colorCss(inkAt(ink_, 0.6)), caption.isEmpty() ? QStringLiteral("[Image]") : caption.toHtmlEscaped());
        }
        double w = image->width();
        const QVariant wv = node.meta(QStringLiteral("width"));
        if (wv.canConvert<double>() && wv.typeId() != QMetaType::QString && wv.toDouble() >= 1) {
            w = std::clamp(std::floor(wv.toDouble()), 50.0, width_);
        } else {
            w = std::min(w, 0.9 * width_);
        }
        const QSizeF shown = fitPage(w, w * image->height() / std::max(1, image->width()));
        QString out = QStringLiteral("<p align=\"%1\" style=\"margin-top:8px; margin-bottom:%2;\"><img src=\"%3\" width=\"%4\" height=\"%5\"/></p>")
                          .arg(align, px(caption.isEmpty() ? 8 : 2), addImage(*image))
                          .arg(qRound(shown.width()))
                          .arg(qRound(shown.height()));
        if (!caption.isEmpty()) {
            out += QStringLiteral("<p align=\"center\" style=\"margin-top:4px; margin-bottom:8px; font-size:%1; color:%2;\">%3</p>")
                       .arg(px(fontSize_ * 0.9), colorCss(inkAt(ink_, 0.8)), caption.toHtmlEscaped());
        }
        co_return out;
    }

    QCoro::Task<QString> tableBlock(const table::QVTableNode& node) {
        const int rows = node.rowCount();
        const int cols = node.colCount();
        if (rows == 0 || cols == 0) co_return QString();
        QList<QStringList> grid;
        for (int r = 0; r < rows; ++r) {
            QStringList row;
            for (int c = 0; c < cols; ++c) row << table::cellPlainText(node.cellAt(r, c));
            grid << row;
        }
        QList<QList<bool>> computed(rows, QList<bool>(cols, false));
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const QString t = grid[r][c];
                qsizetype lead = 0;
                while (lead < t.size() && t.at(lead).isSpace()) ++lead;
                if (lead >= t.size() || t.at(lead) != u'=') continue;
                auto read = [&grid, rows, cols](int rr, int cc) {
                    return rr >= 0 && cc >= 0 && rr < rows && cc < cols ? grid[rr][cc] : QString();
                };
                if (auto v = table::TableFormulaEvaluator::evaluate(t, read, cols, c, r, rows)) {
                    grid[r][c] = *v;
                    computed[r][c] = true;
                }
            }
        }
        const table::TableMetadata meta(node.tableMetadata());
        // Regions that fit the grid and do not overlap an earlier one.
        QList<table::MergedRegion> regions;
        for (const table::MergedRegion& m : meta.mergedCells()) {
            if (m.startRow < 0 || m.startCol < 0 || m.endRow >= rows || m.endCol >= cols || m.endRow < m.startRow ||
                m.endCol < m.startCol) {
                continue;
            }
            if (m.startRow == m.endRow && m.startCol == m.endCol) continue;
            const bool clash = std::any_of(regions.cbegin(), regions.cend(), [&](const auto& o) { return o.overlaps(m); });
            if (!clash) regions << m;
        }
        auto regionAt = [&regions](int r, int c) -> const table::MergedRegion* {
            for (const auto& m : regions) {
                if (m.contains(r, c)) return &m;
            }
            return nullptr;
        };
        const QColor line = solidInkAt(ink_, 0.35);
        QString out = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"10\" "
                                     "style=\"border-collapse:collapse; border-color:%1; border-style:solid; margin-top:8px; margin-bottom:8px;\">")
                          .arg(line.name());
        // The first row heads every page the table runs onto, unless a
        // merged cell ties it to the rows below.
        const bool header = rows > 1 && std::none_of(regions.cbegin(), regions.cend(), [](const table::MergedRegion& m) {
            return m.startRow == 0 && m.endRow > 0;
        });
        for (int r = 0; r < rows; ++r) {
            if (header && r == 0) out += QStringLiteral("<thead>");
            if (header && r == 1) out += QStringLiteral("<tbody>");
            out += QStringLiteral("<tr>");
            for (int c = 0; c < cols; ++c) {
                const table::MergedRegion* m = regionAt(r, c);
                if (m && (m->startRow != r || m->startCol != c)) continue;  // covered by its region's first cell
                QString attrs;
                if (m) {
                    if (m->endRow > m->startRow) attrs += QStringLiteral(" rowspan=\"%1\"").arg(m->endRow - m->startRow + 1);
                    if (m->endCol > m->startCol) attrs += QStringLiteral(" colspan=\"%1\"").arg(m->endCol - m->startCol + 1);
                }
                const table::CellAlign a = meta.cellAlign(r, c);
                if (a == table::CellAlign::Center) attrs += QStringLiteral(" align=\"center\"");
                if (a == table::CellAlign::Right) attrs += QStringLiteral(" align=\"right\"");
                if (r == 0) attrs += QStringLiteral(" bgcolor=\"%1\"").arg(solidInkAt(ink_, 0.08).name());
                QString text;
                if (computed[r][c]) {
                    text = escapedText(grid[r][c]);
                } else {
                    auto writing = richText(node.cellAt(r, c));
                    text = co_await std::move(writing);
                }
                if (text.isEmpty()) text = QStringLiteral("&nbsp;");
                out += QStringLiteral("<td%1 valign=\"top\" style=\"line-height:135%;%2\">%3</td>")
                           .arg(attrs, r == 0 ? QStringLiteral(" font-weight:600;") : QString(), text);
            }
            out += QStringLiteral("</tr>");
            if (header && r == 0) out += QStringLiteral("</thead>");
        }
        if (header) out += QStringLiteral("</tbody>");
        out += QStringLiteral("</table>");
        co_return out;
    }

    // The canvas across the body at its proportions: its drawing when one
    // was made beforehand, else an empty framed box of that size.
    QString inkCanvas(const docedit::ParagraphNode& node) {
        const QSizeF size = canvasSize(node.meta(QStringLiteral("qvInkCanvasAttrs")));
        const double aspect = size.width() > 0 ? size.height() / size.width() : 0.75;
        const QSizeF shown = fitPage(width_, width_ * aspect);
        const auto it = doc_.inkCanvasImages.constFind(node.id());
        if (it != doc_.inkCanvasImages.cend() && !it->isNull()) {
            QImage picture = *it;
            picture.setDevicePixelRatio(1);
            return QStringLiteral("<p style=\"margin-top:8px; margin-bottom:8px;\"><img src=\"%1\" width=\"%2\" height=\"%3\"/></p>")
                .arg(addImage(picture))
                .arg(qRound(shown.width()))
                .arg(qRound(shown.height()));
        }
        QImage box(std::max(1, qRound(shown.width())), std::max(1, qRound(shown.height())), QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        {
            QPainter p(&box);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(inkAt(ink_, 0.16), 1));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(box.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        return QStringLiteral("<p style=\"margin-top:8px; margin-bottom:8px;\"><img src=\"%1\" width=\"%2\" height=\"%3\"/></p>")
            .arg(addImage(box))
            .arg(box.width())
            .arg(box.height());
    }

    QString codeBlock(const docedit::ParagraphNode& node) const {
        const QString language = node.meta(QStringLiteral("language")).toString().trimmed();
        QString out = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"12\" bgcolor=\"%1\" "
                                     "style=\"margin-top:8px; margin-bottom:8px;\"><tr><td>")
                          .arg(solidInkAt(ink_, 0.1).name());
        if (!language.isEmpty()) {
            out += QStringLiteral("<p align=\"right\" style=\"margin:0px; font-size:11px; font-weight:600;\">%1</p>")
                       .arg(language.toUpper().toHtmlEscaped());
        }
        out += QStringLiteral("<pre style=\"margin:0px; font-family:monospace; font-size:%1;\">%2</pre></td></tr></table>")
                   .arg(px(fontSize_ * 0.95), visibleText(node.text()).toHtmlEscaped());
        return out;
    }

    QCoro::Task<QString> paragraph(const docedit::ParagraphNode& node, bool dropCap = false) {
        if (isRule(node)) co_return QStringLiteral("<hr/>");
        const QString type = blocks::blockTypeIdOf(node);
        const QString qvType = blocks::qvBlockTypeOf(node);
        if (type == doc_codec::ids::kCodeBlock || qvType == u"code_block") co_return codeBlock(node);
        if (type == u"math_block" || qvType == u"math_block") {
            auto drawing = formula(visibleText(node.text()).trimmed(), true, 18);
            const QString img = co_await std::move(drawing);
            co_return QStringLiteral("<p align=\"center\" style=\"margin-top:6px; margin-bottom:6px;\">%1</p>").arg(img);
        }
        if (type == u"diagram" || qvType == u"diagram") {
            const QString source = visibleText(node.text()).trimmed();
            if (!source.isEmpty()) {
                auto drawing = diagramPicture(source);
                const QString picture = co_await std::move(drawing);
                if (!picture.isEmpty()) co_return picture;
            }
            // No renderer could draw it: the source stands in.
            co_return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"10\" bgcolor=\"#F5F5F5\" style=\"margin-top:6px; margin-bottom:6px;\">"
                                     "<tr><td><p style=\"margin:0px; font-size:8px; color:%1;\">%2</p>"
                                     "<pre style=\"margin:0px; font-family:monospace; font-size:10px;\">%3</pre></td></tr></table>")
                .arg(colorCss(inkAt(ink_, 0.5)),
                     source.isEmpty() ? bilingual(QStringLiteral("(empty diagram)"), QStringLiteral("(空图表)"))
                                      : QStringLiteral("[mermaid diagram]"),
                     source.toHtmlEscaped());
        }
        if (type == u"asset_block" || qvType == u"asset") {
            QString name = node.meta(QStringLiteral("display_name")).toString();
            if (name.isEmpty()) name = visibleText(node.text());
            QString chip = name.toHtmlEscaped();
            if (auto size = blocks::formatBytes(blocks::assetSizeOf(node.metadata()))) {
                chip += QStringLiteral("&nbsp;&nbsp;<span style=\"font-size:12px; color:%1;\">%2</span>")
                            .arg(colorCss(inkAt(ink_, 0.72)), size->toHtmlEscaped());
            }
            co_return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"6\" border=\"1\" style=\"border-color:%1; "
                                     "border-style:solid; margin-top:2px; margin-bottom:2px;\"><tr><td>📎 %2</td></tr></table>")
                .arg(solidInkAt(ink_, 0.16).name(), chip);
        }
        if (qvType == u"ink_canvas") co_return inkCanvas(node);
        if (type == doc_codec::ids::kBlockquote) {
            auto writing = richText(node.text());
            const QString text = co_await std::move(writing);
            co_return QStringLiteral("<table cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"%1\" style=\"margin-bottom:8px;\"><tr>"
                                     "<td width=\"3\" bgcolor=\"%2\">&nbsp;</td><td style=\"padding:8px 12px 8px 17px; line-height:%3%;\">%4</td>"
                                     "</tr></table>")
                .arg(solidInkAt(ink_, 0.035).name(), solidInkAt(ink_, 0.34).name())
                .arg(qRound(lineHeight_ * 100))
                .arg(text);
        }
        if (auto level = headingLevel(node)) co_return heading(node, *level);
        if (visibleText(node.text()).isEmpty() && node.text().placeholders().isEmpty()) {
            co_return QStringLiteral("<p style=\"%1\">&nbsp;</p>").arg(paragraphCss(0));
        }
        QString css = paragraphCss();
        if (doc_.firstLineIndentEnabled) css += QStringLiteral(" text-indent:%1;").arg(px(2 * fontSize_));
        auto writing = richText(node.text());
        const QString text = co_await std::move(writing);
        co_return QStringLiteral("<p style=\"%1\">%2</p>").arg(css, dropCap ? withInitial(text, fontSize_) : text);
    }

    QCoro::Task<QString> nodeHtml(docedit::NodePtr node, QHash<int, qint64>& counters) {
        const int index = int(doc_.nodes.indexOf(node));
        if (auto* item = docedit::nodeAs<docedit::ListItemNode>(node)) {
            const int level = std::max(0, item->indent());
            auto writing = richText(item->text());
            const QString text = co_await std::move(writing);
            if (item->type() == docedit::ListItemType::Ordered) {
                qint64 n = 0;
                if (doc_.listNumbers && doc_.listNumbers->contains(index)) {
                    n = doc_.listNumbers->value(index);
                } else {
                    const qint64 prev = orderedNumber(index, level);
                    n = prev < 0 ? counters.value(level, 0) + 1 : 1;
                }
                counters.insert(level, n);
                co_return gutterRow(print_render::orderedMarker(n, level, doc_.orderedListStyle).toHtmlEscaped(), text, level, true);
            }
            for (auto it = counters.begin(); it != counters.end();) {
                it = it.key() > level ? counters.erase(it) : std::next(it);
            }
            static const QString kMarkers[] = {QStringLiteral("●"), QStringLiteral("○"), QStringLiteral("■"),
                                               QStringLiteral("▶"), QStringLiteral("▷")};
            co_return gutterRow(QStringLiteral("<span style=\"font-size:%1;\">%2</span>").arg(px(fontSize_ * 0.5), kMarkers[level % 5]),
                                text, level);
        }
        if (auto* task = docedit::nodeAs<docedit::TaskNode>(node)) {
            auto writing = richText(task->text());
            const QString text = co_await std::move(writing);
            const QString box = QStringLiteral("<img src=\"%1\" width=\"14\" height=\"14\" style=\"vertical-align:middle\"/>")
                                    .arg(addImage(checkBox(ink_, task->isComplete())));
            co_return gutterRow(box, text, 0);
        }
        if (auto* image = docedit::nodeAs<docedit::ImageNode>(node)) {
            auto drawing = imageBlock(*image);
            const QString html = co_await std::move(drawing);
            co_return html;
        }
        if (auto* t = docedit::nodeAs<table::QVTableNode>(node)) {
            auto drawing = tableBlock(*t);
            const QString html = co_await std::move(drawing);
            co_return html;
        }
        if (auto* c = docedit::nodeAs<blocks::QVCollapsibleBlockNode>(node)) {
            // Paper cannot unfold: the title and what it holds both print.
            auto writingTitle = richText(c->titleText());
            const QString title = co_await std::move(writingTitle);
            QString out = QStringLiteral("<p style=\"%1 font-weight:600;\">▸ %2</p>").arg(paragraphCss(4), title);
            auto writingContent = richText(c->contentText());
            const QString content = co_await std::move(writingContent);
            if (!content.isEmpty()) out += QStringLiteral("<p style=\"%1 margin-left:20px;\">%2</p>").arg(paragraphCss(), content);
            co_return out;
        }
        if (auto* p = docedit::nodeAs<docedit::ParagraphNode>(node)) {
            auto drawing = paragraph(*p, index == dropCapAt_);
            const QString html = co_await std::move(drawing);
            co_return html;
        }
        co_return QStringLiteral("<p style=\"margin:0px; font-size:8px;\">&nbsp;</p>");
    }

    const RichPrintDocument& doc_;
    PrintImageResolver resolver_;
    double width_;
    double fontSize_ = 16;
    double lineHeight_ = 1.6;
    QColor ink_;
    QHash<QString, QImage> images_;
    QHash<QString, std::optional<QImage>> resolved_;
    int dropCapAt_ = -1;
};

}  // namespace tessik::detail_print_document_renderer

QString print_render::orderedNumeral(qint64 number, int level) {
    const QString n = QString::number(number);
    switch (std::max(0, level) % 3) {
    case 1: return n + u')';
    case 2: return u'(' + n + u')';
    default: return n + u'.';
    }
}

QString print_render::orderedMarker(qint64 number, int level, OrderedListHierarchyStyle style) {
    if (style == OrderedListHierarchyStyle::simple) return orderedNumeral(number, level);
    return blocks::orderedMarkerText(number, level, blocks::NumeralStyle::arabic, style);
}

QCoro::Task<QHash<QString, QImage>> print_render::prepareInkCanvases(QList<docedit::NodePtr> nodes,
                                                                    PrintImageResolver resolver) {
    QHash<QString, QImage> out;
    for (const docedit::NodePtr& node : nodes) {
        const auto* p = docedit::nodeAs<docedit::ParagraphNode>(node);
        if (!p || blocks::qvBlockTypeOf(*p) != u"ink_canvas" || out.contains(p->id())) continue;
        const QVariant v = p->meta(QStringLiteral("qvInkCanvasAttrs"));
        InkCanvasAttrs attrs;
        if (v.metaType() == QMetaType::fromType<InkCanvasAttrs>()) {
            attrs = v.value<InkCanvasAttrs>();
        } else if (v.typeId() == QMetaType::QVariantMap) {
            const std::optional<Json> j = json::parse(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact));
            if (!j || !j->is_object()) continue;
            attrs = InkCanvasAttrs::fromJson(*j);
        } else {
            continue;
        }
        QList<InkStroke> strokes;
        if (attrs.strokeBlobId && !attrs.strokeBlobId->isEmpty() && resolver) {
            try {
                auto loading = resolver(QStringLiteral("att://") + *attrs.strokeBlobId);
                const std::optional<QByteArray> bytes = co_await std::move(loading);
                if (bytes && !bytes->isEmpty()) strokes = decodeStrokeBlob(*bytes);
            } catch (...) {
                qDebug() << "[PrintPreview] ink blob fetch failed:" << node->id();
            }
        }
        const InkExportResult png = InkRasterExporter::exportToPng(attrs, attrs.decorations, Qt::white, strokes, {}, false);
        QImage image;
        if (png.ok()) image = QImage::fromData(png.bytes, "PNG");
        if (image.isNull()) {
            qDebug() << "[PrintPreview] ink rasterize failed:" << png.error;
            continue;
        }
        out.insert(p->id(), image);
    }
    co_return out;
}

int print_render::dropCapNode(const QList<docedit::NodePtr>& nodes) {
    using namespace tessik::detail_print_document_renderer;
    RichPrintDocument doc;
    doc.nodes = nodes;
    return Renderer(doc, {}, 100).dropCapNode();
}

QCoro::Task<PrintContent> print_render::renderDocument(RichPrintDocument document, QString title,
                                                       PrintImageResolver resolver, double contentWidth) {
    using namespace tessik::detail_print_document_renderer;
    Renderer renderer(document, std::move(resolver), std::max(50.0, contentWidth));
    auto running = renderer.run(title);
    PrintContent content = co_await std::move(running);
    co_return content;
}
