#pragma once
// Note embeddings of the open vault and semantic search over them: bulk
// passes with a progress value for the library, a note embedded again when
// the user leaves it and forgotten when it goes to the trash, searches of
// more than 50 vectors on a worker with copied inputs.
//
// Threading: the UI thread; the large search runs on the global pool.
#include "core/ai/embedding/embedding_store.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class NoteEntry;

// What embedding needs of a listed note, copied off the entry.
struct EmbedNote {
    QString id;
    QString title;
    QString body;
    bool masked = false;
    bool hasNotePassword = false;

    static EmbedNote of(const NoteEntry& entry);
};

struct EmbedProgress {
    int done = 0;  // 1-based position of the note being embedded
    int total = 0;
    QString currentTitle;
    bool operator==(const EmbedProgress&) const = default;
};

class EmbeddingService : public QObject {
    Q_OBJECT

public:
    // The note's primary JSON; nullopt when it cannot be read.
    using PrimaryReader = std::function<QCoro::Task<std::optional<Json>>(QString noteId)>;

    static EmbeddingService& instance();
    explicit EmbeddingService(EmbeddingStore& store = EmbeddingStore::instance());
    ~EmbeddingService() override;

    static constexpr int kFlushEvery = 50;
    static constexpr int kInPlaceLimit = 50;
    static constexpr int kMaxTextChars = 8000;

    // Opens the vault's store and drops vectors of any other model.
    QCoro::Task<void> init(QString vaultRoot, PrimaryReader reader, EmbeddingSeal seal);
    // Flushes and closes the store.
    QCoro::Task<void> dispose();

    // The store is open, the AI service embeds, and an embedding model is set.
    bool isAvailable() const;
    QString model() const;

    // True when a new vector was stored (no flush).
    QCoro::Task<bool> generateForNote(EmbedNote note);
    // Vectors generated; flushes every 50 and at the end.
    QCoro::Task<int> generateForAll(QList<EmbedNote> notes);
    // Drops every vector, then embeds the notes without a note password,
    // reporting each step; stops at the next step once `stop` says so.
    QCoro::Task<int> reEmbedAll(QList<EmbedNote> notes, std::function<void(const EmbedProgress&)> onStep = {},
                                std::function<bool()> stop = {});
    QCoro::Task<void> removeForNote(QString noteId);
    QCoro::Task<QList<EmbeddingHit>> search(QString query, int limit, std::optional<double> minScore = std::nullopt);
    QCoro::Task<QList<EmbeddingHit>> findRelated(QString noteId, int limit = 5);

    // The running bulk pass; nullopt while idle.
    const std::optional<EmbedProgress>& progress() const { return progress_; }

    // The text a note is embedded as: title line, then the blocks' texts or
    // the body without front matter, cut to 8000 characters.
    QCoro::Task<QString> noteText(EmbedNote note);
    // The texts of the note's blocks through the vault's reader; nullopt when
    // it cannot be read.
    QCoro::Task<std::optional<QString>> primaryText(QString noteId);
    static QString stripFrontMatter(const QString& text);
    // The texts of the primary JSON's blocks in document order; nullopt when
    // it holds no document.
    static std::optional<QString> textOfPrimary(const Json& primary);

Q_SIGNALS:
    void progressChanged();
    // Opened, closed, or the AI service's providers changed.
    void availabilityChanged();

private:
    void setProgress(std::optional<EmbedProgress> p);

    EmbeddingStore& store_;
    PrimaryReader reader_;
    std::optional<EmbedProgress> progress_;
    int providersListener_ = 0;
};
