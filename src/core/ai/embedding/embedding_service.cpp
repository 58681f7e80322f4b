#include "core/ai/embedding/embedding_service.h"

#include "core/ai/ai_log.h"
#include "core/ai/ai_service.h"
#include "core/doc_codec/block_index.h"
#include "models/note_model.h"
#include "utils/coro.h"

#include <QtCore/QDebug>

namespace tessik::detail_embedding_service {

QString errorText(const std::exception& e) { return AiService::sanitizeError(QString::fromUtf8(e.what())); }

}  // namespace tessik::detail_embedding_service

EmbedNote EmbedNote::of(const NoteEntry& entry) {
    return EmbedNote{entry.id(), entry.title(), entry.text(), entry.isMasked(), entry.meta().hasNp};
}

EmbeddingService& EmbeddingService::instance() {
    static EmbeddingService service;
    return service;
}

EmbeddingService::EmbeddingService(EmbeddingStore& store) : store_(store) {
    providersListener_ = AiService::instance().onProvidersChanged([this] { Q_EMIT availabilityChanged(); });
}

EmbeddingService::~EmbeddingService() { AiService::instance().removeListener(providersListener_); }

QString EmbeddingService::model() const { return AiService::instance().config().embeddingModel; }

bool EmbeddingService::isAvailable() const {
    return store_.isOpen() && AiService::instance().supportsEmbedding() && !model().isEmpty();
}

void EmbeddingService::setProgress(std::optional<EmbedProgress> p) {
    if (p == progress_) return;
    progress_ = std::move(p);
    Q_EMIT progressChanged();
}

QCoro::Task<void> EmbeddingService::init(QString vaultRoot, PrimaryReader reader, EmbeddingSeal seal) {
    reader_ = std::move(reader);
    co_await store_.init(std::move(vaultRoot), std::move(seal));
    const QString m = model();
    if (!m.isEmpty()) co_await store_.purgeStaleModels(m);
    const AiService& ai = AiService::instance();
    qCDebug(lcAiEmb).noquote() << QStringLiteral(
                                      "[EmbeddingService] init: storeOk=%1 supportsEmbedding=%2 embeddingModel=%3 "
                                      "aiEnabled=%4 provider=%5 isAvailable=%6 count=%7")
                                      .arg(store_.isOpen())
                                      .arg(ai.supportsEmbedding())
                                      .arg(m)
                                      .arg(ai.config().enabled)
                                      .arg(ai.provider() ? ai.provider()->id() : QStringLiteral("none"))
                                      .arg(isAvailable())
                                      .arg(store_.count());
    Q_EMIT availabilityChanged();
}

QCoro::Task<void> EmbeddingService::dispose() {
    reader_ = {};
    setProgress(std::nullopt);
    co_await store_.dispose();
    Q_EMIT availabilityChanged();
}

QString EmbeddingService::stripFrontMatter(const QString& text) {
    if (!text.startsWith(QLatin1String("---"))) return text;
    const qsizetype end = text.indexOf(QLatin1String("\n---"), 3);
    if (end < 0) return text;
    QString rest = text.mid(end + 4);
    qsizetype i = 0;
    while (i < rest.size() && rest.at(i).isSpace()) ++i;
    return rest.mid(i);
}

std::optional<QString> EmbeddingService::textOfPrimary(const Json& primary) {
    if (!primary.is_object()) return std::nullopt;
    auto doc = primary.find("doc");
    if (doc == primary.end() || !doc->is_object()) return std::nullopt;
    auto blocks = doc->find("blocks");
    if (blocks == doc->end() || !blocks->is_object()) return std::nullopt;
    QStringList order;
    auto root = doc->find("root");
    if (root != doc->end() && root->is_array()) {
        for (const Json& id : *root) {
            if (id.is_string()) order << QString::fromStdString(id.get<std::string>());
        }
    } else {
        for (auto it = blocks->begin(); it != blocks->end(); ++it) order << QString::fromStdString(it.key());
    }
    const doc_codec::BlockIndex byId(*blocks);
    QString out;
    for (const QString& id : order) {
        const Json* block = byId.find(id.toStdString());
        if (!block || !block->is_object()) continue;
        auto content = block->find("content");
        if (content == block->end() || !content->is_object()) continue;
        for (const char* key : {"text", "code", "latex"}) {
            auto v = content->find(key);
            if (v != content->end() && v->is_string() && !v->get<std::string>().empty()) {
                out += QString::fromStdString(v->get<std::string>()) + QLatin1Char('\n');
            }
        }
    }
    return out;
}

QCoro::Task<std::optional<QString>> EmbeddingService::primaryText(QString noteId) {
    std::optional<QString> out;
    if (!reader_) co_return out;
    try {
        PrimaryReader reader = reader_;
        std::optional<Json> primary = co_await reader(noteId);
        if (primary) out = textOfPrimary(*primary);
    } catch (const std::exception& e) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingService] _extractFromPrimaryJson failed: " +
                                          tessik::detail_embedding_service::errorText(e);
        out.reset();
    }
    co_return out;
}

QCoro::Task<QString> EmbeddingService::noteText(EmbedNote note) {
    QString text;
    if (!note.title.isEmpty()) text = note.title + QLatin1Char('\n');
    const std::optional<QString> fromPrimary = co_await primaryText(note.id);
    if (fromPrimary && !fromPrimary->isEmpty()) {
        text += *fromPrimary;
    } else if (!note.masked) {
        text += stripFrontMatter(note.body);
    }
    if (text.size() > kMaxTextChars) text.truncate(kMaxTextChars);
    co_return text;
}

QCoro::Task<bool> EmbeddingService::generateForNote(EmbedNote note) {
    if (!isAvailable() || note.hasNotePassword || note.id.isEmpty()) co_return false;
    const QString m = model();
    if (store_.hasUpToDate(note.id, m)) co_return false;
    const QString text = co_await noteText(note);
    if (text.trimmed().isEmpty()) co_return false;
    try {
        AiEmbedRequest request{{text}, m};
        std::optional<AiEmbedResult> result = co_await AiService::instance().embed(std::move(request));
        if (!result || result->vectors.isEmpty()) co_return false;
        // Stored under the model the request named: a provider that answers
        // an alias with a versioned name would otherwise never be up to date.
        store_.put(note.id, result->vectors.first(), m);
        qCDebug(lcAiEmb).noquote()
            << QStringLiteral("[EmbeddingService] generated embedding for %1 (%2 dims)").arg(note.id).arg(result->dims);
        co_return true;
    } catch (const std::exception& e) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingService] embed failed for " + note.id + ": " +
                                          tessik::detail_embedding_service::errorText(e);
    }
    co_return false;
}

QCoro::Task<int> EmbeddingService::generateForAll(QList<EmbedNote> notes) {
    if (!isAvailable()) co_return 0;
    int count = 0;
    for (qsizetype j = 0; j < notes.size(); ++j) {
        setProgress(EmbedProgress{int(j + 1), int(notes.size()), notes[j].title});
        const bool made = co_await generateForNote(notes[j]);
        if (made && ++count % kFlushEvery == 0) co_await store_.flush();
    }
    setProgress(std::nullopt);
    if (count > 0) {
        co_await store_.flush();
        qCDebug(lcAiEmb).noquote()
            << QStringLiteral("[EmbeddingService] batch complete: %1/%2 generated").arg(count).arg(notes.size());
    }
    co_return count;
}

QCoro::Task<int> EmbeddingService::reEmbedAll(QList<EmbedNote> notes, std::function<void(const EmbedProgress&)> onStep,
                                             std::function<bool()> stop) {
    if (!isAvailable()) co_return 0;
    const QStringList all = store_.noteIds();
    for (const QString& id : all) store_.remove(id);
    QList<EmbedNote> open;
    for (const EmbedNote& n : notes) {
        if (!n.hasNotePassword) open << n;
    }
    int count = 0;
    for (qsizetype i = 0; i < open.size(); ++i) {
        if (stop && stop()) break;
        const EmbedProgress step{int(i + 1), int(open.size()), open[i].title};
        setProgress(step);
        if (onStep) onStep(step);
        const bool made = co_await generateForNote(open[i]);
        if (made && ++count % kFlushEvery == 0) co_await store_.flush();
    }
    co_await store_.flush();
    setProgress(std::nullopt);
    qCDebug(lcAiEmb).noquote()
        << QStringLiteral("[EmbeddingService] reEmbedAll complete: %1/%2 generated").arg(count).arg(open.size());
    co_return count;
}

QCoro::Task<void> EmbeddingService::removeForNote(QString noteId) {
    store_.remove(noteId);
    co_await store_.flush();
}

QCoro::Task<QList<EmbeddingHit>> EmbeddingService::search(QString query, int limit, std::optional<double> minScore) {
    QList<EmbeddingHit> out;
    if (!isAvailable() || query.trimmed().isEmpty()) co_return out;
    const QString m = model();
    if (store_.count() > 0 && !store_.anyModelMatches(m)) co_return out;
    try {
        AiEmbedRequest request{{query}, m};
        std::optional<AiEmbedResult> result = co_await AiService::instance().embed(std::move(request));
        if (!result || result->vectors.isEmpty()) co_return out;
        const double threshold = minScore.value_or(0.55);
        std::vector<float> vector = EmbeddingStore::toFloat32(result->vectors.first());
        std::optional<EmbeddingStore::Snapshot> snap =
            store_.count() > kInPlaceLimit ? store_.snapshot() : std::nullopt;
        if (snap && !snap->ids.isEmpty()) {
            EmbeddingSearchParams params{std::move(vector), std::move(snap->ids), std::move(snap->matrix), snap->dims,
                                         limit, threshold};
            auto scan = [params = std::move(params)] { return EmbeddingStore::searchMatrix(params); };
            out = co_await coro::inBackground(std::move(scan));
        } else {
            out = store_.search(vector, {}, limit, threshold);
        }
    } catch (const std::exception& e) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingService] search failed: " +
                                          tessik::detail_embedding_service::errorText(e);
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<EmbeddingHit>> EmbeddingService::findRelated(QString noteId, int limit) {
    QList<EmbeddingHit> out;
    if (!isAvailable()) co_return out;
    const std::optional<std::vector<float>> vector = store_.getVector(noteId);
    if (!vector) co_return out;
    try {
        out = store_.search(*vector, {noteId}, limit, 0.55);
    } catch (const std::exception& e) {
        qCDebug(lcAiEmb).noquote() << "[EmbeddingService] findRelated failed: " +
                                          tessik::detail_embedding_service::errorText(e);
        out.clear();
    }
    co_return out;
}
