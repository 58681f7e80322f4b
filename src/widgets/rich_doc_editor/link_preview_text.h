#pragma once
// The note preview card's body: its Markdown as rich text for a QML Text.
#include <QtCore/QString>
#include <QtGui/QColor>

// Read by Qt's Markdown reader and styled for the card (body 12.5, headings
// 14 and 13 bold, code 11 monospace on a faint ink, quotes on a faint ink).
// Every image becomes a grey icon and "[Image]": a preview loads nothing.
QString linkPreviewRichText(const QString& markdown, const QColor& text, const QColor& ink);
