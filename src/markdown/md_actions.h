#pragma once
// Formatting actions of the Markdown source field as pure transforms of its
// value: wrapping the selection in markers, toggling line prefixes, and
// inserting fences and details blocks. An invalid selection leaves the value
// as it is; a change clears the composing range.
#include "markdown/markdown_styled_controller.h"

#include <functional>

namespace mdsource {

using MdTransform = std::function<MdTextValue(const MdTextValue&)>;

class MdActions {
public:
    static MdTransform toggleBold() { return wrapOrUnwrap(QStringLiteral("**"), QStringLiteral("**")); }
    static MdTransform toggleItalic() { return wrapOrUnwrap(QStringLiteral("*"), QStringLiteral("*")); }
    static MdTransform toggleStrike() { return wrapOrUnwrap(QStringLiteral("~~"), QStringLiteral("~~")); }
    static MdTransform toggleUnderline() { return wrapOrUnwrap(QStringLiteral("<u>"), QStringLiteral("</u>")); }
    static MdTransform toggleCodeInline() { return wrapOrUnwrap(QStringLiteral("`"), QStringLiteral("`")); }
    static MdTransform toggleSuperscript() { return wrapOrUnwrap(QStringLiteral("<sup>"), QStringLiteral("</sup>")); }
    static MdTransform toggleSubscript() { return wrapOrUnwrap(QStringLiteral("<sub>"), QStringLiteral("</sub>")); }
    static MdTransform toggleQuote();
    static MdTransform toggleBullet();
    static MdTransform toggleOrdered();
    static MdTransform toggleTaskSmart();
    static MdTransform setHeading(int level);
    static MdTransform indent();
    static MdTransform outdent();
    static MdTransform insertFence();
    // The summary and placeholder in the interface language.
    static MdTransform toggleFold(bool chinese);

    static MdTransform wrapOrUnwrap(const QString& left, const QString& right);
    // `matchRe` recognises the prefix at the start of a line's rest (after
    // its indentation); empty means the prefix itself. `cleanRes` are other
    // prefixes removed before the prefix is added.
    static MdTransform toggleLinePrefix(const QString& prefix, const QString& matchRe = {},
                                        const QStringList& cleanRes = {});

    // The word around an offset: ASCII word characters and CJK ideographs.
    static std::pair<int, int> expandToWord(const QString& text, int offset);
    struct Block {
        int start = 0;
        int end = 0;
        QString text;
    };
    static Block expandToFullLines(const QString& text, int start, int end);
    static QString slice(const QString& text, int start, int end);
};

// Smart Enter: when `now` is `last` with one newline typed at the caret,
// the list prefix the new line takes, applied; nothing otherwise.
std::optional<MdTextValue> smartEnterAfterNewline(const QString& last, const MdTextValue& now);

// The named formats of the source field ("bold", "quote", ...); none for a
// name that is not one ("link" included).
std::optional<MdTransform> transformForFormat(const QString& name);

}  // namespace mdsource

namespace mdsource {

// The source painter: the first delimiter pair (bold, italic, strike, inline
// code, underline) the selection holds or stands between.
std::optional<std::pair<QString, QString>> formatPaintCopy(const MdTextValue& v);
// Applies a copied pair: inserted at a caret, unwrapped from a selection that
// carries it, else wrapped around the selection, all of it selected.
MdTextValue formatPaintApply(const MdTextValue& v, const QString& prefix, const QString& suffix);

}  // namespace mdsource
