#include "core/links/unlinked_mentions.h"

#include <QtCore/QHash>

#include <algorithm>

namespace links {

bool isMentionWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' ||
           (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

bool isWholeWordAt(const QString& text, qsizetype start, qsizetype end) {
    if (start > 0 && isMentionWordChar(text.at(start - 1))) return false;
    return end >= text.size() || !isMentionWordChar(text.at(end));
}

namespace {

// The run of word characters starting at `at`, lower-cased.
QString wordAt(const QString& text, qsizetype at) {
    qsizetype end = at;
    while (end < text.size() && isMentionWordChar(text.at(end))) ++end;
    return text.mid(at, end - at).toLower();
}

}  // namespace

QList<SuggestedLink> findUnlinkedMentions(const QString& text, const QStringList& titles, const QString& noteTitle,
                                          const QSet<QString>& linkedLower) {
    QList<SuggestedLink> out;
    if (text.isEmpty()) return out;
    QStringList candidates;
    for (const QString& t : titles) {
        if (t != noteTitle && t.size() >= 2 && !linkedLower.contains(t.toLower())) candidates << t;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });

    // A whole-word match starts where a word starts, so each title is looked
    // up by its first word at the word starts of the text: one pass over the
    // text instead of one search per title. Titles that begin with another
    // character are searched the plain way.
    QHash<QString, QList<int>> byFirstWord;
    QList<int> plain;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString first = wordAt(candidates[i], 0);
        if (first.isEmpty()) plain << i;
        else byFirstWord[first] << i;
    }
    QList<QList<qsizetype>> hits(candidates.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!isMentionWordChar(text.at(at)) || (at > 0 && isMentionWordChar(text.at(at - 1)))) continue;
        const auto found = byFirstWord.constFind(wordAt(text, at));
        if (found == byFirstWord.cend()) continue;
        for (const int i : *found) {
            const QString& title = candidates[i];
            const qsizetype e = at + title.size();
            if (e > text.size() || QStringView(text).mid(at, title.size()).compare(title, Qt::CaseInsensitive) != 0) continue;
            if (isWholeWordAt(text, at, e)) hits[i] << at;
        }
    }
    for (const int i : plain) {
        const QString& title = candidates[i];
        for (qsizetype from = 0;;) {
            const qsizetype s = text.indexOf(title, from, Qt::CaseInsensitive);
            if (s < 0) break;
            from = s + title.size();
            if (isWholeWordAt(text, s, from)) hits[i] << s;
        }
    }

    // Longer titles claim their ranges first; a match touching a claimed
    // range at its start or its last character falls away.
    QList<bool> covered(text.size(), false);
    QHash<QString, int> seen;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString& title = candidates[i];
        qsizetype claimedTo = 0;
        for (const qsizetype s : hits[i]) {
            // Matches of one title never overlap: the search goes on after each.
            if (s < claimedTo) continue;
            const qsizetype e = s + title.size();
            claimedTo = e;
            if (covered[s] || covered[e - 1]) continue;
            for (qsizetype k = s; k < e; ++k) covered[k] = true;
            const QString matched = text.mid(s, e - s);
            int& count = seen[matched.toLower()];
            out.push_back({matched, title, count});
            ++count;
        }
    }
    return out;
}

QString suggestionKey(const SuggestedLink& s) {
    return s.text.toLower() + QLatin1Char(':') + QString::number(s.occurrence) + QLatin1Char(':') + s.targetTitle;
}

qsizetype nthWholeWordOccurrence(const QString& text, const QString& word, int n) {
    if (word.isEmpty() || n < 0) return -1;
    int count = 0;
    for (qsizetype from = 0;;) {
        const qsizetype s = text.indexOf(word, from, Qt::CaseInsensitive);
        if (s < 0) return -1;
        const qsizetype e = s + word.size();
        from = e;
        if (!isWholeWordAt(text, s, e)) continue;
        if (count++ == n) return s;
    }
}

}  // namespace links
