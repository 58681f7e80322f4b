#pragma once
// Case-insensitive containment for note search. Text is lower-cased with the
// full Unicode mapping, which can change its length ("İ" becomes "i" and a
// combining dot), so a folded text keeps the way back to positions in the
// original whenever the two differ.
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

namespace derived {

// The text as lower-cased for search (equal to QString::toLower).
QString lowerForSearch(QStringView text);
// The same into `out`, whose memory is used again when it is large enough.
void lowerForSearchInto(QStringView text, QString& out);

class FoldedText {
public:
    FoldedText() = default;
    explicit FoldedText(QStringView original);
    // Folds `original` in place of the text before, in its memory: a search
    // reads one note after another.
    void assign(QStringView original);

    const QString& lower() const { return lower_; }
    qsizetype originalLength() const { return originalLength_; }

    // Where in the original text the character that gave lower()[i] starts;
    // lower().size() maps to the original length.
    qsizetype originalStart(qsizetype i) const;
    // Where in the original text a range of lower() that ends (exclusive)
    // at `end` ends, covering the whole original character.
    qsizetype originalEnd(qsizetype end) const;

private:
    QString lower_;
    qsizetype originalLength_ = 0;
    // Empty while positions agree one to one; else per unit of lower_.
    std::vector<qint32> starts_;
    std::vector<qint32> ends_;
};

// The pairs of neighbouring units a query holds, hashed once per query. A
// query of one unit has none.
class QueryPairs {
public:
    explicit QueryPairs(QStringView folded);
    const std::vector<quint64>& hashes() const { return hashes_; }

private:
    std::vector<quint64> hashes_;
};

// Which pairs of neighbouring units some folded texts hold, as a bit set of
// their hashes (about four bits a unit). A text holds a query only when it
// holds every pair of the query, so a search passes over most notes without
// reading their text; a set bit may be another pair's (the text is then read
// and decides), a clear bit never lies. Empty (letting everything through)
// for a text short enough for the entry's sketch.
// Copies share the bits, which never change; they and their count are one
// allocation (a hundred thousand notes each held a second one).
class PairSignature {
public:
    PairSignature() = default;
    // The pairs of each text; none spans from one text into the next.
    explicit PairSignature(std::initializer_list<QStringView> folded);
    bool mayHold(const QueryPairs& query) const;
    // True for a text short enough for the sketch alone.
    bool isEmpty() const { return !bits_; }

private:
    std::shared_ptr<const quint64[]> bits_;
    int shift_ = 64;
};

// A sketch folded to a quarter (256 bits: its bit b sets bit b mod 256), which
// never lies either. A map of search entries keeps these side by side, so
// that a search over many notes reads 32 bytes a note instead of the note's
// entry whole.
struct PairMark {
    std::array<quint64, 4> bits{};

    // The bits a text must hold to hold every pair of the query.
    static PairMark of(const QueryPairs& query);
    // Whether every bit of `query` is set here.
    bool mayHold(const PairMark& query) const {
        quint64 missing = 0;
        for (size_t k = 0; k < bits.size(); ++k) missing |= query.bits[k] & ~bits[k];
        return missing == 0;
    }
    bool operator==(const PairMark&) const = default;
};

// A small fixed sketch of the same pairs (1,024 bits), kept in the entry itself
// so that a search reads no other memory for most notes; a long note fills
// it and is then decided by its full signature.
class PairSketch {
public:
    PairSketch() = default;
    explicit PairSketch(std::initializer_list<QStringView> folded);
    bool mayHold(const QueryPairs& query) const;
    PairMark mark() const;

private:
    friend struct PairMark;
    static constexpr int kWords = 16;
    static constexpr int kShift = 54;  // 64 - log2(kWords * 64)
    std::array<quint64, kWords> bits_ = allSet();
    static constexpr std::array<quint64, kWords> allSet() {
        std::array<quint64, kWords> a{};
        for (quint64& w : a) w = ~quint64(0);
        return a;
    }
};

}  // namespace derived

// The folded forms of one search entry.
struct SearchFold {
    derived::FoldedText title;
    derived::FoldedText plainText;

    static SearchFold of(QStringView title, QStringView plainText);
};
