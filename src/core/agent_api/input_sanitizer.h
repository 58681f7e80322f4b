#pragma once
// Cleaning of texts that outside clients send: cut to a length (UTF-16
// units, before cleaning), markup tags removed, trimmed.
#include <QtCore/QString>

class InputSanitizer {
public:
    static constexpr int kMaxTitle = 500;
    static constexpr int kMaxSubtitle = 200;
    static constexpr int kMaxTagName = 100;

    static QString sanitizeTitle(const QString& text) { return clean(text, kMaxTitle); }
    static QString sanitizeSubtitle(const QString& text) { return clean(text, kMaxSubtitle); }
    static QString sanitizeTagName(const QString& text) { return clean(text, kMaxTagName); }

private:
    static QString clean(const QString& text, int maxLength);
};
