#include "core/commands/command_search.h"

#include "core/commands/command_tables.h"
#include "utils/bilingual.h"

#include <algorithm>

namespace tessik::detail_command_search {

bool isWordStart(const QString& text, qsizetype i) {
    if (i == 0) return true;
    const QChar before = text.at(i - 1);
    if (before == u'.' || before == u'_' || before == u' ') return true;
    // Holds for every uncased character too (digits, CJK), on purpose.
    const QChar here = text.at(i);
    return before == before.toLower() && here == here.toUpper();
}


}  // namespace tessik::detail_command_search

int commandFuzzyScore(const QString& text, const QString& query) {
    if (query.isEmpty() || text.isEmpty()) return 0;
    qsizetype i = 0;
    qsizetype j = 0;
    int score = 0;
    int streak = 0;
    bool previousMatched = false;
    while (i < text.size() && j < query.size()) {
        if (text.at(i) == query.at(j)) {
            score += previousMatched ? 15 + streak : 10;
            if (tessik::detail_command_search::isWordStart(text, i)) score += 15;
            streak = previousMatched ? streak + 5 : 0;
            previousMatched = true;
            ++j;
        } else {
            previousMatched = false;
            streak = 0;
        }
        ++i;
    }
    if (j < query.size()) return 0;
    // C++ division truncates toward zero, as the rule wants.
    score -= int((text.size() - query.size()) / 3);
    return std::max(score, 1);
}

QList<ScoredCommand> searchCommands(const QList<CommandDef>& commands, const QString& query,
                                    const std::function<QString(const CommandDef&)>& labelOf) {
    const QString q = query.toLower().trimmed();
    QList<ScoredCommand> out;
    if (q.isEmpty()) {
        for (const CommandDef& def : commands) out << ScoredCommand{def, 0};
        return out;
    }
    for (const CommandDef& def : commands) {
        const QString id = def.id.toLower();
        int idScore = 0;
        if (id == q) {
            idScore = 1000;
        } else if (const int fuzzy = commandFuzzyScore(id, q); fuzzy > 0) {
            idScore = fuzzy + 100;
        }
        int score = std::max(idScore, commandFuzzyScore(labelOf(def).toLower(), q));
        for (const QString& keyword : def.keywords) {
            const int fuzzy = commandFuzzyScore(keyword.toLower(), q);
            if (fuzzy > 0) score = std::max(score, fuzzy + 50);
        }
        if (score > 0) out << ScoredCommand{def, score};
    }
    std::stable_sort(out.begin(), out.end(), [](const ScoredCommand& a, const ScoredCommand& b) { return a.score > b.score; });
    return out;
}

QString paletteCommandLabel(const QString& labelKey) {
    const std::optional<BilingualPair> texts = commandLabelTexts(labelKey);
    return texts ? bilingual(texts->en, texts->zh) : labelKey;
}

QString cheatsheetCommandLabel(const QString& labelKey) { return paletteCommandLabel(labelKey); }
