#pragma once
// Colour matrices for photo filters and the tint hue shift of image stickers,
// and the instant-photo card's size, which follows the photo's aspect.
#include <QtCore/QByteArray>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <array>
#include <optional>

// 4 rows × 5 columns, channels in 0..255 (the fifth column is an offset).
using ColorMatrix = std::array<double, 20>;

// The filter of this name, or none for "none" and every unknown name.
std::optional<ColorMatrix> polaroidColorFilter(const std::optional<QString>& name);
// W3C feColorMatrix hueRotate by `radians`.
ColorMatrix hueRotateMatrix(double radians);
QImage applyColorMatrix(const QImage& image, const ColorMatrix& m);
QImage maybePolaroidFilter(const QString& filter, const QImage& image);
// Rotated by the tint's hue; unchanged for no colour or a saturation ≤ 0.05.
QImage applyStickerHueShift(const QImage& image, const std::optional<QString>& tint);

// "#RRGGBB" or "#AARRGGBB" ("#" optional); none for anything else.
std::optional<QColor> decorationColorFromHex(const std::optional<QString>& text);

// The library's largest side: bigger images are refused before decoding.
inline constexpr int kStickerMaxDimension = 2048;

// Card (W, H) for a width W: W × (0.045W + 0.91W / a + 0.22W), a from the
// process-wide cache (1 until learned), held to 0.5 … 2.
QSizeF polaroidCardSize(const QString& resourceId, double width = 96);
// Learns a photo's aspect from its header only; false (nothing stored) for
// unreadable bytes or a side above kStickerMaxDimension.
bool learnPolaroidAspect(const QString& resourceId, const QByteArray& bytes);
std::optional<double> knownPolaroidAspect(const QString& resourceId);
void forgetPolaroidAspects();  // tests
