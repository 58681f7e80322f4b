#pragma once
// Cleaning of texts that outside clients send. Lengths are UTF-16 units,
// counted before cleaning; a cut never splits a surrogate pair, so the kept
// text may be one unit shorter than the limit.
#include <QtCore/QString>

class InputSanitizer {
public:
    static constexpr int kMaxContentLength = 8388608;
    static constexpr int kMaxTitle = 500;
    static constexpr int kMaxSubtitle = 200;
    static constexpr int kMaxTagName = 100;

    // Markup tags removed, trimmed.
    static QString sanitizeTitle(const QString& text) { return clean(text, kMaxTitle); }
    static QString sanitizeSubtitle(const QString& text) { return clean(text, kMaxSubtitle); }
    static QString sanitizeTagName(const QString& text) { return clean(text, kMaxTagName); }

    // Markdown keeps its markup; elements that run script or embed foreign
    // content go with their bodies, lone openers of them and "on…" event
    // attributes go too, everywhere (code included).
    static QString sanitizeMarkdown(const QString& text);

    // The first maxLength units, one fewer when the cut would split a pair.
    static QString cutAtCodePoint(const QString& text, int maxLength);

private:
    static QString clean(const QString& text, int maxLength);
};
