#pragma once
// The codec's patterns are written in ECMAScript syntax, the dialect the
// stored formats were defined with. QRegularExpression (PCRE2) reads most of
// it the same way; the differences are rewritten here once: "\s" is the
// ECMAScript white-space set (Unicode spaces included), "." stops at every
// line terminator, "$" without multiline means the end of the text only, and
// "\b", "\w", "\d" stay ASCII.
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

namespace doc_codec {

// ECMAScript source to an equivalent PCRE2 pattern. With `multiline` (the
// "m" flag), "^" and "$" also match at the ECMAScript line terminators.
QString ecmaToPcre(const QString& ecmaSource, bool multiline = false);
QRegularExpression ecmaRegex(const QString& ecmaSource, bool ignoreCase = false);

// Every pattern the codec matches with, by name, so tests can run the same
// sources through an ECMAScript engine and compare.
struct NamedPattern {
    QString name;
    QString source;  // ECMAScript
    bool ignoreCase = false;
};
const QList<NamedPattern>& codecPatterns();
// The compiled pattern of that name; asserts that it exists.
const QRegularExpression& codecPattern(const QString& name);

// Trimming as the editor means it: Unicode white space at both ends
// (U+200B is not white space).
bool isCodecSpace(QChar c);
QString codecTrimmed(const QString& s);

}  // namespace doc_codec
