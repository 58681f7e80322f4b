#pragma once
// The toolbox's Links tab: the notes linking here, the notes this one links
// to, mentions of other notes' titles that carry no link yet, and the notes
// the embeddings find close. One list shows at a time; nothing is stored.
#include "core/links/note_links.h"
#include "core/links/unlinked_mentions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

struct LinksTabInputs {
    QString noteTitle;
    QString paperColorHex;
    std::function<QList<std::shared_ptr<NoteEntry>>()> allNotes;
    std::function<void(std::shared_ptr<NoteEntry>)> onOpenNote;
    QString noteId;
    std::function<void(const QString& text, int occurrence, const QString& targetTitle)> onApplySuggestion;
    std::function<void(const QString& noteId)> onOpenNoteById;
    int initialSegment = 0;
    // The note's text as the search index holds it; the index's by default.
    std::function<QString(const QString& noteId)> indexedText;
    // Related notes of a note, best first; empty when embeddings are off.
    std::function<QCoro::Task<QList<std::pair<QString, double>>>(QString noteId)> findRelated;
};

class LinksTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the editor pane")
    Q_PROPERTY(int segment READ segment WRITE selectSegment NOTIFY changed)
    // {icon, tooltip, count, warning} per segment.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY changed)
    Q_PROPERTY(QVariantList incomingRows READ incomingRows NOTIFY changed)
    Q_PROPERTY(QVariantList outgoingRows READ outgoingRows NOTIFY changed)
    Q_PROPERTY(QVariantList suggestionRows READ suggestionRows NOTIFY changed)
    Q_PROPERTY(QVariantList relatedRows READ relatedRows NOTIFY changed)
    Q_PROPERTY(bool loadingRelated READ loadingRelated NOTIFY changed)
    Q_PROPERTY(int dismissedCount READ dismissedCount NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)

public:
    explicit LinksTabState(LinksTabInputs inputs, QObject* parent = nullptr);
    // The segment and the dismissed mentions stay.
    void setInputs(LinksTabInputs inputs);

    int segment() const { return segment_; }
    Q_INVOKABLE void selectSegment(int segment);
    QVariantList segments() const;
    const QList<links::LinkedNote>& incoming() const { return incoming_; }
    const QList<links::LinkedNote>& outgoing() const { return outgoing_; }
    QVariantList incomingRows() const { return rowsOf(incoming_, true); }
    QVariantList outgoingRows() const { return rowsOf(outgoing_, false); }
    // The mentions not dismissed.
    QList<links::SuggestedLink> visibleSuggestions() const;
    QVariantList suggestionRows() const;
    QVariantList relatedRows() const;
    bool loadingRelated() const { return loadingRelated_; }
    int dismissedCount() const { return int(dismissed_.size()); }
    QVariantMap texts() const;
    QColor ink() const;
    QColor accent() const;

    Q_INVOKABLE void openLink(bool incomingList, int index);
    Q_INVOKABLE void acceptSuggestion(int index);
    Q_INVOKABLE void dismissSuggestion(int index);
    Q_INVOKABLE void resetDismissed();
    Q_INVOKABLE void refreshRelated();
    Q_INVOKABLE void openRelated(int index);
    // The link lists again (the indexes changed).
    void refreshLinks();
    // The mention search again (the note's indexed text or the notes changed).
    void searchMentions();

    // A related note's title, or its id cut to 8 characters.
    QString relatedTitle(const QString& id) const;

Q_SIGNALS:
    void changed();

private:
    QVariantList rowsOf(const QList<links::LinkedNote>& list, bool incomingList) const;
    links::NoteFinder finder() const;

    LinksTabInputs inputs_;
    int segment_ = 0;
    QList<links::LinkedNote> incoming_;
    QList<links::LinkedNote> outgoing_;
    QList<links::SuggestedLink> suggestions_;
    QSet<QString> dismissed_;
    std::optional<QList<std::pair<QString, double>>> related_;
    bool loadingRelated_ = false;
    int relatedTicket_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
