#pragma once
// Turning and straightening a picture: the pixels turned about their centre,
// then cut to the largest upright rectangle inside the turned picture.
// Decoding and encoding run off the UI thread.
#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <optional>

namespace images {

// The largest axis-parallel rectangle inside a width × height rectangle
// turned by `radians`.
QSizeF largestInscribedRect(double width, double height, double radians);

// The preview's clip: that rectangle, kept within the child, centred in it.
QRectF inscribedClipRect(const QSizeF& child, double radians);

// The picture turned clockwise by `degrees`, cut to the inscribed rectangle
// unless the turn is a whole number of quarter turns, as PNG. The bytes
// unchanged for a whole turn; none when they do not decode or the result
// cannot be made (nothing then is to be stored as an edit).
std::optional<QByteArray> rotateAndAutoCropImageBytes(const QByteArray& bytes, double degrees);

// The picture as PNG for the clipboard, whatever its format; none when it
// does not decode.
std::optional<QByteArray> encodeImageAsPng(const QByteArray& bytes);

}  // namespace images
