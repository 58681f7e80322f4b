#pragma once
// Counts for the editor's footer and status bar.
#include <QtCore/QString>

// ECMAScript's white space class (\s): the Unicode spaces, the line ends
// and U+FEFF, but not U+0085.
bool isEcmaSpace(char32_t c);
// UTF-16 code units once every white space character is removed.
int countCharacters(const QString& text);

// Words of mixed Chinese, Japanese, Korean and Western text: every CJK
// ideograph, kana or Hangul syllable is a word of its own; the rest is split
// at white space, punctuation staying with its word ("hello, world" is 2).
int countWords(const QString& text);
// countWords over Markdown source: a run of marks alone ("#", "-", "|",
// "---", "```", ">") is syntax, not a word.
int countMarkdownWords(const QString& text);

// 999, 1.2k, 10.0k, 12k, 1000k, 1.0M. Negative counts show "0".
QString compactNumber(qint64 n);
