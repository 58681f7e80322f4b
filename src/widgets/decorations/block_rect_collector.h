#pragma once
// Block rectangles of content laid out off screen: the print preview and the
// PDF writers place decorations on pages they lay out themselves, by the
// "block:<id>" anchors the print renderer puts before every block.
#include "services/print/print_document.h"

#include <QtCore/QHash>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

class QTextDocument;

// Each "block:" anchor's block in document coordinates: from its first line
// to where the next block begins (the document's end for the last), the full
// width. A later anchor of the same id replaces an earlier one; "block:"
// alone is the empty id; other anchors are passed over.
QHash<QString, QRectF> collectBlockRects(const QTextDocument& doc);

// Lays the content out once in pages of `size` (as the print layout does),
// paints nothing, and collects its block rectangles.
QHash<QString, QRectF> measureBlockRectsOffscreen(const PrintContent& content, const QSizeF& size);
