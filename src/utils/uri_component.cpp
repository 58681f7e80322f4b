#include "utils/uri_component.h"

namespace tessik::detail_uri_component {

bool isUnescaped(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
    switch (c) {
    case u'-': case u'_': case u'.': case u'!': case u'~': case u'*': case u'\'': case u'(': case u')':
        return true;
    default:
        return false;
    }
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The byte of "%XY" at `at`, or -1.
int escapedByte(const QString& text, qsizetype at) {
    if (at + 2 >= text.size() || text.at(at) != u'%') return -1;
    const int hi = hexValue(text.at(at + 1).unicode());
    const int lo = hexValue(text.at(at + 2).unicode());
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace tessik::detail_uri_component

std::optional<QString> encodeUriComponent(const QString& text) {
    using namespace tessik::detail_uri_component;
    static const char* const hex = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (isUnescaped(c)) {
            out.append(QChar(c));
            continue;
        }
        char32_t cp = c;
        if (QChar::isLowSurrogate(c)) return std::nullopt;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode())) return std::nullopt;
            cp = QChar::surrogateToUcs4(c, text.at(i + 1).unicode());
            ++i;
        }
        const QByteArray bytes = QString::fromUcs4(&cp, 1).toUtf8();
        for (const char b : bytes) {
            const auto u = static_cast<unsigned char>(b);
            out.append(u'%');
            out.append(QLatin1Char(hex[u >> 4]));
            out.append(QLatin1Char(hex[u & 15]));
        }
    }
    return out;
}

std::optional<QString> decodeUriComponent(const QString& text) {
    using namespace tessik::detail_uri_component;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'%') {
            out.append(text.at(i));
            continue;
        }
        const int first = escapedByte(text, i);
        if (first < 0) return std::nullopt;
        i += 2;
        if (first < 0x80) {
            out.append(QChar(char16_t(first)));
            continue;
        }
        // The lead byte's count of continuation bytes; 10xxxxxx and 11111xxx cannot lead.
        int more = 0;
        char32_t cp = 0;
        if ((first & 0xE0) == 0xC0) {
            more = 1;
            cp = first & 0x1F;
        } else if ((first & 0xF0) == 0xE0) {
            more = 2;
            cp = first & 0x0F;
        } else if ((first & 0xF8) == 0xF0) {
            more = 3;
            cp = first & 0x07;
        } else {
            return std::nullopt;
        }
        for (int k = 0; k < more; ++k) {
            const int next = escapedByte(text, i + 1);
            if (next < 0 || (next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | char32_t(next & 0x3F);
            i += 3;
        }
        // Overlong forms, surrogates and code points past U+10FFFF are malformed.
        static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[more] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
        out.append(QString::fromUcs4(&cp, 1));
    }
    return out;
}
