#pragma once
// The links of the open note under its page (classic layout): notes that
// link here and notes this one links to, read from the derived link index
// (the wiki-link index by title while that is not loaded). Rows are built
// afresh whenever links may have changed; only the open direction and the
// fold are kept.
#include "core/links/note_links.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

struct BacklinksPanelInputs {
    std::shared_ptr<NoteEntry> note;
    std::function<QList<std::shared_ptr<NoteEntry>>()> allNotes;
    std::function<void(std::shared_ptr<NoteEntry>)> onOpenNote;
    QString paperColorHex;
};

// One listed link.
using BacklinkRow = links::LinkedNote;

// A context with the open note's title picked out (first occurrence, any
// letter case); `match` is empty when the title does not occur.
struct BacklinkContextSnippet {
    QString before;
    QString match;
    QString after;
    bool operator==(const BacklinkContextSnippet&) const = default;
};

class BacklinksPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the home page")
    Q_PROPERTY(bool hasLinks READ hasLinks NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool outgoing READ outgoing NOTIFY changed)
    Q_PROPERTY(int incomingCount READ incomingCount NOTIFY changed)
    Q_PROPERTY(int outgoingCount READ outgoingCount NOTIFY changed)
    Q_PROPERTY(bool outgoingWarning READ outgoingWarning NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString incomingLabel READ incomingLabel CONSTANT)
    Q_PROPERTY(QString outgoingLabel READ outgoingLabel CONSTANT)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor subtle READ subtle NOTIFY changed)
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)

public:
    explicit BacklinksPanelController(BacklinksPanelInputs inputs, QObject* parent = nullptr);

    // The host rebuilt the pane: new inputs, the same fold and direction.
    void setInputs(BacklinksPanelInputs inputs);
    Q_INVOKABLE void refresh();

    bool hasLinks() const { return !incoming_.isEmpty() || !outgoing_.isEmpty(); }
    bool expanded() const { return expanded_; }
    bool outgoing() const { return outgoingShown_; }
    int incomingCount() const { return int(incoming_.size()); }
    int outgoingCount() const { return int(outgoing_.size()); }
    bool outgoingWarning() const;
    const QList<BacklinkRow>& incomingLinks() const { return incoming_; }
    const QList<BacklinkRow>& outgoingLinks() const { return outgoing_; }
    // The rows of the open direction, as the view draws them.
    QVariantList rows() const;
    QString caption() const;
    QString emptyText() const;
    static QString incomingLabel();
    static QString outgoingLabel();
    QColor ink() const;
    QColor subtle() const;
    QColor paper() const;

    // The header outside its buttons.
    Q_INVOKABLE void toggleExpanded();
    // A direction button: shows that list, unfolded.
    Q_INVOKABLE void selectDirection(bool outgoing);
    // A tapped row of the open direction; rows of notes not listed do nothing.
    Q_INVOKABLE void openRow(int index);

    // Eight characters of a longer block id, then "…".
    static QString shortBlockId(const QString& blockId);
    static BacklinkContextSnippet contextSnippet(const QString& context, const QString& title);

Q_SIGNALS:
    void changed();

private:

    BacklinksPanelInputs inputs_;
    QList<BacklinkRow> incoming_;
    QList<BacklinkRow> outgoing_;
    bool expanded_ = true;
    bool outgoingShown_ = false;
};
