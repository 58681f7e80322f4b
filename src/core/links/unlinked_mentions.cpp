#include "core/links/unlinked_mentions.h"

#include <QtCore/QHash>

#include <algorithm>
#include <utility>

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
    QStringList lowered;
    {
        QList<std::pair<QString, QString>> kept;
        for (const QString& t : titles) {
            if (t == noteTitle || t.size() < 2) continue;
            QString lower = t.toLower();
            if (!linkedLower.contains(lower)) kept.push_back({t, std::move(lower)});
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        for (auto& [t, lower] : kept) {
            candidates << t;
            lowered << std::move(lower);
        }
    }

    // A whole-word match starts where a word starts, so each title is looked
    // up at the word starts of the text by its first word, then by its whole
    // lower-cased text for each length of title with that first word: one
    // pass over the text, and no comparison with each of the many titles
    // that share a first word ("Meeting …"). Titles that begin with another
    // character, or whose lower case has another length, are searched the
    // plain way.
    const QString lowerText = text.toLower();
    const bool sameLength = lowerText.size() == text.size();
    QHash<QString, QList<qsizetype>> lengthsByFirstWord;
    QHash<QString, QList<int>> byLowerTitle;
    QList<int> plain;
    for (int i = 0; i < candidates.size(); ++i) {
        const QString first = wordAt(lowered[i], 0);
        if (first.isEmpty() || !sameLength || lowered[i].size() != candidates[i].size()) {
            plain << i;
            continue;
        }
        QList<qsizetype>& lengths = lengthsByFirstWord[first];
        if (!lengths.contains(candidates[i].size())) lengths << candidates[i].size();
        byLowerTitle[lowered[i]] << i;
    }
    QList<QList<qsizetype>> hits(candidates.size());
    for (qsizetype at = 0; at < text.size() && !lengthsByFirstWord.isEmpty(); ++at) {
        if (!isMentionWordChar(text.at(at)) || (at > 0 && isMentionWordChar(text.at(at - 1)))) continue;
        const auto found = lengthsByFirstWord.constFind(wordAt(lowerText, at));
        if (found == lengthsByFirstWord.cend()) continue;
        for (const qsizetype length : *found) {
            const qsizetype e = at + length;
            if (e > text.size() || !isWholeWordAt(text, at, e)) continue;
            const auto same = byLowerTitle.constFind(lowerText.mid(at, length));
            if (same == byLowerTitle.cend()) continue;
            for (const int i : *same) hits[i] << at;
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
