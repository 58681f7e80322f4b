#pragma once
// Text with attribution spans and inline placeholders. Offsets count UTF-16
// code units of the QString; span ends are inclusive, as in the stored form.
// An inline placeholder (an inline formula, say) occupies one U+FFFC of the
// text, so every offset means the same thing with or without placeholders.
#include "core/doc_editor/attribution.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace docedit {

// An object that stands for one character inside the text.
class InlinePlaceholder {
public:
    virtual ~InlinePlaceholder() = default;
    virtual bool equals(const InlinePlaceholder& other) const = 0;
    virtual QString toString() const = 0;
};
using PlaceholderPtr = std::shared_ptr<const InlinePlaceholder>;

// One inline formula; the text holds U+FFFC where it stands.
class InlineMathPlaceholder : public InlinePlaceholder {
public:
    explicit InlineMathPlaceholder(QString latex) : latex(std::move(latex)) {}
    bool equals(const InlinePlaceholder& other) const override;
    QString toString() const override;
    const QString latex;
};

struct AttributionSpan {
    AttributionPtr attribution;
    int start = 0;  // first character
    int end = 0;    // last character, inclusive
    bool operator==(const AttributionSpan& o) const;
};

// Raised when two attributions that cannot share a character would meet, such
// as two different link targets on one letter.
class IncompatibleAttributionError : public std::runtime_error {
public:
    explicit IncompatibleAttributionError(const QString& what)
        : std::runtime_error(what.toStdString()) {}
};

class AttributedText {
public:
    static constexpr char16_t kPlaceholderChar = 0xFFFC;

    AttributedText() = default;
    explicit AttributedText(QString text) : text_(std::move(text)) {}
    AttributedText(QString text, const QList<AttributionSpan>& spans);

    const QString& text() const { return text_; }
    int length() const { return int(text_.size()); }
    bool isEmpty() const { return text_.isEmpty(); }

    // Spans sorted by start; equal attributions never overlap or touch.
    const QList<AttributionSpan>& spans() const { return spans_; }
    const QMap<int, PlaceholderPtr>& placeholders() const { return placeholders_; }
    PlaceholderPtr placeholderAt(int offset) const { return placeholders_.value(offset); }

    // Marks [start, end] (inclusive). Clamps to the text. Throws
    // IncompatibleAttributionError on a conflict unless overwriteConflicting,
    // which first removes the conflicting attributions from the range.
    void addAttribution(const AttributionPtr& a, int start, int end, bool overwriteConflicting = false);
    // The same without throwing; false when the span was refused.
    bool tryAddAttribution(const AttributionPtr& a, int start, int end) noexcept;
    // Removes attributions equal to `a` from [start, end].
    void removeAttribution(const AttributionPtr& a, int start, int end);
    void removeAttributionsWhere(const std::function<bool(const Attribution&)>& pred, int start, int end);
    // Removes `a` when it covers all of [start, end], else adds it there.
    void toggleAttribution(const AttributionPtr& a, int start, int end);

    bool hasAttributionAt(int offset, const AttributionPtr& a) const;
    bool hasAttributionIdAt(int offset, const QString& id) const;
    AttributionList attributionsAt(int offset) const;
    bool hasAttributionThroughout(const AttributionPtr& a, int start, int end) const;
    // Spans that overlap [start, end], clipped to it.
    QList<AttributionSpan> spansIn(int start, int end) const;
    // The whole span of an attribution with this id covering the offset.
    std::optional<AttributionSpan> spanWithIdAt(int offset, const QString& id) const;

    // Inserts plain text carrying `attrs`. A span that covers the character at
    // `offset` and also one before it grows over the new text; a span that
    // starts at `offset` is pushed behind it; a span ending at offset - 1 stays.
    void insert(int offset, const QString& text, const AttributionList& attrs = {});
    void insert(int offset, const AttributedText& other);
    void insertPlaceholder(int offset, const PlaceholderPtr& p, const AttributionList& attrs = {});
    // Removes [start, endExclusive); spans shrink, placeholders inside go.
    void remove(int start, int endExclusive);
    void replace(int start, int endExclusive, const QString& text, const AttributionList& attrs = {});
    void append(const AttributedText& other) { insert(length(), other); }

    AttributedText copy(int start, int endExclusive) const;
    std::pair<AttributedText, AttributedText> split(int offset) const;

    // Maximal stretches with one set of attributions; placeholders are runs of
    // their own one character long.
    struct Run {
        int start = 0;
        int end = 0;  // exclusive
        AttributionList attributions;
        PlaceholderPtr placeholder;
    };
    QList<Run> runs() const;

    bool operator==(const AttributedText& o) const;
    bool operator!=(const AttributedText& o) const { return !(*this == o); }
    QString toDebugString() const;

private:
    void mergeEqualSpans();
    void sortSpans();

    QString text_;
    QList<AttributionSpan> spans_;
    QMap<int, PlaceholderPtr> placeholders_;
};

}  // namespace docedit
