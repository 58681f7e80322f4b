#include "utils/text_stats.h"


namespace {

bool isCjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) ||    // CJK unified ideographs
           (c >= 0x3400 && c <= 0x4DBF) ||    // extension A
           (c >= 0xF900 && c <= 0xFAFF) ||    // compatibility ideographs
           (c >= 0x20000 && c <= 0x2A6DF) ||  // extension B
           (c >= 0x2A700 && c <= 0x2B73F) ||  // extension C
           (c >= 0x2B740 && c <= 0x2B81F) ||  // extension D
           (c >= 0x2B820 && c <= 0x2CEAF) ||  // extension E
           (c >= 0x3040 && c <= 0x309F) ||    // Hiragana
           (c >= 0x30A0 && c <= 0x30FF) ||    // Katakana
           (c >= 0xAC00 && c <= 0xD7AF);      // Hangul syllables
}

// "q.r" from a count of tenths.
QString tenths(qint64 t) { return QString::number(t / 10) + QLatin1Char('.') + QString::number(t % 10); }

// n / unit rounded to a whole number, halves away from zero (n >= 0).
qint64 roundedDiv(qint64 n, qint64 unit) { return n / unit + ((n % unit) * 2 >= unit ? 1 : 0); }

}  // namespace

bool isEcmaSpace(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

int countCharacters(const QString& text) {
    int n = 0;
    // A surrogate is never white space: each half counts as a unit.
    for (QChar c : text) {
        if (!isEcmaSpace(c.unicode())) ++n;
    }
    return n;
}

int countWords(const QString& text) {
    // One pass: a CJK character is a word and also ends the Western word
    // before it; a Western word is a run of non-space characters.
    int words = 0;
    bool inWord = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text.at(i).unicode();
        // A character outside the BMP is one word, not two halves.
        if (QChar::isHighSurrogate(c) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (isCjk(c)) {
            ++words;
            inWord = false;
        } else if (isEcmaSpace(c)) {
            inWord = false;
        } else if (!inWord) {
            ++words;
            inWord = true;
        }
    }
    return words;
}

int countMarkdownWords(const QString& text) {
    // A run of non-space characters is a word when it holds a letter or digit,
    // but not a list's number ("1." or "2)") first on its line.
    int words = 0;
    bool lineStart = true;
    qsizetype runStart = -1;
    bool runHasWord = false;
    const auto endRun = [&](qsizetype end) {
        if (runStart < 0) return;
        const QStringView run = QStringView(text).mid(runStart, end - runStart);
        bool listNumber = lineStart && run.size() >= 2 && (run.back() == u'.' || run.back() == u')');
        for (qsizetype k = 0; listNumber && k + 1 < run.size(); ++k) listNumber = run.at(k).isDigit();
        if (runHasWord && !listNumber) ++words;
        lineStart = false;
        runStart = -1;
        runHasWord = false;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text.at(i).unicode();
        const qsizetype at = i;
        if (QChar::isHighSurrogate(c) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (isCjk(c)) {
            endRun(at);
            ++words;
            lineStart = false;
        } else if (isEcmaSpace(c)) {
            endRun(at);
            if (c == u'\n') lineStart = true;
        } else {
            if (runStart < 0) runStart = at;
            if (QChar::isLetterOrNumber(c)) runHasWord = true;
        }
    }
    endRun(size);
    return words;
}

QString compactNumber(qint64 n) {
    if (n < 0) return QStringLiteral("0");
    if (n < 1000) return QString::number(n);
    if (n < 10000) return tenths(roundedDiv(n, 100)) + QLatin1Char('k');
    if (n < 1000000) return QString::number(roundedDiv(n, 1000)) + QLatin1Char('k');
    return tenths(roundedDiv(n, 100000)) + QLatin1Char('M');
}
