#pragma once
// Caret steps over UTF-16 text: a caret never rests inside a surrogate pair or
// between a base letter and its combining marks.
#include <QtCore/QString>

namespace docedit {

// Offset of the grapheme boundary after / before `offset` (clamped to the text).
int nextGraphemeBoundary(const QString& text, int offset);
int previousGraphemeBoundary(const QString& text, int offset);
// Moves an offset that falls inside a grapheme cluster back to its start.
int snapToGraphemeBoundary(const QString& text, int offset);
// Word steps as used by Alt/Control with the arrow keys and word deletion.
int nextWordBoundary(const QString& text, int offset);
int previousWordBoundary(const QString& text, int offset);

}  // namespace docedit
