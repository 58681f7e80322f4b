#pragma once
// Where a page's decorations go on a page of the image PDF and of print,
// and the layer that draws them there over the page's content. Offsets are
// logical pixels from the top-left of the page's content, of a decoration's
// unscaled box; the layer grows each about its centre as the editor does.
#include "export/renderers/docx_decoration_helpers.h"
#include "export/renderers/pdf_decoration_image_cache.h"
#include "models/decoration.h"
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>

class QImage;

namespace pdf_decorations {
// The note's decorations that read, in list order.
QList<Decoration> parseDecorations(const QList<Json>& raw);
// Decoration id -> where the editor measured it ("_export_doc_pos": editor
// pixels of its text column and content), for entries that carry one.
QHash<QString, QPointF> extractDocPositions(const QList<Json>& raw);
}  // namespace pdf_decorations

struct DecorationPlacement {
    Decoration decoration;
    QPointF offset;
};

// In list order: a free decoration at its measured offset (else its
// anchor's) when that lies on page `pageIndex` of editor pages
// `editorPageHeightPx` high (the content height without one); any other
// beside its block's rectangle on this page, below it for "after", above
// it for "before" and "overlay"; one whose block is not on the page is left
// out.
QList<DecorationPlacement> computeDecorationPlacementsForPage(const QHash<QString, QRectF>& blockRects,
                                                              const QList<Decoration>& decorations, int pageIndex,
                                                              double contentHeight,
                                                              const QHash<QString, QPointF>& docPositions = {},
                                                              double editorMarginTopPx = 0, double editorPageHeightPx = 0);

class OffscreenDecorationLayer {
public:
    OffscreenDecorationLayer(QList<DecorationPlacement> placements, QString paperColorHex, double fontScale);

    bool isEmpty() const { return placements_.isEmpty(); }
    const QList<DecorationPlacement>& placements() const { return placements_; }
    // The box a placed decoration covers, scaled about the centre of its
    // unscaled box `base`.
    QRectF boxOf(const DecorationPlacement& placement, QSizeF base) const;
    // Draws the decorations over `content`, whose pixels are `pixelRatio` a
    // logical pixel, later ones over earlier, each turned clockwise about
    // its centre, with their pictures from `pictures`; one without a picture
    // is left out alone.
    void paintOver(QImage& content, double pixelRatio, const PdfDecorationImageCache& pictures) const;

private:
    QList<DecorationPlacement> placements_;
    QString paperColorHex_;
    double fontScale_ = 1;
};
