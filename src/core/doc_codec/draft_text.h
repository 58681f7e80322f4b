#pragma once
// Text content objects of the editor draft: {"text", "spans"} made from an
// attributed text, in two forms. The visible form drops the characters that
// hidden marks cover (wiki brackets, Markdown prefixes); the raw form keeps
// every character but the style sentinels. Span offsets are UTF-16 units,
// both ends inclusive.
#include "core/doc_editor/attributed_text.h"
#include "utils/json.h"

#include <optional>

namespace json_fast {
class Writer;
}

namespace doc_codec {

// One span of a text content: its kind, an optional "data" object of one
// member (a text, or the font scale), both ends inclusive.
struct DraftSpan {
    const char* kind = "";
    const char* dataKey = nullptr;
    QString dataText;
    bool dataIsScale = false;
    double dataScale = 0;
    int start = 0;
    int end = 0;
    bool dataLast = false;  // placeholder formulas write "data" after the ends
};

// {"text", "spans"} before it is written: the draft writer writes it
// straight into its buffer, other callers take the JSON object.
struct DraftTextContent {
    QString text;
    QList<DraftSpan> spans;

    Json toJson() const;
    // The same bytes as json::dump(toJson()).
    void appendJson(QByteArray& out) const;
    void write(json_fast::Writer& w) const;
};

DraftTextContent visibleTextContent(const docedit::AttributedText& text);
DraftTextContent rawTextContent(const docedit::AttributedText& text);
DraftTextContent stripPrefixAndShiftSpans(int prefixLength, const DraftTextContent& content);

// {"text", "spans"} of the visible text; spans in visible offsets, ordered
// by kind (bold, italic, underline, strike, superscript, subscript, code, …).
Json paragraphToVisibleTextAndSpans(const docedit::AttributedText& text);
// {"text", "spans"} of the raw text (placeholders as U+FFFC, sentinels
// removed); spans ordered by kind with code before superscript.
Json draftAttributedTextToTextAndSpans(const docedit::AttributedText& text);
// The content without its first prefixLength code units, spans moved left;
// spans that fall wholly into the prefix are dropped.
Json draftStripPrefixAndShiftSpans(int prefixLength, const Json& spans, const QString& text);
// The level of the first "hN_body" mark found over the text, 1 upwards.
std::optional<int> detectHeadingLevelFromAttr(const docedit::AttributedText& text);
// The text without the characters that stand for placeholders.
QString plainTextWithoutPlaceholders(const docedit::AttributedText& text);

}  // namespace doc_codec
