#pragma once
// Which note a title means, for wiki links and navigation by title: an index
// of the listed notes by id, by title and by alias (keys lower-cased and
// trimmed), rebuilt after every library scan. A renamed note keeps its old
// title as an alias, so links written with it still resolve.
// A rebuild keeps its list and builds the tables on the first lookup or on
// the next turn of the event loop, whichever comes first: the launch shows
// the library before it spends time on links nobody has asked for yet.
#include "models/note_model.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class NoteResolver : public QObject {
    Q_OBJECT

public:
    using IdOfPath = std::function<QString(const QString& filePath)>;

    static NoteResolver& instance();
    explicit NoteResolver(QObject* parent = nullptr);

    // Replaces the index. On a shared title or alias the later entry wins.
    // `idOf` is kept until the tables are built.
    void rebuild(const QList<std::shared_ptr<NoteEntry>>& entries, const IdOfPath& idOf);
    // Re-indexes one note; its keys win over other notes' on the same key.
    void updateNote(std::shared_ptr<NoteEntry> entry, const QString& noteId);
    // A title wins over another note's alias.
    std::optional<QString> resolveToId(const QString& text) const;
    // resolveToId over the index as it is now, callable on any thread.
    std::function<std::optional<QString>(const QString& text)> snapshot() const;
    // Keeps the old title as an alias and re-indexes under the new title;
    // false when nothing changed or the note is not indexed.
    bool handleTitleChange(const QString& noteId, const QString& oldTitle, const QString& newTitle);

    std::shared_ptr<NoteEntry> entry(const QString& noteId) const {
        ensureBuilt();
        return byId_.value(noteId);
    }
    static QString keyOf(const QString& text) { return text.toLower().trimmed(); }

Q_SIGNALS:
    void changed();

protected:
    bool event(QEvent* e) override;

private:
    struct Pending {
        QList<std::shared_ptr<NoteEntry>> entries;
        IdOfPath idOf;
    };

    void indexKeys(const NoteEntry& entry, const QString& noteId);
    void ensureBuilt() const {
        if (pending_) const_cast<NoteResolver*>(this)->buildPending();
    }
    void buildPending();

    std::optional<Pending> pending_;

    QHash<QString, std::shared_ptr<NoteEntry>> byId_;
    QHash<QString, QString> byTitle_;
    QHash<QString, QString> byAlias_;
};
