#pragma once
// The tags of the listed notes as chips in collapsible sections: one per tag
// domain of the vault, else one per semantic colour of the tags' styles.
#include "core/ai/tags/ai_tag_classifier.h"
#include "theme/color_scheme.h"
#include "utils/ordered_map.h"

#include <QCoro/QCoroTask>

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;
class QQuickItem;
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
    Q_PROPERTY(bool classifying READ classifying NOTIFY changed)
    Q_PROPERTY(bool hasDomains READ hasDomains NOTIFY changed)

public:
    using ToggleHandler = std::function<void(const QString& tag, bool selected)>;
    using Classifier = std::function<QCoro::Task<ClassificationResult>()>;
    // The reviewed domains, none when the user cancelled.
    using Preview = std::function<QCoro::Task<std::optional<QList<TagDomain>>>(
        QQuickItem* context, QList<TagDomain> domains, QString sourceLabel, QSet<QString> uncategorized)>;
    using SnackSink = std::function<void(const QString& text)>;
    explicit TagFacetViewModel(QObject* parent = nullptr);

    void setToggleHandler(ToggleHandler handler) { toggle_ = std::move(handler); }
    void setSnackSink(SnackSink sink) { snack_ = std::move(sink); }
    // Tests put their own in; by default the vault's tags are classified and
    // the domain preview asks the user.
    void setClassifier(Classifier classifier) { classifier_ = std::move(classifier); }
    void setPreview(Preview preview) { preview_ = std::move(preview); }
    void setContent(OrderedMap<QString, int> counts, QSet<QString> selected, Brightness brightness);

    QVariantList groups() const { return groups_; }
    bool empty() const { return empty_; }
    bool classifying() const { return classifying_; }
    bool hasDomains() const;

    // A chip tap asks for the negation of the chip's selection; the page
    // changes the filter and sets the content anew.
    Q_INVOKABLE void tapChip(const QString& tag);
    Q_INVOKABLE void toggleGroup(const QString& key);
    // The classify button: a proposal of domains, reviewed in the preview; what
    // the user accepts becomes the vault's domains. Ignored while one runs.
    Q_INVOKABLE void classify(QQuickItem* context);
    QCoro::Task<void> runClassification(QQuickItem* context);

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
    bool classifying_ = false;
    ToggleHandler toggle_;
    SnackSink snack_;
    Classifier classifier_;
    Preview preview_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
