#include "widgets/edge_resize_handle.h"

#include "utils/color_utils.h"

QColor EdgeResizeHandleStyle::resolvedFill() const {
    const QColor base = hasFillColor_ ? fillColor_
                        : QVrelativeLuminance(color_) > 0.5 ? QColor::fromRgb(0xFF1B1B1B)
                                                            : QColor(Qt::white);
    return QVwithOpacity(base, active_ ? 0.66 : 0.5);
}

QColor EdgeResizeHandleStyle::borderColor() const { return QVwithOpacity(color_, active_ ? 1.0 : 0.9); }
