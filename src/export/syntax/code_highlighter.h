#pragma once
// The syntax highlighter the document writers colour code with: a small
// lexer per language that marks comments, strings, numbers, keywords,
// literals, built-in types and called names with the class words the
// writers' colour tables know. Everything between tokens comes back as plain
// text, so the nodes' texts joined give the code back unchanged.
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

// Plain texts and nodes with a class name, a value or children.
struct CodeHighlightNode {
    bool isText = false;  // a plain text in `value`
    std::optional<QString> className;
    std::optional<QString> value;
    std::optional<QList<CodeHighlightNode>> children;
};
// None when the code cannot be highlighted (an unknown language among others).
using CodeHighlighter =
    std::function<std::optional<QList<CodeHighlightNode>>(const QString& code, const std::optional<QString>& language)>;

namespace code_highlighter {

// The normalised language names it knows ("cpp", "javascript", "python", ...).
QStringList languages();
// None for a language it does not know and for none (it detects nothing).
std::optional<QList<CodeHighlightNode>> highlight(const QString& code, const std::optional<QString>& language);
// Lower-cased, trimmed, the usual aliases ("js", "c++", "dockerfile", ...) to
// the names above; any other name as it is then.
QString normalizeLanguage(const QString& language);
// The colour a document writer draws a token class in, by the class's first
// word, as "#RRGGBB"; none for classes that keep their surroundings' colour.
std::optional<QString> tokenColor(const QString& className);

}  // namespace code_highlighter
