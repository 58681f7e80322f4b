#include "widgets/decorations/decoration_export_pictures.h"

#include "widgets/decorations/decoration_visuals.h"

#include <QtCore/QBuffer>
#include <QtCore/QDebug>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <exception>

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

QHash<QString, export_decorations::DecorationImageEntry> drawAll(const QList<Decoration>& decorations, const QString& paperHex,
                                                                 double fontScale) {
    QHash<QString, export_decorations::DecorationImageEntry> out;
    for (const Decoration& d : decorations) {
        if (out.contains(d.id)) continue;
        try {
            if (auto picture = draw(d, paperHex, fontScale)) out.insert(d.id, std::move(*picture));
        } catch (const std::exception& e) {
            qWarning().noquote() << "[DecorationExport] could not draw" << d.id << e.what();
        }
    }
    return out;
}

void install() {
    export_decorations::setDefaultDecorationRasterizer(
        [](QList<Decoration> decorations, QString paperHex, double fontScale)
            -> QCoro::Task<QHash<QString, export_decorations::DecorationImageEntry>> {
            co_return drawAll(decorations, paperHex, fontScale);
        });
}

}  // namespace decoration_export_pictures
