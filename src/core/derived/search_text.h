#pragma once
// Case-insensitive containment for note search. Text is lower-cased with the
// full Unicode mapping, which can change its length ("İ" becomes "i" and a
// combining dot), so a folded text keeps the way back to positions in the
// original whenever the two differ.
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <vector>

namespace derived {

// The text as lower-cased for search (equal to QString::toLower).
QString lowerForSearch(QStringView text);

class FoldedText {
public:
    FoldedText() = default;
    explicit FoldedText(QStringView original);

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

}  // namespace derived

// The folded forms of one search entry.
struct SearchFold {
    derived::FoldedText title;
    derived::FoldedText plainText;
};
