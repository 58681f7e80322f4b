#include "core/ai/embedding/embedding_store.h"

#include "core/ai/ai_log.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_blob_store.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QStringDecoder>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessik::detail_embedding_store {

constexpr int kHeaderBytes = 12;
constexpr int kIdBytes = 36;

qsizetype entrySize(int dims) { return kIdBytes + 4 * qsizetype(dims); }

QString embDir(const QString& root) { return QDir(root).filePath(QStringLiteral("derived/emb")); }

struct PlainFiles {
    std::optional<QByteArray> vectors;
    std::optional<QByteArray> meta;
};

struct LegacyFile {
    QString noteId;
    QString path;
    std::optional<QByteArray> bytes;
};

// Plain files a vault of an earlier version may hold in "derived/emb".
bool hasPlainLeftovers(const QString& dir) {
    const QDir d(dir);
    if (!d.exists()) return false;
    for (const char* name : {"vectors.bin", "vectors.meta.json", "vectors.bin.tmp", "vectors.meta.json.tmp", "_legacy"}) {
        if (QFileInfo::exists(d.filePath(QString::fromLatin1(name)))) return true;
    }
    return !d.entryList({QStringLiteral("*.emb.json")}, QDir::Files | QDir::Hidden).isEmpty();
}

void removePlainFiles(const QString& dir) {
    QDir d(dir);
    if (!d.exists()) return;
    for (const char* name : {"vectors.bin", "vectors.meta.json", "vectors.bin.tmp", "vectors.meta.json.tmp"}) {
        const QString path = d.filePath(QString::fromLatin1(name));
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] could not remove plain " + path;
        }
    }
    for (const QString& name : d.entryList({QStringLiteral("*.emb.json")}, QDir::Files | QDir::Hidden)) {
        if (!QFile::remove(d.filePath(name))) {
            qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] could not remove legacy " + d.filePath(name);
        }
    }
    QDir legacy(d.filePath(QStringLiteral("_legacy")));
    if (legacy.exists() && !legacy.removeRecursively()) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] could not remove " + legacy.path();
    }
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

}  // namespace tessik::detail_embedding_store

const QString EmbeddingStore::kVectorsKey = QStringLiteral("derived/emb/vectors.bin");
const QString EmbeddingStore::kMetaKey = QStringLiteral("derived/emb/vectors.meta.json");

EmbeddingSeal EmbeddingSeal::ofRepo(std::shared_ptr<EncryptedRepo> repo) {
    EmbeddingSeal seal;
    seal.write = [repo](QString key, QByteArray bytes) { return repo->blobs().writeVaultBlob(std::move(key), std::move(bytes)); };
    seal.read = [repo](QString key) { return repo->blobs().readVaultBlob(std::move(key)); };
    seal.remove = [repo](QString key) -> QCoro::Task<void> {
        const QString path = repo->blobs().vaultBlobPath(key);
        auto drop = [path] {
            if (QFileInfo::exists(path) && !QFile::remove(path)) {
                throw IoError(QStringLiteral("Cannot remove %1").arg(path), QStringLiteral("无法删除 %1").arg(path));
            }
        };
        co_await coro::inBackground(std::move(drop));
    };
    return seal;
}

EmbeddingStore& EmbeddingStore::instance() {
    static EmbeddingStore store;
    return store;
}

EmbeddingStore::EmbeddingStore() = default;
EmbeddingStore::~EmbeddingStore() = default;

// ---- Pure parts ------------------------------------------------------------

double EmbeddingStore::cosineSimilarityF32(const float* a, qsizetype aSize, const float* b, qsizetype bSize) {
    if (aSize == 0) return 0.0;
    if (bSize < aSize) {
        throw ArgumentError(QStringLiteral("The stored vector is shorter than the query"),
                            QStringLiteral("存储的向量比查询向量短"));
    }
    double dot = 0, na = 0, nb = 0;
    for (qsizetype i = 0; i < aSize; ++i) {
        const double x = a[i];
        const double y = b[i];
        dot += x * y;
        na += x * x;
        nb += y * y;
    }
    const double denominator = std::sqrt(na) * std::sqrt(nb);
    return denominator == 0.0 ? 0.0 : dot / denominator;
}

std::vector<float> EmbeddingStore::toFloat32(const QList<double>& values) {
    std::vector<float> out(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) out[i] = float(values[i]);
    return out;
}

QList<EmbeddingHit> EmbeddingStore::searchMatrix(const EmbeddingSearchParams& p) {
    QList<EmbeddingHit> kept;
    const qsizetype d = p.dims;
    for (qsizetype i = 0; i < p.ids.size(); ++i) {
        const float* row = p.matrix.data() + i * d;
        const double score = cosineSimilarityF32(p.query.data(), std::min<qsizetype>(qsizetype(p.query.size()), d), row, d);
        if (score >= p.minScore) kept.append({p.ids[i], score});
    }
    auto better = [](const EmbeddingHit& a, const EmbeddingHit& b) { return a.similarity > b.similarity; };
    if (p.limit >= 0 && kept.size() > p.limit) {
        std::partial_sort(kept.begin(), kept.begin() + p.limit, kept.end(), better);
        kept.resize(p.limit);
    } else {
        std::sort(kept.begin(), kept.end(), better);
    }
    return kept;
}

std::optional<EmbeddingStore::Decoded> EmbeddingStore::decode(const QByteArray& bytes, QString* why) {
    using namespace tessik::detail_embedding_store;
    auto fail = [why](const QString& reason) -> std::optional<Decoded> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (bytes.size() < kHeaderBytes) return fail(QStringLiteral("vectors.bin too small, rebuilding"));
    const char* p = bytes.constData();
    const QString magic = QString::fromLatin1(p, 4);
    if (magic != QLatin1String("TEVB")) return fail(QStringLiteral("invalid magic \"%1\", rebuilding").arg(magic));
    const quint16 version = qFromLittleEndian<quint16>(p + 4);
    if (version != 1) return fail(QStringLiteral("unsupported version %1, rebuilding").arg(version));
    const quint16 dims = qFromLittleEndian<quint16>(p + 6);
    const quint32 n = qFromLittleEndian<quint32>(p + 8);
    const qint64 expected = kHeaderBytes + qint64(n) * entrySize(dims);
    if (bytes.size() < expected) {
        return fail(QStringLiteral("truncated file (%1 < %2), rebuilding").arg(bytes.size()).arg(expected));
    }
    Decoded out;
    out.dims = dims;
    out.ids.reserve(n);
    out.vectors.reserve(n);
    QSet<QString> seen;
    for (quint32 i = 0; i < n; ++i) {
        const char* entry = p + kHeaderBytes + qsizetype(i) * entrySize(dims);
        const qsizetype idLength = qsizetype(qstrnlen(entry, kIdBytes));
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString id = utf8.decode(QByteArrayView(entry, idLength));
        if (utf8.hasError()) return fail(QStringLiteral("_loadBinary failed: an id is not UTF-8"));
        std::vector<float> vector(dims);
        for (int j = 0; j < dims; ++j) {
            const quint32 raw = qFromLittleEndian<quint32>(entry + kIdBytes + 4 * j);
            std::memcpy(&vector[j], &raw, 4);
        }
        if (seen.contains(id)) {
            // A later entry of the same id replaces the earlier one in place.
            out.vectors[out.ids.indexOf(id)] = std::move(vector);
            continue;
        }
        seen.insert(id);
        out.ids.append(id);
        out.vectors.append(std::move(vector));
    }
    return out;
}

QByteArray EmbeddingStore::encode(const QStringList& ids, const QList<const std::vector<float>*>& vectors, int dims) {
    using namespace tessik::detail_embedding_store;
    QByteArray out(kHeaderBytes + ids.size() * entrySize(dims), '\0');
    char* p = out.data();
    std::memcpy(p, "TEVB", 4);
    qToLittleEndian<quint16>(1, p + 4);
    qToLittleEndian<quint16>(quint16(dims), p + 6);
    qToLittleEndian<quint32>(quint32(ids.size()), p + 8);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        char* entry = p + kHeaderBytes + i * entrySize(dims);
        const QByteArray id = ids[i].toUtf8().left(kIdBytes);
        std::memcpy(entry, id.constData(), size_t(id.size()));
        const std::vector<float>& v = *vectors[i];
        for (int j = 0; j < dims; ++j) {
            quint32 raw = 0;
            std::memcpy(&raw, &v[j], 4);
            qToLittleEndian<quint32>(raw, entry + kIdBytes + 4 * j);
        }
    }
    return out;
}

QHash<QString, QString> EmbeddingStore::decodeMeta(const QByteArray& bytes) {
    QHash<QString, QString> out;
    const std::optional<Json> parsed = json::parse(bytes);
    if (!parsed || !parsed->is_object()) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] _loadMeta failed: not a JSON object";
        return out;
    }
    auto models = parsed->find("models");
    if (models == parsed->end() || !models->is_object()) return out;
    for (auto it = models->begin(); it != models->end(); ++it) {
        const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>()) : json::dumpString(*it);
        out.insert(QString::fromStdString(it.key()), value);
    }
    return out;
}

// ---- The store -------------------------------------------------------------

int EmbeddingStore::dims() const {
    return order_.isEmpty() ? 0 : int(entries_.value(order_.first()).vector.size());
}

void EmbeddingStore::put(const QString& noteId, const QList<double>& vector, const QString& modelId) {
    put(noteId, toFloat32(vector), modelId);
}

void EmbeddingStore::put(const QString& noteId, std::vector<float> vector, const QString& modelId) {
    auto it = entries_.find(noteId);
    if (it == entries_.end()) {
        order_.append(noteId);
        entries_.insert(noteId, Entry{std::move(vector), modelId});
    } else {
        it->vector = std::move(vector);
        it->model = modelId;
    }
    markDirty();
}

void EmbeddingStore::remove(const QString& noteId) {
    if (entries_.remove(noteId) == 0) return;
    order_.removeOne(noteId);
    markDirty();
}

std::optional<std::vector<float>> EmbeddingStore::getVector(const QString& noteId) const {
    auto it = entries_.constFind(noteId);
    if (it == entries_.constEnd()) return std::nullopt;
    return it->vector;
}

bool EmbeddingStore::hasUpToDate(const QString& noteId, const QString& modelId) const {
    auto it = entries_.constFind(noteId);
    return it != entries_.constEnd() && it->model == modelId && int(it->vector.size()) == dims();
}

bool EmbeddingStore::anyModelMatches(const QString& modelId) const {
    for (const Entry& e : entries_) {
        if (e.model == modelId) return true;
    }
    return false;
}

QCoro::Task<int> EmbeddingStore::purgeStaleModels(QString modelId) {
    QStringList stale;
    for (const QString& id : order_) {
        if (entries_.value(id).model != modelId) stale << id;
    }
    for (const QString& id : stale) remove(id);
    if (!stale.isEmpty()) {
        qCDebug(lcAiEmb).noquote()
            << QStringLiteral("[EmbeddingStore] purged %1 stale embeddings (model != %2)").arg(stale.size()).arg(modelId);
        co_await flush();
    }
    co_return int(stale.size());
}

std::optional<EmbeddingStore::Snapshot> EmbeddingStore::snapshot() const {
    if (order_.isEmpty()) return std::nullopt;
    Snapshot s;
    s.dims = dims();
    s.ids.reserve(order_.size());
    s.matrix.reserve(size_t(order_.size()) * size_t(s.dims));
    for (const QString& id : order_) {
        const std::vector<float>& v = entries_.value(id).vector;
        if (int(v.size()) != s.dims) continue;
        s.ids.append(id);
        s.matrix.insert(s.matrix.end(), v.begin(), v.end());
    }
    return s;
}

QList<EmbeddingHit> EmbeddingStore::search(const std::vector<float>& query, const QSet<QString>& excluded, int limit,
                                           std::optional<double> minScore) const {
    const double threshold = minScore.value_or(0.55);
    const int d = dims();
    QList<EmbeddingHit> kept;
    for (const QString& id : order_) {
        if (excluded.contains(id)) continue;
        const std::vector<float>& v = entries_.value(id).vector;
        if (int(v.size()) != d) continue;
        const double score = cosineSimilarityF32(query.data(), qsizetype(query.size()), v.data(), qsizetype(v.size()));
        if (score >= threshold) kept.append({id, score});
    }
    std::sort(kept.begin(), kept.end(), [](const EmbeddingHit& a, const EmbeddingHit& b) { return a.similarity > b.similarity; });
    if (limit >= 0 && kept.size() > limit) kept.resize(limit);
    return kept;
}

void EmbeddingStore::take(const Decoded& decoded, const QHash<QString, QString>& models) {
    for (qsizetype i = 0; i < decoded.ids.size(); ++i) {
        const QString& id = decoded.ids[i];
        order_.append(id);
        entries_.insert(id, Entry{decoded.vectors[i], models.value(id)});
    }
}

QCoro::Task<bool> EmbeddingStore::loadSealed() {
    std::optional<QByteArray> bytes = co_await seal_.read(kVectorsKey);
    if (!bytes) co_return false;
    std::optional<QByteArray> meta = co_await seal_.read(kMetaKey);
    const QByteArray raw = *bytes;
    auto parse = [raw] {
        QString why;
        std::optional<Decoded> decoded = decode(raw, &why);
        return std::make_pair(decoded, why);
    };
    auto parsed = co_await coro::inBackground(std::move(parse));
    if (!parsed.first) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] " + parsed.second;
        co_return false;
    }
    take(*parsed.first, meta ? decodeMeta(*meta) : QHash<QString, QString>());
    qCDebug(lcAiEmb).noquote() << QStringLiteral("[EmbeddingStore] loaded %1 embeddings from vectors.bin (dims=%2)")
                                      .arg(count())
                                      .arg(parsed.first->dims);
    co_return true;
}

QCoro::Task<bool> EmbeddingStore::loadPlain() {
    using namespace tessik::detail_embedding_store;
    const QString dir = embDir(root_);
    auto read = [dir] {
        PlainFiles f;
        f.vectors = readFile(QDir(dir).filePath(QStringLiteral("vectors.bin")));
        if (f.vectors) f.meta = readFile(QDir(dir).filePath(QStringLiteral("vectors.meta.json")));
        return f;
    };
    const PlainFiles files = co_await coro::inBackground(std::move(read));
    if (!files.vectors) co_return false;
    QString why;
    const std::optional<Decoded> decoded = decode(*files.vectors, &why);
    if (!decoded) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] " + why;
        co_return false;
    }
    take(*decoded, files.meta ? decodeMeta(*files.meta) : QHash<QString, QString>());
    markDirty();
    qCDebug(lcAiEmb).noquote() << QStringLiteral("[EmbeddingStore] sealing %1 embeddings of a plain vectors.bin").arg(count());
    co_return true;
}

QCoro::Task<int> EmbeddingStore::migrateLegacy() {
    using namespace tessik::detail_embedding_store;
    const QString dir = embDir(root_);
    auto list = [dir] {
        QList<LegacyFile> out;
        const QDir d(dir);
        if (!d.exists()) return out;
        for (const QFileInfo& fi : d.entryInfoList({QStringLiteral("*.emb.json")}, QDir::Files | QDir::Hidden, QDir::Name)) {
            QString id = fi.fileName();
            id.chop(QStringLiteral(".emb.json").size());
            out.append({id, fi.absoluteFilePath(), readFile(fi.absoluteFilePath())});
        }
        return out;
    };
    const QList<LegacyFile> files = co_await coro::inBackground(std::move(list));
    int taken = 0;
    QSet<int> lengths;
    for (const LegacyFile& f : files) {
        const std::optional<Json> parsed = f.bytes ? json::parse(*f.bytes) : std::nullopt;
        const Json* v = parsed && parsed->is_object() && parsed->contains("v") ? &(*parsed)["v"] : nullptr;
        if (!v || !v->is_array() || !std::all_of(v->begin(), v->end(), [](const Json& x) { return x.is_number(); })) {
            qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] failed to migrate " + f.path + ": not a vector file";
            continue;
        }
        std::vector<float> vector;
        vector.reserve(v->size());
        for (const Json& x : *v) vector.push_back(float(x.get<double>()));
        const QString model = json::str(*parsed, "model");
        lengths.insert(int(vector.size()));
        put(f.noteId, std::move(vector), model);
        ++taken;
    }
    if (taken > 0) {
        QStringList dims;
        for (int l : lengths) dims << QString::number(l);
        qCDebug(lcAiEmb).noquote() << QStringLiteral("[EmbeddingStore] migrated %1 legacy embeddings, dims={%2}")
                                          .arg(taken)
                                          .arg(dims.join(QStringLiteral(", ")));
    }
    co_return taken;
}

QCoro::Task<void> EmbeddingStore::removePlainLeftovers() {
    using namespace tessik::detail_embedding_store;
    const QString dir = embDir(root_);
    auto clean = [dir] {
        if (hasPlainLeftovers(dir)) removePlainFiles(dir);
    };
    co_await coro::inBackground(std::move(clean));
}

QCoro::Task<void> EmbeddingStore::init(QString vaultRoot, EmbeddingSeal seal) {
    order_.clear();
    entries_.clear();
    generation_ = flushedGeneration_ = 0;
    root_ = std::move(vaultRoot);
    seal_ = std::move(seal);
    open_ = true;
    try {
        bool loaded = co_await loadSealed();
        if (!loaded) loaded = co_await loadPlain();
        if (!loaded) {
            const int migrated = co_await migrateLegacy();
            if (migrated > 0) {
                qCDebug(lcAiEmb).noquote()
                    << QStringLiteral("[EmbeddingStore] migrated %1 legacy .emb.json → vectors.bin").arg(migrated);
            }
        }
        if (dirty()) {
            // Sealed at once; the plain files go only once the sealed ones are written.
            co_await flush();
        } else if (loaded) {
            co_await removePlainLeftovers();
        }
    } catch (const std::exception& e) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] init failed: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> EmbeddingStore::flush() {
    // One at a time: two writes of the same files must never interleave.
    QFuture<void> previous = lastFlush_;
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    lastFlush_ = done->future();
    if (previous.isValid() && !previous.isFinished()) co_await previous;
    try {
        co_await flushNow();
    } catch (const std::exception& e) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] flush failed: " + QString::fromUtf8(e.what());
    }
    done->finish();
}

QCoro::Task<void> EmbeddingStore::flushNow() {
    if (!open_ || !dirty() || !seal_.write) co_return;
    const quint64 generation = generation_;
    const int d = dims();
    QStringList ids;
    QList<const std::vector<float>*> vectors;
    Json models = Json::object();
    for (const QString& id : order_) {
        const Entry& e = entries_[id];
        if (int(e.vector.size()) != d) continue;  // another length: not written
        ids.append(id);
        vectors.append(&e.vector);
        models[id.toStdString()] = e.model.toStdString();
    }
    if (ids.isEmpty()) {
        co_await seal_.remove(kVectorsKey);
    } else {
        const QByteArray bytes = encode(ids, vectors, d);
        co_await seal_.write(kVectorsKey, bytes);
    }
    try {
        Json meta = Json::object();
        meta["version"] = 1;
        meta["updatedAt"] = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
        meta["models"] = models;
        const QByteArray metaBytes = json::dump(meta);
        co_await seal_.write(kMetaKey, metaBytes);
    } catch (const std::exception& e) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingStore] _writeMeta failed: " + QString::fromUtf8(e.what());
    }
    // A put during the writes is not in them and keeps the store dirty.
    flushedGeneration_ = generation;
    co_await removePlainLeftovers();
}

QCoro::Task<void> EmbeddingStore::dispose() {
    co_await flush();
    order_.clear();
    entries_.clear();
    generation_ = flushedGeneration_ = 0;
    open_ = false;
    root_.clear();
    seal_ = {};
}
