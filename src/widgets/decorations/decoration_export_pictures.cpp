#include "widgets/decorations/decoration_export_pictures.h"

#include "widgets/decorations/decoration_visuals.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

namespace decoration_export_pictures {

std::optional<export_decorations::DecorationImageEntry> draw(const Decoration& decoration, const QString& paperHex,
                                                             double fontScale) {
    Decoration flat = decoration;
    flat.transform.rotation = 0;
    const QSizeF base = decorationBaseSizeForExport(flat);
    const double scale = flat.transform.scale * fontScale;
    const QSizeF display(base.width() * scale, base.height() * scale);
    if (!(display.width() > 0) || !(display.height() > 0) || display.width() > 4096 || display.height() > 4096) return std::nullopt;
    const DecorationVisual visual = buildDecorationVisualForExport(flat, paperHex, fontScale);
    const QSizeF size = visual.size();
    if (!(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    QImage image(QSize(int(std::ceil(display.width() * 2)), int(std::ceil(display.height() * 2))), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        p.scale(2, 2);
        // The box fitted into the display size, its proportions kept and centred.
        const double fit = std::min(display.width() / size.width(), display.height() / size.height());
        p.translate((display.width() - size.width() * fit) / 2, (display.height() - size.height() * fit) / 2);
        p.scale(fit, fit);
        visual.paint(p);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
    return export_decorations::DecorationImageEntry{png, display.width(), display.height(), decoration.transform.rotation,
                                                    decoration.transform.opacity, base.width(), base.height()};
}

void install() { export_decorations::setDefaultDecorationRasterizer(&draw); }

}  // namespace decoration_export_pictures
