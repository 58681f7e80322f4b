#include "utils/compact_text.h"

#include "utils/json_fast_write.h"

#include <algorithm>
#include <cstring>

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
    if (!wide_) return QString::fromLatin1(bytes_);
    return QString(reinterpret_cast<const QChar*>(bytes_.constData()), bytes_.size() / 2);
}

void CompactText::toStringInto(QString& out) const {
    if (!wide_) {
        out = QLatin1StringView(bytes_.constData(), bytes_.size());
        return;
    }
    out.resize(bytes_.size() / 2);
    std::memcpy(out.data(), bytes_.constData(), size_t(bytes_.size() / 2) * sizeof(QChar));
}

void CompactText::assign(const QString& text) {
    // One representation per text, so equal texts have equal bytes.
    wide_ = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    if (wide_) {
        bytes_ = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    } else {
        bytes_ = text.toLatin1();
    }
}

void CompactText::appendJsonText(QByteArray& out) const {
    // Latin-1 above ASCII is no UTF-8 (and a pair of such bytes may look like it).
    const bool ascii = !wide_ && std::all_of(bytes_.cbegin(), bytes_.cend(),
                                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && json_fast::appendEscaped(out, bytes_.constData(), bytes_.size())) return;
    json_fast::appendText(out, toString());
}

void CompactText::appendJsonText(json_fast::Writer& out) const {
    const bool ascii = !wide_ && std::all_of(bytes_.cbegin(), bytes_.cend(),
                                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii && out.escaped(bytes_.constData(), bytes_.size())) return;
    // Wide text is written from its own units: a copy of a note's whole text
    // for each save cost as much as the writing.
    if (wide_) {
        out.text(QStringView(reinterpret_cast<const char16_t*>(bytes_.constData()), bytes_.size() / 2));
        return;
    }
    out.text(toString());
}
