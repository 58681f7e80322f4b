#pragma once
// The tags of the listed notes as chips in collapsible sections: one per tag
// domain of the vault, else one per semantic colour of the tags' styles.
#include "theme/color_scheme.h"
#include "utils/ordered_map.h"

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>

class NoteEntry;
class TagDomainService;
class TagServiceV2;

namespace tag_facets {

struct Group {
    QString key;  // the domain id, the semantic colour's name or "uncategorized"
    QString label;
    QString icon;
    QColor accent;
    QStringList tags;  // character-code order
    int countSum = 0;  // a note with two of the tags counts twice
    bool anySelected = false;
};

// Ascending by UTF-16 code unit: upper case before lower, Latin before CJK.
void sortByCharacterCode(QStringList& tags);

QList<Group> build(const OrderedMap<QString, int>& counts, const QSet<QString>& selected,
                   const TagDomainService& domains, const TagServiceV2& store, Brightness brightness);

// Each display tag of the notes with the number of notes carrying it, in
// order of first appearance; the date filter's labels are not tags.
OrderedMap<QString, int> tagCounts(const QList<std::shared_ptr<NoteEntry>>& notes);

}  // namespace tag_facets

class TagFacetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page layout")
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    using ToggleHandler = std::function<void(const QString& tag, bool selected)>;
    explicit TagFacetViewModel(QObject* parent = nullptr);

    void setToggleHandler(ToggleHandler handler) { toggle_ = std::move(handler); }
    void setContent(OrderedMap<QString, int> counts, QSet<QString> selected, Brightness brightness);

    QVariantList groups() const { return groups_; }
    bool empty() const { return empty_; }

    // A chip tap asks for the negation of the chip's selection; the page
    // changes the filter and sets the content anew.
    Q_INVOKABLE void tapChip(const QString& tag);
    Q_INVOKABLE void toggleGroup(const QString& key);

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    OrderedMap<QString, int> counts_;
    QSet<QString> selected_;
    Brightness brightness_ = Brightness::light;
    QSet<QString> collapsed_;
    QVariantList groups_;
    bool empty_ = true;
    ToggleHandler toggle_;
};
