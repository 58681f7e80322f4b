#pragma once
// One embedding vector per note of the open vault, with the id of the model
// that made it. Vectors give away what notes say, so both files are sealed
// under the vault's data key as vault blobs: "derived/emb/vectors.bin" (the
// binary vector file, magic "TEVB") and "derived/emb/vectors.meta.json" (the
// model of each vector). Plain files of earlier versions and the older
// per-note ".emb.json" files are read once, sealed, then removed.
//
// Rebuildable data: what cannot be read is dropped and embedded again. All
// vectors of a store have the length D of the first one; a vector of another
// length is not written, not searched and not up to date.
//
// Threading: the UI thread. Flushes run one at a time.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EncryptedRepo;

struct EmbeddingHit {
    QString noteId;
    double similarity = 0;
};

// How the store reaches its sealed files (the vault's blobs).
struct EmbeddingSeal {
    std::function<QCoro::Task<void>(QString key, QByteArray bytes)> write;
    // nullopt when missing, locked or not opened by the vault's keys.
    std::function<QCoro::Task<std::optional<QByteArray>>(QString key)> read;
    std::function<QCoro::Task<void>(QString key)> remove;

    // The open vault's blobs.
    static EmbeddingSeal ofRepo(std::shared_ptr<EncryptedRepo> repo);
};

// The input of a search off the UI thread: copies only.
struct EmbeddingSearchParams {
    std::vector<float> query;
    QStringList ids;
    std::vector<float> matrix;  // one row of `dims` components per id
    int dims = 0;
    int limit = 0;
    double minScore = 0.55;
};

class EmbeddingStore {
public:
    static EmbeddingStore& instance();
    EmbeddingStore();
    ~EmbeddingStore();

    static const QString kVectorsKey;  // "derived/emb/vectors.bin"
    static const QString kMetaKey;     // "derived/emb/vectors.meta.json"

    // Opens the store of a vault; never throws.
    QCoro::Task<void> init(QString vaultRoot, EmbeddingSeal seal);
    bool isOpen() const { return open_; }

    void put(const QString& noteId, const QList<double>& vector, const QString& modelId);
    void put(const QString& noteId, std::vector<float> vector, const QString& modelId);
    void remove(const QString& noteId);
    std::optional<std::vector<float>> getVector(const QString& noteId) const;
    bool hasUpToDate(const QString& noteId, const QString& modelId) const;
    bool anyModelMatches(const QString& modelId) const;
    QCoro::Task<int> purgeStaleModels(QString modelId);
    int count() const { return int(order_.size()); }
    const QStringList& noteIds() const { return order_; }
    // The length every written vector has; 0 when empty.
    int dims() const;

    struct Snapshot {
        QStringList ids;
        std::vector<float> matrix;
        int dims = 0;
    };
    // A copy of the vectors of length D; nullopt when there are none.
    std::optional<Snapshot> snapshot() const;
    // In place: pairs scoring at least `minScore` (0.55 when absent), best
    // first, at most `limit`. Throws when a stored vector is shorter than the query.
    QList<EmbeddingHit> search(const std::vector<float>& query, const QSet<QString>& excluded, int limit,
                               std::optional<double> minScore = std::nullopt) const;

    // Writes both files when dirty; never throws.
    QCoro::Task<void> flush();
    // Flushes, empties the store and closes it.
    QCoro::Task<void> dispose();

    // The pure parts, shared with the background search and the tests.
    static double cosineSimilarityF32(const float* a, qsizetype aSize, const float* b, qsizetype bSize);
    static std::vector<float> toFloat32(const QList<double>& values);
    static QList<EmbeddingHit> searchMatrix(const EmbeddingSearchParams& params);

    struct Decoded {
        QStringList ids;
        QList<std::vector<float>> vectors;
        int dims = 0;
    };
    // Header and entries; nullopt with the reason when the bytes are not a
    // whole vector file.
    static std::optional<Decoded> decode(const QByteArray& bytes, QString* why = nullptr);
    static QByteArray encode(const QStringList& ids, const QList<const std::vector<float>*>& vectors, int dims);
    static QHash<QString, QString> decodeMeta(const QByteArray& bytes);

private:
    struct Entry {
        std::vector<float> vector;
        QString model;
    };
    QCoro::Task<bool> loadSealed();
    QCoro::Task<bool> loadPlain();
    QCoro::Task<int> migrateLegacy();
    QCoro::Task<void> flushNow();
    QCoro::Task<void> removePlainLeftovers();
    void take(const Decoded& decoded, const QHash<QString, QString>& models);
    void markDirty() { ++generation_; }
    bool dirty() const { return generation_ != flushedGeneration_; }

    QStringList order_;
    QHash<QString, Entry> entries_;
    QString root_;
    EmbeddingSeal seal_;
    bool open_ = false;
    quint64 generation_ = 0;
    quint64 flushedGeneration_ = 0;
    QFuture<void> lastFlush_;
};
