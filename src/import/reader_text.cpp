#include "import/reader_text.h"

namespace reader_text {

bool isWhiteSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString trimmedStart(const QString& s) {
    qsizetype a = 0;
    while (a < s.size() && isWhiteSpace(s[a].unicode())) ++a;
    return a == 0 ? s : s.mid(a);
}

QString trimmedEnd(const QString& s) {
    qsizetype b = s.size();
    while (b > 0 && isWhiteSpace(s[b - 1].unicode())) --b;
    return b == s.size() ? s : s.left(b);
}

QString trimmed(const QString& s) { return trimmedStart(trimmedEnd(s)); }

bool isBlank(const QString& s) {
    for (QChar c : s)
        if (!isWhiteSpace(c.unicode())) return false;
    return true;
}

QRegularExpression pattern(const QString& re, QRegularExpression::PatternOptions options) {
    static const QString inClass = QStringLiteral("\\s\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                                  "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
    QString out;
    out.reserve(re.size() + 16);
    bool klass = false;
    for (qsizetype i = 0; i < re.size(); ++i) {
        const QChar c = re[i];
        if (c == u'\\' && i + 1 < re.size()) {
            if (re[i + 1] == u's') {
                out += klass ? inClass : u'[' + inClass + u']';
            } else {
                out += c;
                out += re[i + 1];
            }
            ++i;
            continue;
        }
        if (c == u'[' && !klass) {
            klass = true;
            out += c;
            // A "]" first in a class (or after "^") is a member, not its end.
            if (i + 1 < re.size() && re[i + 1] == u'^') out += re[++i];
            if (i + 1 < re.size() && re[i + 1] == u']') out += re[++i];
            continue;
        }
        if (c == u']' && klass) klass = false;
        out += c;
    }
    QRegularExpression compiled(out, options);
    compiled.optimize();
    return compiled;
}

}  // namespace reader_text
