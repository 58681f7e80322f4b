#include "core/library/note_titles.h"

#include "core/doc_codec/ecma_regex.h"
#include "core/library/library_text.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace tessik::detail_note_titles {

const QRegularExpression& re(int which) {
    static const QRegularExpression all[] = {
        doc_codec::ecmaRegex(QStringLiteral("^#{1,6}\\s+")),
        doc_codec::ecmaRegex(QStringLiteral("^#+\\s*")),
        doc_codec::ecmaRegex(QStringLiteral("^(`{3,}|~{3,}|[-*_=]{3,}|[>\\s#*\\-+`_~|\\\\]+)$")),
        // A code fence that names its language ("```python"): markup too, or
        // an answer that opens with code would be titled by its fence.
        doc_codec::ecmaRegex(QStringLiteral("^(`{3,}[^`]*|~{3,}.*)$")),
        doc_codec::ecmaRegex(QStringLiteral("^(当然|好的|以下是|下面是|如下是|根据您|为您|我为您|这是|以下为|下面为)")),
        doc_codec::ecmaRegex(QStringLiteral("^(sure|certainly|of course|here (is|are)|below (is|are)|as requested|"
                                            "as asked|i have (created|generated|written|drafted|prepared)|"
                                            "the following (is|are)|please find)"),
                             true),
        doc_codec::ecmaRegex(QStringLiteral("^>\\s*")),
        doc_codec::ecmaRegex(QStringLiteral("^\\d+\\.\\s+")),
        doc_codec::ecmaRegex(QStringLiteral("^[-*+]\\s+")),
        doc_codec::ecmaRegex(QStringLiteral("^\\*{1,3}|_{1,3}")),
    };
    return all[which];
}

enum { kHeading, kHeadingMarks, kMarkupOnly, kFence, kZhPreamble, kEnPreamble, kQuote, kNumber, kBullet, kEmphasis };

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

std::optional<QString> formatSkeleton(const QDateTime& when, const QString& lang, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(lang.toLatin1().constData());
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return std::nullopt;
    // Wall-clock fields of the local time, formatted as if in UTC so the
    // formatter's own zone cannot shift them.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    const QDateTime wall(when.date(), when.time(), Qt::UTC);
    icu::UnicodeString out;
    format.format(static_cast<UDate>(wall.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

}  // namespace tessik::detail_note_titles

namespace library {

namespace dnt = tessik::detail_note_titles;

std::optional<QString> titleFromContent(const QString& content) {
    const QStringList raw = content.split(QLatin1Char('\n'));
    QStringList lines;
    lines.reserve(raw.size());
    for (const QString& l : raw) lines.push_back(doc_codec::codecTrimmed(l));
    std::optional<QString> found;
    for (qsizetype i = 0; i < lines.size() && i < 15 && !found; ++i) {
        const QString& line = lines.at(i);
        if (line.isEmpty() || !dnt::re(dnt::kHeading).match(line).hasMatch()) continue;
        QString rest = line;
        rest.remove(dnt::re(dnt::kHeadingMarks));
        rest = doc_codec::codecTrimmed(rest);
        if (!rest.isEmpty()) found = rest;
    }
    for (qsizetype i = 0; i < lines.size() && !found; ++i) {
        QString line = lines.at(i);
        if (line.isEmpty()) continue;
        if (dnt::re(dnt::kMarkupOnly).match(line).hasMatch()) continue;
        if (dnt::re(dnt::kFence).match(line).hasMatch()) continue;
        if (dnt::re(dnt::kZhPreamble).match(line).hasMatch()) continue;
        if (dnt::re(dnt::kEnPreamble).match(line).hasMatch()) continue;
        for (int which : {dnt::kHeadingMarks, dnt::kQuote, dnt::kNumber, dnt::kBullet, dnt::kEmphasis}) {
            line.remove(dnt::re(which));
        }
        line = doc_codec::codecTrimmed(line);
        if (!line.isEmpty()) found = line;
    }
    if (!found) return std::nullopt;
    return found->size() <= 60 ? *found : found->left(60);
}

QString defaultNewNoteTitle(const QDateTime& when, const QString& languageCode) {
    const QString lang = languageCode.isEmpty() ? QStringLiteral("en") : languageCode;
    const auto date = dnt::formatSkeleton(when, lang, "yMMMd");
    const auto time = dnt::formatSkeleton(when, lang, "Hm");
    if (date && time) return *date + QLatin1Char(' ') + *time;
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString duplicateTitle(const QString& sourceTitle, bool chinese) {
    const QString base = sourceTitle.isEmpty() ? (chinese ? QStringLiteral("无标题") : QStringLiteral("Untitled"))
                                               : sourceTitle;
    return base + QStringLiteral(" - ") + (chinese ? QStringLiteral("副本") : QStringLiteral("Copy"));
}

}  // namespace library
