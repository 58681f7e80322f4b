#include "utils/input_sanitizer.h"

#include <QtCore/QRegularExpression>

#include <array>

namespace detail_input_sanitizer {

// Lower-cases ASCII only, so positions stay those of the text (full case
// mapping may lengthen a character).
QString asciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// "<name" at i ending at a word boundary (the text is lower-cased ASCII).
bool opensTag(const QString& lower, qsizetype i, QStringView name) {
    if (lower.at(i) != u'<' || !QStringView(lower).mid(i + 1).startsWith(name)) return false;
    const qsizetype after = i + 1 + name.size();
    return after >= lower.size() || !isWordChar(lower.at(after));
}

// Scans left to right like a replace-all of "<name\b[^>]*>" followed by
// (elements) the shortest run up to "</name>". The searches for '>' and the
// closers only ever move forward, so a text full of openers without closers
// stays linear.
QString removeTags(const QString& text, bool withBody) {
    static constexpr std::array<QStringView, 6> kNames = {u"script", u"iframe", u"object", u"embed", u"form", u"style"};
    const qsizetype namesUsed = withBody ? 6 : 5;
    const QString lower = asciiLower(text);
    std::array<qsizetype, 6> nextClose;
    nextClose.fill(-2);
    qsizetype nextGt = -2;
    QString out;
    qsizetype copied = 0;
    qsizetype i = lower.indexOf(u'<');
    while (i >= 0 && i < lower.size()) {
        qsizetype end = -1;
        for (qsizetype n = 0; n < namesUsed && end < 0; ++n) {
            if (!opensTag(lower, i, kNames[n])) continue;
            const qsizetype from = i + 1 + kNames[n].size();
            if (nextGt != -1 && nextGt < from) nextGt = lower.indexOf(u'>', from);
            if (nextGt < 0) break;
            if (!withBody) {
                end = nextGt + 1;
                break;
            }
            const QString closer = QStringLiteral("</") + kNames[n].toString() + u'>';
            if (nextClose[n] != -1 && nextClose[n] < nextGt + 1) nextClose[n] = lower.indexOf(closer, nextGt + 1);
            if (nextClose[n] >= 0) end = nextClose[n] + closer.size();
        }
        if (end < 0) {
            i = lower.indexOf(u'<', i + 1);
            continue;
        }
        out += QStringView(text).mid(copied, i - copied);
        copied = end;
        i = lower.indexOf(u'<', end);
    }
    if (copied == 0) return text;
    out += QStringView(text).mid(copied);
    return out;
}

}  // namespace detail_input_sanitizer

QString InputSanitizer::cutAtCodePoint(const QString& text, int maxLength) {
    if (text.size() <= maxLength) return text;
    qsizetype keep = maxLength;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate()) --keep;
    return text.left(keep);
}

QString InputSanitizer::clean(const QString& text, int maxLength) {
    static const QRegularExpression markup(QStringLiteral("<[^>]+>"));
    QString out = cutAtCodePoint(text, maxLength);
    out.remove(markup);
    return out.trimmed();
}

QString InputSanitizer::sanitizeMarkdown(const QString& text) {
    static const QRegularExpression eventAttrs(QStringLiteral("\\bon\\w+\\s*=\\s*['\"][^'\"]*['\"]"),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::UseUnicodePropertiesOption);
    QString out = cutAtCodePoint(text, kMaxContentLength);
    out = detail_input_sanitizer::removeTags(out, true);
    out = detail_input_sanitizer::removeTags(out, false);
    if (out.contains(QLatin1String("on"), Qt::CaseInsensitive)) out.remove(eventAttrs);
    return out;
}
