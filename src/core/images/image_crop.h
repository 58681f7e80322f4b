#pragma once
// Cutting a rectangle out of a picture: the rectangle is kept normalised to
// the picture (0..1 on both axes) while the user shapes it, and turned into
// whole pixels only when the cut is made.
#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <optional>

namespace images {

// Edges of a normalised crop.
struct CropEdges {
    double left = 0.08;
    double top = 0.08;
    double right = 0.92;
    double bottom = 0.92;
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    bool operator==(const CropEdges&) const = default;
};

// What a drag takes hold of: a corner, an edge's middle, or the whole cut.
enum class CropHandle { tl, tr, bl, br, t, b, l, r, move };

// The picture scaled to fit the box, centred; the whole box for an empty picture.
QRectF fitContainRect(const QSizeF& image, const QSizeF& box);

// The ratio of normalised width to height that shows `ratio` in pixels;
// none for a free cut or an unknown size.
std::optional<double> normalisedAspect(std::optional<double> ratio, int imageWidth, int imageHeight);

// One drag step of `handle` by the normalised delta; the cut keeps at least
// 0.06 per side and stays on the picture. With an aspect the height follows
// the width, then the width the height where the height had to stop.
CropEdges dragCrop(const CropEdges& crop, CropHandle handle, QPointF delta, std::optional<double> aspect);

// The cut reshaped to `aspect` about its centre (unchanged without one).
CropEdges applyCropAspect(const CropEdges& crop, std::optional<double> aspect);

// Whole pixels of the cut, always at least one pixel and on the picture.
QRect cropNormToPixels(const CropEdges& crop, int imageWidth, int imageHeight);

// The rectangle cut out as PNG. The bytes unchanged when the rectangle
// covers the whole picture; none when they do not decode or the result
// cannot be made (then nothing is to be stored).
std::optional<QByteArray> cropImageBytes(const QByteArray& bytes, int x, int y, int width, int height);

}  // namespace images
