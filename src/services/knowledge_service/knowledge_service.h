#pragma once
// The title-based index of wiki links: for every lower-cased note title that
// some note links to (a title in double square brackets, or a note card on a
// whiteboard), the ids of the linking notes. In memory only; rebuilt from all
// notes after every library scan and after a wiki-link rename, and emptied
// when another vault opens. Views redraw on `changed`, which is emitted
// synchronously, reaching listeners in the order they connected.
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

// A listed note: its file path (which names it) and its title.
struct KnowledgeNote {
    QString path;
    QString title;
};

// What the index reads of the open vault; the vault opener binds these to
// the vault's repository and note list.
struct KnowledgeVaultReader {
    std::function<QString(const QString& path)> noteIdFromPath;
    std::function<QCoro::Task<bool>(QString noteId)> hasNotePassword;
    // The note password cached while the application runs, if any.
    std::function<std::optional<QString>(const QString& noteId)> cachedNotePassword;
    // The primary note JSON, or none when the note has no primary file.
    std::function<QCoro::Task<std::optional<Json>>(QString noteId, std::optional<QString> npPassword)> readPrimaryJson;
    // The legacy Markdown text.
    std::function<QCoro::Task<QString>(QString noteId, std::optional<QString> npPassword)> readPlain;
};

class KnowledgeService : public QObject {
    Q_OBJECT
public:
    static KnowledgeService& instance();
    // Replaces the application-wide service (tests, tools); null restores it.
    static void setInstance(KnowledgeService* service);

    explicit KnowledgeService(QObject* parent = nullptr);
    ~KnowledgeService() override;

    // Reads the links of every listed note (all at once) and replaces the
    // index with them, then announces one change.
    QCoro::Task<void> rebuildIndex(KnowledgeVaultReader reader, QList<KnowledgeNote> notes);
    // Ids of the notes linking to the title, matched trimmed and lower-cased.
    QStringList getBacklinksFor(const QString& title) const;
    void updateTitleCache(const QString& noteId, const QString& title);
    std::optional<QString> cachedTitle(const QString& noteId) const;
    // Forgets the vault's links and titles (when another vault opens); a
    // rebuild still running for the old vault no longer lands.
    void clear();
    // Tells the listeners that links may have changed.
    void notifyChanged() { Q_EMIT changed(); }

    // Lower-cased targets of the wiki links of a legacy note text, each once.
    static QStringList extractOutgoingLinks(const QString& text);
    // Lower-cased targets of the wiki spans and whiteboard note cards of a
    // primary note JSON, each once.
    static QStringList extractOutgoingLinksFromPrimaryJson(const Json& primary);

Q_SIGNALS:
    void changed();

private:
    QHash<QString, QStringList> backlinks_;
    QHash<QString, QString> titleCache_;
    quint64 generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
