#pragma once
// Places in a note's text that name another note without linking it: whole
// words only, the longest title first, so "Project Plan" wins over "Project".
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace links {

struct SuggestedLink {
    // As written in the note, letter case unchanged.
    QString text;
    QString targetTitle;
    // How many earlier suggestions had the same text, case ignored.
    int occurrence = 0;
    bool operator==(const SuggestedLink&) const = default;
};

// Letters A–Z, digits, the underscore and CJK ideographs: a title running on
// into one of these is part of a longer word.
bool isMentionWordChar(QChar c);
// The match [start, end) of `text` stands as a word of its own.
bool isWholeWordAt(const QString& text, qsizetype start, qsizetype end);

// Titles shorter than 2, equal to `noteTitle` or (lower-cased) in
// `linkedLower` are not offered.
QList<SuggestedLink> findUnlinkedMentions(const QString& text, const QStringList& titles, const QString& noteTitle,
                                          const QSet<QString>& linkedLower);

// Text, occurrence and target: what a dismissal remembers.
QString suggestionKey(const SuggestedLink& s);

// The start of the n-th (from 0) whole-word, case-insensitive occurrence of
// `word` in `text`, or -1.
qsizetype nthWholeWordOccurrence(const QString& text, const QString& word, int n);

}  // namespace links
