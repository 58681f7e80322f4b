#include "core/ink/ink_svg_exporter.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_svg_exporter {

bool isEraser(InkTool t) { return t == InkTool::eraserVector || t == InkTool::eraserPixel; }

QString hexRgb(quint32 argb) {
    return QStringLiteral("#%1").arg(argb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

void writeStroke(QString& out, const InkStroke& s) {
    const QString w = InkSvgExporter::number(s.width);
    const QString colour = hexRgb(s.color);
    QString opacity;
    if (s.tool == InkTool::highlighter) opacity = QStringLiteral(" opacity=\"0.45\"");
    if (s.tool == InkTool::pencil) opacity = QStringLiteral(" opacity=\"0.85\"");
    if (s.points.size() == 1) {
        // A dot: a circle of the stroke's width, so a tap stays visible.
        out += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"%5/>")
                   .arg(InkSvgExporter::number(s.points[0].x()), InkSvgExporter::number(s.points[0].y()),
                        InkSvgExporter::number(s.width / 2), colour, opacity);
        return;
    }
    out += QStringLiteral("<path d=\"M");
    out += InkSvgExporter::number(s.points[0].x()) + QLatin1Char(' ') + InkSvgExporter::number(s.points[0].y());
    for (qsizetype i = 1; i < s.points.size(); ++i) {
        out += QStringLiteral(" L") + InkSvgExporter::number(s.points[i].x()) + QLatin1Char(' ') +
               InkSvgExporter::number(s.points[i].y());
    }
    out += QStringLiteral("\" stroke=\"%1\" stroke-width=\"%2\" fill=\"none\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\"%3/>")
               .arg(colour, w, opacity);
}

}  // namespace tessik::detail_ink_svg_exporter

QString InkSvgExporter::number(double v) {
    // Whole numbers print without decimals; past 2^53 a double holds no
    // fraction anyway, and past qint64 the cast would be undefined.
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9007199254740992.0) return QString::number(qint64(v));
    return QString::number(v, 'f', 2);
}

QString InkSvgExporter::exportToSvg(const InkCanvasAttrs& a, const QList<InkStroke>& strokes) {
    using namespace tessik::detail_ink_svg_exporter;
    const QString W = number(a.width), H = number(a.height);
    QString out = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                 "viewBox=\"0 0 %1 %2\">")
                      .arg(W, H);
    const bool allVisible =
        std::all_of(a.layers.begin(), a.layers.end(), [](const InkLayer& l) { return l.visible; });
    const bool allOpaque =
        std::all_of(a.layers.begin(), a.layers.end(), [](const InkLayer& l) { return l.opacity >= 1.0; });
    QSet<int> listed;
    for (const InkLayer& l : a.layers) listed.insert(l.id);
    // A stroke of no listed layer counts as the default layer.
    const int fallback = listed.contains(0) || a.layers.isEmpty() ? 0 : a.layers.first().id;
    auto layerOf = [&](const InkStroke& s) { return a.layers.isEmpty() || listed.contains(s.layerId) ? s.layerId : fallback; };
    QSet<int> visible;
    for (const InkLayer& l : a.layers) {
        if (l.visible) visible.insert(l.id);
    }
    auto writable = [&](const InkStroke& s) {
        if (isEraser(s.tool) || s.points.isEmpty()) return false;
        return a.layers.isEmpty() || allVisible || visible.contains(layerOf(s));
    };
    if (a.layers.isEmpty() || allOpaque) {
        for (const InkStroke& s : strokes) {
            if (writable(s)) writeStroke(out, s);
        }
    } else {
        for (const InkLayer& l : a.layers) {
            if (!l.visible) continue;
            const bool group = l.opacity < 1.0;
            if (group) out += QStringLiteral("<g opacity=\"%1\">").arg(QString::number(l.opacity, 'f', 2));
            for (const InkStroke& s : strokes) {
                if (layerOf(s) == l.id && writable(s)) writeStroke(out, s);
            }
            if (group) out += QStringLiteral("</g>");
        }
    }
    out += QStringLiteral("</svg>");
    return out;
}
