#include "core/editor/text_find.h"

#include "core/doc_codec/ecma_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <utility>

namespace editor_find {

namespace detail_text_find {

QString pcreMessage(int code) {
    PCRE2_UCHAR16 buffer[256];
    const int n = pcre2_get_error_message(code, buffer, 256);
    if (n < 0) return QStringLiteral("error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n);
}

}  // namespace detail_text_find

QString escapeForPattern(const QString& literal) {
    static const QString specials = QStringLiteral("\\^$.*+?()[]{}|/-");
    QString out;
    out.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        if (specials.contains(c)) out += u'\\';
        out += c;
    }
    return out;
}

QString wrapWholeWord(const QString& pattern) {
    return QStringLiteral("(?<![A-Za-z0-9_])(?:") + pattern + QStringLiteral(")(?![A-Za-z0-9_])");
}

QString findPatternSource(const QString& query, const FindOptions& options) {
    QString source = options.useRegex ? query : escapeForPattern(query);
    if (options.wholeWord) source = wrapWholeWord(source);
    return source;
}

FindPattern::FindPattern(const QString& query, const FindOptions& options) {
    using namespace detail_text_find;
    const QString pcre = doc_codec::ecmaToPcre(findPatternSource(query, options), /*multiline=*/true);
    // No UTF mode: like an ECMAScript pattern without the "u" flag, every
    // UTF-16 unit is a character of its own.
    uint32_t flags = 0;
    if (!options.caseSensitive) flags |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pcre.utf16()), PCRE2_SIZE(pcre.size()), flags, &errorCode,
                               &errorOffset, nullptr);
    if (!code) {
        error_ = QStringLiteral("Regex error: ") + pcreMessage(errorCode);
        return;
    }
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter when JIT is missing
    code_ = code;
    matchData_ = pcre2_match_data_create_from_pattern(code, nullptr);
    auto* context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kMatchLimit / 10);
    matchContext_ = context;
}

FindPattern::~FindPattern() {
    if (matchData_) pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData_));
    if (matchContext_) pcre2_match_context_free(static_cast<pcre2_match_context*>(matchContext_));
    if (code_) pcre2_code_free(static_cast<pcre2_code*>(code_));
}

FindPattern::FindPattern(FindPattern&& o) noexcept
    : code_(std::exchange(o.code_, nullptr)),
      matchData_(std::exchange(o.matchData_, nullptr)),
      matchContext_(std::exchange(o.matchContext_, nullptr)),
      error_(std::move(o.error_)) {}

FindPattern& FindPattern::operator=(FindPattern&& o) noexcept {
    if (this != &o) {
        FindPattern dropped(std::move(*this));
        code_ = std::exchange(o.code_, nullptr);
        matchData_ = std::exchange(o.matchData_, nullptr);
        matchContext_ = std::exchange(o.matchContext_, nullptr);
        error_ = std::move(o.error_);
    }
    return *this;
}

QList<TextMatch> FindPattern::matchAll(const QString& text) {
    using namespace detail_text_find;
    QList<TextMatch> out;
    if (!code_ || !error_.isEmpty()) return out;
    auto* code = static_cast<pcre2_code*>(code_);
    auto* data = static_cast<pcre2_match_data*>(matchData_);
    auto* context = static_cast<pcre2_match_context*>(matchContext_);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    PCRE2_SIZE offset = 0;
    while (offset <= length) {
        const int rc = pcre2_match(code, subject, length, offset, 0, data, context);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            error_ = QStringLiteral("Regex error: ") + pcreMessage(rc);
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const PCRE2_SIZE start = ovector[0];
        const PCRE2_SIZE end = ovector[1];
        // \K can report a start after the end; such a match counts as empty.
        out.append({int(start), int(std::max(start, end))});
        offset = end > start ? end : std::max(start, end) + 1;
    }
    return out;
}

}  // namespace editor_find
