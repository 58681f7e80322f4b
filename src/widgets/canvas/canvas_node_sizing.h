#pragma once
// How large a text card or a note reference card should be for its content,
// measured with Qt's text layout in the whiteboard's font.
#include "models/canvas/canvas_data.h"

#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <optional>

// None for nodes whose size is not measured (other types, a text card with
// no text but white space). Without a maximum width, 320.
std::optional<QSizeF> estimateCanvasNodeContentSize(const CanvasNode& node, const QString& fontFamily,
                                                    std::optional<double> maxWidth, double fontSize);
