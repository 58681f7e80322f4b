#pragma once
// Decorations and page ink in the Word and HTML exports. Word gets every
// placed decoration and the whole page ink as floating pictures anchored to
// the page; HTML gets them as absolutely placed pictures in overlay layers.
// Decorations are placed where the editor measured them (plus its margins in
// Word); a free one without a measure falls back to its anchor offsets, any
// other is left out. Pictures come from a rasterizer the application
// installs, since drawing a decoration needs the views.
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

// One decoration drawn for export: unrotated, at twice the display size,
// with its opacity applied. Sizes in logical pixels.
struct DecorationImageEntry {
    QByteArray png;
    double displayWidth = 0;
    double displayHeight = 0;
    double rotation = 0;  // radians
    double opacity = 1;
    double baseWidth = 0;
    double baseHeight = 0;
};

// Decorations, the paper colour ("#RRGGBB") and the font scale in; a
// picture for each decoration that could be drawn out.
using DecorationRasterizer = std::function<QCoro::Task<QHash<QString, DecorationImageEntry>>(
    QList<Decoration> decorations, QString paperHex, double fontScale)>;

// The application's rasterizer (the decoration picture cache); until one is
// installed nothing can be drawn and every decoration is left out.
void setDefaultDecorationRasterizer(DecorationRasterizer rasterizer);
QCoro::Task<QHash<QString, DecorationImageEntry>> defaultDecorationRasterizer(QList<Decoration> decorations,
                                                                              QString paperHex,
                                                                              double fontScale = 1.0);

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
