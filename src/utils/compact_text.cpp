#include "utils/compact_text.h"

#include "utils/ascii_text.h"
#include "utils/json_fast_write.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool fitsLatin1(QStringView text) {
    const char16_t* const units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time: one above U+00FF rules Latin-1 out.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF00)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
    }
#endif
    return std::none_of(units + i, units + n, [](char16_t c) { return c > 0xFF; });
}

// Bytes of the text in UTF-8; a surrogate pair takes four, two a unit.
qsizetype utf8Bytes(QStringView text) {
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes += u < 0x80 ? 1 : u < 0x800 || QChar::isSurrogate(u) ? 2 : 3;
    }
    return bytes;
}

bool isAscii(const QByteArray& bytes) { return isAsciiText(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

}  // namespace

CompactText::Form CompactText::formOf(QStringView text) {
    if (fitsLatin1(text)) return Form::Latin1;
    // A lone surrogate has no UTF-8 form to come back from.
    if (!text.isValidUtf16()) return Form::Utf16;
    return utf8Bytes(text) < 2 * text.size() ? Form::Utf8 : Form::Utf16;
}

qsizetype CompactText::bytesIn(QStringView text, Form form) {
    switch (form) {
    case Form::Latin1: return text.size();
    case Form::Utf16: return 2 * text.size();
    case Form::Utf8: return utf8Bytes(text);
    }
    return 0;
}

void CompactText::writeIn(QStringView text, Form form, char* out) {
    const char16_t* const units = text.utf16();
    const qsizetype n = text.size();
    switch (form) {
    case Form::Latin1: {
        qsizetype k = 0;
#if defined(__SSE2__)
        for (; k + 8 <= n; k += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(v, v));
        }
#endif
        std::transform(units + k, units + n, out + k, [](char16_t c) { return char(c); });
        return;
    }
    case Form::Utf16:
        std::copy_n(reinterpret_cast<const char*>(units), 2 * n, out);
        return;
    case Form::Utf8:
        // Only valid UTF-16 is kept so (formOf).
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = units[i];
            if (QChar::isHighSurrogate(c) && i + 1 < n) c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
            if (c < 0x80) {
                *out++ = char(c);
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else {
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            }
        }
        return;
    }
}

CompactText CompactText::fromUtf8(std::string_view bytes) {
    CompactText out;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.bytes_ = QByteArray(bytes.data(), qsizetype(bytes.size()));
    } else {
        out.assign(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    }
    return out;
}

QString CompactText::toString() const {
    switch (form_) {
    case Form::Latin1: return QString::fromLatin1(bytes_);
    case Form::Utf16: return QString(reinterpret_cast<const QChar*>(bytes_.constData()), bytes_.size() / 2);
    case Form::Utf8: return QString::fromUtf8(bytes_);
    }
    return {};
}

qsizetype CompactText::size() const {
    switch (form_) {
    case Form::Latin1: return bytes_.size();
    case Form::Utf16: return bytes_.size() / 2;
    case Form::Utf8: {
        // A unit for each character but for the continuation bytes, two for one of four bytes.
        qsizetype units = 0;
        for (const char c : bytes_) {
            const auto b = static_cast<unsigned char>(c);
            units += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
        }
        return units;
    }
    }
    return 0;
}

void CompactText::toStringInto(QString& out) const {
    switch (form_) {
    case Form::Latin1:
        out = QLatin1StringView(bytes_.constData(), bytes_.size());
        return;
    case Form::Utf16:
        out.resize(bytes_.size() / 2);
        std::memcpy(out.data(), bytes_.constData(), size_t(bytes_.size() / 2) * sizeof(QChar));
        return;
    case Form::Utf8: {
        // Never more units than bytes.
        out.resize(bytes_.size());
        QStringDecoder decode(QStringDecoder::Utf8);
        QChar* const end = decode.appendToBuffer(out.data(), QByteArrayView(bytes_));
        out.resize(end - out.constData());
        return;
    }
    }
}

std::optional<CompactText::ByteRun> CompactText::find(QStringView part, qsizetype from) const {
    if (part.isEmpty() || from < 0 || from > bytes_.size()) return std::nullopt;
    if (form_ == Form::Utf16) {
        // Runs of UTF-16 start at a unit.
        if (from % 2) return std::nullopt;
        const QStringView units(reinterpret_cast<const char16_t*>(bytes_.constData()), bytes_.size() / 2);
        const qsizetype at = units.indexOf(part, from / 2);
        if (at < 0) return std::nullopt;
        return ByteRun{2 * at, 2 * part.size()};
    }
    // A part the form cannot write is in no text of that form.
    if (form_ == Form::Latin1 ? !fitsLatin1(part) : !part.isValidUtf16()) return std::nullopt;
    QVarLengthArray<char, 256> written(bytesIn(part, form_));
    writeIn(part, form_, written.data());
    // Valid UTF-8 found in valid UTF-8 starts and ends on a character.
    const qsizetype at = QByteArrayView(bytes_).indexOf(QByteArrayView(written.data(), written.size()), from);
    const qsizetype size = written.size();
    if (at < 0) return std::nullopt;
    return ByteRun{at, size};
}

QString CompactText::slice(ByteRun run) const {
    const char* const at = bytes_.constData() + run.at;
    switch (form_) {
    case Form::Latin1: return QString::fromLatin1(at, run.size);
    case Form::Utf16: return QString(reinterpret_cast<const QChar*>(at), run.size / 2);
    case Form::Utf8: return QString::fromUtf8(at, run.size);
    }
    return {};
}

void CompactText::assign(const QString& text) {
    form_ = formOf(text);
    bytes_ = QByteArray(bytesIn(text, form_), Qt::Uninitialized);
    writeIn(text, form_, bytes_.data());
}

void CompactText::appendJsonText(QByteArray& out) const {
    // Latin-1 above ASCII is no UTF-8 (and a pair of such bytes may look like it).
    const bool utf8 = form_ == Form::Utf8 || (form_ == Form::Latin1 && isAscii(bytes_));
    if (utf8 && json_fast::appendEscaped(out, bytes_.constData(), bytes_.size())) return;
    json_fast::appendText(out, toString());
}

void CompactText::appendJsonText(json_fast::Writer& out) const { appendJsonText(out, {0, bytes_.size()}); }

void CompactText::appendJsonText(json_fast::Writer& out, ByteRun run) const {
    const char* const at = bytes_.constData() + run.at;
    const bool utf8 =
        form_ == Form::Utf8 || (form_ == Form::Latin1 && isAsciiText(at, static_cast<std::size_t>(run.size)));
    if (utf8 && out.escaped(at, run.size)) return;
    // Wide text is written from its own units: a copy of a note's whole text
    // for each save cost as much as the writing.
    if (form_ == Form::Utf16) {
        out.text(QStringView(reinterpret_cast<const char16_t*>(at), run.size / 2));
        return;
    }
    out.text(slice(run));
}
