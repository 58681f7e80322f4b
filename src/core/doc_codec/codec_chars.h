#pragma once
// Characters and attribution ids with a fixed role in editor text.
#include "core/doc_editor/attribution.h"

#include <QtCore/QString>

namespace doc_codec {

// Invisible marks around a styled run read from inline Markdown. They stay in
// the editor's text (marked "inline_code_marker") and never reach a draft.
inline constexpr char16_t kSentinelBold = 0x2061;
inline constexpr char16_t kSentinelItalic = 0x2062;
inline constexpr char16_t kSentinelCode = 0x2063;
inline constexpr char16_t kSentinelStrike = 0x2064;
inline constexpr char16_t kSentinelUnderline = 0x2065;
inline constexpr char16_t kSentinelMath = 0x2066;
inline constexpr char16_t kSentinelSuperscript = 0xE000;
inline constexpr char16_t kSentinelSubscript = 0xE001;

inline bool isStyleSentinel(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x2061 && u <= 0x2066) || u == 0xE000 || u == 0xE001;
}
bool containsStyleSentinel(const QString& text);

inline constexpr char16_t kObjectReplacement = 0xFFFC;
inline constexpr char16_t kZeroWidthSpace = 0x200B;
inline const QString kZwsp = QString(QChar(kZeroWidthSpace));
// The text of a rule paragraph: seven horizontal bars.
inline const QString kRuleText = QString(7, QChar(0x2015));

namespace ids {
inline const QString kInlineCodeMarker = QStringLiteral("inline_code_marker");
inline const QString kMathInline = QStringLiteral("math_inline");
inline const QString kHrLine = QStringLiteral("hr_line");
inline const QString kTableLine = QStringLiteral("table_line");
inline const QString kCodeBlock = QStringLiteral("code_block");
inline const QString kBlockquote = QStringLiteral("blockquote");
inline const QString kParagraph = QStringLiteral("paragraph");
inline const QString kLatexBlock = QStringLiteral("latex_block");
inline const QString kWikiSyntax = QStringLiteral("wiki_syntax");
}  // namespace ids

// The marks whose characters are not visible text: the wiki syntax and the
// named markers of prefixes, fences, rules and tables.
const QStringList& hiddenAttributionIds();
bool isHiddenAttribution(const docedit::Attribution& a);
// The same set less "table_line": a line that only looks like a table row
// is still the user's text and is stored with its characters.
bool isHiddenInDraft(const docedit::Attribution& a);

// "h1_body" … "h6_body" for a level 1 … 6.
QString headingBodyAttr(int level);

}  // namespace doc_codec
