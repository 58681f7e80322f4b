#include "export/renderers/docx_decoration_helpers.h"

#include "export/renderers/page_ink_export.h"

#include "core/ink/ink_raster_exporter.h"
#include "export/renderers/xml_text.h"
#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_stroke.h"
#include "utils/instance_slot.h"
#include "utils/office_units.h"

#include <QtCore/QSizeF>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <numbers>

namespace tessik::detail_docx_decorations {

struct Placed {
    Decoration decoration;
    export_decorations::DecorationImageEntry picture;
    double left = 0;  // the picture's corner, without margins
    double top = 0;
};

std::optional<std::pair<double, double>> measuredPosition(const Json& object) {
    const auto pos = object.find("_export_doc_pos");
    if (pos == object.end() || !pos->is_object()) return std::nullopt;
    const auto x = pos->find("x");
    const auto y = pos->find("y");
    if (x == pos->end() || y == pos->end() || !x->is_number() || !y->is_number()) return std::nullopt;
    return std::pair{x->get<double>(), y->get<double>()};
}

// Reads, draws and places the decorations alike for Word and HTML; `read`
// tells whether any decoration read at all.
QCoro::Task<QList<Placed>> place(QList<Json> objects, double fontScale, export_decorations::DecorationRasterizer rasterizer,
                                 bool* read) {
    *read = false;
    QList<Placed> placed;
    if (objects.isEmpty()) co_return placed;
    QList<Decoration> decorations;
    QHash<QString, std::pair<double, double>> positions;
    for (const Json& object : objects) {
        try {
            Decoration d = Decoration::fromJson(object);
            if (auto p = measuredPosition(object)) positions.insert(d.id, *p);
            decorations.append(std::move(d));
        } catch (const std::exception&) {
            // An object that does not read is skipped, as the editor skips it.
        }
    }
    if (decorations.isEmpty()) co_return placed;
    *read = true;
    PdfDecorationImageCache pictures(std::move(rasterizer));
    co_await pictures.preRender(decorations, QStringLiteral("#FFFFFF"), fontScale);
    for (const Decoration& d : decorations) {
        const export_decorations::DecorationImageEntry* picture = pictures.find(d.id);
        if (!picture) continue;
        double x = 0;
        double y = 0;
        if (const auto p = positions.constFind(d.id); p != positions.constEnd()) {
            x = p->first;
            y = p->second;
        } else if (d.anchor.rel == AnchorRelation::free) {
            x = d.anchor.dx;
            y = d.anchor.dy;
        } else {
            continue;
        }
        // The picture grows about the centre of the unscaled box.
        Placed one{d, *picture, x - (picture->displayWidth - picture->baseWidth) / 2,
                   y - (picture->displayHeight - picture->baseHeight) / 2};
        placed.append(std::move(one));
    }
    co_return placed;
}

QString imgTag(const QString& pngBase64, const QStringList& declarations) {
    return QStringLiteral("<img src=\"data:image/png;base64,") + pngBase64 + QStringLiteral("\" style=\"") +
           declarations.join(QStringLiteral("; ")) + QStringLiteral("\" alt=\"\">");
}

}  // namespace tessik::detail_docx_decorations

namespace export_decorations {

namespace d_deco = tessik::detail_docx_decorations;

QString labelForDecoration(const Decoration& decoration) {
    switch (decoration.kind) {
    case DecorationKind::sticker: return QStringLiteral("Sticker: ") + decoration.resourceId;
    case DecorationKind::tape: return QStringLiteral("Tape: ") + decoration.resourceId;
    case DecorationKind::stamp: return QStringLiteral("Stamp: ") + decoration.resourceId;
    case DecorationKind::stickyNote: break;
    }
    QString text;
    if (decoration.extras && decoration.extras->is_object()) {
        const auto it = decoration.extras->find("text");
        if (it != decoration.extras->end() && it->is_string()) text = json::toQ(it->get<std::string>());
    }
    if (text.isEmpty()) return QStringLiteral("Sticky note");
    if (text.size() > 40) text = text.left(40) + QChar(0x2026);
    return QStringLiteral("Sticky note: ") + text;
}

QCoro::Task<QList<DocxDecoration>> prepareDocxDecorations(QList<Json> objects, double leftMargin, double topMargin,
                                                          double fontScale, DecorationRasterizer rasterizer) {
    bool read = false;
    const QList<d_deco::Placed> placed = co_await d_deco::place(std::move(objects), fontScale, std::move(rasterizer), &read);
    QList<DocxDecoration> out;
    for (const d_deco::Placed& p : placed) {
        out.append(DocxDecoration{p.decoration.id, labelForDecoration(p.decoration), p.picture.png, p.picture.displayWidth,
                                  p.picture.displayHeight, p.picture.rotation, p.left + leftMargin, p.top + topMargin});
    }
    co_return out;
}

QString anchorDrawingXml(qint64 cx, qint64 cy, int drawingId, const QString& name, qint64 xOffset, qint64 yOffset,
                         double rotation, const QString& relationshipId) {
    qint64 rot = 0;
    const double units = rotation * 180.0 / std::numbers::pi * 60000.0;
    if (std::isfinite(units) && std::abs(units) < 9e15) {
        rot = qint64(std::llround(units)) % 21600000;
        if (rot < 0) rot += 21600000;
    }
    // Word's own rule for a name: the four entities, no apostrophe.
    QString safe;
    for (QChar c : xml_text::withoutForbiddenCharacters(name)) {
        switch (c.unicode()) {
        case u'&': safe += QStringLiteral("&amp;"); break;
        case u'<': safe += QStringLiteral("&lt;"); break;
        case u'>': safe += QStringLiteral("&gt;"); break;
        case u'"': safe += QStringLiteral("&quot;"); break;
        default: safe += c;
        }
    }
    const QString id = QString::number(drawingId);
    const QString ext = QStringLiteral("cx=\"%1\" cy=\"%2\"").arg(cx).arg(cy);
    QString x;
    x += QStringLiteral("<w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"") +
         id + QStringLiteral("\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">");
    x += QStringLiteral("<wp:simplePos x=\"0\" y=\"0\"/>");
    x += QStringLiteral("<wp:positionH relativeFrom=\"page\"><wp:posOffset>%1</wp:posOffset></wp:positionH>").arg(xOffset);
    x += QStringLiteral("<wp:positionV relativeFrom=\"page\"><wp:posOffset>%1</wp:posOffset></wp:positionV>").arg(yOffset);
    x += QStringLiteral("<wp:extent ") + ext + QStringLiteral("/>");
    x += QStringLiteral("<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/>");
    x += QStringLiteral("<wp:docPr id=\"") + id + QStringLiteral("\" name=\"") + safe + QStringLiteral("\"/>");
    x += QStringLiteral("<wp:cNvGraphicFramePr/>");
    x += QStringLiteral("<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                        "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">");
    x += QStringLiteral("<pic:nvPicPr><pic:cNvPr id=\"") + id + QStringLiteral("\" name=\"") + safe +
         QStringLiteral("\"/><pic:cNvPicPr/></pic:nvPicPr>");
    x += QStringLiteral("<pic:blipFill><a:blip r:embed=\"") + relationshipId +
         QStringLiteral("\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>");
    x += QStringLiteral("<pic:spPr><a:xfrm") + (rot != 0 ? QStringLiteral(" rot=\"%1\"").arg(rot) : QString()) +
         QStringLiteral("><a:off x=\"0\" y=\"0\"/><a:ext ") + ext +
         QStringLiteral("/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr>");
    x += QStringLiteral("</pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing>");
    return x;
}

QString fmtNum(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 9e15) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'f', 2);
}

QString fmtPx(double value) { return fmtNum(value) + QStringLiteral("px"); }

QString renderDecorationImgTag(const DecorationImageEntry& picture, double left, double top) {
    QStringList style{QStringLiteral("left: ") + fmtPx(left), QStringLiteral("top: ") + fmtPx(top),
                      QStringLiteral("width: ") + fmtPx(picture.displayWidth),
                      QStringLiteral("height: ") + fmtPx(picture.displayHeight)};
    if (picture.opacity < 1) style.append(QStringLiteral("opacity: ") + fmtNum(picture.opacity));
    const double degrees = picture.rotation * 180.0 / std::numbers::pi;
    if (std::abs(degrees) > 0.001) style.append(QStringLiteral("transform: rotate(") + fmtNum(degrees) + QStringLiteral("deg)"));
    return d_deco::imgTag(QString::fromLatin1(picture.png.toBase64()), style);
}

QCoro::Task<QString> buildDecorationHtmlOverlay(QList<Json> objects, double fontScale, DecorationRasterizer rasterizer) {
    bool read = false;
    const QList<d_deco::Placed> placed = co_await d_deco::place(std::move(objects), fontScale, std::move(rasterizer), &read);
    if (!read) co_return QString();
    QString out = QStringLiteral("<div class=\"tessik-decoration-overlay\" aria-hidden=\"true\">\n");
    // The page's article starts 45 pixels below the editor's document top.
    for (const d_deco::Placed& p : placed) out += QStringLiteral("  ") + renderDecorationImgTag(p.picture, p.left, p.top - 45) + u'\n';
    out += QStringLiteral("</div>\n");
    co_return out;
}

QCoro::Task<std::optional<PageInkPicture>> drawPageInk(std::optional<QByteArray> bytes, QList<Json> anchors) {
    // Strokes are placed at their stored coordinates, whatever their anchors.
    QList<InkStroke> strokes = PageInkExportData::decode(bytes, anchors).strokes;
    if (strokes.isEmpty()) co_return std::nullopt;
    double allowance = 0;
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    bool any = false;
    for (const InkStroke& s : strokes) {
        if (std::isfinite(s.width)) allowance = std::max(allowance, s.width);
        for (const InkPoint& p : s.points) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
            any = true;
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    }
    if (!any) co_return std::nullopt;
    const double left = minX - allowance;
    const double top = minY - allowance;
    const double width = (maxX + allowance) - left;
    const double height = (maxY + allowance) - top;
    if (!(width > 0) || !(height > 0)) co_return std::nullopt;
    for (InkStroke& s : strokes) s = translatePageInkStroke(s, -left, -top);
    const InkExportResult png = InkRasterExporter::exportPageInkToPng(QSizeF(width, height), strokes, 2.0);
    if (!png.ok() || png.bytes.isEmpty()) co_return std::nullopt;
    co_return PageInkPicture{png.bytes, width, height, left, top};
}

QCoro::Task<QString> buildPageInkHtmlOverlay(QList<Json> anchors, std::optional<QByteArray> bytes) {
    const std::optional<PageInkPicture> ink = co_await drawPageInk(std::move(bytes), std::move(anchors));
    if (!ink) co_return QString();
    const QStringList style{QStringLiteral("left: ") + fmtPx(ink->left), QStringLiteral("top: ") + fmtPx(ink->top - 45),
                            QStringLiteral("width: ") + fmtPx(ink->width), QStringLiteral("height: ") + fmtPx(ink->height)};
    co_return QStringLiteral("<div class=\"tessik-decoration-overlay\" aria-hidden=\"true\">\n  ") +
        d_deco::imgTag(QString::fromLatin1(ink->png.toBase64()), style) + QStringLiteral("\n</div>");
}

}  // namespace export_decorations
