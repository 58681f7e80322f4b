#pragma once
// Text held for a long time that is mostly read whole: one byte a character
// when every character fits in Latin-1 (most notes' text), else UTF-16 as
// QString keeps it. Half the memory of a QString for such text, the same
// characters back.
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <string_view>
#include <utility>

namespace json_fast {
class Writer;
}

class CompactText {
public:
    CompactText() = default;
    CompactText(const QString& text) { assign(text); }
    CompactText& operator=(const QString& text) {
        assign(text);
        return *this;
    }

    // UTF-8 bytes; text of ASCII only is kept without a detour through
    // UTF-16.
    static CompactText fromUtf8(std::string_view bytes);
    // Bytes already in the one form assign() gives a text: Latin-1, or
    // UTF-16 when a character is above U+00FF (`wide`). A part of a block
    // shared with other texts keeps the block.
    static CompactText fromForm(QByteArray bytes, bool wide) {
        CompactText out;
        out.bytes_ = std::move(bytes);
        out.wide_ = wide;
        return out;
    }

    QString toString() const;
    operator QString() const { return toString(); }
    // toString() into `out`, whose memory is used again when it is large
    // enough and not shared.
    void toStringInto(QString& out) const;

    // The text as a quoted, escaped JSON string (as json_fast::appendText
    // writes it), without a UTF-16 copy when it is plain ASCII.
    void appendJsonText(QByteArray& out) const;
    void appendJsonText(json_fast::Writer& out) const;

    // Its bytes, for a reader that fetches them ahead.
    const char* constData() const { return bytes_.constData(); }
    bool isEmpty() const { return bytes_.isEmpty(); }
    // Characters (UTF-16 code units).
    qsizetype size() const { return wide_ ? bytes_.size() / 2 : bytes_.size(); }

    bool operator==(const CompactText& o) const { return wide_ == o.wide_ && bytes_ == o.bytes_; }
    bool operator==(const QString& o) const { return toString() == o; }

private:
    void assign(const QString& text);

    QByteArray bytes_;
    bool wide_ = false;
};
