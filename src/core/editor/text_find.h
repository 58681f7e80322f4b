#pragma once
// The editor's find over user queries: a literal text or an ECMAScript-style
// pattern, optionally whole words only, compiled once per search and run
// over one text at a time. A pattern that backtracks without end stops at a
// match limit and reports an error instead of freezing the editor.
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace editor_find {

struct FindOptions {
    bool caseSensitive = false;
    bool wholeWord = false;
    bool useRegex = false;
};

// [start, end) in UTF-16 units; start == end for a zero-length match.
struct TextMatch {
    int start = 0;
    int end = 0;
    bool operator==(const TextMatch&) const = default;
};

// Every character that means something in a pattern gets a backslash.
QString escapeForPattern(const QString& literal);
// A word edge is any character but an ASCII letter, digit or underscore.
QString wrapWholeWord(const QString& pattern);
// The ECMAScript source the query stands for under these options.
QString findPatternSource(const QString& query, const FindOptions& options);

class FindPattern {
public:
    // Steps one match attempt may take before the search gives up.
    static constexpr quint32 kMatchLimit = 1'000'000;

    FindPattern(const QString& query, const FindOptions& options);
    ~FindPattern();
    FindPattern(FindPattern&&) noexcept;
    FindPattern& operator=(FindPattern&&) noexcept;

    bool isValid() const { return code_ != nullptr; }
    // "Regex error: " and what went wrong; empty while none did.
    const QString& error() const { return error_; }

    // The matches of one text in order; a zero-length match moves the search
    // on by one unit. After a runaway match the list is cut short and
    // error() tells why; nothing more matches until a new pattern is made.
    QList<TextMatch> matchAll(const QString& text);

private:
    struct Impl;
    void* code_ = nullptr;
    void* matchData_ = nullptr;
    void* matchContext_ = nullptr;
    QString error_;
};

}  // namespace editor_find
