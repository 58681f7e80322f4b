#pragma once
// Handwriting over a note's pages as the PDF and print writers take it: the
// strokes of the note's ink blob with their block anchors, moved onto the
// page they fall on and drawn as one transparent picture per page.
// Positions are editor pixels (document coordinates, y downwards).
#include "models/ink/ink_stroke.h"
#include "models/ink/page_ink_anchor.h"
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSizeF>

#include <optional>

struct PageInkExportData {
    QList<InkStroke> strokes;
    PageInkAnchors anchors;

    bool isEmpty() const { return strokes.isEmpty(); }
    bool isNotEmpty() const { return !strokes.isEmpty(); }

    // Empty without bytes or when the blob does not read: the export goes
    // on without handwriting. Anchors of another shape are skipped.
    static PageInkExportData decode(const std::optional<QByteArray>& bytes, const Json& anchors);
    static PageInkExportData decode(const std::optional<QByteArray>& bytes, const QList<Json>& anchors);
};

// The stroke moved by (dx, dy), pressure, tilt and time kept; a zero move
// hands back the stroke itself, its points shared rather than copied.
InkStroke translatePageInkStroke(const InkStroke& stroke, double dx, double dy);
InkStroke translatePageInkStrokeY(const InkStroke& stroke, double dy);

// The editor page a stroke whose topmost point is at `refY` starts on
// (truncated toward zero); none without an editor page height.
std::optional<int> pageInkPageIndex(double refY, double editorMarginTopPx, double editorPageHeightPx);

// Where the editor's pages sit and the PDF page's content corner (pixels)
// that a stroke on editor page `page` is moved against.
struct PageInkGeometry {
    double editorMarginLeftPx = 0;
    double editorMarginTopPx = 0;
    double editorPageHeightPx = 0;
    // The PDF page's left and top margins in pixels; 0 for a writer that
    // draws the ink over the whole page at the editor's page size.
    double contentLeftPx = 0;
    double contentTopPx = 0;
};
// The stroke from editor page `page` into the coordinates of that PDF page.
InkStroke movePageInkStrokeOntoPage(const InkStroke& stroke, int page, const PageInkGeometry& g);

// Page index -> the strokes of that page in page coordinates, for every
// stroke with points that an editor page height can page; anchors are not
// consulted.
QMap<int, QList<InkStroke>> pageInkStrokesByPage(const QList<InkStroke>& strokes, const PageInkGeometry& g);

// A transparent PNG of round(width × ratio) by round(height × ratio) pixels
// with the strokes at their own coordinates; none without strokes or area.
// An encoding failure throws.
std::optional<QByteArray> rasterizePageInkStrokes(const QSizeF& size, const QList<InkStroke>& strokes, double pixelRatio = 2);
