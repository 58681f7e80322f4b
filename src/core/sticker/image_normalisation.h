#pragma once
// A user's image made ready for the sticker library: a small PNG passes as it
// is; anything else is decoded, its longer side brought to at most 1600
// pixels and written as PNG, or as JPEG (quality 85, over white) when that
// PNG would pass 2 MiB. Decoding runs on the caller's thread: the inputs are
// single pictures the user chose.
#include <QtCore/QByteArray>
#include <QtCore/QSize>

#include <optional>

namespace sticker_images {
constexpr qint64 kPassThroughBytes = 2 * 1024 * 1024;
constexpr int kTargetSide = 1600;

// None when the bytes do not decode or cannot be encoded again.
std::optional<QByteArray> normalizeImageToPng(const QByteArray& bytes);
// The brand of the first ISO media box names HEIC or HEIF.
bool isLikelyHeic(const QByteArray& bytes);
// Width and height from a PNG header; none for a short header or a zero side.
std::optional<QSize> pngDimensions(const QByteArray& bytes);
}  // namespace sticker_images
