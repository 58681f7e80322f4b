#pragma once
// White space and patterns as the document readers mean them: the Unicode
// White_Space characters and U+FEFF, whatever the regular-expression engine
// or QString::trimmed() count.
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

namespace reader_text {

bool isWhiteSpace(char32_t c);
QString trimmed(const QString& s);
QString trimmedEnd(const QString& s);
QString trimmedStart(const QString& s);
bool isBlank(const QString& s);

// The pattern as written, with each "\s" (in a class or not) widened to the
// white space above; "\d", "\w" and "\b" stay ASCII.
QRegularExpression pattern(const QString& re, QRegularExpression::PatternOptions options = {});

}  // namespace reader_text
