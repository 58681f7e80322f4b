#pragma once
// How every kind of decoration looks, painted with QPainter: stickers, tape,
// stamps, instant-photo cards and sticky notes. The layer over the page and
// every export (PDF, Word, print, canvases, picker tiles) draw through
// buildDecorationVisualForExport, so a decoration looks the same everywhere.
#include "models/decoration.h"

#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <functional>
#include <optional>

class QPainter;

// The finished look of one decoration: a box of size() at the origin. Paint
// may reach outside the box (shadows, a lean, rotation): bounds() says where.
class DecorationVisual {
public:
    DecorationVisual() = default;
    DecorationVisual(QSizeF size, QRectF bounds, std::function<void(QPainter&)> paintBox);

    QSizeF size() const { return size_; }
    QRectF bounds() const;
    double opacity() const { return opacity_; }
    double rotation() const { return rotation_; }
    // Opacity below 1 or a rotation other than 0.
    bool isWrapped() const { return opacity_ < 1 || rotation_ != 0; }
    DecorationVisual withOpacity(double opacity) const;
    DecorationVisual rotatedBy(double radians) const;

    // Paints the box with its top-left at the painter's origin.
    void paint(QPainter& p) const;
    // bounds() rendered at this ratio, transparent around the visual; its
    // top-left sits at bounds().topLeft() from the box's.
    QImage toImage(double pixelRatio = 1) const;

private:
    QSizeF size_;
    QRectF bounds_;
    std::function<void(QPainter&)> paint_;
    double opacity_ = 1;
    double rotation_ = 0;
};

// The visual of `d` on paper of `paperColorHex`, at its transform scale times
// fontScale, with its opacity and rotation. noteId is needed for the vault
// copy of a user sticker and the note-lock check.
DecorationVisual buildDecorationVisualForExport(const Decoration& d, const QString& paperColorHex, double fontScale = 1,
                                                const QString& noteId = {});
// The unscaled box: sticky note 120 × 120, tape 93.6 × 19.8, photo card
// 96 × (4.32 + 87.36 / a + 21.12), anything else 36 × 36.
QSizeF decorationBaseSizeForExport(const Decoration& d);

// Pieces the layer and the panels share.
QColor decorationKindColor(DecorationKind kind);
// The fixed lean of icon stickers and photo cards, ±0.052 rad.
double stickerVisualTilt(const QString& resourceId);
// "DONE", "已阅", …; none for other ids.
std::optional<QString> defaultStampLabel(const QString& resourceId);
// The Material glyph of a built-in icon sticker; none for other ids.
std::optional<char32_t> stickerIconCodePoint(const QString& resourceId);
// Painted into a box of that size.
void paintTapeRibbon(QPainter& p, const QSizeF& box, const QColor& color, const QString& pattern);
QColor tapeColorOf(const std::optional<QString>& tint, const std::optional<QString>& tapeColor);
// The dashed orange outline over a decoration lying inside a canvas block
// (an older placement); nothing for a box too small to hold it.
void paintLegacyCanvasHint(QPainter& p, const QSizeF& box);
void paintStickyNote(QPainter& p, double s, const std::optional<QString>& text, const std::optional<QString>& bg,
                     const std::optional<QString>& fg, bool locked);
