#pragma once
// What the drawing and the page's handwriting share to open their colour and
// width popovers: the item whose QML engine builds them, text as a QML
// string, and the popovers' sources with their captions in the shown language.
#include <QtCore/QString>
#include <QtGui/QColor>

class QQuickItem;

namespace ink_popover {

// The nearest item, this one or above it, that has a QML engine; null without.
QQuickItem* engineItem(QQuickItem* item);
// Text as a QML string literal.
QString qmlString(const QString& text);
// An InkColorPopover starting at `startArgb`; the eyedropper's button only when offered.
QString colorSource(const QColor& ink, quint32 startArgb, bool eyedropper);
// An InkWidthPopover drawing its samples in `stroke`.
QString widthSource(const QColor& ink, const QColor& stroke, double startWidth);

}  // namespace ink_popover
