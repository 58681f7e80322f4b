#include "markdown/md_source_find.h"

#include <algorithm>

namespace mdsource {

QList<int> findMatches(const QString& text, const QString& query) {
    QList<int> out;
    if (query.isEmpty()) return out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype at = text.indexOf(query, pos, Qt::CaseSensitive);
        if (at < 0) break;
        out.append(int(at));
        pos = at + query.size();
    }
    return out;
}

void MdFindState::rebuild(const QString& text, bool keepIndex) {
    const int remembered = index;
    matches = findMatches(text, query);
    if (!keepIndex || matches.isEmpty()) {
        index = 0;
        return;
    }
    index = std::clamp(remembered, 0, int(matches.size()) - 1);
}

std::optional<std::pair<int, int>> MdFindState::currentRange(const QString& text) const {
    if (query.isEmpty() || matches.isEmpty()) return std::nullopt;
    const int i = std::clamp(index, 0, int(matches.size()) - 1);
    const int s = matches.at(i);
    const int e = s + int(query.size());
    if (e > text.size()) return std::nullopt;
    return std::pair{s, e};
}

void MdFindState::next() {
    if (matches.isEmpty()) return;
    index = (index + 1) % int(matches.size());
}

void MdFindState::prev() {
    if (matches.isEmpty()) return;
    index = index - 1 < 0 ? int(matches.size()) - 1 : index - 1;
}

ReplaceOutcome replaceCurrent(MdFindState& state, const QString& text) {
    ReplaceOutcome out;
    out.text = text;
    if (state.query.isEmpty() || state.matches.isEmpty() || state.index < 0 || state.index >= state.matches.size())
        return out;
    const int s = state.matches.at(state.index);
    const int n = int(state.query.size());
    // Edits since the matches were taken may have moved the text under the
    // match: replace only what still reads as the query.
    if (s + n > text.size() || QStringView(text).mid(s, n) != state.query) {
        state.rebuild(text);
        return out;
    }
    out.changed = true;
    out.text = text.left(s) + state.replacement + text.mid(s + n);
    state.rebuild(out.text, true);
    if (!state.matches.isEmpty()) {
        if (state.index >= state.matches.size()) state.index = 0;
        out.selStart = state.matches.at(state.index);
        out.selEnd = out.selStart + n;
    } else {
        state.index = 0;
        out.selStart = out.selEnd = std::min(s + int(state.replacement.size()), int(out.text.size()));
    }
    return out;
}

ReplaceOutcome replaceEvery(MdFindState& state, const QString& text) {
    ReplaceOutcome out;
    out.text = text;
    if (state.query.isEmpty() || !text.contains(state.query)) return out;
    QString next;
    qsizetype pos = 0;
    for (const int at : findMatches(text, state.query)) {
        next += QStringView(text).mid(pos, at - pos);
        next += state.replacement;
        pos = at + state.query.size();
    }
    next += QStringView(text).mid(pos);
    out.changed = true;
    out.text = next;
    state.matches.clear();
    state.index = 0;
    state.rebuild(next);
    return out;
}

}  // namespace mdsource
