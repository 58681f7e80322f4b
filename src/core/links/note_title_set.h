#pragma once
// The titles a wiki link may name, with a look-up by lower-cased title.
// Made once for each change of the vault's titles and shared by every open
// editor: a vault of 100,000 notes held a set and a lower-cased copy of all
// its titles per editor.
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>
#include <memory>
#include <optional>

namespace links {

class NoteTitleSet {
public:
    NoteTitleSet() = default;
    explicit NoteTitleSet(QStringList titles);
    NoteTitleSet(std::initializer_list<QString> titles);

    // In the order given, as the pane lists them.
    const QStringList& titles() const;
    bool isEmpty() const { return titles().isEmpty(); }
    // Whether a title lower-cases to `lower`, which the caller lower-cased.
    bool containsLowered(const QString& lower) const;
    // The title equal to `title` with case ignored; of several, the least.
    std::optional<QString> findIgnoringCase(const QString& title) const;

    // One set shared, or the same titles in the same order.
    bool operator==(const NoteTitleSet& other) const;

private:
    struct Data;
    std::shared_ptr<const Data> d_;
};

}  // namespace links
