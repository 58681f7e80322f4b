#pragma once
// Which note a title means, for wiki links and navigation by title: an index
// of the listed notes by id, by title and by alias (keys lower-cased and
// trimmed), rebuilt after every library scan. A renamed note keeps its old
// title as an alias, so links written with it still resolve.
// A rebuild keeps its list and builds the tables on the first lookup or on
// the next turn of the event loop, whichever comes first: the launch shows
// the library before it spends time on links nobody has asked for yet. At
// that turn a large list's titles are copied and its tables built on a
// worker; a lookup meanwhile waits for them.
#include "models/note_model.h"
#include "services/note_resolver/flat_key_table.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NoteResolver : public QObject {
    Q_OBJECT

public:
    using IdOfPath = std::function<QString(const QString& filePath)>;

    static NoteResolver& instance();
    explicit NoteResolver(QObject* parent = nullptr);
    ~NoteResolver() override;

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
        const qsizetype* at = byId_.find(noteId);
        return at ? entries_[*at] : nullptr;
    }
    static QString keyOf(const QString& text) { return text.toLower().trimmed(); }

Q_SIGNALS:
    void changed();

protected:
    bool event(QEvent* e) override;

private:
    struct Build;
    // Shared with the snapshots handed out; copied before a change while
    // one holds them.
    struct Keys {
        FlatKeyTable<QString> byTitle;
        FlatKeyTable<QString> byAlias;
        std::optional<QString> resolve(const QString& text) const;
    };

    void ensureBuilt() const {
        if (pendingIdOf_ || build_) const_cast<NoteResolver*>(this)->finishBuild();
    }
    // Copies what the tables need of the kept list; `onWorker` starts
    // their build there.
    void startBuild(bool onWorker);
    void finishBuild();

    // The listed entries, then notes added since; byId_ points into it.
    QList<std::shared_ptr<NoteEntry>> entries_;
    // Set while the tables of entries_ wait for their build.
    std::optional<IdOfPath> pendingIdOf_;
    std::shared_ptr<Build> build_;

    FlatKeyTable<qsizetype> byId_;
    std::shared_ptr<Keys> keys_ = std::make_shared<Keys>();
};
