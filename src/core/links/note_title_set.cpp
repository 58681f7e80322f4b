#include "core/links/note_title_set.h"

#include <QtCore/QHash>

#include <bit>
#include <vector>

namespace links {

namespace {

quint32 hashOfLowered(const QString& lower) { return quint32(qHash(lower, 0)); }

}  // namespace

// An open-addressed table of indices into the titles, by the hash of the
// lower-cased title: a probe lower-cases only the titles whose hash agrees,
// so no lower-cased copy is kept.
struct NoteTitleSet::Data {
    struct Slot {
        quint32 hash = 0;
        quint32 indexPlusOne = 0;  // 0: empty
    };
    QStringList titles;
    std::vector<Slot> table;

    explicit Data(QStringList list) : titles(std::move(list)) {
        if (titles.isEmpty()) return;
        table.resize(std::bit_ceil(size_t(titles.size()) * 2));
        for (qsizetype i = 0; i < titles.size(); ++i) {
            const QString lower = titles[i].toLower();
            const quint32 hash = hashOfLowered(lower);
            Slot& slot = table[find(lower, hash)];
            if (slot.indexPlusOne == 0) slot = Slot{hash, quint32(i + 1)};
        }
    }

    // The slot holding `lower`, or the empty one where it would go.
    size_t find(const QString& lower, quint32 hash) const {
        const size_t mask = table.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& s = table[at];
            if (s.indexPlusOne == 0 || (s.hash == hash && titles[s.indexPlusOne - 1].toLower() == lower)) return at;
        }
    }
};

NoteTitleSet::NoteTitleSet(QStringList titles) : d_(std::make_shared<const Data>(std::move(titles))) {}

NoteTitleSet::NoteTitleSet(std::initializer_list<QString> titles) : NoteTitleSet(QStringList(titles)) {}

const QStringList& NoteTitleSet::titles() const {
    static const QStringList none;
    return d_ ? d_->titles : none;
}

bool NoteTitleSet::containsLowered(const QString& lower) const {
    if (!d_ || d_->table.empty()) return false;
    return d_->table[d_->find(lower, hashOfLowered(lower))].indexPlusOne != 0;
}

std::optional<QString> NoteTitleSet::findIgnoringCase(const QString& title) const {
    std::optional<QString> found;
    for (const QString& t : titles()) {
        if (t.compare(title, Qt::CaseInsensitive) == 0 && (!found || t < *found)) found = t;
    }
    return found;
}

bool NoteTitleSet::operator==(const NoteTitleSet& other) const {
    return d_ == other.d_ || titles() == other.titles();
}

}  // namespace links
