#pragma once
// Text held for a long time that is mostly read whole: one byte a character
// when every character fits in Latin-1 (most notes' text); else UTF-8 when
// that is shorter than UTF-16 (Latin text with a few other characters, such
// as a Chinese line in an English note), else UTF-16 as QString keeps it.
// Half the memory of a QString for such text, the same characters back.
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>
#include <string_view>
#include <utility>

namespace json_fast {
class Writer;
}

class CompactText {
public:
    // Bytes of the text, as find() gives them.
    struct ByteRun {
        qsizetype at = 0;
        qsizetype size = 0;
    };

    CompactText() = default;
    CompactText(const QString& text) { assign(text); }
    CompactText& operator=(const QString& text) {
        assign(text);
        return *this;
    }

    // The one form a text is kept in, so that equal texts have equal bytes.
    enum class Form : unsigned char { Latin1, Utf16, Utf8 };
    static Form formOf(QStringView text);
    // The bytes of the text in `form`, and the text written so into `out`
    // (that many bytes, UTF-16 at an even address).
    static qsizetype bytesIn(QStringView text, Form form);
    static void writeIn(QStringView text, Form form, char* out);

    // UTF-8 bytes; text of ASCII only is kept without a detour through
    // UTF-16.
    static CompactText fromUtf8(std::string_view bytes);
    // Bytes already in the text's form (formOf). A part of a block shared
    // with other texts keeps the block.
    static CompactText fromForm(QByteArray bytes, Form form) {
        CompactText out;
        out.bytes_ = std::move(bytes);
        out.form_ = form;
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
    // The same of a run find() gave.
    void appendJsonText(json_fast::Writer& out, ByteRun run) const;

    // Where `part` is written in this text's bytes at or after byte `from`:
    // its first byte and its bytes, or none when the text does not hold it
    // there or its form cannot write it. A text kept beside this one (a
    // heading of the note's text) can then be kept as that place alone.
    std::optional<ByteRun> find(QStringView part, qsizetype from = 0) const;
    // The characters of a run find() gave.
    QString slice(ByteRun run) const;

    // Its bytes, for a reader that fetches them ahead.
    const char* constData() const { return bytes_.constData(); }
    bool isEmpty() const { return bytes_.isEmpty(); }
    // Characters (UTF-16 code units).
    qsizetype size() const;

    bool operator==(const CompactText& o) const { return form_ == o.form_ && bytes_ == o.bytes_; }
    bool operator==(const QString& o) const { return toString() == o; }

private:
    void assign(const QString& text);

    QByteArray bytes_;
    Form form_ = Form::Latin1;
};
