#include "ui/graph/graph_search.h"

std::optional<QString> GraphSearch::activeMatch() const {
    if (matches_.isEmpty() || index_ < 0 || index_ >= matches_.size()) return std::nullopt;
    return matches_[index_];
}

void GraphSearch::close() {
    open_ = false;
    query_.clear();
    matches_.clear();
    index_ = 0;
}

void GraphSearch::perform(const QString& text, const QList<GraphNoteInput>& notes) {
    query_ = text.toLower().trimmed();
    matches_.clear();
    if (query_.isEmpty()) {
        index_ = 0;
        return;
    }
    for (const GraphNoteInput& n : notes) {
        if (n.title.toLower().contains(query_)) matches_ << n.id;
    }
    index_ = matches_.isEmpty() ? -1 : 0;
}

std::optional<QString> GraphSearch::next() {
    if (matches_.isEmpty()) return std::nullopt;
    index_ = (index_ + 1) % int(matches_.size());
    return matches_[index_];
}

std::optional<QString> GraphSearch::previous() {
    if (matches_.isEmpty()) return std::nullopt;
    const int n = int(matches_.size());
    index_ = (index_ + n - 1) % n;
    return matches_[index_];
}
