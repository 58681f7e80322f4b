#include "export/layout/math_image_renderer.h"

#include "core/math/formula_drawing.h"
#include "core/math/math_typesetter.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

MathImageRenderer& MathImageRenderer::instance() {
    return InstanceSlot<MathImageRenderer>::getOr([] { return std::make_unique<MathImageRenderer>(); });
}

MathImageRenderer::MathImageRenderer(Typeset typeset, qint64 cacheBytes)
    : typeset_(typeset ? std::move(typeset) : Typeset([](QString tex, MathMode mode) -> QCoro::Task<TypesetFormula> {
          QFuture<TypesetFormula> future = MathTypesetter::instance().typeset(tex, mode);
          co_return co_await future;
      })),
      limit_(cacheBytes) {}

QString MathImageRenderer::cacheKey(const QString& source, const QColor& background, const QColor& textColor, double fontSize,
                                    MathStyle style) {
    return source + u'|' + QString::number(fontSize, 'g', 17) + u'|' + QString::number(textColor.rgba()) + u'|' +
           QString::number(background.rgba()) + u'|' + QString::number(int(style));
}

std::optional<MathImageResult> MathImageRenderer::paint(const TypesetFormula& formula, const QColor& background,
                                                        const QColor& textColor, double fontSize) const {
    const double margin = 4;
    const double ratio = 2;
    QSizeF content;
    FormulaDrawing drawing;
    QString error;
    QFont errorFont;
    if (formula.status == TypesetFormula::Status::TexError || formula.status == TypesetFormula::Status::Unsupported) {
        error = QStringLiteral("LaTeX Error: ") + formula.messageEn();
        errorFont.setPixelSize(std::max(1, int(std::lround(0.8 * fontSize))));
        const QFontMetricsF fm(errorFont);
        content = QSizeF(fm.horizontalAdvance(error), fm.height());
    } else if (formula.hasDrawing()) {
        drawing = FormulaDrawing(formula, textColor);
        if (!drawing.isValid()) return std::nullopt;
        content = drawing.size(fontSize);
    } else {
        return std::nullopt;
    }
    // The largest picture is 2000 x 500 logical pixels.
    content = content.boundedTo(QSizeF(2000 - 2 * margin, 500 - 2 * margin));
    const QSizeF logical(content.width() + 2 * margin, content.height() + 2 * margin);
    QImage image(QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio))), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(background);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(ratio, ratio);
        if (!error.isEmpty()) {
            p.setFont(errorFont);
            p.setPen(QColor(0xF4, 0x43, 0x36));
            p.drawText(QRectF(margin, margin, content.width(), content.height()), Qt::AlignLeft | Qt::AlignVCenter, error);
        } else {
            p.setClipRect(QRectF(margin, margin, content.width(), content.height()));
            drawing.paint(&p, QPointF(margin, margin), fontSize);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) {
        qDebug().noquote() << "[MathImageRenderer] captureWidget error: PNG encode returned null";
        return std::nullopt;
    }
    return MathImageResult{png, logical.width(), logical.height()};
}

void MathImageRenderer::store(const QString& key, const MathImageResult& result) {
    const qint64 size = result.png.size() + key.size() * 2;
    if (size > limit_) return;
    order_.push_front(key);
    cache_.insert(key, {result, order_.begin()});
    bytes_ += size;
    while (bytes_ > limit_ && !order_.empty()) {
        const QString last = order_.back();
        auto it = cache_.find(last);
        bytes_ -= it->first.png.size() + last.size() * 2;
        cache_.erase(it);
        order_.pop_back();
    }
}

QCoro::Task<std::optional<MathImageResult>> MathImageRenderer::renderLatex(QString source, QColor background, QColor textColor,
                                                                           double fontSize, MathStyle style) {
    const QString key = cacheKey(source, background, textColor, fontSize, style);
    if (auto it = cache_.find(key); it != cache_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        // A named value: g++ 12 mishandles a conversion made in co_return.
        std::optional<MathImageResult> hit = it->first;
        co_return hit;
    }
    try {
        const MathMode mode = style == MathStyle::display ? MathMode::Display : MathMode::Inline;
        const TypesetFormula formula = co_await typeset_(source.trimmed(), mode);
        ++paintings_;
        std::optional<MathImageResult> result = paint(formula, background, textColor, fontSize);
        // The typesetter may have filled the cache meanwhile.
        if (result && !cache_.contains(key)) store(key, *result);
        co_return result;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MathImageRenderer] renderLatex error: " << e.what();
        co_return std::nullopt;
    }
}
