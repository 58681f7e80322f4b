#pragma once
// The selection toolbar's side without a window: where the bar and its side
// panels go around the selected decoration, which buttons a decoration gets,
// and the colour texts every decoration colour goes through.
#include "models/decoration.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

namespace decoration_color {

// "#RRGGBB" or "#AARRGGBB" (the "#" may be missing, blanks around it are
// dropped); anything else, the 3-digit form included, is no colour.
std::optional<QColor> colorFromHex(const std::optional<QString>& text);
// "#" and the low 24 bits in upper-case hex; the alpha is dropped.
QString argbToHex(quint32 argb);
// The 24 colours of the panel, in display order.
const QList<QColor>& palette();

}  // namespace decoration_color

// Which colour a pick sets: "tint_color", "bg_color" or "text_color".
enum class DecorationColorPurpose { stickerTint, stickyBg, stickyText };
QString extrasKeyFor(DecorationColorPurpose purpose);

// The bar is 48 high and centred for a width of 360.
QPointF decorationToolbarBarPos(const QRectF& selection, QSizeF bounds);
// Beside the selection where there is room (right first), else by the bar.
QPointF decorationToolbarPanelPos(const QRectF& selection, QSizeF bounds, QSizeF panel);

struct DecorationToolbarButtons {
    bool canEdit = false;
    bool showColorButton = true;
    bool colorButtonIsFilter = false;
    bool isStamp = false;
    bool isUserSticker = false;
    bool isAnchored = false;
    DecorationColorPurpose colorPurpose = DecorationColorPurpose::stickerTint;
};
DecorationToolbarButtons decorationToolbarButtonsFor(const Decoration& d);

// A user sticker's photo panel committed: the caption in "text", the frame
// as "render" "polaroid" (off removes it), the filter under both keys; a frame
// turned on or off keeps the box's size by rescaling (36 ↔ 96 wide, held to
// [0.1, 5]). Values not given stay as they are.
struct PhotoEdit {
    std::optional<QString> caption;
    std::optional<bool> frameOn;
    std::optional<QString> filter;
};
struct PhotoEditResult {
    Json extras;
    std::optional<DecorationTransform> transform;
};
PhotoEditResult photoEditResult(const Decoration& d, const PhotoEdit& edit);

// A sticky note's paper and ink: its stored colours, else yellow and near-black.
QColor stickyNoteBackground(const Decoration& d);
QColor stickyNoteTextColor(const Decoration& d);
