#pragma once
// JSON text written straight into a buffer, byte for byte as nlohmann's
// compact dump writes the same values: large documents (the vault index, the
// derived index) are written without building a JSON tree first, which cost
// more than the rest of their save.
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstring>
#include <string_view>

namespace json_fast {

// A quoted, escaped JSON string of UTF-8 bytes (no ensure_ascii). False, with
// nothing appended, when the bytes are not valid UTF-8: the caller then lets
// nlohmann write them, with its replacement rule.
bool appendEscaped(QByteArray& out, const char* p, qsizetype n);
void appendText(QByteArray& out, const QString& s);
void appendTextList(QByteArray& out, const QStringList& list);
void appendInt(QByteArray& out, qint64 v);
// Any value; reals and binary values in nlohmann's own number format.
void appendJson(QByteArray& out, const Json& v);
// Members [from, to) of an object, comma-separated and without its braces,
// as appendJson writes them: a large object can be written in pieces on
// several threads.
void appendMembers(QByteArray& out, const Json& object, size_t from, size_t to);

// The same texts appended through a pointer into room the buffer already
// has: megabytes of small pieces cost a call and a check each through
// QByteArray's own append. The buffer is longer than what is written until
// the writer is gone (or finish() is called), and then cut to it.
class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out), used_(out.size()) { base_ = out_.data(); }
    ~Writer() { finish(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void finish() { out_.truncate(used_); }

    void raw(const char* p, qsizetype n) {
        std::memcpy(room(n), p, size_t(n));
        used_ += n;
    }
    // A literal piece of JSON, such as ",\"title\":".
    template <size_t N>
    void literal(const char (&s)[N]) {
        raw(s, qsizetype(N - 1));
    }
    void put(char c) {
        *room(1) = c;
        ++used_;
    }
    void bytes(QByteArrayView v) { raw(v.data(), v.size()); }
    // A NUL-terminated piece, such as a key or a type name.
    void cstr(const char* s) { raw(s, qsizetype(std::strlen(s))); }
    // Takes back the last n bytes written.
    void chop(qsizetype n) { used_ -= n; }
    // What the buffer holds so far, and a new start at its beginning with its
    // room kept: a long text handed on piece by piece as it is written.
    QByteArrayView written() const { return QByteArrayView(base_, used_); }
    void restart() { used_ = 0; }
    // appendText(), appendEscaped() (false and nothing written for bytes
    // that are not UTF-8), appendInt() and appendJson() through the writer.
    void text(QStringView s);
    bool escaped(const char* p, qsizetype n);
    void integer(qint64 v);
    void unsignedInteger(quint64 v);
    void json(const Json& v);
    void members(const Json& object, size_t from, size_t to);

private:
    char* room(qsizetype n) {
        if (used_ + n > out_.size()) grow(n);
        return base_ + used_;
    }
    void grow(qsizetype n);
    // Lets a function of the buffer append to it, for the rare values only
    // they write.
    template <class F>
    void viaBuffer(F&& f) {
        out_.truncate(used_);
        f(out_);
        used_ = out_.size();
        base_ = out_.data();
    }

    QByteArray& out_;
    qsizetype used_;
    char* base_;
};

}  // namespace json_fast
