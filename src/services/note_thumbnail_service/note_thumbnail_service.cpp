#include "services/note_thumbnail_service/note_thumbnail_service.h"

#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_blobs.h"
#include "services/file_service/file_service.h"
#include "utils/instance_slot.h"
#include "utils/json.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QPromise>

#include <cmath>

namespace tessik::detail_note_thumbnail_service {

std::shared_ptr<EncryptedRepo> openRepo() {
    if (!FileService::instance().hasRepo()) return nullptr;
    return FileService::instance().repo();
}

NoteThumbnailService::Vault fileServiceVault() {
    NoteThumbnailService::Vault v;
    v.readBlob = [](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        std::shared_ptr<EncryptedRepo> repo = openRepo();
        if (!repo) co_return std::nullopt;
        std::optional<QByteArray> bytes = co_await repo->blobs().readVaultBlob(std::move(key));
        co_return bytes;
    };
    v.writeBlob = [](QString key, QByteArray bytes) -> QCoro::Task<void> {
        std::shared_ptr<EncryptedRepo> repo = openRepo();
        if (!repo) throw std::runtime_error("no vault open");
        co_await repo->blobs().writeVaultBlob(std::move(key), std::move(bytes));
    };
    v.removeBlob = [](QString key) -> QCoro::Task<void> {
        std::shared_ptr<EncryptedRepo> repo = openRepo();
        if (!repo) co_return;
        co_await repo->blobs().removeVaultBlob(std::move(key));
    };
    v.mayStore = [](const QString& noteId) {
        std::shared_ptr<EncryptedRepo> repo = openRepo();
        if (!repo || !repo->isUnlocked()) return false;
        const std::optional<IndexRecord> record = repo->recordCopy(noteId);
        return record && !record->hasNp;
    };
    return v;
}

}  // namespace tessik::detail_note_thumbnail_service

using NoteThumbnailSlot = InstanceSlot<NoteThumbnailService, NoteThumbnailService*>;

NoteThumbnailService& NoteThumbnailService::instance() {
    if (NoteThumbnailService* borrowed = NoteThumbnailSlot::current()) return *borrowed;
    static NoteThumbnailService service;
    return service;
}

void NoteThumbnailService::setInstanceForTests(NoteThumbnailService* service) { NoteThumbnailSlot::exchange(service); }

NoteThumbnailService::NoteThumbnailService() : vault_(tessik::detail_note_thumbnail_service::fileServiceVault()) {}

QStringList NoteThumbnailService::memoryOrder() const {
    QStringList out;
    for (const MemEntry& e : mem_) out << e.noteId;
    return out;
}

QByteArray NoteThumbnailService::encodeBlob(qint64 updatedMs, const QByteArray& png) {
    Json blob = Json::object();
    blob["schema"] = kSchema;
    blob["updated_ms"] = updatedMs;
    blob["png_b64"] = png.toBase64().toStdString();
    return json::dump(blob);
}

std::optional<QByteArray> NoteThumbnailService::decodeBlob(const QByteArray& blob, qint64 updatedMs) {
    try {
        const std::optional<Json> parsed = json::parse(blob);
        if (!parsed || !parsed->is_object()) return std::nullopt;
        const Json& o = *parsed;
        auto integerPart = [&o](const char* key) -> std::optional<qint64> {
            const auto it = o.find(key);
            if (it == o.end()) return qint64(-1);
            if (it->is_number_integer()) return it->get<qint64>();
            if (it->is_number_float()) {
                const double d = it->get<double>();
                if (!std::isfinite(d) || std::abs(d) > 9.0e18) return std::nullopt;
                return qint64(std::trunc(d));
            }
            return std::nullopt;
        };
        if (integerPart("schema") != std::optional<qint64>(kSchema)) return std::nullopt;
        if (integerPart("updated_ms") != std::optional<qint64>(updatedMs)) return std::nullopt;
        const auto png = o.find("png_b64");
        if (png == o.end() || !png->is_string() || png->get_ref<const std::string&>().empty()) return std::nullopt;
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(png->get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
        return decoded.decoded;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void NoteThumbnailService::clearMemory() {
    mem_.clear();
    memIndex_.clear();
    ++generation_;
}

QCoro::Task<void> NoteThumbnailService::forgetNote(QString noteId) {
    if (auto it = memIndex_.find(noteId); it != memIndex_.end()) {
        mem_.erase(*it);
        memIndex_.erase(it);
    }
    // A render of the note under way stores nothing either.
    if (inflight_.contains(noteId)) ++generation_;
    if (!vault_.removeBlob) co_return;
    try {
        co_await vault_.removeBlob(VaultBlobs::thumbnailKey(noteId));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Thumb] blob_remove_failed " + noteId + " " + QString::fromUtf8(e.what());
    }
}

bool NoteThumbnailService::mayStore(const QString& noteId) const {
    try {
        return !vault_.mayStore || vault_.mayStore(noteId);
    } catch (const std::exception&) {
        return false;
    }
}

void NoteThumbnailService::writeMemCache(const QString& noteId, qint64 updatedMs, const QByteArray& png) {
    if (auto it = memIndex_.find(noteId); it != memIndex_.end()) {
        mem_.erase(*it);
        memIndex_.erase(it);
    }
    mem_.push_back(MemEntry{noteId, updatedMs, png});
    memIndex_.insert(noteId, std::prev(mem_.end()));
    while (mem_.size() > size_t(kCapacity)) {
        memIndex_.remove(mem_.front().noteId);
        mem_.pop_front();
    }
}

QCoro::Task<std::optional<QByteArray>> NoteThumbnailService::getThumbnail(std::shared_ptr<NoteEntry> note) {
    if (!note || note->meta().hasNp) co_return std::nullopt;
    const QString id = note->id();
    const qint64 updatedMs = note->meta().updatedMs.value_or(0);
    if (auto it = memIndex_.find(id); it != memIndex_.end() && (*it)->updatedMs == updatedMs) {
        MemEntry hit = std::move(**it);
        mem_.erase(*it);
        mem_.push_back(std::move(hit));
        *it = std::prev(mem_.end());
        qDebug().noquote() << "[Thumb] hit_mem id=" + id;
        // A copy: the task's co_return moves from what it is given, and
        // would leave the entry empty for the next hit.
        std::optional<QByteArray> png = mem_.back().png;
        co_return png;
    }
    if (auto pending = inflight_.find(id); pending != inflight_.end()) {
        qDebug().noquote() << "[Thumb] hit_inflight id=" + id;
        QFuture<std::optional<QByteArray>> shared = pending->result;
        std::optional<QByteArray> result = co_await shared;
        co_return result;
    }
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    promise->start();
    QFuture<std::optional<QByteArray>> future = promise->future();
    const quint64 ticket = ++nextTicket_;
    inflight_.insert(id, Inflight{ticket, future});
    auto release = [this, id, ticket] {
        if (auto it = inflight_.find(id); it != inflight_.end() && it->ticket == ticket) inflight_.erase(it);
    };
    std::optional<QByteArray> result;
    try {
        result = co_await loadOrGenerate(note, updatedMs, generation_);
    } catch (...) {
        release();
        promise->setException(std::current_exception());
        promise->finish();
        throw;
    }
    release();
    promise->addResult(result);
    promise->finish();
    co_return result;
}

QCoro::Task<std::optional<QByteArray>> NoteThumbnailService::loadOrGenerate(std::shared_ptr<NoteEntry> note,
                                                                           qint64 updatedMs, quint64 generation) {
    const QString id = note->id();
    const qint64 started = clock_->nowMs();
    const auto took = [&] { return QStringLiteral(" took=") + QString::number(clock_->nowMs() - started) + "ms"; };
    std::optional<QByteArray> stored = co_await readDiskCache(id, updatedMs);
    if (stored) {
        qDebug().noquote() << "[Thumb] hit_disk id=" + id + took();
        if (generation == generation_) writeMemCache(id, updatedMs, *stored);
        co_return stored;
    }
    std::optional<QByteArray> png;
    if (renderer_) png = co_await renderer_(note);
    if (!png || png->isEmpty()) {
        qDebug().noquote() << "[Thumb] generate_failed id=" + id + took();
        co_return std::nullopt;
    }
    qDebug().noquote() << "[Thumb] generated id=" + id + " bytes=" + QString::number(png->size()) + took();
    // A lock, a vault switch or a note password while the render ran: the
    // picture goes to this caller only.
    if (generation != generation_ || !mayStore(id)) co_return png;
    writeMemCache(id, updatedMs, *png);
    co_await writeDiskCache(id, updatedMs, *png, generation);
    co_return png;
}

QCoro::Task<std::optional<QByteArray>> NoteThumbnailService::readDiskCache(QString noteId, qint64 updatedMs) {
    if (!vault_.readBlob) co_return std::nullopt;
    try {
        const std::optional<QByteArray> blob = co_await vault_.readBlob(VaultBlobs::thumbnailKey(noteId));
        if (!blob) co_return std::nullopt;
        co_return decodeBlob(*blob, updatedMs);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Thumb] disk_read_corrupt " + noteId + " " + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<void> NoteThumbnailService::writeDiskCache(QString noteId, qint64 updatedMs, QByteArray png,
                                                       quint64 generation) {
    if (!vault_.writeBlob) co_return;
    const QString key = VaultBlobs::thumbnailKey(noteId);
    try {
        co_await vault_.writeBlob(key, encodeBlob(updatedMs, png));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Thumb] disk_write_failed " + noteId + " " + QString::fromUtf8(e.what());
        co_return;
    }
    // The note got its password or was forgotten while the blob was sealed.
    if (generation == generation_ && mayStore(noteId)) co_return;
    try {
        if (vault_.removeBlob) co_await vault_.removeBlob(key);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Thumb] blob_remove_failed " + noteId + " " + QString::fromUtf8(e.what());
    }
}
