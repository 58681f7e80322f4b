#pragma once
// Decorations and page ink in the Word and HTML exports. Word gets every
// placed decoration and the whole page ink as floating pictures anchored to
// the page; HTML gets them as absolutely placed pictures in overlay layers.
// Decorations are placed where the editor measured them (plus its margins in
// Word); a free one without a measure falls back to its anchor offsets, any
// other is left out. Pictures come from a rasterizer the application
// installs, since drawing a decoration needs the views.
#include "export/renderers/pdf_decoration_image_cache.h"
#include "models/decoration.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace export_decorations {

// One decoration prepared for Word; left and top are page pixels.
struct DocxDecoration {
    QString id;
    QString label;
    QByteArray png;
    double width = 0;
    double height = 0;
    double rotation = 0;
    double left = 0;
    double top = 0;
};

// Empty when nothing can be placed.
QCoro::Task<QList<DocxDecoration>> prepareDocxDecorations(QList<Json> objects, double leftMargin, double topMargin,
                                                          double fontScale,
                                                          DecorationRasterizer rasterizer = {});
// The floating picture of one decoration or of the page ink; sizes and
// offsets in EMU, the picture's name escaped.
QString anchorDrawingXml(qint64 cx, qint64 cy, int drawingId, const QString& name, qint64 xOffset, qint64 yOffset,
                         double rotation, const QString& relationshipId);
// "Sticker: star", "Sticky note: " and its first 40 units, ...
QString labelForDecoration(const Decoration& decoration);

// The overlay markup, or empty when no decoration reads.
QCoro::Task<QString> buildDecorationHtmlOverlay(QList<Json> objects, double fontScale,
                                                DecorationRasterizer rasterizer = {});
QString renderDecorationImgTag(const DecorationImageEntry& picture, double left, double top);

// The page ink drawn as one picture over all its strokes: left and top are
// the strokes' smallest coordinates less the widest stroke's width.
struct PageInkPicture {
    QByteArray png;
    double width = 0;
    double height = 0;
    double left = 0;
    double top = 0;
};
// None without bytes, strokes or a drawable extent.
QCoro::Task<std::optional<PageInkPicture>> drawPageInk(std::optional<QByteArray> bytes, QList<Json> anchors);
QCoro::Task<QString> buildPageInkHtmlOverlay(QList<Json> anchors, std::optional<QByteArray> bytes);

// 12, 12.50, 0.33: whole numbers without decimals, others with two.
QString fmtNum(double value);
QString fmtPx(double value);

}  // namespace export_decorations
