#include "core/blocks/note_header_fields.h"

#include "core/doc_codec/ecma_regex.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace note_header_fields {

const QString& defaultDateTitlePattern() {
    static const QString source = QStringLiteral(
        "^(?:\\d{4}\\s*年\\s*\\d{1,2}\\s*月\\s*\\d{1,2}\\s*日|(?:[A-Za-z]{3,9}\\s+\\d{1,2},?\\s+\\d{4}|\\d{1,2}\\s+"
        "[A-Za-z]{3,9}\\s+\\d{4}))\\s*,?\\s*\\d{1,2}:\\d{2}\\s*(?:AM|PM)?\\s*$");
    return source;
}

bool looksLikeDefaultDateTitle(const QString& title) {
    static const QRegularExpression re = doc_codec::ecmaRegex(defaultDateTitlePattern(), true);
    return re.match(title.trimmed()).hasMatch();
}

std::optional<QString> titleToCommit(const QString& fieldText, const QString& currentTitle) {
    const QString trimmed = fieldText.trimmed();
    if (trimmed == currentTitle) return std::nullopt;
    return trimmed;
}

OptionalFieldCommit optionalFieldToCommit(const QString& fieldText, const std::optional<QString>& currentValue) {
    const QString trimmed = fieldText.trimmed();
    if (trimmed == currentValue.value_or(QString())) return {};
    if (trimmed.isEmpty()) return {true, std::nullopt};
    return {true, trimmed};
}

QString pastedTextForField(const QString& pasted, bool multiline) {
    if (multiline) return pasted;
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QString out = pasted;
    return out.replace(breaks, QStringLiteral(" "));
}

FieldEdit pasteIntoField(const QString& text, int selectionStart, int selectionEnd, const QString& pasted,
                         bool multiline) {
    const QString insert = pastedTextForField(pasted, multiline);
    int a = selectionStart;
    int b = selectionEnd;
    if (a < 0 || b < 0) a = b = static_cast<int>(text.size());
    // The field's text may have changed while the clipboard was read.
    a = std::clamp(a, 0, static_cast<int>(text.size()));
    b = std::clamp(b, 0, static_cast<int>(text.size()));
    if (a > b) std::swap(a, b);
    return {text.left(a) + insert + text.mid(b), a + static_cast<int>(insert.size())};
}

bool hasRangeSelection(int selectionStart, int selectionEnd) {
    return selectionStart >= 0 && selectionEnd >= 0 && selectionStart != selectionEnd;
}

std::optional<QString> selectedText(const QString& text, int selectionStart, int selectionEnd) {
    if (!hasRangeSelection(selectionStart, selectionEnd)) return std::nullopt;
    const int a = std::clamp(std::min(selectionStart, selectionEnd), 0, static_cast<int>(text.size()));
    const int b = std::clamp(std::max(selectionStart, selectionEnd), 0, static_cast<int>(text.size()));
    if (a == b) return std::nullopt;
    return text.mid(a, b - a);
}

std::optional<FieldEdit> cutFromField(const QString& text, int selectionStart, int selectionEnd) {
    if (!hasRangeSelection(selectionStart, selectionEnd)) return std::nullopt;
    const int a = std::clamp(std::min(selectionStart, selectionEnd), 0, static_cast<int>(text.size()));
    const int b = std::clamp(std::max(selectionStart, selectionEnd), 0, static_cast<int>(text.size()));
    if (a == b) return std::nullopt;
    return FieldEdit{text.left(a) + text.mid(b), a};
}

bool arrowDownLeavesTitle(const QString& text, int selectionStart, int selectionEnd) {
    if (selectionStart < 0 || selectionEnd < 0 || selectionStart != selectionEnd) return false;
    return !text.mid(std::min(selectionStart, static_cast<int>(text.size()))).contains(QLatin1Char('\n'));
}

}  // namespace note_header_fields
