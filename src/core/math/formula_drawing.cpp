#include "core/math/formula_drawing.h"

#include "core/math/css_font_families.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cmath>

// Characters the maths fonts lack come as SVG <text>. Qt's SVG renderer turns
// text into outlines, which a PDF then cannot search or copy; so those runs
// are hidden from it and drawn here as real text, in the same fonts the
// typesetter measured them with.
struct FormulaDrawing::TextRun {
    QString id;
    QTransform own;
    QFont font;
    qreal scale = 1;   // font-size over the 1000 px the font is set at
    QString fill;      // as the SVG says; "currentColor" is the drawing's colour
    QString text;
};

namespace tessik::detail_formula_drawing {

constexpr int kTextPixelSize = 1000;

// "translate(x,y) scale(a,b) matrix(a b c d e f)", as MathJax writes them.
QTransform parseTransform(const QString& spec) {
    static const QRegularExpression item(QStringLiteral(R"((\w+)\s*\(([^)]*)\))"));
    QTransform out;
    auto it = item.globalMatch(spec);
    while (it.hasNext()) {
        const auto m = it.next();
        QList<qreal> v;
        for (const QString& n : m.captured(2).split(QRegularExpression(QStringLiteral(R"([\s,]+)")), Qt::SkipEmptyParts)) {
            v << n.toDouble();
        }
        const QString op = m.captured(1);
        QTransform t;
        if (op == QLatin1String("translate") && !v.isEmpty()) {
            t.translate(v[0], v.size() > 1 ? v[1] : 0);
        } else if (op == QLatin1String("scale") && !v.isEmpty()) {
            t.scale(v[0], v.size() > 1 ? v[1] : v[0]);
        } else if (op == QLatin1String("matrix") && v.size() == 6) {
            t = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        // Later items apply first: in Qt's row-vector order they go in front.
        out = t * out;
    }
    return out;
}

}  // namespace tessik::detail_formula_drawing

FormulaDrawing::FormulaDrawing(const TypesetFormula& formula, const QColor& color)
    : formula_(formula), color_(color) {
    using namespace tessik::detail_formula_drawing;
    if (!formula.hasDrawing()) return;

    // Find the text runs with the fill they inherit, and hide them from the renderer.
    auto runs = std::make_shared<std::vector<TextRun>>();
    {
        QXmlStreamReader xml(formula.svg);
        QList<QString> fills{QStringLiteral("currentColor")};
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const auto attrs = xml.attributes();
                const QString fill = attrs.hasAttribute(QStringLiteral("fill")) ? attrs.value(QStringLiteral("fill")).toString()
                                                                                : fills.last();
                fills << fill;
                if (xml.name() != QLatin1String("text")) continue;
                TextRun run;
                run.id = QStringLiteral("tessik-text-%1").arg(runs->size());
                run.own = parseTransform(attrs.value(QStringLiteral("transform")).toString());
                run.font.setFamilies(cssFontFamilies(attrs.value(QStringLiteral("font-family")).toString()));
                run.font.setPixelSize(kTextPixelSize);
                run.font.setItalic(attrs.value(QStringLiteral("font-style")) == QLatin1String("italic"));
                run.font.setBold(attrs.value(QStringLiteral("font-weight")) == QLatin1String("bold"));
                const QString size = attrs.value(QStringLiteral("font-size")).toString();
                const double px = QStringView(size).chopped(size.endsWith(QLatin1String("px")) ? 2 : 0).toDouble();
                run.scale = px > 0 ? px / kTextPixelSize : 1.0;
                run.fill = fill;
                run.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                fills.removeLast();
                runs->push_back(std::move(run));
            } else if (token == QXmlStreamReader::EndElement) {
                fills.removeLast();
            }
        }
        if (xml.hasError()) return;
    }
    // The same runs in the same order: each gets its id and is hidden.
    QByteArray svg;
    svg.reserve(formula.svg.size() + 64 * qsizetype(runs->size()));
    qsizetype copied = 0;
    for (const TextRun& run : *runs) {
        const qsizetype open = formula.svg.indexOf("<text ", copied);
        if (open < 0) return;
        svg += formula.svg.mid(copied, open + 6 - copied);
        svg += "id=\"" + run.id.toLatin1() + "\" visibility=\"hidden\" ";
        copied = open + 6;
    }
    svg += formula.svg.mid(copied);

    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid()) return;
    renderer->setAspectRatioMode(Qt::IgnoreAspectRatio);
    for (TextRun& run : *runs) run.own = run.own * renderer->transformForElement(run.id);
    renderer_ = std::move(renderer);
    runs_ = std::move(runs);
}

FormulaDrawing::~FormulaDrawing() = default;
FormulaDrawing::FormulaDrawing(const FormulaDrawing&) = default;
FormulaDrawing& FormulaDrawing::operator=(const FormulaDrawing&) = default;

QSizeF FormulaDrawing::size(qreal emPx) const {
    return QSizeF(formula_.width * emPx, formula_.height() * emPx);
}

void FormulaDrawing::paint(QPainter* painter, const QPointF& topLeft, qreal emPx) const {
    if (!renderer_ || emPx <= 0) return;
    const QRectF target(topLeft, size(emPx));
    painter->save();
    painter->setOpacity(painter->opacity() * color_.alphaF());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    renderer_->render(painter, target);
    if (runs_ && !runs_->empty()) {
        const QRectF box = renderer_->viewBoxF();
        QTransform toTarget;
        toTarget.translate(target.x(), target.y());
        toTarget.scale(target.width() / box.width(), target.height() / box.height());
        toTarget.translate(-box.x(), -box.y());
        const QTransform base = painter->worldTransform();
        for (const TextRun& run : *runs_) {
            QColor ink = run.fill == QLatin1String("currentColor") ? color_ : QColor(run.fill);
            if (!ink.isValid()) ink = color_;
            ink.setAlphaF(1.0);
            painter->setWorldTransform(QTransform::fromScale(run.scale, run.scale) * run.own * toTarget * base);
            painter->setFont(run.font);
            painter->setPen(ink);
            painter->drawText(QPointF(0, 0), run.text);
        }
        painter->setWorldTransform(base);
    }
    painter->restore();
}

void FormulaDrawing::paintOnBaseline(QPainter* painter, const QPointF& origin, qreal emPx) const {
    paint(painter, origin - QPointF(0, ascent(emPx)), emPx);
}

QImage FormulaDrawing::toImage(qreal emPx, qreal scale, const QColor& background) const {
    const QSizeF logical = size(emPx);
    const QSize pixels(std::max(1, int(std::ceil(logical.width() * scale))),
                       std::max(1, int(std::ceil(logical.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    QPainter painter(&image);
    paint(&painter, QPointF(0, 0), emPx);
    painter.end();
    return image;
}
